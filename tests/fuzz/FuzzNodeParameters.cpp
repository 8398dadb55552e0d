// Any built-in node of the catalogue, or any container holding a node, in a
// mono or poly network, given any parameter values (NaN, infinities, huge numbers included) and processed
// with 0 to 17 channels and blocks of 0 to 4096 samples, in blocks and in
// frames. Nothing may crash, trap or read out of bounds, whatever the input.
//
// Input bytes: node number, poly flag, channel count, two bytes of block
// size, then records of (parameter index, kind, eight bytes of a double).

#include "core/events/RunaEvent.h"
#include "scripting/objects/ProcessorWithScriptingContent.h"
#include "tests/fuzz/FuzzCheck.h"
#include "weavenet/containers/SplitNode.h"
#include "weavenet/factory/NodeCatalogue.h"
#include "weavenet/network/DspNetworkHolder.h"
#include "weavenet/node/Parameter.h"
#include "weavenet/node/PropertyIds.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace
{

class FuzzHolder : public runa::ProcessorWithScriptingContent, public weavenet::DspNetwork::Holder
{
public:
    explicit FuzzHolder(bool isPoly) : runa::ProcessorWithScriptingContent(nullptr), poly(isPoly) {}
    bool isPolyphonic() const override { return poly; }
    const bool poly;
};

/** Every node path of the catalogue, family by family, then the containers. */
const juce::StringArray& getPaths()
{
    static const juce::StringArray paths = []
    {
        juce::StringArray p;

        for (const auto& family : weavenet::NodeCatalogue::getFamilyIds())
            for (const auto& e : weavenet::NodeCatalogue::getEntries(family))
                p.add(family + "." + e.name);

        for (const auto& id : weavenet::NodeContainerFactory(nullptr).getModuleList())
            p.add("container." + id);

        return p;
    }();

    return paths;
}

struct Reader
{
    const std::uint8_t* data;
    std::size_t size;
    std::size_t pos = 0;

    bool has(std::size_t n) const { return pos + n <= size; }
    std::uint8_t byte() { return has(1) ? data[pos++] : 0; }

    double value()
    {
        switch (byte() % 8)
        {
        case 0:
            return std::numeric_limits<double>::quiet_NaN();
        case 1:
            return std::numeric_limits<double>::infinity();
        case 2:
            return -std::numeric_limits<double>::infinity();
        case 3:
            return 1e30;
        case 4:
            return -1e30;
        case 5:
            return static_cast<double>(byte()) / 255.0;
        default:
        {
            double d = 0.0;

            if (has(sizeof(d)))
            {
                std::memcpy(&d, data + pos, sizeof(d));
                pos += sizeof(d);
            }

            return d;
        }
        }
    }
};

weavenet::ProcessData makeData(juce::AudioBuffer<float>& b, runa::RunaEvent* events, int numEvents)
{
    weavenet::ProcessData d;
    d.data = b.getNumChannels() > 0 ? const_cast<float**>(b.getArrayOfWritePointers()) : nullptr;
    d.numChannels = b.getNumChannels();
    d.numSamples = b.getNumSamples();
    d.events = events;
    d.numEvents = numEvents;
    return d;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Reader r{data, size};
    const auto& paths = getPaths();
    const auto path = paths[r.byte() % paths.size()];
    const bool poly = (r.byte() & 1) != 0;
    const int numChannels = r.byte() % 18;
    const int blockSize = (r.byte() | (r.byte() << 8)) % 4097;

    FuzzHolder holder(poly);
    juce::ValueTree nodeTree(weavenet::PropertyIds::Node);
    nodeTree.setProperty(weavenet::PropertyIds::FactoryPath, path, nullptr);
    nodeTree.setProperty(weavenet::PropertyIds::ID, "n", nullptr);

    // a container runs its wrappers around a child that changes the signal
    if (path.startsWith("container."))
    {
        juce::ValueTree child(weavenet::PropertyIds::Node);
        child.setProperty(weavenet::PropertyIds::FactoryPath, "math.tanh", nullptr);
        child.setProperty(weavenet::PropertyIds::ID, "inner", nullptr);
        nodeTree.getOrCreateChildWithName(weavenet::PropertyIds::Nodes, nullptr).addChild(child, -1, nullptr);
    }

    juce::ValueTree root(weavenet::PropertyIds::Node);
    root.setProperty(weavenet::PropertyIds::FactoryPath, "container.chain", nullptr);
    root.setProperty(weavenet::PropertyIds::ID, "root", nullptr);
    root.getOrCreateChildWithName(weavenet::PropertyIds::Nodes, nullptr).addChild(nodeTree, -1, nullptr);

    juce::ValueTree networkTree(weavenet::PropertyIds::Network);
    networkTree.setProperty(weavenet::PropertyIds::ID, "fuzz", nullptr);
    networkTree.addChild(root, -1, nullptr);

    auto* network = holder.getOrCreate(networkTree);
    FUZZ_CHECK(network != nullptr);

    auto* node = network->getNodeWithId("n");

    // a name without a node class yet builds nothing
    if (node == nullptr)
        return 0;

    weavenet::PrepareSpecs ps;
    ps.sampleRate = 44100.0;
    ps.blockSize = juce::jmax(1, blockSize);
    ps.numChannels = numChannels;
    ps.polyHandler = &network->getPolyHandler();

    try
    {
        node->prepare(ps);
        node->reset();
    }
    catch (const weavenet::Error&)
    {
        // a node refusing the network (error 15) still takes values and blocks
    }

    juce::AudioBuffer<float> buffer(numChannels, blockSize);
    runa::RunaEvent events[2] = {runa::RunaEvent(runa::RunaEvent::Type::NoteOn, 60, 100, 1),
                                 runa::RunaEvent(runa::RunaEvent::Type::NoteOff, 60, 0, 1)};
    events[1].setTimeStamp(blockSize / 2);

    for (int round = 0; round < 4 && r.has(1); ++round)
    {
        while (r.has(2))
        {
            const int index = r.byte();

            if (index == 0xFF)
                break;

            if (auto* p = node->getParameterFromIndex(index % juce::jmax(1, node->getNumParameters())))
                if (auto target = p->getDynamicParameter())
                    target->call(r.value());
        }

        for (int c = 0; c < numChannels; ++c)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample(c, i, static_cast<float>((i % 13) - 6) * 0.17f);

        auto d = makeData(buffer, events, blockSize > 0 ? 2 : 0);
        node->process(d);

        for (auto& e : events)
            node->handleRunaEvent(e);

        float mono = 0.3f, left = -0.4f, right = 1.5f;
        node->processMonoFrame(mono);
        node->processStereoFrame(left, right);
    }

    node->reset();
    return 0;
}
