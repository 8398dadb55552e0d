#pragma once

namespace quarnorvel
{

/** Transposed direct form II biquad with the audio-EQ cookbook designs.
    A default biquad passes its input through. */
struct Biquad
{
    enum Type
    {
        Lowpass = 0,
        Highpass = 1,
        Bandpass = 2,
        Peak = 3,
        LowShelf = 4,
        HighShelf = 5
    };

    /** Designs the coefficients (normalised by a0) for one of the types
        above; any other type number designs a high shelf. f is kept in
        10 Hz..0.45 fs. The state z1, z2 is left as it is. */
    void design(int type, double sampleRate, double frequency, double q, double gainDb) noexcept;

    double process(double x) noexcept
    {
        const double y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }

    double b0 = 1.0;
    double b1 = 0.0;
    double b2 = 0.0;
    double a1 = 0.0;
    double a2 = 0.0;
    double z1 = 0.0;
    double z2 = 0.0;
};

} // namespace quarnorvel
