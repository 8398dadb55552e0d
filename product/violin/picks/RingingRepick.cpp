/*
 * Lets a refused rise stand after all when both analyses read the ringing note struck within the
 * window.
 */
#include "product/violin/picks/RingingRepick.h"

namespace quarnorvel
{

double RingingRepick::revisit(double now, double window, bool fresh, double rise, bool quickFresh,
                              double quickRise) noexcept
{
    if (refusedAt < 0.0)
        return -1.0;

    if (now - refusedAt >= window)
    {
        refusedAt = -1.0;
        return -1.0;
    }

    if (!struck(fresh, rise, quickFresh, quickRise))
        return -1.0;

    // The refusal is used up here, so one rise is returned once.
    stoodAt = refusedAt;
    refusedAt = -1.0;
    return stoodAt;
}

} // namespace quarnorvel
