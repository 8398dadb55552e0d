#pragma once

#include <juce_core/juce_core.h>

namespace weavenet
{

/** Marks a node as polyphonic: constructing it records the node id under
    "IsPolyphonic" (and "IsProcessingRunaEvent" for event-processing nodes)
    in the node property registry. */
struct polyphonic_base
{
    explicit polyphonic_base(const juce::Identifier& nodeId, bool addProcessEventFlag = true);
    virtual ~polyphonic_base();
};

} // namespace weavenet
