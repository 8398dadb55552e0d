/*
 * The constructor writes the registry entries, and the destructor removes none of them.
 */
#include "weavenet/templates/PolyphonicBase.h"

#include "weavenet/templates/NodePropertyRegistry.h"

namespace weavenet
{

polyphonic_base::polyphonic_base(const juce::Identifier& nodeId, bool addProcessEventFlag)
{
    NodePropertyRegistry::addNodeId(nodeId, "IsPolyphonic");

    // False, as illegal_poly passes, adds the polyphonic entry alone.
    if (addProcessEventFlag)
        NodePropertyRegistry::addNodeId(nodeId, "IsProcessingRunaEvent");
}

polyphonic_base::~polyphonic_base() = default;

} // namespace weavenet
