// The node's audio path after prepare, counted with the product test
// program's allocation and lock counters; and prepare when allocations fail.
#include "product/node/Factory.h"

#include "tests/AllocationCounting.h"
#include "tests/product/node/NodeTestHelpers.h"
#include "ui/data/SliderPackData.h"

#include <memory>
#include <new>

namespace project
{
namespace test
{

using quarnorvel::BankLoader;
using quarnorvel::Engine;
using runa::test::ScopedAllocationCounter;
using runa::test::ScopedAllocationFailure;
using runa::test::ScopedLockCounter;

using QuarnOrvelAllocation = NodeTest;

// The bank load, the buffer fill and the slider pack reads lie outside the counted scope, so the
// two sums cover the node's process call alone.
TEST_F(QuarnOrvelAllocation, ProcessNeitherAllocatesNorLocksAfterPrepare)
{
    constexpr double fs = 48000.0;
    ASSERT_TRUE(writeBank(user, "violin"));

    std::unique_ptr<weavenet::dll::FactoryBase> f(createStaticFactory());
    weavenet::OpaqueNode n;
    ASSERT_TRUE(f->initOpaqueNode(&n, 0, false));
    auto& node = *static_cast<Node*>(n.getObjectPtr());

    juce::ReferenceCountedObjectPtr<runa::SliderPackData> pack(new runa::SliderPackData());
    pack->setNumSliders(14);
    n.setExternalData(kolt::ExternalData(pack.get(), 0), 0);

    auto s = specs(fs, 256);
    n.prepare(&s);
    auto& loader = node.getEngine().getPlayer().getLoader();
    // Blocks start once instrument 0 is loaded; before that the sampled voice has nothing to play
    // and the counted path would leave it out.
    ASSERT_TRUE(quarnorvel::test::waitFor(
        [&] { return loader.getState() == BankLoader::Ready && loader.getLoadedIndex() == 0; }));

    // the host's blocks grow at the same rate: prepare makes room again
    s.blockSize = 8192;
    n.prepare(&s);

    auto input = quarnorvel::test::pluckedTone(fs, 1.0, 196.0);
    // The 4000 zeros make the counted blocks also cover the passage from sound into silence.
    input.resize(input.size() + 4000, 0.0);

    StereoBlock b(8192);
    // One round is 256 + 8192 + 1 + 5000 + 64 = 13513 samples; it holds a single sample as well as
    // the full size of the second prepare.
    const int sizes[] = {256, 8192, 1, 5000, 64};
    std::size_t position = 0;
    long allocations = 0;
    long locks = 0;
    int voicesSeen = 0;

    for (int k = 0; position < input.size(); ++k)
    {
        const int num =
            static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(sizes[k % 5]), input.size() - position));

        for (int i = 0; i < num; ++i)
            b.left[static_cast<std::size_t>(i)] = b.right[static_cast<std::size_t>(i)] =
                static_cast<float>(input[position + static_cast<std::size_t>(i)]);

        b.data.numSamples = num;

        {
            // Both counters live for one process call and are read before they go, so the sums
            // grow block by block without the test's own work.
            ScopedAllocationCounter counter;
            ScopedLockCounter lockCounter;
            n.process(b.data);
            allocations += counter.getNumAllocations();
            locks += lockCounter.getNumLocks();
        }

        // The maximum is kept because the voice count may be back at 0 by the end of the trailing
        // silence.
        voicesSeen = std::max(voicesSeen, static_cast<int>(pack->getValue(Engine::Voices)));
        position += static_cast<std::size_t>(num);
    }

    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(locks, 0);
    EXPECT_GE(voicesSeen, 1) << "the sampled voice played and its voice count reached the slider pack";
    EXPECT_EQ(pack->getValue(Engine::BankState), 2.0f);
}

// The same node is prepared twice, first with failing allocations and then with working ones, so
// the second half shows that the failed attempt left nothing that blocks a later start.
TEST_F(QuarnOrvelAllocation, FailuresInPrepareStayInsideAndTheNextPrepareRetries)
{
    Node node;
    bool threw = false;

    {
        // The failure scope closes before the expectations, which may need the heap for their
        // messages.
        ScopedAllocationFailure failing;

        try
        {
            node.prepare(specs(48000.0));
        }
        catch (...)
        {
            threw = true;
        }
    }

    EXPECT_FALSE(threw);
    EXPECT_FALSE(node.hasStarted());
    EXPECT_FALSE(node.getEngine().getPlayer().getLoader().isRunning());
    // A rate of 0 is what a node without a successful prepare reports, so the failed one was not
    // recorded.
    EXPECT_DOUBLE_EQ(node.getLastSampleRate(), 0.0);

    node.prepare(specs(48000.0));
    EXPECT_TRUE(node.hasStarted());
    EXPECT_TRUE(node.getEngine().getPlayer().getLoader().isRunning());
    EXPECT_DOUBLE_EQ(node.getLastSampleRate(), 48000.0);
    EXPECT_GE(node.getEngine().getReservedBlockSize(), 512);
}

// The creator may throw here, unlike prepare, but it has to clear the old node's function pointers
// before it does.
TEST_F(QuarnOrvelAllocation, ACreatorThatFailsLeavesAReusedNodeEmpty)
{
    std::unique_ptr<weavenet::dll::FactoryBase> f(createStaticFactory());
    weavenet::OpaqueNode n;
    ASSERT_TRUE(f->initOpaqueNode(&n, 0, false));

    // The first round starts from a filled node, the second from the node the first round left
    // empty.
    for (bool polyphonic : {false, true})
    {
        bool threw = false;

        {
            ScopedAllocationFailure failing;

            try
            {
                f->initOpaqueNode(&n, 0, polyphonic);
            }
            catch (const std::bad_alloc&)
            {
                threw = true;
            }
        }

        ASSERT_TRUE(threw) << polyphonic;
        EXPECT_TRUE(n.destructFunc == nullptr && n.prepareFunc == nullptr && n.processFunc == nullptr &&
                    n.resetFunc == nullptr && n.externalDataFunc == nullptr && n.eventFunc == nullptr &&
                    n.modFunc == nullptr && n.monoFrameFunc == nullptr && n.stereoFrameFunc == nullptr &&
                    n.initFunc == nullptr)
            << "no entry of the previous node is left to call into the empty storage";
        EXPECT_EQ(n.getNumParameters(), 0);

        auto s = specs(48000.0);
        n.prepare(&s); // an empty node does nothing
        n.setExternalData(kolt::ExternalData(), 0);
    }

    // The same object takes a new node after two failures, so emptying it did not make it
    // unusable.
    ASSERT_TRUE(f->initOpaqueNode(&n, 0, false));
    auto s = specs(48000.0);
    n.prepare(&s);
    EXPECT_TRUE(static_cast<Node*>(n.getObjectPtr())->hasStarted());
}

TEST_F(QuarnOrvelAllocation, LoaderThatCannotStartShowsTheErrorState)
{
    quarnorvel::BankLoader loader;
    const std::string folder = "x"; // short enough to need no heap copy
    // Starting from true, the expectation below can pass only through the value start returned.
    bool started = true;

    {
        ScopedAllocationFailure failing;
        started = loader.start(folder, quarnorvel::InstrumentTable::stems, quarnorvel::InstrumentTable::numInstruments);
    }

    EXPECT_FALSE(started);
    EXPECT_FALSE(loader.isRunning());
    EXPECT_EQ(loader.getState(), BankLoader::Error) << "not left in the loading state";
}

} // namespace test
} // namespace project
