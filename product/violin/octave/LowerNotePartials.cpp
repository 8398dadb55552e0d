/*
 * Sorts the lower note's harmonics into those shared with the sounding note and those of its own,
 * then compares the strongest of each, after taking the ringing note's leak off the latter.
 */
#include "product/violin/octave/LowerNotePartials.h"

#include "product/dsp/Goertzel.h"
#include "product/violin/NoteIntervals.h"

#include <algorithm>
#include <cmath>

namespace quarnorvel
{

double LowerNotePartials::hannLeak(double bins) noexcept
{
    const double d = std::abs(bins);

    if (d >= 2.0)
        return 0.0;

    if (d < 1e-9)
        return 1.0;

    // The window's kernel, sinc(d) / (1 - d^2), is 1/2 at one bin.
    const double x = 3.14159265358979323846 * d;
    // At one bin sin(x) and 1 - d * d both vanish, so the limit 0.5 replaces the division;
    // squared, it leaves 0.25 of the energy.
    const double a = std::abs(1.0 - d * d) < 1e-9 ? 0.5 : std::sin(x) / x / (1.0 - d * d);
    return a * a;
}

bool LowerNotePartials::sound(const double* windowed, int n, double rate, double note, double sounding, double ringing,
                              double ownRatio) noexcept
{
    const double f = notes::noteToFrequency(note);
    const double g = notes::noteToFrequency(sounding);
    const double fr = ringing >= 0.0 ? notes::noteToFrequency(ringing) : 0.0;
    const double r = fr > 0.0 && !notes::harmonicallyRelated(fr, f) ? fr : 0.0;
    const double bin = rate / n;
    double own = 0.0;
    double shared = 0.0;

    for (int h = 2; h <= 8 && h * f < 3000.0; ++h)
    {
        const double x = h * f;
        const double e = Goertzel::magnitude(windowed, n, x, rate);
        const double ratio = x / g;

        // For a note an octave below, harmonic 2 has ratio 1 and is shared, while harmonic 3 has
        // ratio 1.5 and is its own.
        if (std::abs(ratio - std::round(ratio)) < 0.1)
        {
            shared = std::max(shared, e);
        }
        else if (ratio > 1.0 && !(r > 0.0 && notes::onHarmonic(x, r)))
        {
            double leak = 0.0;

            if (r > 0.0)
            {
                // The nearest harmonic of r is at least the first, since rounding alone could give
                // 0.
                const double xr = r * std::max(1.0, std::round(x / r));
                leak = hannLeak((x - xr) / bin) * Goertzel::magnitude(windowed, n, xr, rate);
            }

            own = std::max(own, e - leak);
        }
    }

    return own >= ownRatio * shared;
}

} // namespace quarnorvel
