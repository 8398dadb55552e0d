#include "weavenet/factory/FrontendHostFactory.h"

#include "weavenet/dll/FactoryBase.h"

namespace runa
{

FrontendHostFactory::FrontendHostFactory(weavenet::DspNetwork* n) : NodeFactory(n), library(createStaticFactory())
{
    if (library == nullptr)
        return;

    for (int i = 0; i < library->getNumNodes(); ++i)
        registerMonoNode(library->getId(i), {});
}

FrontendHostFactory::~FrontendHostFactory() = default;

} // namespace runa
