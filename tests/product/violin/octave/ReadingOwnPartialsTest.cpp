/*
 * Synthesises a ring buffer of decaying harmonic tones and asks ReadingOwnPartials whether the
 * partials of a reading rose at the pick or were already ringing. ringOf mixes the tones, starting
 * them at the ring's beginning or at the pick, and rose is given a position in the ring, the
 * samples since the pick and a block length. A string ringing on must give false, a note that was
 * picked true.
 */
#include "product/violin/octave/ReadingOwnPartials.h"

#include "product/violin/NoteIntervals.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace quarnorvel
{
namespace
{

constexpr double pi = 3.14159265358979323846;
constexpr double rate = 24000.0;
constexpr int ringSize = 2048;
// Wrapping by & needs a power of two: 1200 + 1800 = 3000 becomes 3000 - 2048 = 952.
constexpr int mask = ringSize - 1;
constexpr int pick = 1200; ///< the pick's sample in the ring
// 600 samples are 25 ms at this rate, which puts the bins 40 Hz apart.
constexpr int block = 600;

struct Tone
{
    double note;
    double level;  ///< of its fundamental; partial h at level / h
    bool fromPick; ///< starts at the pick, else rings from the ring's start
    double decay;  ///< seconds to fall by 1/e
    int partials = 8;
};

/** A ring of harmonic tones, the pick at sample pick. */
std::array<float, ringSize> ringOf(const std::vector<Tone>& tones)
{
    // The tones are added up, so the samples have to start at zero.
    std::array<float, ringSize> ring{};

    for (const auto& t : tones)
        for (int i = t.fromPick ? pick : 0; i < ringSize; ++i)
        {
            // The decay counts from the tone's own start, while the sine below runs on the ring's
            // index. Two tones on one note therefore stay in phase and add up, as when A2 is
            // picked again while it rings.
            const double age = (i - (t.fromPick ? pick : 0)) / rate;

            for (int h = 1; h <= t.partials; ++h)
                ring[static_cast<std::size_t>(i)] +=
                    static_cast<float>(t.level / h * std::exp(-age / t.decay) *
                                       std::sin(2.0 * pi * h * notes::noteToFrequency(t.note) * i / rate + 0.3 * h));
        }

    return ring;
}

/** A string ringing from before the ring's start, and one picked at pick. */
Tone ringing(double note, double level = 1.0)
{
    return {note, level, false, 0.3};
}

Tone picked(double note, double level = 1.0, int partials = 8)
{
    return {note, level, true, 1.0, partials};
}

TEST(ReadingOwnPartials, TellsAStringRingingUnderANotePickedOverItFromTheReadingsOwnNote)
{
    struct Case
    {
        const char* what;
        std::vector<Tone> tones;
        double reading, candidate;
        bool rose;
        int n = block;
        int sincePick = block;
        double sounding = -1.0; ///< the note sounding at the pick
    };

    // The last two rows reuse the tones of the first but expect true, the answer when the blocks
    // cannot be compared. 300 samples give bins of 80 Hz against partials 110 Hz apart; 1800
    // samples since the pick plus a block of 600 before it reach back 2400, more than the 2048
    // kept.
    const Case cases[] = {
        {"A2 ringing, A3 picked over it", {ringing(45.0), picked(57.0)}, 45.0, 57.0, false},
        {"A2 ringing, E4 picked a twelfth over it", {ringing(45.0), picked(64.0)}, 45.0, 64.0, false},
        {"A2 ringing, A4 picked two octaves over it", {ringing(45.0), picked(69.0)}, 45.0, 69.0, false},
        {"A2 picked after G2", {ringing(43.0), picked(45.0)}, 45.0, 57.0, true},
        {"A2 picked again while it rings", {ringing(45.0, 0.3), picked(45.0)}, 45.0, 57.0, true},
        {"B3 picked after A3, read under its twelfth", {ringing(57.0), picked(59.0)}, 59.0, 78.0, true},
        {"G#3 pulled off from B3, soft and dull: B3's leak fills the block before",
         {ringing(59.0), picked(56.0, 0.3, 2)},
         56.0,
         68.0,
         true,
         block,
         block,
         59.0},
        {"too short a block to resolve A2's partials", {ringing(45.0), picked(57.0)}, 45.0, 57.0, true, 300},
        {"the block before the pick no longer in the ring",
         {ringing(45.0), picked(57.0)},
         45.0,
         57.0,
         true,
         block,
         1800},
    };

    for (const auto& c : cases)
    {
        const auto ring = ringOf(c.tones);
        ReadingOwnPartials partials;
        EXPECT_EQ(partials.rose(ring.data(), mask, (pick + c.sincePick) & mask, c.sincePick, c.n, rate, c.reading,
                                c.candidate, c.sounding),
                  c.rose)
            << c.what;
    }
}

} // namespace
} // namespace quarnorvel
