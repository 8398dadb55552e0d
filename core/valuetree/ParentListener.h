#pragma once

#include "core/valuetree/Base.h"

#include <functional>

namespace runa::valuetree
{

/** Calls back when the parent chain of the watched tree changes: the tree
    itself or one of its ancestors is added to or removed from a parent.
    Synchronously it calls inside the change; any other mode calls once on
    the message thread for the changes made until then. */
class ParentListener : public Base
{
public:
    /** Called with the watched tree. */
    using Callback = std::function<void(juce::ValueTree&)>;

    ParentListener() = default;
    ~ParentListener() override;

    void setCallback(juce::ValueTree treeToWatch, AsyncMode newMode, const Callback& newCallback);

    void valueTreeParentChanged(juce::ValueTree& changed) override;
    void handleAsyncUpdate() override;

private:
    void call();

    Callback callback;
    juce::ValueTree watched;
};

} // namespace runa::valuetree
