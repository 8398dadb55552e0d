#pragma once

#include <array>

namespace quarnorvel
{
/** Whether the partials of a sure reading that a note over it lacks rose
    with the pick. A string ringing from before under a note picked an
    octave, a twelfth or two octaves over it keeps those partials (its
    fundamental; for an octave, its odd partials too) dying away, and the
    note picked brings only partials on the reading's harmonics; the
    reading's own note, picked anew or again, brings them all. */
class ReadingOwnPartials
{
public:
    /** Blocks of the wide ring (mask + 1 samples at rate, the newest
        before now) of n samples (at most blockSize, and as many as the
        ring holds) ending onsetLag before the pick as heard, sincePick
        samples ago, and at now. True when a harmonic of reading under
        twice candidate's frequency that is not on one of candidate's, and
        heard (at least heardShare of candidate's fundamental's energy now),
        holds at least risenRatio of the energy it held before the pick,
        less what the nearest partial of sounding (the note sounding at the
        pick, -1 for none) leaked into it there; and when no such partial is
        heard, or the blocks are too short to resolve the reading's partials
        (nothing tells then). */
    bool rose(const float* ring, int mask, int now, double sincePick, int n, double rate, double reading,
              double candidate, double sounding) noexcept;

    static constexpr int blockSize = 768;
    static constexpr double risenRatio = 2.0;
    static constexpr double heardShare = 0.01;
    /** Hertz within which a partial lies on the sounding note's own. */
    static constexpr double onPartial = 1.0;
    /** Seconds a pick's attack may come before it is heard. */
    static constexpr double onsetLag = 0.01;

private:
    std::array<double, blockSize> hann{};
    int hannSize = 0; ///< the samples hann is made for
    std::array<double, blockSize> before{};
    std::array<double, blockSize> after{};
};
} // namespace quarnorvel
