#pragma once

#include "core/valuetree/Base.h"

#include <functional>

namespace runa::valuetree
{

/** Reports children added to or removed from one parent (or anywhere below it
    when deeper events are allowed), and every existing child as added as soon
    as the callback is set.

    Coalesced mode queues the watched parent itself: its delivery reports every
    current child. Queued events do not change getParentTree() or
    getRemoveIndex(), which describe the last synchronous event.
*/
class ChildListener : public Base
{
public:
    using Callback = std::function<void(juce::ValueTree&, bool)>;

    ChildListener() = default;
    ~ChildListener() override;

    void setCallback(juce::ValueTree parentToWatch, AsyncMode newMode, const Callback& newCallback);

    /** The initial report of setCallback(), in the listener's mode. */
    virtual void sendAddMessageForAllChildren();

    void valueTreeChildAdded(juce::ValueTree& parentTree, juce::ValueTree& child) override;
    void valueTreeChildRemoved(juce::ValueTree& parentTree, juce::ValueTree& child, int index) override;
    void handleAsyncUpdate() override;

    juce::ValueTree getParentTree() const { return lastParent; }
    int getRemoveIndex() const noexcept { return lastIndex; }

protected:
    struct Entry
    {
        juce::ValueTree tree;
        bool wasAdded;

        bool operator==(const Entry& other) const { return tree == other.tree && wasAdded == other.wasAdded; }
    };

    bool counts(const juce::ValueTree& parentTree) const;

    // under asyncLock
    void queue(const juce::ValueTree& t, bool wasAdded, bool evenIfQueued);

    void sendAsyncAddMessageForAllChildren();

    Callback callback;
    juce::ValueTree parent;
    bool allowDeeper = false;
    juce::Array<Entry> pending;
    juce::ValueTree lastParent;
    int lastIndex = -1;
};

} // namespace runa::valuetree
