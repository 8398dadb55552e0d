#pragma once

namespace quarnorvel
{

/** Single-bin energy of a block. */
struct Goertzel
{
    /** (s1^2 + s2^2 - k s1 s2) / n^2 with k = 2 cos(2 pi f / rate); 0 for an
        empty buffer. */
    static double magnitude(const double* buffer, int n, double frequency, double rate) noexcept;
};

/** Fills weights[0..n-1] with 0.5 - 0.5 cos(2 pi (i + 0.5) / n). */
void hannWindow(double* weights, int n) noexcept;

} // namespace quarnorvel
