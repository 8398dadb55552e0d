// Untrusted clipboard texts pasted into a network as node snippets, built as
// the graph editor writes them: "WeaveNet" and the Base64 text of a
// compressed binary tree. The first byte picks how the rest becomes the
// clipboard text: 't' the rest is the binary tree, compressed and written
// after "WeaveNet"; 'b' the Base64 text of the raw bytes after "WeaveNet";
// anything else the bytes themselves, as the clipboard hands them over.
// A paste either adds one node tree whose ids are unique in the network, or
// changes nothing; the network still runs afterwards.

#include "core/util/MemoryBlockText.h"
#include "editors/graph/DspNetworkGraph.h"
#include "scripting/objects/ProcessorWithScriptingContent.h"
#include "tests/fuzz/FuzzCheck.h"
#include "weavenet/network/DspNetworkHolder.h"
#include "weavenet/node/NodeBase.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace
{

class SnippetHolder : public runa::ProcessorWithScriptingContent, public weavenet::DspNetwork::Holder
{
public:
    SnippetHolder() : runa::ProcessorWithScriptingContent(nullptr) {}
};

juce::ValueTree makeNode(const juce::String& path, const juce::String& id)
{
    juce::ValueTree t("Node");
    t.setProperty("ID", id, nullptr);
    t.setProperty("FactoryPath", path, nullptr);
    return t;
}

// "net" holds "g1" and the chain "inner" with "g2": pasted ids collide
juce::ValueTree makeState()
{
    auto root = makeNode("container.chain", "net");
    juce::ValueTree nodes("Nodes");
    nodes.appendChild(makeNode("core.gain", "g1"), nullptr);
    auto inner = makeNode("container.chain", "inner");
    juce::ValueTree innerNodes("Nodes");
    innerNodes.appendChild(makeNode("core.gain", "g2"), nullptr);
    inner.appendChild(innerNodes, nullptr);
    nodes.appendChild(inner, nullptr);
    root.appendChild(nodes, nullptr);

    juce::ValueTree network("Network");
    network.setProperty("ID", "net", nullptr);
    network.appendChild(root, nullptr);

    juce::ValueTree state("State");
    juce::ValueTree networks("Networks");
    networks.appendChild(network, nullptr);
    state.appendChild(networks, nullptr);
    return state;
}

juce::String makeClipboardText(const std::uint8_t* data, std::size_t size)
{
    const auto* rest = data + 1;
    const auto restSize = size - 1;

    switch (data[0])
    {
    case 't':
    {
        juce::MemoryOutputStream packed;

        {
            juce::GZIPCompressorOutputStream zipper(packed, 9);
            zipper.write(rest, restSize);
            zipper.flush();
        }

        return "WeaveNet" + runa::MemoryBlockText::encode(packed.getData(), packed.getDataSize());
    }
    case 'b':
        return "WeaveNet" + runa::MemoryBlockText::encode(rest, restSize);
    default:
        // the bytes unchecked, as the toolkit's clipboard reader makes its text
        return juce::String::fromUTF8((const char*)rest, (int)restSize);
    }
}

juce::Array<weavenet::NodeBase*> allNodes(weavenet::DspNetwork& n)
{
    auto list = n.getNodesInRootTree();
    list.addArray(n.getListOfUnusedNodes());
    return list;
}

bool idsAreUnique(weavenet::DspNetwork& n)
{
    juce::StringArray ids;

    for (auto* node : allNodes(n))
    {
        if (ids.contains(node->getId()))
            return false;

        ids.add(node->getId());
    }

    return true;
}

void runBlock(weavenet::DspNetwork& n)
{
    n.setNumChannels(2);
    n.prepareToPlay(44100.0, 64);
    juce::AudioBuffer<float> buffer(2, 64);
    buffer.clear();
    weavenet::ProcessData d;
    d.data = const_cast<float**>(buffer.getArrayOfWritePointers());
    d.numChannels = 2;
    d.numSamples = 64;
    n.process(d);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0 || size > 64 * 1024)
        return 0;

    const auto text = makeClipboardText(data, size);

    SnippetHolder holder;
    holder.restoreNetworks(makeState());
    auto* n = holder.getActiveNetwork();
    FUZZ_CHECK(n != nullptr);

    // pasted twice, at the front and at the end: the second copy renames too
    for (const int index : {0, -1})
    {
        const auto before = n->getValueTree().createCopy();
        const auto numBefore = allNodes(*n).size();
        auto* pasted = weavenet::DspNetworkGraph::Actions::pasteSnippet(n->getRootNode(), index, text);

        if (pasted == nullptr)
        {
            FUZZ_CHECK(n->getValueTree().isEquivalentTo(before));
            FUZZ_CHECK(allNodes(*n).size() == numBefore);
            break;
        }

        FUZZ_CHECK(n->getNodesInRootTree().contains(pasted));
        FUZZ_CHECK(n->getSelection().isSelected(juce::WeakReference<weavenet::NodeBase>(pasted)));
        FUZZ_CHECK(idsAreUnique(*n));
    }

    runBlock(*n);
    return 0;
}
