#pragma once

#include "core/objects/ControlledObject.h"

#include <juce_core/juce_core.h>

namespace runa
{

class Processor;

namespace raw
{

/** Builds module trees from native code. */
class Builder : public ControlledObject
{
public:
    explicit Builder(MainController* mc);

    /** Creates a module of the type in parent itself (chainIndex -1) or in
        its child chainIndex, which must be a chain whose factory lists the
        type, with the type's text as ID, and appends it to that chain.
        Returns null when the target is not a chain, the type is not listed
        or the chain refuses the new module (which is then deleted). */
    Processor* create(Processor* parent, const juce::Identifier& type, int chainIndex = -1);
};

} // namespace raw
} // namespace runa
