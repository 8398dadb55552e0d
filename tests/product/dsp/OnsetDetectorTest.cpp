#include "product/dsp/OnsetDetector.h"

#include <gtest/gtest.h>

namespace quarnorvel
{
namespace
{

OnsetDetector makeDetector(double fs)
{
    OnsetDetector d;
    d.setup(fs, 0.0008, 0.03, 0.03, 0.12);
    d.setThreshold(6.15);
    return d;
}

} // namespace

TEST(OnsetDetector, FiresOnAJumpAboveTheGate)
{
    auto d = makeDetector(48000);
    for (int i = 0; i < 4800; ++i)
        EXPECT_FALSE(d.process(0.0, -60));

    int firstOnset = -1;
    for (int i = 0; i < 4800 && firstOnset < 0; ++i)
        if (d.process(0.5, -60))
            firstOnset = i;

    ASSERT_GE(firstOnset, 0);
    EXPECT_LT(firstOnset, 48); // within a millisecond
}

TEST(OnsetDetector, StaysBelowAClosedGate)
{
    auto d = makeDetector(48000);
    for (int i = 0; i < 4800; ++i)
        EXPECT_FALSE(d.process(0.5, 0.0)); // -6 dB never exceeds a 0 dB gate
}

TEST(OnsetDetector, HoldsOffFor70Milliseconds)
{
    const double fs = 48000;
    auto d = makeDetector(fs);

    int fired = -1;
    for (int i = 0; i < 100 && fired < 0; ++i)
        if (d.process(0.5, -80))
            fired = i;
    ASSERT_GE(fired, 0);
    EXPECT_EQ(d.getHoldOff(), 0.07 * fs);

    // during the hold-off a fresh pick after silence is not reported
    const int hold = static_cast<int>(0.07 * fs);
    int i = 1;
    for (; i <= hold; ++i)
        EXPECT_FALSE(d.process(i < hold / 2 ? 0.0 : 1.0, -80)) << i;

    // the same pick once the hold-off has run out is
    for (int k = 0; k < 48000; ++k)
        d.process(0.0, -80);
    bool again = false;
    for (int k = 0; k < 100 && !again; ++k)
        again = d.process(1.0, -80);
    EXPECT_TRUE(again);
}

TEST(OnsetDetector, SteadyLevelGivesNoOnset)
{
    auto d = makeDetector(48000);
    int count = 0;
    for (int i = 0; i < 48000; ++i)
        count += d.process(0.3, -80) ? 1 : 0;
    EXPECT_EQ(count, 1); // the initial rise only
}

TEST(OnsetDetector, ReportsEachRiseOnce)
{
    // Rectified input as a function of the sample index at 48 kHz. A pulse
    // train keeps the fast level far above the slow one for as long as it
    // lasts: one rise, however long. A second, louder pick 100 ms after a
    // steady one is a rise of its own.
    struct Case
    {
        const char* name;
        double (*input)(int i);
        int onsets;
    };

    const Case cases[] = {
        {"pulse train", [](int i) { return i % 216 == 0 ? 1.0 : 0.0; }, 1},
        {"steady then louder", [](int i) { return i < 4800 ? 0.1 : 0.4; }, 2},
        {"pick, silence, pick", [](int i) { return i < 4800 || i >= 9600 ? 0.4 : 0.0; }, 2},
    };

    for (const auto& c : cases)
    {
        auto d = makeDetector(48000);
        int count = 0;

        for (int i = 0; i < 48000; ++i)
            count += d.process(c.input(i), -80) ? 1 : 0;

        EXPECT_EQ(count, c.onsets) << c.name;
    }
}

TEST(OnsetDetector, ReportsALaterRiseInsideAnOnsetsRise)
{
    // Rectified input at 48 kHz: a pick at 0 and a second step up (a strum's
    // later string) while the first rise still holds off the onset rule. A
    // 6 dB later-rise threshold takes the larger step, not a smaller one, nor
    // the onset's own rise, nor a step once the onset is long past.
    struct Case
    {
        const char* name;
        double second; ///< level of the second step
        int at;        ///< its sample
        double threshold;
        int rises;
    };

    const Case cases[] = {
        {"12 dB step 40 ms after the pick", 0.2, 1920, 6.0, 1},  {"3 dB step 40 ms after the pick", 0.07, 1920, 6.0, 0},
        {"12 dB step 200 ms after the pick", 0.2, 9600, 6.0, 0}, {"no second step", 0.05, 1920, 6.0, 0},
        {"no later-rise threshold", 0.2, 1920, 0.0, 0},
    };

    for (const auto& c : cases)
    {
        auto d = makeDetector(48000);
        d.setLaterRiseThreshold(c.threshold);
        int onsets = 0, rises = 0, firstRise = -1;

        for (int i = 0; i < 19200; ++i)
        {
            onsets += d.process(i < c.at ? 0.05 : c.second, -80) ? 1 : 0;

            if (d.hasLaterRise())
            {
                ++rises;
                firstRise = firstRise < 0 ? i : firstRise;
            }
        }

        EXPECT_EQ(onsets, c.at > 4800 && c.second > 0.05 ? 2 : 1) << c.name;
        EXPECT_EQ(rises, c.rises) << c.name;

        if (c.rises > 0)
        {
            EXPECT_GE(firstRise, c.at) << c.name;
            EXPECT_LT(firstRise, c.at + 480) << c.name; // within 10 ms
        }
    }
}

} // namespace quarnorvel
