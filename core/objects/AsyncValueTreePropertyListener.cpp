#include "core/objects/AsyncValueTreePropertyListener.h"

namespace runa
{

AsyncValueTreePropertyListener::AsyncHandler::AsyncHandler(AsyncValueTreePropertyListener& o, UpdateDispatcher* d)
    : UpdateDispatcher::Listener(d), owner(o)
{
}

void AsyncValueTreePropertyListener::AsyncHandler::handleAsyncUpdate()
{
    for (;;)
    {
        PendingChange next;

        {
            const juce::ScopedLock sl(owner.lock);

            if (owner.pendingChanges.isEmpty())
                return;

            next = owner.pendingChanges.getFirst();
            owner.pendingChanges.remove(0);
        }

        owner.handlePropertyChange(next.tree, next.id);
    }
}

//==============================================================================
AsyncValueTreePropertyListener::AsyncValueTreePropertyListener(juce::ValueTree s, UpdateDispatcher* d,
                                                               juce::CriticalSection* l)
    : state(s), dispatcher(d), attachLock(l), asyncHandler(*this, d)
{
    pendingChanges.ensureStorageAllocated(ReservedChanges);

    const juce::CriticalSection unlocked;
    const juce::ScopedLock sl(attachLock != nullptr ? *attachLock : unlocked);
    state.addListener(this);
}

AsyncValueTreePropertyListener::~AsyncValueTreePropertyListener()
{
    {
        const juce::CriticalSection unlocked;
        const juce::ScopedLock sl(attachLock != nullptr ? *attachLock : unlocked);
        state.removeListener(this);
    }

    const juce::ScopedLock sl(lock);
    pendingChanges.clear();
}

void AsyncValueTreePropertyListener::valueTreePropertyChanged(juce::ValueTree& tree, const juce::Identifier& id)
{
    {
        const juce::ScopedLock sl(lock);
        pendingChanges.addIfNotAlreadyThere({tree, id});
    }

    asyncHandler.triggerAsyncUpdate();
}

} // namespace runa
