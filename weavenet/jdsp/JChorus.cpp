/*
 * Registers the chorus parameters and passes their values on to the JUCE chorus. Each registered
 * callback casts its object pointer back to this node and calls the matching setter, which runs
 * the value through limited() before handing it over as a float. The fallbacks in the setters
 * repeat the defaults in createParameters(), so the two must change together.
 */
#include "weavenet/jdsp/JChorus.h"

#include "weavenet/templates/NodeParameters.h"

#include <cmath>

namespace weavenet
{
namespace jdsp
{

void jchorus::createParameters(ParameterDescriptionList& list)
{
    using P = NodeParameters;
    using J = jchorus;
    P::add(list, "CentreDelay", {0.0, 100.0}, P::linear(), 7.0, this,
           [](void* o, double v) { static_cast<J*>(o)->setCentreDelay(v); });
    P::add(list, "Depth", {0.0, 1.0}, P::linear(), 0.25, this,
           [](void* o, double v) { static_cast<J*>(o)->setDepth(v); });
    P::add(list, "Feedback", {-1.0, 1.0}, P::linear(), 0.0, this,
           [](void* o, double v) { static_cast<J*>(o)->setFeedback(v); });
    P::add(list, "Rate", {0.0, 100.0}, 10.0, 1.0, this, [](void* o, double v) { static_cast<J*>(o)->setRate(v); });
    P::add(list, "Mix", {0.0, 1.0}, P::linear(), 0.5, this, [](void* o, double v) { static_cast<J*>(o)->setMix(v); });
}

namespace
{
// NaN keeps the fallback
float limited(double v, double lo, double hi, double fallback) noexcept
{
    // The NaN test has to come first, because jlimit's comparisons are false for NaN and would let
    // it through. Infinities end at a bound: an infinite rate becomes 100.
    return static_cast<float>(std::isnan(v) ? fallback : juce::jlimit(lo, hi, v));
}
} // namespace

void jchorus::setCentreDelay(double ms)
{
    // the chorus itself keeps it at 1 ms or more
    processors.get().setCentreDelay(limited(ms, 0.0, 99.9, 7.0));
}

void jchorus::setDepth(double depth)
{
    processors.get().setDepth(limited(depth, 0.0, 1.0, 0.25));
}

void jchorus::setFeedback(double feedback)
{
    processors.get().setFeedback(limited(feedback, -1.0, 1.0, 0.0));
}

/** An endless rate would keep the chorus's oscillator wrapping its phase for ever. */
void jchorus::setRate(double hz)
{
    processors.get().setRate(limited(hz, 0.0, 100.0, 1.0));
}

void jchorus::setMix(double mix)
{
    processors.get().setMix(limited(mix, 0.0, 1.0, 0.5));
}

} // namespace jdsp
} // namespace weavenet
