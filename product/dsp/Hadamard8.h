#pragma once

namespace quarnorvel
{

/** Normalised natural-order (Sylvester) 8-point Walsh-Hadamard transform of
    eight values, in place. */
inline void Hadamard8(double* x) noexcept
{
    for (int span = 1; span < 8; span <<= 1)
    {
        for (int block = 0; block < 8; block += 2 * span)
        {
            for (int i = block; i < block + span; ++i)
            {
                const double a = x[i];
                const double b = x[i + span];
                x[i] = a + b;
                x[i + span] = a - b;
            }
        }
    }

    for (int i = 0; i < 8; ++i)
        x[i] *= 0.35355339059327373;
}

} // namespace quarnorvel
