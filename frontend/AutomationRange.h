#pragma once

#include <juce_core/juce_core.h>

namespace runa
{

/** A linear-or-skewed range read back from stored state, with a negative step
    treated as continuous and a broken skew (zero, negative, NaN) as linear. */
inline juce::NormalisableRange<double> makeAutomationRange(double start, double end, double step, double skew)
{
    juce::NormalisableRange<double> r;
    r.start = start;
    r.end = end;
    r.interval = step >= 0.0 ? step : 0.0;
    // a broken skew would turn every value into NaN
    r.skew = skew > 0.0 ? skew : 1.0;
    r.symmetricSkew = false;
    return r;
}

} // namespace runa
