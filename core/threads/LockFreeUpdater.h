#pragma once

#include "core/threads/SafeChangeBroadcaster.h"

#include <functional>

namespace runa
{

/** Runs a function on the next tick of a PooledUIUpdater after a pooled
    change message was posted from any thread. */
class LockFreeUpdater : public SafeChangeBroadcaster, public SafeChangeListener
{
public:
    explicit LockFreeUpdater(PooledUIUpdater* updater);
    ~LockFreeUpdater() override;

    void changeListenerCallback(SafeChangeBroadcaster* b) override;

    /** Called on the message thread; empty at construction. */
    std::function<void()> function;

private:
    JUCE_DECLARE_NON_COPYABLE(LockFreeUpdater)
};

} // namespace runa
