#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace runa
{

/** Base of objects that may be the target of deferred jobs of the
    controller's lock-free dispatcher.

    A job holds the target by weak reference: once the target is destroyed the
    reference reads null and the job is skipped. The shared weak-reference
    record is made at construction so that jobs may be created from any thread.
*/
class Dispatchable
{
public:
    /** What a deferred job reports. */
    enum class Status : int
    {
        OK = 0,          ///< the function ran and is done
        NotExecuted = 1, ///< not run yet
        Aborted = 2,     ///< the function ended by throwing the dispatcher's abort signal
        Cancelled = 3    ///< discarded without running
    };

    using Function = std::function<Status(Dispatchable*)>;

    Dispatchable() { masterReference.getSharedPointer(this); }

    virtual ~Dispatchable() { masterReference.clear(); }

    Dispatchable(const Dispatchable&) = delete;
    Dispatchable& operator=(const Dispatchable&) = delete;

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE(Dispatchable)
};

} // namespace runa
