// Container settings change on one thread while another processes: run in
// the ThreadSanitizer build. Each setting either waits for the block (a
// re-prepare under the network's write lock) or makes the block skip.
#include "tests/weavenet/network/WeavenetTestNodes.h"

#include <atomic>
#include <thread>

namespace weavenet
{
namespace test
{
namespace
{

using namespace PropertyIds;

class ContainerThreadTest : public NetworkTest
{
};

// One process call passes through six kinds of container in series, each with a doubler inside, so
// the loop on the main thread changes settings of nodes that the audio thread may be running at
// that moment.
TEST_F(ContainerThreadTest, SettingsChangeWhileBlocksRun)
{
    auto* n = make(network(
        "net", node("container.chain", "net",
                    {node("container.clone", "clone", {node("container.chain", "c1", {node("test.doubler", "d1")})}),
                     node("container.dynamic_blocksize", "dyn", {node("test.doubler", "d2")}),
                     node("container.oversample", "os", {node("test.doubler", "d3")}),
                     node("container.repitch", "rp", {node("test.doubler", "d4")}),
                     node("container.soft_bypass", "sb", {node("test.doubler", "d5")}),
                     node("container.fix32_block", "fix", {node("test.doubler", "d6")})})));
    n->setNumChannels(2);
    n->prepareToPlay(44100.0, 128);

    auto parameter = [n](const char* id, const char* name) { return n->getNodeWithId(id)->getParameterFromName(name); };

    std::atomic<bool> running{true};
    std::atomic<int> blocks{0};

    std::thread audio(
        [&]
        {
            juce::AudioBuffer<float> b(2, 128);

            while (running)
            {
                // The network works in place, so the block is filled again each time; without this
                // the doublers would multiply their own earlier output until the samples
                // overflowed.
                for (int c = 0; c < 2; ++c)
                    juce::FloatVectorOperations::fill(b.getWritePointer(c), 0.01f, 128);

                ProcessData d;
                d.data = const_cast<float**>(b.getArrayOfWritePointers());
                d.numChannels = 2;
                d.numSamples = 128;
                n->process(d);
                ++blocks;
            }
        });

    // The different moduli keep the settings from moving in step. At i = 7 this gives 2 clones,
    // SplitSignal 1, BlockSize 7, Oversampling 2, RepitchFactor 1.2 and Interpolation 1.
    for (int i = 0; i < 40; ++i)
    {
        parameter("clone", "NumClones")->setValueAsync(1 + i % 2);
        parameter("clone", "SplitSignal")->setValueAsync(i % 3);
        parameter("dyn", "BlockSize")->setValueAsync(i % 8);
        parameter("os", "Oversampling")->setValueAsync(i % 5);
        parameter("rp", "RepitchFactor")->setValueAsync(0.5 + 0.1 * (i % 15));
        parameter("rp", "Interpolation")->setValueAsync(i % 3);

        // Even passes bypass the three nodes and odd ones enable them again. The last pass is i =
        // 39, so they end enabled and the closing blocks run through them.
        for (auto* id : {"sb", "fix", "os"})
            n->getNodeWithId(id)->getValueTree().setProperty(Bypassed, i % 2 == 0, nullptr);

        std::this_thread::yield();
    }

    // the audio thread made progress through all the changes
    const int before = blocks.load();

    // One block may already be under way when the count is read, so waiting for four more means
    // that at least three start after the last change.
    while (blocks.load() < before + 4)
        std::this_thread::yield();

    // The thread uses locals of this test by reference and must end before they go; a std::thread
    // destroyed while still joinable also terminates the program.
    running = false;
    audio.join();
    EXPECT_FALSE(n->getErrorHandler().hasError(n->getNodeWithId("os"), Error::AllClearable));
}

TEST_F(ContainerThreadTest, ProfiledBlockFiguresAreReadWhileBlocksRun)
{
    auto* n = make(network("net", node("container.split", "net", {node("test.doubler", "d1")})));
    n->setNumChannels(2);
    n->prepareToPlay(44100.0, 64);
    n->setCpuProfiling(true);

    std::atomic<bool> running{true};
    std::atomic<int> blocks{0};

    std::thread audio(
        [&]
        {
            juce::AudioBuffer<float> b(2, 64);

            while (running)
            {
                ProcessData d;
                d.data = const_cast<float**>(b.getArrayOfWritePointers());
                d.numChannels = 2;
                // Alternates full blocks of 64 with short ones of 16, so the sample count read by
                // the other thread keeps changing.
                d.numSamples = blocks.load() % 2 == 0 ? 64 : 16;
                n->process(d);
                ++blocks;
            }
        });

    // the editor's reads of the figures the audio thread writes
    auto* root = n->getRootNode();
    juce::Array<int> seen;

    while (blocks.load() < 200)
    {
        seen.addIfNotAlreadyThere(root->getLastSampleCount());
        EXPECT_GE(root->getProcessTime(), 0.0);
    }

    running = false;
    audio.join();

    // the audio thread may have run all its blocks before the first read here
    seen.addIfNotAlreadyThere(root->getLastSampleCount());
    // A read before the first measured block can give 0, which is no block length. Values were
    // added without duplicates, so removing one match is enough.
    seen.removeFirstMatchingValue(0);
    seen.sort();
    EXPECT_FALSE(seen.isEmpty());

    for (auto s : seen)
        EXPECT_TRUE(s == 16 || s == 64) << s;
}

} // namespace
} // namespace test
} // namespace weavenet
