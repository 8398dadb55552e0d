#pragma once

#include "core/objects/UpdateDispatcher.h"

#include <juce_data_structures/juce_data_structures.h>

namespace runa
{

/** A value-tree property listener that collects the changed properties and
    delivers them later, one (tree, property) pair at a time and in the order
    of their first change, on the message thread through the update
    dispatcher.

    The tree's listener is a member attached once it is whole and detached
    before it goes, so a thread that changes the tree never calls into a
    subclass while the message thread constructs or destroys it. */
class AsyncValueTreePropertyListener
{
public:
    static constexpr int ReservedChanges = 1024;

    /** The attach lock, when given, is held while the listener is added to
        and removed from the tree: the lock a thread that changes the tree
        from elsewhere holds (the script lock for script interfaces), since
        the tree's listener lists are walked by the changing thread. */
    AsyncValueTreePropertyListener(juce::ValueTree state, UpdateDispatcher* dispatcher,
                                   juce::CriticalSection* attachLock = nullptr);
    virtual ~AsyncValueTreePropertyListener();

    /** Records the change (once per tree and property) and triggers the
        handler. Callable from any thread. */
    void valueTreePropertyChanged(juce::ValueTree& tree, const juce::Identifier& id);

    /** The tree's parent changed: called at once on the message thread, and
        through the handler for a change made on another thread. */
    virtual void valueTreeParentChanged(juce::ValueTree&) {}

    /** The subclass's handler, called on the message thread, holding the
        attach lock when one is given. */
    virtual void handlePropertyChange(juce::ValueTree& tree, const juce::Identifier& id) = 0;

private:
    struct PendingChange
    {
        bool operator==(const PendingChange& other) const noexcept
        {
            return tree == other.tree && id == other.id && parentChanged == other.parentChanged;
        }

        juce::ValueTree tree;
        juce::Identifier id;
        bool parentChanged = false;
    };

    class AsyncHandler : public UpdateDispatcher::Listener
    {
    public:
        AsyncHandler(AsyncValueTreePropertyListener& owner, UpdateDispatcher* dispatcher);

        void handleAsyncUpdate() override;

    private:
        AsyncValueTreePropertyListener& owner;
    };

    /** What the tree calls; it reaches the owner's subclass only on the
        message thread. */
    struct Attachment : public juce::ValueTree::Listener
    {
        explicit Attachment(AsyncValueTreePropertyListener& o) : owner(o) {}

        void valueTreePropertyChanged(juce::ValueTree& tree, const juce::Identifier& id) override;
        void valueTreeParentChanged(juce::ValueTree& tree) override;

        AsyncValueTreePropertyListener& owner;
    };

    void record(const PendingChange& change);

    juce::ValueTree state;
    juce::WeakReference<UpdateDispatcher> dispatcher;
    juce::CriticalSection* attachLock = nullptr;
    AsyncHandler asyncHandler;
    juce::CriticalSection lock;
    juce::Array<PendingChange> pendingChanges;
    Attachment attachment{*this};

    JUCE_DECLARE_NON_COPYABLE(AsyncValueTreePropertyListener)
};

} // namespace runa
