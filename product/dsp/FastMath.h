#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

/** Marks a hot function to be compiled twice, for 256-bit vectors and for
    the baseline, the copy being chosen when the program loads. Fused
    multiply-add stays off, so both copies give the same results. */
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
#define QUARNORVEL_WIDE_VECTORS __attribute__((target_clones("avx2", "default")))
#else
#define QUARNORVEL_WIDE_VECTORS
#endif

namespace quarnorvel
{

/** Inline exp, log, tanh and sine for the per-sample paths: plain IEEE
    arithmetic (no relaxed floating point), within a few units in the last
    place of the library functions over the ranges the engine uses. Arguments
    outside those ranges go to the library. */
struct FastMath
{
    static constexpr double ln2 = 0.69314718055994530942;
    static constexpr double ln10 = 2.30258509299404568402;
    static constexpr double twoPi = 6.28318530717958647692;

    /** e^x. */
    static double exp(double x) noexcept
    {
        if (!(x > -700.0 && x < 700.0))
            return std::exp(x);

        // x = k ln2 + r, |r| <= ln2 / 2; ln2 split so that k ln2 is exact
        const double k = nearest(x * (1.0 / ln2));
        const double r = (x - k * ln2High) - k * ln2Low;

        return reduced(r) * powerOfTwo(static_cast<int>(k));
    }

    /** 10^x. */
    static double pow10(double x) noexcept { return exp(x * ln10); }

    /** 2^x, exact for whole x. */
    static double pow2(double x) noexcept
    {
        if (!(x > -1000.0 && x < 1000.0))
            return std::exp2(x);

        const double k = nearest(x);
        return reduced((x - k) * ln2) * powerOfTwo(static_cast<int>(k));
    }

    /** Natural logarithm of a positive, finite, normal x. */
    static double log(double x) noexcept
    {
        if (!(x >= 2.2250738585072014e-308 && x < 1.0e300))
            return std::log(x);

        std::uint64_t bits;
        std::memcpy(&bits, &x, sizeof bits);
        int e = static_cast<int>((bits >> 52) & 0x7ff) - 1023;
        bits = (bits & 0x000fffffffffffffULL) | 0x3ff0000000000000ULL;
        double m;
        std::memcpy(&m, &bits, sizeof m);

        // m in [sqrt(1/2), sqrt(2))
        if (m > 1.41421356237309504880)
        {
            m *= 0.5;
            ++e;
        }

        double y;
        logOfParts(m, static_cast<double>(e), y);
        return y;
    }

    /** Base-10 logarithm of a positive, finite, normal x. */
    static double log10(double x) noexcept { return log(x) * (1.0 / ln10); }

    /** Hyperbolic tangent. */
    static double tanh(double x) noexcept
    {
        const double a = std::abs(x);

        if (a < 0.0625)
        {
            double y;
            tanhSeries(x, y);
            return y;
        }

        if (a > 20.0)
            return x < 0.0 ? -1.0 : 1.0;

        const double t = 1.0 - 2.0 / (exp(2.0 * a) + 1.0);
        return x < 0.0 ? -t : t;
    }

    /** sin(2 pi t) for a phase t in turns. */
    static double sinTurns(double t) noexcept
    {
        // reduce to u in [-1/4, 1/4] turn around 0 or 1/2
        double u = t - nearest(t);

        if (u > 0.25)
            u = 0.5 - u;
        else if (u < -0.25)
            u = -0.5 - u;

        return sinSmall(u * twoPi);
    }

    /** sin(pi / 2 x) for x in 0..1, exact at both ends. */
    static double quarterSine(double x) noexcept
    {
        if (x <= 0.0)
            return 0.0;

        if (x >= 1.0)
            return 1.0;

        return sinSmall(x * (0.25 * twoPi));
    }

    /** cos(2 pi t) for a phase t in turns. */
    static double cosTurns(double t) noexcept { return sinTurns(t + 0.25); }

    /** tanh() of each of n values, to the last bit, four at a time. */
    __attribute__((always_inline)) static void tanhArray(const double* x, double* y, int n) noexcept
    {
        eachOf(
            x, y, n, tanh, [](const Lanes& v, Lanes& out) __attribute__((always_inline)) {
                const Lanes a = (Lanes)((Bits)v & 0x7fffffffffffffffLL);

                Lanes series;
                tanhSeries(v, series);

                // 2 a is in the range of exp() wherever it is used
                Lanes e;
                expLanes(2.0 * a, e);
                const Lanes t = 1.0 - 2.0 / (e + 1.0);

                const Bits negative = v < 0.0;
                const Lanes one = Lanes{} + 1.0;
                out = a < 0.0625 ? series : (a > 20.0 ? (negative ? -one : one) : (negative ? -t : t));
                return true;
            });
    }

