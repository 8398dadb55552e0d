#include "product/violin/picks/NamedRun.h"

#include "product/violin/NewPartials.h"

#include <cmath>

namespace quarnorvel
{

bool NamedRun::add(double p, double c, bool counts, bool named, double sounding, double now, int index) noexcept
{
    // One reading well under the run but less than an octave (a period
    // read too long while the damped note still beats with the new one)
    // between two on it keeps its place, though it could start no run
    // itself; not one on the sounding note.
    const bool passes = count > 0 && !passedOver && p > 0.0 && last - p >= farOff && last - p < 12.0 &&
                        (counts || std::abs(p - sounding) >= step);

    if ((!counts && !passes) || c < least || c >= most || p <= 0.0)
    {
        count = 0;
        offRun = -1.0;
        return false;
    }

    const bool afterOff = offRun > 0.0;
    const double off = offRun;
    offRun = -1.0;

    if (count > 0 && std::abs(p - last) < step)
    {
        ++count;
    }
    else if (passes)
    {
        // Where the next run may begin, unless it could start none.
        passedOver = true;
        offRun = counts ? p : -1.0;
        offTime = now;
        offIndex = index;
        ++count;
        return false;
    }
    else if (afterOff && std::abs(p - off) < step)
    {
        // It was where the next run begins.
        count = 2;
        passedOver = false;
        startTime = offTime;
        startIndex = offIndex;
    }
    else
    {
        count = 1;
        passedOver = false;
        startTime = now;
        startIndex = index;
    }

    last = p;

    if (count < estimates || !named)
        return false;

    count = 0;
    return true;
}

bool NamedRun::names(const NewPartials& partials, double p) noexcept
{
    if (partials.isNewestFresh() && std::abs(partials.getNewest() - p) < step)
        return true;

    return std::abs(partials.getNote() - p) < step && partials.getNewShare() >= namedShare &&
           partials.getRise() >= namedRise;
}

} // namespace quarnorvel
