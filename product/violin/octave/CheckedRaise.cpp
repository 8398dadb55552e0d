/*
 * Keeps a raised note until a run of equal lower readings outlasts it.
 */
#include "CheckedRaise.h"

namespace quarnorvel
{

void CheckedRaise::start(bool raisedByCheck) noexcept
{
    raised = raisedByCheck;
    run = 0;
    runOffset = 0.0;
}

bool CheckedRaise::holds(double away, bool onRinging) noexcept
{
    if (!raised)
        return false;

    if (away != -12.0 && away != -24.0)
    {
        run = 0;
        return false;
    }

    run = away == runOffset ? run + 1 : 1;
    runOffset = away;
    // The 32nd equal reading in a row is the first let through, unless onRinging.
    return run < longRun || onRinging;
}

} // namespace quarnorvel
