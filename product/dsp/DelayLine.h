#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace quarnorvel
{

/** 4-point Catmull-Rom cubic through xm1, x0, x1, x2, evaluated at u (0..1)
    between x0 and x1, for doubles or vectors of them (lane by lane). */
template <typename Value>
inline void cubicInterpolateEach(const Value& xm1, const Value& x0, const Value& x1, const Value& x2, const Value& u,
                                 Value& y) noexcept
{
    y = x0 + u * ((x1 - xm1) / 2.0 +
                  u * ((xm1 - 2.5 * x0 + 2.0 * x1 - 0.5 * x2) + u * ((x2 - xm1) / 2.0 + 1.5 * (x0 - x1))));
}

inline double cubicInterpolate(double xm1, double x0, double x1, double x2, double u) noexcept
{
    double y;
    cubicInterpolateEach(xm1, x0, x1, x2, u, y);
    return y;
}

/** Power-of-two ring of single-precision samples with a cubic read.
    Only setSize allocates; everything else is real-time safe. */
class DelayLine
{
public:
    /** A fresh line holds one silent sample, so reading or writing it before
        it is sized is harmless. */
    DelayLine();

    /** Sizes the ring for count samples: the smallest power of two not below
        count (1 when count <= 1), all zero, write index 0. */
    void setSize(int count);

    /** Zeroes every sample; the write index stays. */
    void clear() noexcept;

    void write(double value) noexcept
    {
        samples[static_cast<std::size_t>(writeIndex)] = static_cast<float>(value);
        writeIndex = (writeIndex + 1) & mask;
    }

    /** The value written t writes ago (t = 1 is the newest when read right
        after a write), cubic between samples. t is kept in 1..mask - 4. */
    double readCubic(double t) const noexcept
    {
        t = clampDelay(t);
        const double position = static_cast<double>(writeIndex) - t;
        const double floored = std::floor(position);
        const auto i = static_cast<std::int32_t>(floored);
        const double u = position - floored;
        const float* s = samples.data();

        return cubicInterpolate(s[(i - 1) & mask], s[i & mask], s[(i + 1) & mask], s[(i + 2) & mask], u);
    }

    /** A fixed read position with its cubic weights worked out once. */
    struct Tap
    {
        std::int32_t offset = 1;                  ///< samples back from the write index to the newest of the four
        double weights[4] = {0.0, 0.0, 1.0, 0.0}; ///< oldest first
    };

    /** The tap that reads what readCubic(t) reads, for any write index. */
    Tap makeTap(double t) const noexcept
    {
        t = clampDelay(t);

        // writeIndex - t = i + u with i = writeIndex - whole, 0 <= u < 1
        const double whole = std::ceil(t);
        const double u = whole - t;
        Tap tap;
        tap.offset = static_cast<std::int32_t>(whole) - 2;
        tap.weights[0] = u * (-0.5 + u * (1.0 - 0.5 * u));
        tap.weights[1] = 1.0 + u * u * (-2.5 + 1.5 * u);
        tap.weights[2] = u * (0.5 + u * (2.0 - 1.5 * u));
        tap.weights[3] = u * u * (-0.5 + 0.5 * u);
        return tap;
    }

    double read(const Tap& tap) const noexcept
    {
        const float* s = samples.data();
        const std::int32_t newest = writeIndex - tap.offset;
        return tap.weights[0] * s[(newest - 3) & mask] + tap.weights[1] * s[(newest - 2) & mask] +
               tap.weights[2] * s[(newest - 1) & mask] + tap.weights[3] * s[newest & mask];
    }

    int getSize() const noexcept { return static_cast<int>(samples.size()); }
    const float* getData() const noexcept { return samples.data(); }
    /** The ring for a caller that writes it directly, then moves the write
        index on with setWriteIndex(). */
    float* getData() noexcept { return samples.data(); }
    void setWriteIndex(std::int32_t index) noexcept { writeIndex = index & mask; }
    int getMask() const noexcept { return mask; }
    int getWriteIndex() const noexcept { return writeIndex; }

    /** The smallest power of two not below count; 1 when count <= 1. */
    static int sizeFor(int count) noexcept;

private:
    /** t kept in 1..mask - 4. */
    double clampDelay(double t) const noexcept
    {
        if (t < 1.0)
            t = 1.0;

        const double limit = static_cast<double>(mask - 4);

        if (t > limit)
            t = limit;

        return t;
    }

    std::vector<float> samples;
    std::int32_t writeIndex = 0;
    std::int32_t mask = 0;
};

} // namespace quarnorvel