    /** pow10() of each of n values, to the last bit, four at a time. */
    __attribute__((always_inline)) static void pow10Array(const double* x, double* y, int n) noexcept
    {
        eachOf(
            x, y, n, pow10, [](const Lanes& v, Lanes& out) __attribute__((always_inline)) {
                const Lanes w = v * ln10;
                const Bits inRange = (w > -700.0) & (w < 700.0);

                if (!(inRange[0] & inRange[1] & inRange[2] & inRange[3]))
                    return false;

                expLanes(w, out);
                return true;
            });
    }

    /** log10() of each of n values, to the last bit, four at a time. */
    __attribute__((always_inline)) static void log10Array(const double* x, double* y, int n) noexcept
    {
        eachOf(
            x, y, n, log10, [](const Lanes& v, Lanes& out) __attribute__((always_inline)) {
                const Bits inRange = (v >= 2.2250738585072014e-308) & (v < 1.0e300);

                if (!(inRange[0] & inRange[1] & inRange[2] & inRange[3]))
                    return false;

                // the exponent and the mantissa in [sqrt(1/2), sqrt(2)), as log() splits them
                const Bits bits = (Bits)v;
                Lanes m = (Lanes)((bits & 0x000fffffffffffffLL) | 0x3ff0000000000000LL);
                const Bits above = m > 1.41421356237309504880;
                m = above ? m * 0.5 : m;
                const Bits e = ((bits >> 52) & 0x7ff) - 1023 - above;

                logOfParts(m, (Lanes)(e + shifterBits) - shifter, out);
                out *= 1.0 / ln10;
                return true;
            });
    }

    /** cosTurns() of each of n phases below 2^50 turns, to the last bit,
        four at a time. */
    __attribute__((always_inline)) static void cosTurnsArray(const double* t, double* y, int n) noexcept
    {
        eachOf(
            t, y, n, cosTurns, [](const Lanes& v, Lanes& out) __attribute__((always_inline)) {
                // the reduction of sinTurns()
                const Lanes turn = v + 0.25;
                Lanes u = turn - ((turn + shifter) - shifter);
                u = u > 0.25 ? 0.5 - u : (u < -0.25 ? -0.5 - u : u);
                sinSmall(u * twoPi, out);
                return true;
            });
    }

private:
    typedef double Lanes __attribute__((vector_size(32)));
    typedef long long Bits __attribute__((vector_size(32)));

    static constexpr double shifter = 6755399441055744.0; ///< 1.5 * 2^52
    static constexpr long long shifterBits = 0x4338000000000000LL;
    static constexpr double ln2High = 0.693145751953125;
    static constexpr double ln2Low = 1.42860682030941723212e-6;

    /** y[i] = single(x[i]) for n values: four at a time through step, which
        may refuse a group (returns false) to leave it to single. */
    template <typename Step>
    __attribute__((always_inline)) static void eachOf(const double* x, double* y, int n,
                                                      double (*single)(double) noexcept, Step step) noexcept
    {
        int i = 0;

        for (; i + 4 <= n; i += 4)
        {
            Lanes v, out;
            std::memcpy(&v, x + i, sizeof v);

            if (step(v, out))
                std::memcpy(y + i, &out, sizeof out);
            else
                for (int k = i; k < i + 4; ++k)
                    y[k] = single(x[k]);
        }

        for (; i < n; ++i)
            y[i] = single(x[i]);
    }

