#include "product/violin/picks/StartReview.h"

#include "product/violin/NoteIntervals.h"

#include <cmath>

namespace quarnorvel
{

void StartReview::watch(double p, double c, bool pending, double risen) noexcept
{
    if (pending && !waiting)
    {
        before = lastSure;
        brought = -1.0;
    }

    if (risen >= 0.0)
        brought = risen;

    waiting = pending;

    if (!pending && c >= sureConfidence)
        lastSure = p;
}

void StartReview::start(double ringingNote) noexcept
{
    active = true;
    ringing = ringingNote;
    note = -1;
    count = 0;
}

double StartReview::take(double p, double c, double played, double age) noexcept
{
    if (!active || age >= reviewTime)
    {
        active = false;
        return -1.0;
    }

    const int n = notes::nearestInt(p);

    // A less sure estimate neither counts nor breaks the run, unless it
    // reads the note played.
    if (c < sureConfidence)
    {
        if (std::abs(p - played) < 0.5)
            count = 0;

        return -1.0;
    }

    // The note that rang at the pick rings on under a quieter one; what the
    // estimates read before it is no news of the pick; what came in with the
    // pick, read as another note, is that note (a strum's strings share a
    // lower period, a high note's is read on its multiples), unless it lay
    // on a whole multiple of the run's period (the new note's thump).
    const bool broughtOther =
        brought >= 0.0 && std::abs(p - brought) >= 0.5 && !(brought < p && notes::onPeriodMultiple(p - brought));
    const bool other = std::abs(p - n) < offSemitone && n != notes::nearestInt(played) &&
                       !(ringing >= 0.0 && std::abs(p - ringing) < 0.5) &&
                       !(before >= 0.0 && std::abs(p - before) < 0.5) && !broughtOther;

    if (!other)
    {
        count = 0;
        return -1.0;
    }

    count = n == note ? count + 1 : 1;
    note = n;

    if (count < runEstimates)
        return -1.0;

    active = false;
    return p;
}

} // namespace quarnorvel
