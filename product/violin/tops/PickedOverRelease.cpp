#include "product/violin/tops/PickedOverRelease.h"
#include "product/violin/NewPartials.h"
#include "product/violin/NoteIntervals.h"

#include <algorithm>

namespace quarnorvel
{

void PickedOverRelease::reset(int over, double change) noexcept
{
    heldCount = 0;
    held = false;
    least = 1.0;
    lost = false;
    // Under an octave over the estimate, the note's lowest partial lies
    // below the estimate's second, where the estimate has none.
    sharesUnder = over > 0 && over < 12 && change >= ownChange;
}

void PickedOverRelease::take(double n, double p, const NewPartials& partials) noexcept
{
    reset(notes::nearestInt(n) - notes::nearestInt(p),
          partials.ringChange(p, p + 12.0, NewPartials::overPickedHarmonics));
}

void PickedOverRelease::watch(double difference) noexcept
{
    heldCount = difference < heldDifference ? heldCount + 1 : 0;
    held = held || heldCount >= heldEstimates;
    least = std::min(least, difference);
    lost = lost || (held && least < aloneDifference && difference > lostDifference);
}

void PickedOverRelease::watchUnder(double difference) noexcept
{
    lost = lost || (sharesUnder && difference < aloneDifference);
}

} // namespace quarnorvel
