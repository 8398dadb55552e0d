/*
 * Holds a high note over lower ringing ones through take and stepDown, while readTop separately
 * counts agreeing readings and leaves the held note alone.
 */
#include "product/violin/tops/HeldTop.h"
#include "product/violin/NewPartials.h"
#include "product/violin/NoteIntervals.h"
#include "product/violin/tops/AgreedRise.h"

#include <cmath>

namespace quarnorvel
{

bool HeldTop::take(double from, double to, bool pickWaiting) noexcept
{
    // Cleared first, so a refused move also drops the note held before.
    top = -1.0;

    if (!pickWaiting || from < 0.0 || to < from + topStep)
        return false;

    top = to;
    return true;
}

bool HeldTop::holds(double p, double c, double played) const noexcept
{
    return top >= 0.0 && p >= 0.0 && std::abs(played - top) <= 0.5 && p <= played - topStep && c < ringingConfidence;
}

double HeldTop::stepDown(const AgreedRise& rise, const NewPartials& partials, double p, double played) noexcept
{
    const double q = rise.getFreshReading();

    // With played at 76 and p at 52, q must lie from 63.5 to 74.5; 64 is refused as an octave from
    // both.
    if (top < 0.0 || q < 0.0 || p < 0.0 || std::abs(played - top) > 0.5 || q > played - stepFloor || q < p + topStep ||
        notes::fromOctaves(q - p) < 0.5 || notes::fromOctaves(q - played) < 0.5 ||
        partials.ringRise(p, q, 4) >= AgreedRise::ringShare)
        return -1.0;

    top = q;
    return q;
}

double HeldTop::readTop(const NewPartials& partials, double p, bool pickWaiting, double sinceOnset) noexcept
{
    const double n = partials.getNote();

    // An unchanged note and share is the same reading seen again, and must not lengthen the run.
    if (n != lastNote || partials.getNewShare() != lastShare)
    {
        const bool clear = n >= 0.0 && partials.getNewShare() >= readShare && partials.getLead() >= readLead;
        run = clear ? (std::abs(n - lastNote) < 0.3 ? run + 1 : 1) : 0;
        lastNote = n;
        lastShare = partials.getNewShare();
    }

    if (!pickWaiting || run < readings || p < 0.0 || sinceOnset >= readWindow || partials.getJump() < readJump ||
        std::abs(n - std::round(n)) >= 0.2 || n < p + topStep || !notes::onPeriodMultiple(n - p, 3) ||
        partials.ringRise(p, n, 4) >= readOwnRise)
        return -1.0;

    // Starting again from zero means two more new readings are needed before a note is returned
    // again.
    run = 0;
    return n;
}

} // namespace quarnorvel
