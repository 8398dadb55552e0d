/*
 * Turns a shape number and filter values into the biquad that is drawn for it, using JUCE's
 * coefficient factories. It touches no filter state, so it can serve values that belong to no
 * running filter.
 */
#include "modules/dsp/MultiChannelFilter.h"

namespace runa
{

FilterDisplayCoefficients FilterDisplayShapes::makeRecord(int shape, double sampleRate, double frequency, double q,
                                                          double gain) noexcept
{
    FilterDisplayCoefficients c;
    // Set before the rate check, so even an empty record carries its stage count.
    c.numStages = shape == FourPoleLowPass ? 2 : 1;

    // Written as a negation so that a NaN rate is turned away as well.
    if (!(sampleRate > 0.0))
        return c;

    const double sr = static_cast<float>(sampleRate);
    const double f = static_cast<float>(frequency);
    const double r = static_cast<float>(q);
    // A gain of 0 becomes 1e-5 here; only the peak and shelf shapes use it.
    const auto g = juce::jmax(static_cast<float>(gain), 1.0e-5f);

    switch (shape)
    {
    case ResonantLowPass:
    case FourPoleLowPass:
        c.obj = juce::IIRCoefficients::makeLowPass(sr, f, r);
        break;
    case HighPass:
        c.obj = juce::IIRCoefficients::makeHighPass(sr, f, r);
        break;
    case BandPass:
        c.obj = juce::IIRCoefficients::makeBandPass(sr, f);
        break;
    case Peak:
        c.obj = juce::IIRCoefficients::makePeakFilter(sr, f, r, g);
        break;
    case LowShelf:
        c.obj = juce::IIRCoefficients::makeLowShelf(sr, f, r, g);
        break;
    case HighShelf:
        c.obj = juce::IIRCoefficients::makeHighShelf(sr, f, r, g);
        break;
    case AllPass:
        c.obj = juce::IIRCoefficients::makeAllPass(sr, f, r);
        break;
    // Without a Q argument JUCE uses 1 / sqrt(2), so q has no effect on this shape or on BandPass.
    default:
        c.obj = juce::IIRCoefficients::makeLowPass(sr, f);
        break;
    }

    return c;
}

} // namespace runa
