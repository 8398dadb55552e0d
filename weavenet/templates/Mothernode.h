#pragma once

#include <juce_core/juce_core.h>

namespace weavenet
{

/** The root of the node library's DSP classes: objects linked to a node (its
    displays, cloned or child objects) refer to it by weak reference without
    owning it. */
struct mothernode
{
    virtual ~mothernode() { masterReference.clear(); }

    JUCE_DECLARE_WEAK_REFERENCEABLE(mothernode)
};

} // namespace weavenet
