#pragma once

namespace quarnorvel
{

/** Whether a note an octave or more below the sounding one has partials of
    its own in a Hann-windowed block: energy at its harmonics from the second
    on that are not the sounding note's, above the sounding note's
    fundamental (a pick's thump or the body's resonance sits near the
    fundamentals). A note still ringing beside them, on a harmonic of which
    the lower note's partial lies, leaves that partial nothing of its own;
    off its harmonics, within the window's main lobe, it leaks into it, and
    only what stands above that leak is the lower note's. */
class LowerNotePartials
{
public:
    /** True when the lower note's own energy is at least ownRatio times
        the most its harmonics on the sounding note's hold. windowed holds n
        samples at rate, ringing is the ringing note (-1 for none; not
        counted when the lower note lies on its harmonics, whose partials
        it cannot tell from its own). */
    static bool sound(const double* windowed, int n, double rate, double note, double sounding, double ringing,
                      double ownRatio) noexcept;

    /** The share of a partial's energy (as Goertzel::magnitude reads it)
        that a Hann window leaves `bins` bins off its frequency: 0 from two
        bins on, where the main lobe ends. */
    static double hannLeak(double bins) noexcept;
};

} // namespace quarnorvel
