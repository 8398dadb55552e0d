#pragma once

#include "core/valuetree/Base.h"

#include <functional>

namespace runa::valuetree
{

/** Calls back when the watched tree is removed from its parent, or, when
    recursive, when it or one of its ancestors is removed anywhere strictly
    below its root.

    On a tree without a parent the listener starts watching only after the
    message thread has run the setup posted by setCallback().
*/
class RemoveListener : public Base
{
public:
    using Callback = std::function<void(juce::ValueTree&)>;

    RemoveListener() = default;
    ~RemoveListener() override;

    void setCallback(juce::ValueTree treeToWatch, AsyncMode newMode, bool isRecursive, const Callback& newCallback);

    void valueTreeChildRemoved(juce::ValueTree& parentTree, juce::ValueTree& child, int index) override;
    void handleAsyncUpdate() override;

private:
    void setup(juce::ValueTree treeToWatch, AsyncMode newMode, bool isRecursive, const Callback& newCallback);

    Callback callback;
    juce::ValueTree watched;
    juce::ValueTree storedParent;
    bool recursive = false;
};

} // namespace runa::valuetree
