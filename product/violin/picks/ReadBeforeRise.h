#pragma once

#include <array>

namespace quarnorvel
{

/** The notes the estimates read just before the last smaller rise of the
    level. A strum's strings ring on under a note picked over them, and one of
    them can come to read more clearly after that note's rise; a note the
    rise brought was not read before it. */
class ReadBeforeRise
{
public:
    /** Estimates kept before a rise (about 32 ms of them). */
    static constexpr int window = 16;
    /** Least confidence of an estimate that reads a note. */
    static constexpr double leastConfidence = 0.3;
    /** Estimates of those within step semitones of a note that read it. */
    static constexpr int readings = 3;
    static constexpr double step = 0.5;

    /** Forgets every estimate. */
    void reset() noexcept { *this = ReadBeforeRise(); }

    /** Takes estimate p (semitones, -1 for none) of confidence c. */
    void add(double p, double c) noexcept;

    /** A smaller rise came: the newest estimates are those before it. */
    void rise() noexcept;

    /** True when the estimates before the last rise read note p. */
    bool readBefore(double p) const noexcept;

private:
    std::array<double, window> newest{};
    std::array<double, window> before{};
    int index = 0;
    int count = 0;
    int beforeCount = 0;
};

} // namespace quarnorvel
