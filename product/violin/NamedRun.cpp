#include "product/violin/NamedRun.h"

#include "product/violin/NewPartials.h"

#include <cmath>

namespace quarnorvel
{

bool NamedRun::add(double p, double c, bool counts, bool named, double now, int index) noexcept
{
    if (!counts || c < least || c >= most || p <= 0.0)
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
    else if (count > 0 && !passedOver && last - p >= farOff && last - p < 12.0)
    {
        // One reading well under the run but less than an octave (a period
        // read too long while the damped note still beats with the new one)
        // between two on it keeps its place.
        passedOver = true;
        offRun = p;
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
