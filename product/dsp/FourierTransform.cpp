#include "product/dsp/FourierTransform.h"

#include "product/dsp/FastMath.h"

#include <algorithm>
#include <cmath>

namespace quarnorvel
{

namespace
{

/** One radix-2 pass over a block: a + w b and a - w b for h pairs. */
inline void butterflies(float* __restrict ar, float* __restrict ai, float* __restrict br, float* __restrict bi,
                        const float* __restrict wr, const float* __restrict wi, int h) noexcept
{
    for (int j = 0; j < h; ++j)
    {
        const float tr = wr[j] * br[j] - wi[j] * bi[j];
        const float ti = wr[j] * bi[j] + wi[j] * br[j];
        br[j] = ar[j] - tr;
        bi[j] = ai[j] - ti;
        ar[j] += tr;
        ai[j] += ti;
    }
}

} // namespace

FourierTransform::FourierTransform(int order)
{
    bits = std::clamp(order, 1, maxOrder);
    size = 1 << bits;
    reversed.resize(static_cast<std::size_t>(size));

    for (int i = 0; i < size; ++i)
    {
        int r = 0;

        for (int b = 0; b < bits; ++b)
            r |= ((i >> b) & 1) << (bits - 1 - b);

        reversed[static_cast<std::size_t>(i)] = r;
    }

    twiddleReal.resize(static_cast<std::size_t>(size));
    twiddleImag.resize(static_cast<std::size_t>(size));

    for (int h = 1; h < size; h *= 2)
        for (int j = 0; j < h; ++j)
        {
            const double phase = -3.14159265358979323846 * j / h;
            twiddleReal[static_cast<std::size_t>(h - 1 + j)] = static_cast<float>(std::cos(phase));
            twiddleImag[static_cast<std::size_t>(h - 1 + j)] = static_cast<float>(std::sin(phase));
        }

    re.assign(static_cast<std::size_t>(size), 0.0f);
    im.assign(static_cast<std::size_t>(size), 0.0f);
}

QUARNORVEL_WIDE_VECTORS void FourierTransform::transform(int n) noexcept
{
    float* r = re.data();
    float* i = im.data();

    if (n < 2)
        return;

    if (n == 2)
    {
        const float r0 = r[0], i0 = i[0];
        r[0] = r0 + r[1];
        i[0] = i0 + i[1];
        r[1] = r0 - r[1];
        i[1] = i0 - i[1];
        return;
    }

    // The first two passes together: four points, twiddles 1 and -i.
    for (int s = 0; s < n; s += 4)
    {
        const float sr = r[s] + r[s + 1], si = i[s] + i[s + 1];
        const float dr = r[s] - r[s + 1], di = i[s] - i[s + 1];
        const float tr = r[s + 2] + r[s + 3], ti = i[s + 2] + i[s + 3];
        const float er = r[s + 2] - r[s + 3], ei = i[s + 2] - i[s + 3];
        r[s] = sr + tr;
        i[s] = si + ti;
        r[s + 2] = sr - tr;
        i[s + 2] = si - ti;
        // -i (er + i ei) = ei - i er
        r[s + 1] = dr + ei;
        i[s + 1] = di - er;
        r[s + 3] = dr - ei;
        i[s + 3] = di + er;
    }

    for (int h = 4; h < n; h *= 2)
    {
        const float* wr = twiddleReal.data() + h - 1;
        const float* wi = twiddleImag.data() + h - 1;

        for (int s = 0; s < n; s += 2 * h)
            butterflies(r + s, i + s, r + s + h, i + s + h, wr, wi, h);
    }
}

void FourierTransform::forward(const std::complex<float>* in, std::complex<float>* out) noexcept
{
    for (int k = 0; k < size; ++k)
    {
        const auto z = in[reversed[static_cast<std::size_t>(k)]];
        re[static_cast<std::size_t>(k)] = z.real();
        im[static_cast<std::size_t>(k)] = z.imag();
    }

    transform(size);

    for (int k = 0; k < size; ++k)
        out[k] = {re[static_cast<std::size_t>(k)], im[static_cast<std::size_t>(k)]};
}

void FourierTransform::inverseReal(const std::complex<float>* half, float* out) noexcept
{
    // The even samples as the real part and the odd ones as the imaginary
    // part of a signal of size / 2 points: its spectrum Z[k] is
    // (X[k] + X*[m - k]) / 2 + i e^(2 pi i k / size) (X[k] - X*[m - k]) / 2.
    // Its inverse is the conjugate of the forward transform of Z*, loaded
    // here in bit-reversed order.
    const int m = size / 2;
    const float* wr = twiddleReal.data() + m - 1;
    const float* wi = twiddleImag.data() + m - 1;
    const float first = half[0].real(), last = half[m].real();

    for (int k = 0; k < m; ++k)
    {
        const auto a = k == 0 ? std::complex<float>(first, 0.0f) : half[k];
        const auto b = k == 0 ? std::complex<float>(last, 0.0f) : std::conj(half[m - k]);
        const float sr = a.real() + b.real(), si = a.imag() + b.imag();
        const float dr = a.real() - b.real(), di = a.imag() - b.imag();
        // i conj(w) (dr + i di), w = wr + i wi
        const float pr = wr[k] * dr + wi[k] * di;
        const float pi = wr[k] * di - wi[k] * dr;
        const auto at = static_cast<std::size_t>(reversed[static_cast<std::size_t>(k)] >> 1);
        re[at] = sr - pi;
        im[at] = -(si + pr);
    }

    transform(m);
    const float scale = 1.0f / static_cast<float>(size);

    for (int k = 0; k < m; ++k)
    {
        out[2 * k] = re[static_cast<std::size_t>(k)] * scale;
        out[2 * k + 1] = -im[static_cast<std::size_t>(k)] * scale;
    }
}

} // namespace quarnorvel
