#pragma once

#include "frontend/LockHelpers.h"
#include "frontend/MainController.h"

namespace runa
{

/** Guards a change of a module list: suspends the dispatch, then takes the
    iterator lock and the audio lock (each only when shouldLock); all are
    given back in reverse order at the end of the scope. When either lock
    is refused (the caller breaks the lock order) isRefused() answers true
    and the change must not be made. */
class ScopedProcessorChange
{
public:
    ScopedProcessorChange(MainController* mc, bool shouldLock)
        : suspension(*mc, MainController::ScopedDispatchSuspension::Reason::ProcessorChange),
          iteratorLock(mc, LockHelpers::Type::IteratorLock, shouldLock),
          audioLock(mc, LockHelpers::Type::AudioLock, shouldLock)
    {
    }

    bool isRefused() const noexcept { return iteratorLock.isRefused() || audioLock.isRefused(); }

    ScopedProcessorChange(const ScopedProcessorChange&) = delete;
    ScopedProcessorChange& operator=(const ScopedProcessorChange&) = delete;

private:
    MainController::ScopedDispatchSuspension suspension;
    LockHelpers::SafeLock iteratorLock;
    LockHelpers::SafeLock audioLock;
};

} // namespace runa
