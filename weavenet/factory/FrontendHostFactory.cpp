#include "weavenet/factory/FrontendHostFactory.h"

#include "weavenet/dll/FactoryBase.h"
#include "weavenet/node/InterpretedNode.h"

namespace runa
{

FrontendHostFactory::FrontendHostFactory(weavenet::DspNetwork* n) : NodeFactory(n), library(createStaticFactory())
{
    if (library == nullptr)
        return;

    for (int i = 0; i < library->getNumNodes(); ++i)
    {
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

    auto fill = [&](OpaqueNode* o) { library->initOpaqueNode(o, index, polyphonic); };

    NodeBase* node = library->getWrapperType(index) == 1 ? InterpretedModNode::create(n, d, fill)
                                                         : InterpretedNode::create(n, d, fill);

    auto* interpreted = dynamic_cast<InterpretedNodeBase*>(node);
    interpreted->setLibraryFactory(std::move(library));
    interpreted->createDataHolder();
    return node;
}

FrontendHostFactory::~FrontendHostFactory() = default;

} // namespace runa
