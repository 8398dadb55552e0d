#pragma once

#include <juce_core/juce_core.h>

namespace weavenet
{

/** The bare base of node classes that own child objects (editors, outputs,
    data slots reach the node through it). Building a node of a class
    derived from it makes the opaque node remember the object as its
    mothernode pointer; weak references to it become null when the node
    is destroyed. */
struct mothernode
{
    virtual ~mothernode();

    JUCE_DECLARE_WEAK_REFERENCEABLE(mothernode)
};

} // namespace weavenet
