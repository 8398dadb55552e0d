#include "product/violin/octave/SureReading.h"

#include "product/violin/NoteIntervals.h"

namespace quarnorvel
{

void SureReading::prepare(double estimatesPerSecond) noexcept
{
    runEstimates = std::max(1, notes::nearestInt(runTime * estimatesPerSecond));
    quickEstimates = std::clamp(notes::nearestInt(quickTime * estimatesPerSecond), 1, runEstimates);
    decideEstimates = notes::nearestInt(decideTime * estimatesPerSecond);
    gapEstimates = notes::nearestInt(gapTime * estimatesPerSecond);
    settleEstimates = notes::nearestInt(settleTime * estimatesPerSecond);
    freshEstimates = std::min(historySize - 1, notes::nearestInt(freshTime * estimatesPerSecond));
    attackEstimates = notes::nearestInt(attackTime * estimatesPerSecond);
    reset();
}

void SureReading::reset() noexcept
{
    now = 0;
    noteAt = 0;
    pickAt = 0;
    runStart = -1;
    resumedAt = -1;
    count = 0;
    quickCount = 0;
    gap = 0;
    sum = 0.0;
    fresh = false;
    weighed = false;
    before = 0.0;
    heardAt = -1000000;
    named = -1.0;
    pickedUnsurely = false;
    ownFresh = false;
    returned = false;
    pickedNote = -1;
    underNote = -1;
    history.fill(-1);
}

bool SureReading::readLately(int slot, long long since) const noexcept
{
    for (long long k = std::min(now, since) - 1; k >= std::max(1LL, now - freshEstimates); --k)
        if (history[static_cast<std::size_t>(k % historySize)] == slot)
            return true;

    return false;
}

bool SureReading::add(double p, double c) noexcept
{
    ++now;
    auto& read = history[static_cast<std::size_t>(now % historySize)];
    read = -1;

    if (!(p > 0.0) || c < sureConfidence)
    {
        // As the attack settles, a short dip leaves a run not yet long
        // enough to go on.
        if (count > 0 && count < runEstimates && runStart - pickAt <= settleEstimates && ++gap <= gapEstimates)
        {
            quickCount = 0;
            return false;
        }

        runStart = -1;
        count = 0;
        gap = 0;
        return false;
    }

    const int slot = std::clamp(notes::nearestInt(p), 0, 127);
    bool began = false;

    if (count > 0 && std::abs(p - first) < onNote)
    {
        ++count;
        sum += p;
        quickCount = c >= quickConfidence ? quickCount + 1 : 0;
        resumedAt = gap > 0 ? now : resumedAt;
        gap = 0;
    }
    else
    {
        // Readings of the note the last pick started, since that pick (or
        // the pick heard since), are that note's own; so are those of the
        // estimate its start took an octave or two over.
        fresh = !readLately(slot, now);
        ownFresh = fresh || (slot == pickedNote && !readLately(slot, std::max(pickAt, heardAt))) || slot == underNote;
        // Back after the pick heard: broken off in its attack, the reading
        // of a note picked again begins anew.
        returned = !ownFresh && heardAt > 0 && now > heardAt + 1;
        ownFresh = ownFresh || returned;
        runStart = now;
        resumedAt = now;
        first = p;
        sum = p;
        count = 1;
        gap = 0;
        quickCount = c >= quickConfidence ? 1 : 0;
        before = 0.0;
        weighed = false;
        began = ownFresh;
    }

    read = static_cast<std::int8_t>(slot);
    return began;
}

bool SureReading::readsAfterNote(double note) const noexcept
{
    if (count == 0 || gap > 0 || std::abs(runNote() - note) >= onNote)
        return false;

    const auto slot = static_cast<std::int8_t>(std::clamp(notes::nearestInt(note), 0, 127));

    // Read before a dip of the run, the note was read before it.
    for (long long k = resumedAt - 1; k >= std::max({1LL, noteAt, now - freshEstimates}); --k)
        if (history[static_cast<std::size_t>(k % historySize)] == slot)
            return false;

    return true;
}

double SureReading::candidate(double played) const noexcept
{
    const bool longEnough = count >= runEstimates || quickRun();

    if (played < 0.0 || !longEnough || count > runEstimates + decideEstimates || gap > 0 || !ownFresh || !weighed ||
        runStart <= noteAt)
        return -1.0;

    // Back after the pick heard, it revises only the note that pick started.
    if (returned && heardAt < pickAt)
        return -1.0;

    const double reading = runNote();
    const double offset = std::abs(played - reading);

    for (const double interval : {12.0, notes::twelfth, 24.0, 12.0 + notes::twelfth, 36.0})
        if (std::abs(offset - interval) < onNote)
            return notes::nearestInt(reading);

    return -1.0;
}

bool SureReading::revises(double played, double energyNow, double twiceNow, double playedEnergyNow, bool ownPartials,
                          bool startRead, bool risenOnReading) const noexcept
{
    const double q = candidate(played);

    if (q < 0.0)
        return false;

    // In the attack of a note started on a less sure estimate, either
    // sign of the lower note's own will do.
    const bool heardBeside = energyNow >= ownShare * twiceNow;

    // A quick run takes its fundamental heard beside its second partial,
    // and clearly new. What rose since the played note started named it,
    // or a note on three or more times the reading's frequency: the
    // reading may be the period that note shares with another.
    if (quickOnly())
    {
        if (named >= 0.0 && (std::abs(named - played) < onNote || notes::onPeriodMultiple(named - q, 3)))
            return false;

        const bool grown = energyNow > quickRatio * before;

        if (q < played)
            return energyNow >= heardShare * playedEnergyNow && (startRead || grown) && heardBeside &&
                   (ownPartials || inAttack(runStart));

        return playedEnergyNow < quickGoneShare * energyNow && grown && twiceNow >= secondShare * energyNow;
    }

    // Back after a pick whose rise has its period: its note struck again.
    const bool struckAgain = returned && risenOnReading;

    if (q < played)
        return energyNow >= heardShare * playedEnergyNow &&
               (startRead || struckAgain || energyNow > grownRatio * before) &&
               (inAttack(runStart) ? heardBeside || ownPartials : heardBeside && ownPartials);

    return playedEnergyNow < goneShare * energyNow &&
           (struckAgain || energyNow > overRatio * before || (fresh && twiceNow >= secondShare * energyNow));
}

} // namespace quarnorvel
