#include "product/violin/ringing/SharedPeriodRise.h"

#include <cmath>

namespace quarnorvel
{

void SharedPeriodRise::reset() noexcept
{
    runNote = -1.0;
    runCount = 0;
    taken = false;
}

void SharedPeriodRise::read(double named, double share, double lead, double rise, bool nearPick) noexcept
{
    if (nearPick || named < 0.0 || share < shareFloor || lead < leadFloor || rise < riseFloor)
    {
        reset();
        return;
    }

    if (runCount > 0 && std::abs(named - runNote) < runWithin)
    {
        ++runCount;
        return;
    }

    runNote = named;
    runCount = 1;
    taken = false;
}

bool SharedPeriodRise::onLowHarmonic(double note, double low, double within) noexcept
{
    for (int k = 1; k <= 4; ++k)
        if (std::abs(note - low - 12.0 * std::log2(static_cast<double>(k))) < within)
            return true;

    return false;
}

double SharedPeriodRise::take(double heard, double confidence, double played, double ring) noexcept
{
    if (taken || runCount < runAnalyses || heard <= 0.0 || confidence < sureConfidence || played < 0.0)
        return -1.0;

    if (std::abs(runNote - played) < leastStep || !onLowHarmonic(runNote, heard, namedOn) ||
        !onLowHarmonic(played, heard, playedOn) || ring >= ringShare)
        return -1.0;

    taken = true;
    return runNote;
}

} // namespace quarnorvel
