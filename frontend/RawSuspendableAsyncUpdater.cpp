#include "frontend/RawSuspendableAsyncUpdater.h"

#include "frontend/MainController.h"

namespace runa
{
namespace raw
{

SuspendableAsyncUpdater::SuspendableAsyncUpdater(MainController* mc) : ControlledObject(mc)
{
    setUpdater(mc != nullptr ? mc->getGlobalUIUpdater() : nullptr);
    PooledUIUpdater::Broadcaster::addListener(this);

    // the weak reference a post queues is made here, so posting allocates nothing
    const juce::WeakReference<PooledUIUpdater::Broadcaster> primed(this);
    juce::ignoreUnused(primed);
}

SuspendableAsyncUpdater::~SuspendableAsyncUpdater()
{
    PooledUIUpdater::Broadcaster::removeListener(this);
}

void SuspendableAsyncUpdater::changeListenerCallback(SafeChangeBroadcaster* b)
{
    juce::ignoreUnused(b);
    handleAsyncUpdate();
}

} // namespace raw
} // namespace runa
