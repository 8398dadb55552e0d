#include "product/violin/NewPartials.h"

#include "product/violin/NoteIntervals.h"
#include "tests/product/violin/ViolinTestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace quarnorvel
{
namespace
{

constexpr double rate = 24000.0;

} // namespace

TEST(NewPartials, NotePickedOverARingingBassIsReadFromASmallLevelJump)
{
    // The bass rings over both frames, the note picked over the newest
    // only; the fast level steps from 1 to `jump` as it comes in.
    struct Case
    {
        const char* what;
        double ringing, picked;
        double jump;
        double expected; ///< -1 for no reading
    };

    const Case cases[] = {
        {"E3 over A2 on a 1.7 dB jump", 45.0, 52.0, 1.22, 52.0},
        {"B3 over G2 on a 1.6 dB jump", 43.0, 59.0, 1.2, 59.0},
        {"E3 over A2 on a 3 dB jump", 45.0, 52.0, 1.41, 52.0},
        {"E3 over A2 on a 1.2 dB jump", 45.0, 52.0, 1.15, 52.0},
        {"G3 over C3 on a 1.1 dB jump", 48.0, 55.0, 1.135, 55.0},
        {"E3 over A2 on a 0.7 dB jump", 45.0, 52.0, 1.085, 52.0},
        {"E3 over A2 on a 0.4 dB jump", 45.0, 52.0, 1.047, -1.0},
    };

    NewPartials partials;
    partials.prepare(rate, 96);

    for (const auto& c : cases)
    {
        std::vector<float> ring(2 * NewPartials::frameSize, 0.0f);
        test::addStringPartials(ring, c.ringing, 0.3, 0, rate);
        test::addStringPartials(ring, c.picked, 0.2, NewPartials::frameSize, rate);
        partials.reset();
        double read = -1.0;

        for (int k = 0; k < 20 && read < 0.0; ++k)
        {
            partials.analyse(ring.data(), static_cast<int>(ring.size()) - 1, 0, k < 12 ? 1.0 : c.jump);
            read = partials.pickedOver(c.ringing, c.ringing);
        }

        if (c.expected < 0.0)
            EXPECT_LT(read, 0.0) << c.what;
        else
            EXPECT_NEAR(read, c.expected, 0.25) << c.what;
    }
}

TEST(NewPartials, EstimateOnTheNewestNotesPeriodStaysOnceItsNoteRoseOfItsOwn)
{
    // G5 picked and read as the newest note, then rung on well past
    // newestSeconds while it plays: an estimate two octaves under it (its
    // period taken four times) reads it. Once G3 comes in under it, read
    // rising with partials of its own from a level jump too small for a
    // newest note, that estimate is G3 picked.
    NewPartials partials;
    partials.prepare(rate, 96);
    const double top = 79.0, low = 55.0;
    std::vector<float> silence(2 * NewPartials::frameSize, 0.0f), picked = silence, rings = silence;
    test::addStringPartials(picked, top, 0.3, NewPartials::frameSize, rate);
    test::addStringPartials(rings, top, 0.3, 0, rate);
    const int mask = static_cast<int>(silence.size()) - 1;

    for (int k = 0; k < 12; ++k)
        partials.analyse(silence.data(), mask, 0, 0.1);

    partials.analyse(picked.data(), mask, 0, 1.0);
    ASSERT_NEAR(partials.getNewest(), top, 0.3);

    for (int k = 0; k < 60; ++k)
        partials.analyse(rings.data(), mask, 0, 1.0);

    EXPECT_NEAR(partials.onNewest(low, top), top, 0.01);

    auto under = rings;
    test::addStringPartials(under, low, 0.3, NewPartials::frameSize, rate);
    partials.analyse(under.data(), mask, 0, 1.3);
    ASSERT_NEAR(partials.getNote(), low, 0.3);
    ASSERT_NEAR(partials.getNewest(), top, 0.3);

    for (int k = 0; k < 20; ++k)
        partials.analyse(under.data(), mask, 0, 1.3);

    EXPECT_NEAR(partials.onNewest(low, top), low, 0.01);
}

TEST(NewPartials, NoteTwoOctavesOverTheHeldOneIsReadOnAsItFillsTheFrame)
{
    // E5 picked two octaves over E3, with B3 ringing loud: on the pick's
    // full jump its reading is clear but does not lead the frame yet; in the next
    // analysis it leads, though the level jumps less by then. While the
    // estimates stay on E3, it is the newest note; not without a held note,
    // over one it is no multiple of, or once the jump is gone.
    struct Case
    {
        const char* what;
        double held;
        double nextJump;
        double expected; ///< -1 for none
    };

    const Case cases[] = {
        {"over the held note", 52.0, 1.4, 76.0}, {"over a held note an octave under it", 64.0, 1.4, 76.0},
        {"no note held", -1.0, 1.4, -1.0},       {"over a held note off its multiples", 62.0, 1.4, -1.0},
        {"the jump gone", 52.0, 1.1, -1.0},
    };

    const int mask = 2 * NewPartials::frameSize - 1;
    std::vector<float> rings(2 * NewPartials::frameSize, 0.0f);
    test::addStringPartials(rings, 52.0, 0.1, 0, rate);
    test::addStringPartials(rings, 59.0, 0.5, 0, rate);
    auto weak = rings, strong = rings;
    test::addStringPartials(weak, 76.0, 0.3, NewPartials::frameSize, rate);
    test::addStringPartials(strong, 76.0, 0.6, NewPartials::frameSize, rate);

    for (const auto& c : cases)
    {
        NewPartials partials;
        partials.prepare(rate, 96);
        partials.setHeldUnder(c.held);

        for (int k = 0; k < 12; ++k)
            partials.analyse(rings.data(), mask, 0, 1.0);

        partials.analyse(weak.data(), mask, 0, 2.0);
        ASSERT_NEAR(partials.getNote(), 76.0, 0.3) << c.what;
        ASSERT_LT(partials.getNewest(), 0.0) << c.what << ": taken on the jump";
        partials.analyse(strong.data(), mask, 0, c.nextJump);

        if (c.expected < 0.0)
            EXPECT_LT(partials.getNewest(), 0.0) << c.what;
        else
            EXPECT_NEAR(partials.getNewest(), c.expected, 0.3) << c.what;
    }
}

TEST(NewPartials, ReadsTheSameSoundAlikeAtEveryAnalysisRate)
{
    // B2 picked over E2 ringing, sampled at 24 kHz (a 48 or 96 kHz host)
    // and at 22.05 kHz (44.1 or 88.2 kHz): each analysis after the pick
    // reads what rose alike at both, as the frames last as long and their
    // bins lie as far apart in Hz.
    const double pickTime = 0.2;
    const auto readAfter = [pickTime](double rate, double seconds)
    {
        const int now = static_cast<int>(std::lround((pickTime + seconds) * rate));
        const int mask = 2 * NewPartials::frameSize - 1;
        std::vector<float> ring(static_cast<std::size_t>(mask + 1), 0.0f);

        for (int j = std::max(0, now - mask - 1); j < now; ++j)
        {
            const double t = j / rate;
            double x = 0.0;

            for (int h = 1; h <= 8; ++h)
            {
                x += 0.3 / h * std::sin(2.0 * 3.14159265358979323846 * h * notes::noteToFrequency(40.0) * t);

                if (t >= pickTime)
                    x += 0.2 / h *
                         std::sin(2.0 * 3.14159265358979323846 * h * notes::noteToFrequency(47.0) * (t - pickTime));
            }

            ring[static_cast<std::size_t>(j & mask)] = static_cast<float>(x);
        }

        NewPartials partials;
        partials.prepare(rate, 96);

        for (int k = 0; k < 12; ++k)
            partials.analyse(ring.data(), mask, now & mask, 1.0);

        partials.analyse(ring.data(), mask, now & mask, 2.0);
        return std::array<double, 4>{partials.getNote(), partials.getNewShare(), partials.getLead(),
                                     partials.getRise()};
    };

    for (const double ms : {20.0, 24.0, 32.0, 40.0})
    {
        const auto nominal = readAfter(24000.0, ms * 1e-3);
        const auto lower = readAfter(22050.0, ms * 1e-3);
        EXPECT_NEAR(lower[0], nominal[0], 0.01) << ms << " ms: note";
        EXPECT_NEAR(lower[1], nominal[1], 0.02) << ms << " ms: new share";
        EXPECT_NEAR(lower[2], nominal[2], 0.02) << ms << " ms: lead";
        EXPECT_NEAR(lower[3], nominal[3], 0.01) << ms << " ms: rise";
    }
}

} // namespace quarnorvel
