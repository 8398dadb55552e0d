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
        return false;
    }

    if (count > 0 && std::abs(p - last) < step)
    {
        ++count;
    }
    else
    {
        count = 1;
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
