#include "product/violin/octave/SureReading.h"

#include "product/violin/NoteIntervals.h"

namespace quarnorvel
{

void SureReading::prepare(double estimatesPerSecond) noexcept
{
    runEstimates = std::max(1, notes::nearestInt(runTime * estimatesPerSecond));
    decideEstimates = notes::nearestInt(decideTime * estimatesPerSecond);
    freshEstimates = notes::nearestInt(freshTime * estimatesPerSecond);
    reset();
}

void SureReading::reset() noexcept
{
    now = 0;
    noteAt = 0;
    runStart = -1;
    count = 0;
    sum = 0.0;
    fresh = false;
    before = 0.0;
    lastRead.fill(0);
}

bool SureReading::add(double p, double c) noexcept
{
    ++now;

    if (!(p > 0.0) || c < sureConfidence)
    {
        runStart = -1;
        count = 0;
        return false;
    }

    const auto slot = static_cast<std::size_t>(std::clamp(notes::nearestInt(p), 0, 127));
    bool began = false;

    if (count > 0 && std::abs(p - first) < onNote)
    {
        ++count;
        sum += p;
    }
    else
    {
        fresh = lastRead[slot] == 0 || now - (lastRead[slot] - 1) > freshEstimates;
        runStart = now;
        first = p;
        sum = p;
        count = 1;
        before = 0.0;
        began = fresh;
    }

    lastRead[slot] = now + 1;
    return began;
}

double SureReading::candidate(double played) const noexcept
{
    if (played < 0.0 || count < runEstimates || count > runEstimates + decideEstimates || !fresh || runStart <= noteAt)
        return -1.0;

    const double reading = runNote();
    const double offset = std::abs(played - reading);

    for (const double interval : {12.0, notes::twelfth, 24.0})
        if (std::abs(offset - interval) < onNote)
            return notes::nearestInt(reading);

    return -1.0;
}

bool SureReading::revises(double played, double energyNow, double twiceNow, double playedEnergyNow,
                          bool ownPartials) const noexcept
{
    const double q = candidate(played);

    if (q < 0.0)
        return false;

    if (q < played)
        return energyNow > grownRatio * before && energyNow >= ownShare * twiceNow &&
               energyNow >= heardShare * playedEnergyNow && ownPartials;

    return energyNow > overRatio * before && playedEnergyNow < goneShare * energyNow;
}

} // namespace quarnorvel
