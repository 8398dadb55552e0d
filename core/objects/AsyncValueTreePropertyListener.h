#pragma once

#include "core/objects/UpdateDispatcher.h"

#include <juce_data_structures/juce_data_structures.h>

namespace runa
{

/** A value-tree property listener that collects the changed properties and
    delivers them later, one (tree, property) pair at a time and in the order
    of their first change, on the message thread through the update
    dispatcher. */
class AsyncValueTreePropertyListener : public juce::ValueTree::Listener
{
public:
    static constexpr int ReservedChanges = 1024;

    /** The attach lock, when given, is held while the listener is added to
        and removed from the tree: the lock a thread that changes the tree
        from elsewhere holds (the script lock for script interfaces), since
        the tree's listener lists are walked by the changing thread. */
    AsyncValueTreePropertyListener(juce::ValueTree state, UpdateDispatcher* dispatcher,
                                   juce::CriticalSection* attachLock = nullptr);
    ~AsyncValueTreePropertyListener() override;

    /** Records the change (once per tree and property) and triggers the
        handler. Callable from any thread. */
    void valueTreePropertyChanged(juce::ValueTree& tree, const juce::Identifier& id) override;

    void valueTreeChildAdded(juce::ValueTree&, juce::ValueTree&) override {}
    void valueTreeChildRemoved(juce::ValueTree&, juce::ValueTree&, int) override {}
    void valueTreeChildOrderChanged(juce::ValueTree&, int, int) override {}
    void valueTreeParentChanged(juce::ValueTree&) override {}

    /** The subclass's handler, called on the message thread. */
    virtual void handlePropertyChange(juce::ValueTree& tree, const juce::Identifier& id) = 0;

private:
    struct PendingChange
    {
        bool operator==(const PendingChange& other) const noexcept { return tree == other.tree && id == other.id; }

        juce::ValueTree tree;
        juce::Identifier id;
    };

    class AsyncHandler : public UpdateDispatcher::Listener
    {
    public:
        AsyncHandler(AsyncValueTreePropertyListener& owner, UpdateDispatcher* dispatcher);

        void handleAsyncUpdate() override;

    private:
        AsyncValueTreePropertyListener& owner;
    };

    juce::ValueTree state;
    juce::WeakReference<UpdateDispatcher> dispatcher;
    juce::CriticalSection* attachLock = nullptr;
    AsyncHandler asyncHandler;
    juce::CriticalSection lock;
    juce::Array<PendingChange> pendingChanges;

    JUCE_DECLARE_NON_COPYABLE(AsyncValueTreePropertyListener)
};

} // namespace runa
