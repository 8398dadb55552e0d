#include "product/violin/tops/AgreedRise.h"
#include "product/violin/NewPartials.h"
#include "product/violin/NoteIntervals.h"
#include "product/violin/RisePeriod.h"

#include <cmath>

namespace quarnorvel
{

void AgreedRise::reset() noexcept
{
    reading = -1.0;
    heardReading = -1.0;
    readingShare = 0.0;
    quickRead = false;
    over = false;
    fresh = false;
    smallJump = false;
    periodFrom = -1.0;
    nearPeriod = false;
    settled = -1.0;
    settledBefore = -1.0;
    taken = -1.0;
    from = -1.0;
}

bool AgreedRise::worthReading(const NewPartials& partials) noexcept
{
    return partials.tookSpectra() && partials.getNote() >= 0.0 && partials.getNewShare() >= shareFloor &&
           partials.getLead() >= leadFloor && partials.getRise() >= smallJumpRise;
}

void AgreedRise::read(const NewPartials& partials, const RisePeriod& period, double heard, double heardBefore,
                      const NewPartials* quick) noexcept
{
    fresh = false;
    reading = -1.0;
    heardReading = -1.0;
    quickRead = false;
    periodFrom = -1.0;
    nearPeriod = false;
    smallJump = partials.getJump() < firmJump;

    const double f = period.getFrequency();
    const double n = partials.getNote();
    settledBefore = settled;

    // What rose read surely, since the pick, at one period: a note alone.
    if (f > 0.0 && period.getConfidence() >= settledConfidence)
        settled = notes::frequencyToNote(f);

    if (n < 0.0 || partials.getNewShare() < shareFloor || partials.getLead() < leadFloor ||
        partials.getRise() < (smallJump ? smallJumpRise : riseFloor))
        return;

    const bool clear = partials.getNewShare() >= multipleShare && partials.getLead() >= multipleLead;
    double q = f > 0.0 ? notes::frequencyToNote(f) : -1.0;
    double confidence = period.getConfidence();

    if (f > 0.0 && clear && std::abs(q - n) > agreement && q < n && notes::onSubharmonic(q - n))
    {
        // The rise repeats at a whole multiple of the period of the note the
        // harmonic sum names clearly: that note, read at its lower period.
        periodFrom = q;
        q += 12.0 * std::log2(std::round(std::pow(2.0, (n - q) / 12.0)));
    }
    else if (f <= 0.0 && partials.getNewShare() >= nearShare && partials.getLead() >= multipleLead)
    {
        // No lag dips clearly yet: the one of the note the harmonic sum
        // names, nearly as deep, is read, less firmly.
        const double g = notes::noteToFrequency(n);
        const double depth = 1.0 - period.differenceAt(g);

        if (depth < nearConfidence || period.frequencyNear(g) <= 0.0)
            return;

        q = notes::frequencyToNote(period.frequencyNear(g));
        confidence = std::min(depth, topConfidence);
        nearPeriod = true;
    }

    // A melody note over the strings struck with it, which still lead the
    // harmonic sum: the period and an estimate name it.
    if (f > 0.0 && q >= n + topStep && notes::fromOctaves(q - n) >= 0.5 && confidence >= periodConfidence &&
        (std::abs(heard - q) < onEstimate || std::abs(heardBefore - q) < onEstimate) &&
        std::abs(q - std::round(q)) <= inTune)
    {
        heardReading = q;
        return;
    }

    if (q < 0.0 || confidence < (nearPeriod ? nearConfidence : topConfidence) || std::abs(q - n) > agreement ||
        std::abs(q - std::round(q)) > inTune)
    {
        // A note picked late in the newest frame shows in the quick frame
        // first.
        if (quick != nullptr && quick->getNote() >= 0.0 && std::abs(quick->getNote() - n) > agreement &&
            quick->getNewShare() >= clearShare)
        {
            const double before = settledBefore;
            read(*quick, period, heard, heardBefore);
            settledBefore = before;

            if (fresh && !firm)
            {
                fresh = false;
                reading = -1.0;
            }

            quickRead = fresh;
        }

        return;
    }

    reading = q;
    readingShare = partials.getNewShare();
    fresh = true;
    firm = confidence >= periodConfidence;
}

double AgreedRise::take(double p, double played, const NewPartials& partials, bool afterPick, double estimateConfidence,
                        bool pending) noexcept
{
    if (!fresh || p < 0.0 || played < 0.0 ||
        (quickRead && (notes::onPeriodMultiple(reading - p) || notes::onPeriodMultiple(reading - played))))
        return -1.0;

    fresh = false;

    if (afterPick && smallJump)
        return -1.0;

    // A reading from the rise's lower period, only while the estimate reads
    // that period too, and not once the rise read that period surely before:
    // that note came in alone, and its multiple is its own partial. One from
    // a lag that did not dip clearly, only for a melody far over the strings
    // and with no pick waiting.
    if ((periodFrom >= 0.0 &&
         (std::abs(p - periodFrom) >= onEstimate || std::abs(settledBefore - periodFrom) < onEstimate)) ||
        (nearPeriod && (pending || reading < std::min(p, played) + nearStep)))
        return -1.0;

    // A melody note a twelfth or more over the notes ringing: the period
    // is read less firmly under them.
    const bool top = reading >= std::min(p, played) + topStep;

    if (!firm && !top)
        return -1.0;

    // An estimate on the note played is left to the readings that follow
    // it, unless a pick came and the estimate reads it less surely (the
    // note played rings on under the melody picked over it); on an octave
    // of the estimate or of the note played the reading is that note
    // picked again brighter.
    // Named clearly by the harmonic sum, the new note leaves the estimate on
    // the note played a little surer.
    const double underMelodyMost =
        partials.getNewShare() >= clearShare ? clearUnderMelodyConfidence : underMelodyConfidence;
    const bool underMelody = afterPick && top && reading >= played + topStep && estimateConfidence < underMelodyMost;

    // A pick's melody a little under the note played, read while the
    // estimate stays on a string ringing a twelfth or more under it.
    const bool stepUnder =
        afterPick && reading >= p + topStep && reading <= played - 0.5 && reading >= played - leastStep - 0.5;

    if ((std::abs(p - played) <= 0.5 && !underMelody) || reading < p + leastStep ||
        (reading < played + 0.5 && !stepUnder) || notes::fromOctaves(reading - p) < 0.5 ||
        notes::fromOctaves(reading - played) < 0.5 || partials.ringRise(p, reading, 4) >= ringShare)
        return -1.0;

    taken = reading;
    from = p;
    over = false;
    return taken;
}

double AgreedRise::takeOnEstimate(double p, double played, double estimateConfidence, bool afterRise,
                                  bool stepDown) noexcept
{
    const bool top = reading >= played + topStep;
    const bool down = stepDown && estimateConfidence >= startConfidence && reading <= played - leastStep + 0.5 &&
                      reading >= played - stepDownMost;

    if (!fresh || nearPeriod || (afterRise && !top && !down) || (!firm && !top) || p < 0.0 || played < 0.0 ||
        estimateConfidence >= underMelodyConfidence || std::abs(reading - p) >= onEstimate ||
        (reading < played + leastStep && !down) || notes::fromOctaves(reading - played) < 0.5)
        return -1.0;

    fresh = false;
    taken = reading;
    from = p;
    over = false;
    return taken;
}

bool AgreedRise::startsWaitingPick(double reading, double p, double c, double sounding) noexcept
{
    if (reading < 0.0 || p < 0.0 || c < startConfidence)
        return false;

    // A melody stepping down under the note sounding while the estimate
    // reads a string ringing a twelfth or more under it.
    if (reading >= p + topStep && sounding >= 0.0 && reading < sounding - 0.5 &&
        notes::fromOctaves(reading - sounding) >= offSounding)
        return true;

    return std::abs(reading - p) < onEstimate &&
           (sounding < 0.0 || (notes::fromOctaves(reading - sounding) >= offSounding && reading < sounding + topStep));
}

double AgreedRise::takeOctaveOnEstimate(double p, double played, double estimateConfidence,
                                        double ownDifference) noexcept
{
    if (!fresh || !firm || nearPeriod || p < 0.0 || played < 0.0 || estimateConfidence >= underMelodyConfidence ||
        std::abs(reading - p) >= onEstimate || std::abs(reading - played - 12.0) >= 0.5 ||
        ownDifference >= ownPeriodDip)
        return -1.0;

    fresh = false;
    taken = reading;
    from = p;
    over = false;
    return taken;
}

double AgreedRise::startOver(double reading, double share, double m, double c, double sounding) noexcept
{
    if (reading < 0.0 || share < NewPartials::newShareFloor || m < 0.0 || c >= underMelodyConfidence ||
        reading <= m + topStep || reading - m >= startOverMost || !notes::onPeriodMultiple(reading - m) ||
        std::abs(reading - std::round(reading)) >= inStartTune ||
        (sounding >= 0.0 && notes::fromOctaves(reading - sounding) < offSounding))
        return -1.0;

    return reading;
}

double AgreedRise::onRinging(double p, double played, double secondsSinceMove) const noexcept
{
    if (taken >= 0.0 && p >= 0.0 && std::abs(played - taken) <= 0.5 &&
        (over ? p <= from + 0.5 : std::abs(p - from) <= 0.5) && secondsSinceMove < holdSeconds)
        return taken;

    return p;
}

} // namespace quarnorvel