    /** The steps of exp() on four values inside its range. */
    __attribute__((always_inline)) static void expLanes(const Lanes& x, Lanes& y) noexcept
    {
        const Lanes shifted = x * (1.0 / ln2) + shifter;
        const Lanes k = shifted - shifter;
        const Lanes r = (x - k * ln2High) - k * ln2Low;
        reduced(r, y);
        y *= (Lanes)((((Bits)shifted - shifterBits) + 1023) << 52);
    }
    /** log of m 2^e for m in [sqrt(1/2), sqrt(2)), for a double or a
        vector of them. */
    template <typename Value>
    __attribute__((always_inline)) static void logOfParts(const Value& m, const Value& e, Value& y) noexcept
    {
        // log m = 2 atanh(s), s = (m - 1) / (m + 1), |s| < 0.1716
        const Value s = (m - 1.0) / (m + 1.0);
        const Value s2 = s * s;
        Value p = Value{} + 1.0 / 23.0;
        p = p * s2 + 1.0 / 21.0;
        p = p * s2 + 1.0 / 19.0;
        p = p * s2 + 1.0 / 17.0;
        p = p * s2 + 1.0 / 15.0;
        p = p * s2 + 1.0 / 13.0;
        p = p * s2 + 1.0 / 11.0;
        p = p * s2 + 1.0 / 9.0;
        p = p * s2 + 1.0 / 7.0;
        p = p * s2 + 1.0 / 5.0;
        p = p * s2 + 1.0 / 3.0;

        y = e * ln2High + (2.0 * s + (2.0 * s * s2 * p + e * ln2Low));
    }

    /** tanh x for |x| < 0.0625, for a double or a vector of them: the odd
        Taylor series, whose next term is below 1e-17 |x|. */
    template <typename Value>
    __attribute__((always_inline)) static void tanhSeries(const Value& x, Value& y) noexcept
    {
        const Value x2 = x * x;
        Value p = Value{} + -1382.0 / 155925.0;
        p = p * x2 + 62.0 / 2835.0;
        p = p * x2 + -17.0 / 315.0;
        p = p * x2 + 2.0 / 15.0;
        p = p * x2 + -1.0 / 3.0;
        y = x + x * x2 * p;
    }

    /** e^r for |r| <= ln2 / 2 (1 for r = 0). */
    static double reduced(double r) noexcept
    {
        double p;
        reduced(r, p);
        return p;
    }

    /** The same for a double or a vector of them. */
    template <typename Value>
    __attribute__((always_inline)) static void reduced(const Value& r, Value& p) noexcept
    {
        // Taylor series to r^13 / 13! (the next term is below 4e-18), in
        // pairs so that the steps do not all wait on each other
        const Value r2 = r * r;
        const Value r4 = r2 * r2;
        const Value r8 = r4 * r4;
        const Value a0 = 1.0 + r;
        const Value a1 = 1.0 / 2.0 + r * (1.0 / 6.0);
        const Value a2 = 1.0 / 24.0 + r * (1.0 / 120.0);
        const Value a3 = 1.0 / 720.0 + r * (1.0 / 5040.0);
        const Value a4 = 1.0 / 40320.0 + r * (1.0 / 362880.0);
        const Value a5 = 1.0 / 3628800.0 + r * (1.0 / 39916800.0);
        const Value a6 = 1.0 / 479001600.0 + r * (1.0 / 6227020800.0);
        const Value b0 = a0 + r2 * a1;
        const Value b1 = a2 + r2 * a3;
        const Value b2 = a4 + r2 * a5;
        const Value c0 = b0 + r4 * b1;
        const Value c1 = b2 + r4 * a6;
        p = c0 + r8 * c1;
    }

    /** The nearest whole number (ties to even) of |v| < 2^51, without a
        library call. */
    static double nearest(double v) noexcept { return (v + shifter) - shifter; }

    /** sin y for |y| <= pi / 2: Taylor series to y^23 / 23!. */
    static double sinSmall(double y) noexcept
    {
        double s;
        sinSmall(y, s);
        return s;
    }

    /** The same for a double or a vector of them. */
    template <typename Value>
    __attribute__((always_inline)) static void sinSmall(const Value& y, Value& s) noexcept
    {
        const Value y2 = y * y;
        Value p = Value{} + -1.0 / 25852016738884976640000.0;
        p = p * y2 + 1.0 / 51090942171709440000.0;
        p = p * y2 + -1.0 / 121645100408832000.0;
        p = p * y2 + 1.0 / 355687428096000.0;
        p = p * y2 + -1.0 / 1307674368000.0;
        p = p * y2 + 1.0 / 6227020800.0;
        p = p * y2 + -1.0 / 39916800.0;
        p = p * y2 + 1.0 / 362880.0;
        p = p * y2 + -1.0 / 5040.0;
        p = p * y2 + 1.0 / 120.0;
        p = p * y2 + -1.0 / 6.0;
        s = y + y * y2 * p;
    }

    /** 2^k for k in the normal range. */
    static double powerOfTwo(int k) noexcept
    {
        const std::uint64_t bits = static_cast<std::uint64_t>(k + 1023) << 52;
        double v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
};

} // namespace quarnorvel
