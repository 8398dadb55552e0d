#include "product/violin/tops/MelodyOnTop.h"

#include "product/violin/NewPartials.h"
#include "product/violin/NoteIntervals.h"

#include <cmath>

namespace quarnorvel
{

bool MelodyOnTop::readsOctaveUnderPlayed(const NewPartials& partials, double p, double played) noexcept
{
    const double newest = partials.getNewest();

    if (p < 0.0 || played < 0.0 || !partials.isNewestFresh() || !partials.isNewestConfirmed() ||
        partials.getNewestShare() < shareFloor || partials.getNewestLead() < leadFloor)
        return false;

    return std::abs(p - newest) <= 0.5 && std::abs(played - 12.0 - newest) <= 0.5 && played <= NewPartials::highestNote;
}

bool MelodyOnTop::inTuneOver(double newest, double played) noexcept
{
    return played < 0.0 || newest - played <= 12.0 || std::abs(newest - std::round(newest)) <= outOfTune;
}

bool MelodyOnTop::takesNewest(const NewPartials& partials, double p, double played) noexcept
{
    const double newest = partials.getNewest();

    if (p < 0.0 || !partials.isNewestFresh() || !partials.isNewestConfirmed() || partials.getNewestAge() > takenAge ||
        partials.getNewestShare() < takenShareFloor || partials.getNewestLead() < takenLeadFloor ||
        newest - p <= below || std::abs(played - newest) <= 0.5)
        return false;

    if (!inTuneOver(newest, played))
        return false;

    // The octave of a note a run's step from the one played is that note
    // picked again with its even partials grown.
    if (played >= 0.0 && std::abs(newest - 12.0 - played) <= NewPartials::runStep)
        return false;

    // A note played over the partials' range reads an octave under it
    // there: that is the note played itself.
    if (played > NewPartials::highestNote && std::abs(played - 12.0 - newest) <= 0.5)
        return false;

    return !notes::onPeriodMultiple(newest - p) && partials.newestRiseShareOf(p) < ownRise;
}

bool MelodyOnTop::takesClearNewestOnMultiple(const NewPartials& partials, double p, double played, double rose) noexcept
{
    const double newest = partials.getNewest();

    if (p < 0.0 || std::abs(p - played) > 0.5 || (rose >= 0.0 && std::abs(rose - p) < 0.5) ||
        !partials.isNewestFresh() || !(partials.isNewestConfirmed() || partials.isNewestReadAgain()) ||
        partials.getNewestAge() > takenAge || partials.getNewestLead() < clearLeadFloor)
        return false;

    // A string ringing loud under it carries much of its partials: less of
    // the reading is new, which is that note's only while that string's own
    // partials neither rose with it nor changed as a string struck again
    // does (then it is the note meant).
    if (partials.getNewestShare() < clearShareFloor &&
        (partials.getNewestShare() < shareFloor || partials.newestRiseShareOf(p) >= ownRise ||
         partials.ringChange(p, newest, NewPartials::overPickedHarmonics) >= NewPartials::overOctaveRingShare))
        return false;

    return newest - p >= 11.5 && notes::onPeriodMultiple(newest - p) && inTuneOver(newest, played);
}

double MelodyOnTop::onQuickNewest(const NewPartials& quick, double p, double held, double played) noexcept
{
    if (held != p || quick.getNewestShare() < quickShareFloor || quick.getNewestLead() < quickLeadFloor)
        return held;

    return quick.onNewest(p, played);
}

bool MelodyOnTop::readsPickedOverSooner(const NewPartials& full, const NewPartials& quick, double p, double c,
                                        double played, bool heldDamped) noexcept
{
    if (c < soonerLeastConfidence || heldDamped)
        return false;

    const double n = quick.pickedOver(p, played);

    // On a multiple of the estimate's period, only while the estimate's other
    // partials ring on as they were: a pick that changed them struck it again.
    if (n >= 0.0 && notes::onPeriodMultiple(n - p) &&
        quick.ringChange(p, n, NewPartials::overPickedHarmonics) >= NewPartials::overOctaveRingShare)
        return false;

    return n >= 0.0 && full.getNote() >= 0.0 && std::abs(full.getNote() - n) <= 0.5;
}

} // namespace quarnorvel
