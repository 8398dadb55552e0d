#pragma once

#include "core/objects/ControlledObject.h"
#include "core/threads/SafeChangeBroadcaster.h"

namespace runa
{
namespace raw
{

/** An asynchronous updater on the main controller's pooled UI updater: any
    number of triggers between two ticks give one handleAsyncUpdate() on the
    message thread at the next tick. Nothing is delivered while the updater
    is suspended, and without a controller nothing is delivered at all. */
class SuspendableAsyncUpdater : public ControlledObject, public SafeChangeListener, public SafeChangeBroadcaster
{
public:
    explicit SuspendableAsyncUpdater(MainController* mc);
    ~SuspendableAsyncUpdater() override;

    /** Any thread; allocates nothing. */
    void triggerAsyncUpdate() { sendPooledChangeMessage(); }

    virtual void handleAsyncUpdate() = 0;

private:
    void changeListenerCallback(SafeChangeBroadcaster* b) override;

    JUCE_DECLARE_NON_COPYABLE(SuspendableAsyncUpdater)
};

} // namespace raw
} // namespace runa
