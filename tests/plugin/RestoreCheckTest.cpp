/*
 * Builds synthetic stereo renders of a state restore in the middle of playing and checks which
 * faults RestoreCheck reports for them. A correct render is made first by shaping the plain one,
 * then each case spoils it in one way. The test finds where the sound resumes, rounds that down to
 * a block start, cuts the plain render there to stand for a new instance, and hands everything to
 * the check. The signals are computed from the sample index alone, so the renders stay aligned
 * sample for sample.
 */
#include "tools/RestoreCheck.h"

#include <gtest/gtest.h>

#include <cmath>

namespace runa
{
namespace
{

constexpr double rate = 48000.0;
constexpr int block = 512;
constexpr int length = 3 * 48000;
constexpr int inputEnd = 2 * 48000;         // the input is silent from here
constexpr juce::int64 restoreAt = 94 * 512; // a block's start near 1 s

// The phase comes from the absolute index n, so separately made pieces join without a jump. At
// inputEnd, 2 s in, 220 Hz has run 440 whole cycles and 330 Hz 660, so both tones stop at a zero
// crossing.
float tone(double hz, int n, double gain)
{
    return static_cast<float>(gain * std::sin(juce::MathConstants<double>::twoPi * hz * n / rate));
}

// The function is called once per channel for the same index, so it must depend on n alone for
// both channels to be equal.
juce::AudioBuffer<float> stereo(const std::function<float(int)>& sample)
{
    juce::AudioBuffer<float> b(2, length);

    for (int c = 0; c < 2; ++c)
        for (int n = 0; n < length; ++n)
            b.setSample(c, n, sample(n));

    return b;
}

/** A guitar tone, and what a plug-in makes of it: another tone that stops
    with the input. */
juce::AudioBuffer<float> input()
{
    return stereo([](int n) { return n < inputEnd ? tone(220.0, n, 0.25) : 0.0f; });
}
juce::AudioBuffer<float> plain()
{
    return stereo([](int n) { return n < inputEnd ? tone(330.0, n, 0.4) : 0.0f; });
}

/** A render as it should be around the restore: a block fading out, silent
    ones, a block fading in, then as the plain render. */
juce::AudioBuffer<float> restoredWell(int silentBlocks)
{
    auto r = plain();
    // With two silent blocks the fade-out covers 48128 to 48639, the silence 48640 to 49663 and
    // the fade-in 49664 to 50175.
    const auto fadeOutEnd = static_cast<int>(restoreAt) + block;
    const auto fadeInStart = fadeOutEnd + silentBlocks * block;

    for (int c = 0; c < 2; ++c)
        for (int n = static_cast<int>(restoreAt); n < fadeInStart + block; ++n)
        {
            // The fade-out starts at full gain and the fade-in at exactly 0, so the first sample
            // of the fade-in block is still silent.
            const float gain = n < fadeOutEnd    ? 1.0f - static_cast<float>(n - restoreAt) / block
                               : n < fadeInStart ? 0.0f
                                                 : static_cast<float>(n - fadeInStart) / block;
            r.setSample(c, n, r.getSample(c, n) * gain);
        }

    return r;
}

struct Fault
{
    // Becomes the test's name in the suite, so it must be unique and made of letters and digits.
    const char* name;
    std::function<void(juce::AudioBuffer<float>&, const juce::AudioBuffer<float>& in)> spoil;
    const char* expected; // a part of the fault's line; null when the render is right
};

class RestoreCheckFaults : public ::testing::TestWithParam<Fault>
{
};

TEST_P(RestoreCheckFaults, AreFoundInTheSoundAroundTheRestore)
{
    const auto in = input();
    const auto pl = plain();
    auto restored = restoredWell(2);
    GetParam().spoil(restored, in);

    RestoreCheck::Timing timing;
    timing.sampleRate = rate;
    timing.blockSize = block;
    timing.restoreStart = timing.restoreEnd = restoreAt;

    const auto resumption = RestoreCheck::findResumption(restored, timing);
    // A negative result means no resumption and has to be kept: integer division would turn -1
    // into 0, a valid position. Otherwise 49700, for example, becomes 49664, the start of block
    // 97.
    const auto restart = resumption < 0 ? resumption : resumption / block * block;
    const auto fresh = RestoreCheck::restOf(pl, restart < 0 ? 0 : restart);
    const auto faults = RestoreCheck::check(in, pl, restored, fresh, timing, resumption, restart);

    // A right render must give no fault at all. A spoiled one only has to include the expected
    // text, since one change can cause several faults.
    if (GetParam().expected == nullptr)
        EXPECT_TRUE(faults.isEmpty()) << faults.joinIntoString("\n");
    else
        EXPECT_TRUE(faults.joinIntoString("\n").contains(GetParam().expected))
            << "faults: " << faults.joinIntoString("\n");
}

INSTANTIATE_TEST_SUITE_P(Renders, RestoreCheckFaults,
                         ::testing::Values(Fault{"FadeSilenceFadeIn", [](auto&, const auto&) {}, nullptr},
                                           Fault{"DryInputAfterTheRestore",
                                                 [](auto& r, const auto& in)
                                                 {
                                                     // the guitar passed through for half a second before the engine
                                                     // came back
                                                     for (int c = 0; c < 2; ++c)
                                                         r.copyFrom(c, static_cast<int>(restoreAt), in, c,
                                                                    static_cast<int>(restoreAt), 24000);
                                                 },
                                                 "unprocessed"},
                                           Fault{"SilentLongAfterTheRestore",
                                                 [](auto& r, const auto&)
                                                 {
                                                     // Silence up to sample 88128 ends 7872 samples
                                                     // before the input does, so the sound does come
                                                     // back, only too late.
                                                     for (int c = 0; c < 2; ++c)
                                                         r.clear(c, static_cast<int>(restoreAt), 40000);
                                                 },
                                                 "silent until"},
                                           Fault{"ANoteHeldFromBeforeTheRestore",
                                                 [](auto& r, const auto&)
                                                 {
                                                     // The plain render is silent from inputEnd on, so
                                                     // this tone is sound that a new instance would not
                                                     // make.
                                                     for (int c = 0; c < 2; ++c)
                                                         for (int n = inputEnd; n < length; ++n)
                                                             r.setSample(c, n, tone(330.0, n, 0.2));
                                                 },
                                                 "differs from a new instance"},
                                           Fault{"PlaysOnThroughTheRestore", [](auto& r, const auto&) { r = plain(); },
                                                 "no fade-out"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace runa
