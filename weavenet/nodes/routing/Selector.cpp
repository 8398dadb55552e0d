/*
 * Turns parameter values into channel numbers for the selector and instantiates its one-voice and
 * 256-voice forms.
 */
#include "weavenet/nodes/routing/Selector.h"

#include "core/util/FloatSanitizers.h"

#include <cmath>

namespace weavenet
{
namespace routing
{

int selector_base::toChannel(double v, int fallback) noexcept
{
    // Rounding comes before the clamp: 2.6 gives 3, and 40 gives 16.
    return runa::FloatSanitizers::toClampedInt(std::round(v), 0, 16, fallback);
}

void selector_base::setNumChannels(double v) noexcept
{
    numChannels.store(toChannel(v, numChannels.load(std::memory_order_relaxed)), std::memory_order_relaxed);
}

template struct selector<1>;
template struct selector<256>;

} // namespace routing
} // namespace weavenet
