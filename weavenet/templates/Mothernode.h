#pragma once

#include <juce_core/juce_core.h>

namespace weavenet
{

/** The root of the node library's DSP classes. Objects linked to a node (its
    displays, editors, outputs, cloned or child objects) refer to it by weak
    reference without owning it. Building a node of a class derived from it
    makes the opaque node remember the object as its mothernode pointer; weak
    references to it become null when the node is destroyed. */
struct mothernode
{
    virtual ~mothernode();

    JUCE_DECLARE_WEAK_REFERENCEABLE(mothernode)
};

} // namespace weavenet
