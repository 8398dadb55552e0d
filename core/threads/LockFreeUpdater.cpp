/*
 * Listens to its own broadcaster, so a pooled change message comes back here and runs the stored
 * function.
 */
#include "core/threads/LockFreeUpdater.h"

namespace runa
{

LockFreeUpdater::LockFreeUpdater(PooledUIUpdater* updater)
{
    setUpdater(updater);
    addChangeListener(this);
}

LockFreeUpdater::~LockFreeUpdater()
{
    removeChangeListener(this);
}

void LockFreeUpdater::changeListenerCallback(SafeChangeBroadcaster*)
{
    if (function)
        function();
}

} // namespace runa
