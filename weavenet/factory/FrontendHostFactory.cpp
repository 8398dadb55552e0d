/*
 * Offers each node of a compiled library under its id, once as a mono and once as a poly node, and
 * builds the node when one of those callbacks runs. An entry with network data becomes an embedded
 * network made from the expanded tree; the others become interpreted nodes that the library fills
 * in. The callbacks share ownership of the library, and each interpreted node is handed it as
 * well.
 */
#include "weavenet/factory/FrontendHostFactory.h"

#include "core/compression/DictionaryProviderBase.h"
#include "core/compression/ZCompressor.h"
#include "weavenet/dll/FactoryBase.h"
#include "weavenet/dll/StaticLibraryHostFactory.h"
#include "weavenet/node/EmbeddedNetworkObject.h"
#include "weavenet/node/InterpretedNode.h"

namespace runa
{

FrontendHostFactory::FrontendHostFactory(weavenet::DspNetwork* n)
    : FrontendHostFactory(n, std::shared_ptr<weavenet::dll::FactoryBase>(createStaticFactory()))
{
}

FrontendHostFactory::FrontendHostFactory(weavenet::DspNetwork* n, std::shared_ptr<weavenet::dll::FactoryBase> l)
    : NodeFactory(n), library(std::move(l))
{
    if (library == nullptr)
        return;

    for (int i = 0; i < library->getNumNodes(); ++i)
    {
        // Captures the pointer and the index by value and not this, so the library lives at least
        // as long as the callback. The index must keep meaning the same entry.
        registerMonoNode(library->getId(i), [l = library, i](weavenet::DspNetwork* n, juce::ValueTree d)
                         { return createLibraryNode(l, i, false, n, d); });
        registerPolyNode(library->getId(i), [l = library, i](weavenet::DspNetwork* n, juce::ValueTree d)
                         { return createLibraryNode(l, i, true, n, d); });
    }
}

weavenet::NodeBase* FrontendHostFactory::createLibraryNode(std::shared_ptr<weavenet::dll::FactoryBase> library,
                                                           int index, bool polyphonic, weavenet::DspNetwork* n,
                                                           juce::ValueTree d)
{
    using namespace weavenet;

    const bool isModNode = library->getWrapperType(index) == 1;

    if (auto networkTree = getNetworkTree(*library, index))
    {
        // network data that do not expand build no node
        if (!networkTree->isValid())
            return nullptr;

        return EmbeddedNetworkObject::createNode(n, d, *networkTree, isModNode);
    }

    auto fill = [&](OpaqueNode* o) { library->initOpaqueNode(o, index, polyphonic); };

    NodeBase* node = isModNode ? InterpretedModNode::create(n, d, fill) : InterpretedNode::create(n, d, fill);

    auto* interpreted = dynamic_cast<InterpretedNodeBase*>(node);
    // The parameter is moved from only here, because fill refers to it and has to find it intact
    // during create().
    interpreted->setLibraryFactory(std::move(library));
    interpreted->createDataHolder();
    return node;
}

std::optional<juce::ValueTree> FrontendHostFactory::getNetworkTree(weavenet::dll::FactoryBase& library, int index)
{
    auto* s = dynamic_cast<weavenet::dll::StaticLibraryHostFactory*>(&library);

    if (s == nullptr)
        return std::nullopt;

    const auto text = s->getEntry(index).embeddedNetwork;

    if (text.isEmpty())
        return std::nullopt;

    juce::MemoryBlock compressed;

    // An invalid tree, unlike nullopt, makes createLibraryNode() return null, so unreadable data
    // do not fall back to an interpreted node.
    if (!compressed.fromBase64Encoding(text))
        return juce::ValueTree();

    zstd::ZCompressor<zstd::NoDictionaryProvider<void>> c(1, 3);
    juce::ValueTree tree;

    if (c.expand(compressed, tree).failed())
        return juce::ValueTree();

    return tree;
}

FrontendHostFactory::~FrontendHostFactory() = default;

} // namespace runa
