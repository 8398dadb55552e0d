/*
 * Watches one note from take until another note is played, the watch runs out, or faded or
 * attackOf finds it gone. At each estimate watch goes first, since it alone advances the age.
 */
#include "product/violin/tops/FadingTop.h"

#include "product/violin/NoteIntervals.h"

#include <cmath>

namespace quarnorvel
{

void FadingTop::take(double note, double energy) noexcept
{
    top = note;
    takenEnergy = energy;
    age = 0;
}

bool FadingTop::watch(double played, double heard, double confidence) noexcept
{
    if (top < 0.0)
        return false;

    // Age counts calls since take, so the 51st call on the same note ends the watch.
    if (std::abs(played - top) >= 0.5 || ++age > watchEstimates)
    {
        top = -1.0;
        return false;
    }

    return heard >= 0.0 && confidence >= sureConfidence && std::abs(heard - top) >= 0.5;
}

bool FadingTop::faded(double energy) noexcept
{
    // Taken at energy 2.0, the top fades under 0.06.
    if (top < 0.0 || energy >= fadedShare * takenEnergy)
        return false;

    top = -1.0;
    return true;
}

bool FadingTop::attackOf(double heard, double confidence, double risen, double risenSure) noexcept
{
    if (top < 0.0 || heard < 0.0 || confidence < aloneConfidence || risenSure < risenConfidence ||
        std::abs(risen - heard) >= 0.5 || notes::onPeriodMultiple(top - heard))
        return false;

    top = -1.0;
    return true;
}

} // namespace quarnorvel
