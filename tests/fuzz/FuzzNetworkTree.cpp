// Untrusted network trees (saved states, embedded networks) in the binary
// value-tree form, built by a network holder, prepared and run. Whatever the
// tree holds, the network must build, prepare, process blocks with events,
// save and rebuild without crashing, hanging or growing without bound.

#include "core/events/RunaEvent.h"
#include "scripting/objects/ProcessorWithScriptingContent.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/FuzzValueTree.h"
#include "weavenet/network/DspNetworkHolder.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace
{

// Runs one fuzz input through a network's whole life. The entry point wraps the decoded tree in
// the State and Networks levels, restores it into a holder, and passes the active network to
// runBlocks with different channel counts and block sizes. The network is then cleared, run again
// and saved, and a second holder is restored from that save and run as well.
class FuzzHolder : public runa::ProcessorWithScriptingContent, public weavenet::DspNetwork::Holder
{
public:
    FuzzHolder() : runa::ProcessorWithScriptingContent(nullptr) {}
};

void runBlocks(weavenet::DspNetwork& n, int numChannels, int blockSize)
{
    // prepareToPlay takes no channel count, so it is set first.
    n.setNumChannels(numChannels);
    n.prepareToPlay(44100.0, blockSize);

    juce::AudioBuffer<float> buffer(numChannels, blockSize);
    std::vector<runa::RunaEvent> events(3, runa::RunaEvent(runa::RunaEvent::Type::NoteOn, 60, 100, 1));
    events[1].setTimeStamp(blockSize / 2);
    // With 17 samples the stamps are 8, inside the block, and 27, past its end.
    events[2].setTimeStamp(blockSize + 10);

    for (int i = 0; i < 3; ++i)
    {
        // Processing works in place on this buffer, so each pass refills it with the same ramp
        // from -0.3 to 0.3.
        for (int c = 0; c < numChannels; ++c)
            for (int s = 0; s < blockSize; ++s)
                buffer.setSample(c, s, static_cast<float>((s % 7) - 3) * 0.1f);

        weavenet::ProcessData d;
        d.data = const_cast<float**>(buffer.getArrayOfWritePointers());
        d.numChannels = numChannels;
        d.numSamples = blockSize;
        d.events = events.data();
        d.numEvents = static_cast<int>(events.size());
        n.process(d);
    }

    n.reset();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    auto tree = fuzztree::readTree(data, size);

    if (!tree.isValid())
        return 0;

    if (!tree.hasType("Network"))
    {
        // Any other root type becomes the child of a new network that takes over its ID, void if
        // it has none.
        juce::ValueTree wrapper("Network");
        wrapper.setProperty("ID", tree.getProperty("ID"), nullptr);
        wrapper.addChild(tree, -1, nullptr);
        tree = wrapper;
    }

    juce::ValueTree state("State");
    juce::ValueTree networks("Networks");
    networks.addChild(tree, -1, nullptr);
    state.addChild(networks, -1, nullptr);

    FuzzHolder holder;
    holder.restoreNetworks(state);
    FUZZ_CHECK(holder.getNumNetworks() == 1);

    auto* n = holder.getActiveNetwork();
    runBlocks(*n, 2, 64);
    runBlocks(*n, 5, 17);
    // The save below follows this call, so the second holder gets the state left after clearing.
    n->clear(true, true);
    runBlocks(*n, 2, 64);

    juce::ValueTree saved("State");
    holder.saveNetworks(saved);

    FuzzHolder other;
    other.restoreNetworks(saved);
    FUZZ_CHECK(other.getNumNetworks() == 1);
    runBlocks(*other.getActiveNetwork(), 1, 32);

    return 0;
}
