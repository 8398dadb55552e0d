#pragma once

#include "core/valuetree/Base.h"

namespace runa::valuetree
{

/** Holds a parent tree and listens to it for the length of a synchronous walk
    over its children. It has no callbacks of its own. */
class IterationProtector : public Base
{
public:
    explicit IterationProtector(const juce::ValueTree& parentToProtect) : parent(parentToProtect)
    {
        parent.addListener(this);
    }

    ~IterationProtector() override
    {
        parent.removeListener(this);
        parent = juce::ValueTree();
    }

    void handleAsyncUpdate() override {}

private:
    juce::ValueTree parent;
};

} // namespace runa::valuetree
