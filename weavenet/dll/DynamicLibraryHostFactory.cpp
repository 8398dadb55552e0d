/*
 * Presents a compiled-node library as a node factory by passing calls on to the ProjectDll it was
 * constructed with. Filling a node has a side effect beyond the node: the id of one that can be
 * polyphonic is also entered in the node property registry.
 */
#include "weavenet/dll/DynamicLibraryHostFactory.h"

#include "weavenet/hosting/OpaqueNode.h"
#include "weavenet/templates/NodePropertyRegistry.h"

#include <utility>

namespace weavenet
{
namespace dll
{

DynamicLibraryHostFactory::DynamicLibraryHostFactory(ProjectDll::Ptr library) : projectDll(std::move(library)) {}

DynamicLibraryHostFactory::~DynamicLibraryHostFactory() = default;

std::int32_t DynamicLibraryHostFactory::getNumNodes() const
{
    return isLoaded() ? projectDll->getNumNodes() : 0;
}

juce::String DynamicLibraryHostFactory::getId(std::int32_t index) const
{
    return isLoaded() ? projectDll->getNodeId(index) : juce::String();
}

bool DynamicLibraryHostFactory::initOpaqueNode(OpaqueNode* n, std::int32_t index, bool polyphonic)
{
    if (!isLoaded() || n == nullptr)
        return false;

    projectDll->initOpaqueNode(n, index, polyphonic);

    // Read only after the library has filled the node, because the flag has to describe this
    // entry.
    if (n->canBePolyphonic)
    {
        const auto id = getId(index);

        // An empty String makes no valid Identifier, so a node without an id stays unregistered.
        if (id.isNotEmpty())
            NodePropertyRegistry::addNodeId(juce::Identifier(id), juce::Identifier("IsPolyphonic"));
    }

    return true;
}

std::int32_t DynamicLibraryHostFactory::getNumDataObjects(std::int32_t index, std::int32_t dataType) const
{
    return isLoaded() ? projectDll->getNumDataObjects(index, dataType) : 0;
}

std::int32_t DynamicLibraryHostFactory::getWrapperType(std::int32_t index) const
{
    return isLoaded() ? projectDll->getWrapperType(index) : 0;
}

std::int32_t DynamicLibraryHostFactory::getHash(std::int32_t index) const
{
    // Only the pointer is tested here, so the answers differ: -1 without a library, 0 from
    // ProjectDll when one is held but not loaded.
    if (projectDll == nullptr)
        return -1;

    return projectDll->getHash(index);
}

Error DynamicLibraryHostFactory::getError() const
{
    return isLoaded() ? projectDll->getError() : Error();
}

void DynamicLibraryHostFactory::clearError()
{
    if (isLoaded())
        projectDll->clearError();
}

bool DynamicLibraryHostFactory::isThirdPartyNode(std::int32_t index) const
{
    // The range test comes before the library call: with three nodes, -1 and 3 answer false
    // without asking it.
    return isLoaded() && juce::isPositiveAndBelow(index, getNumNodes()) && projectDll->isThirdPartyNode(index);
}

void DynamicLibraryHostFactory::deInitOpaqueNode(OpaqueNode* n)
{
    if (isLoaded())
        projectDll->deInitOpaqueNode(n);
}

} // namespace dll
} // namespace weavenet
