/*
 * Resamples through whichever of three interpolators the caller picks on each call.
 */
#include "weavenet/wrappers/Resampler.h"

namespace weavenet
{
namespace wrap
{

void switchable_interpolator::reset() noexcept
{
    // The type may change between process calls, so all three are reset together.
    cubic.reset();
    linear.reset();
    none.reset();
}

int switchable_interpolator::process(Type t, double speed, const float* in, float* out, int numOut, int numIn) noexcept
{
    switch (t)
    {
    case Type::Cubic:
        return cubic.process(speed, in, out, numOut, numIn, 0);
    case Type::Linear:
        return linear.process(speed, in, out, numOut, numIn, 0);
    case Type::None:
        return none.process(speed, in, out, numOut, numIn, 0);
    }

    // Only a value outside the enumerators gets here; out stays unwritten.
    return 0;
}

} // namespace wrap
} // namespace weavenet
