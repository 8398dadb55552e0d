/*
 * Checks how the audio thumbnail turns samples into waveform paths and pixels, and when it does
 * so. Setting a buffer or a reader starts a pass whose result getWaveform returns. Short or forced
 * audio is ready when the call returns, while longer audio is reduced on a loading thread, and
 * those tests run the message loop until the result arrives. The remaining tests look at the
 * stored options, at zero crossings, at copies of the audio and at pixels of the painted
 * component.
 */
#include "ui/data/RunaAudioThumbnail.h"

#include "modules/dsp/VariantBuffer.h"
#include "tests/RenderedImage.h"
#include "tests/ui/data/EditorTestEvents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

namespace runa
{
namespace
{

juce::var bufferOf(const std::vector<float>& values)
{
    // The buffer is reference counted and the returned var holds it, so it lives as long as
    // somebody keeps the var.
    auto* b = new juce::VariantBuffer((int)values.size());

    for (size_t i = 0; i < values.size(); ++i)
        b->getWritePointer()[i] = values[i];

    return juce::var(b);
}

// The period is in samples, so a smaller one means a higher pitch. The peak is 0.8.
juce::var sine(int numSamples, float period = 100.0f)
{
    std::vector<float> v((size_t)numSamples);

    for (int i = 0; i < numSamples; ++i)
        v[(size_t)i] = 0.8f * std::sin(juce::MathConstants<float>::twoPi * (float)i / period);

    return bufferOf(v);
}

// Waits up to 300 x 10 ms, about 3 seconds, and stops as soon as the condition holds. The message
// loop has to run in between, because results of the loading thread would otherwise not be
// delivered. The final check makes a timeout return false.
bool loopUntil(const std::function<bool()>& condition)
{
    for (int i = 0; i < 300 && !condition(); ++i)
        editor_test::runMessageLoop(10);

    return condition();
}

/** Hands the thumbnail fixed render options. */
struct OptionsLaf : public RunaAudioThumbnail::DefaultLookAndFeel
{
    // Ignores the options it is offered, so a test decides them completely.
    RunaAudioThumbnail::RenderOptions getThumbnailRenderOptions(RunaAudioThumbnail&,
                                                                const RunaAudioThumbnail::RenderOptions&) override
    {
        return options;
    }

    RunaAudioThumbnail::RenderOptions options;
};

int countLineSegments(const juce::Path& p)
{
    int n = 0;

    for (juce::Path::Iterator it(p); it.next();)
        n += it.elementType == juce::Path::Iterator::lineTo ? 1 : 0;

    return n;
}

TEST(RunaAudioThumbnail, LongAudioIsReducedOnTheLoadingThread)
{
    struct Case
    {
        int numSamples;
        float factor;
        bool synchronous;
    };

    // The limit is 44100 samples and grows with a manual factor: at factor 2, 88200 / 2 = 44100
    // goes to the thread, while 88197 / 2 = 44098.5 is still done at once. The factor -1 means
    // that none has been set.
    const Case cases[] = {{44099, -1.0f, true}, {44100, -1.0f, false}, {88197, 2.0f, true}, {88200, 2.0f, false}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.numSamples);
        RunaAudioThumbnail th;
        th.setSize(400, 100);
        th.setManualDownSampleFactor(c.factor);
        th.setBuffer(sine(c.numSamples), {});

        // Checked before the message loop has run, so a waveform here can only have been made
        // inside setBuffer.
        EXPECT_EQ(!th.getWaveform(true).isEmpty(), c.synchronous);
        EXPECT_TRUE(loopUntil([&] { return !th.getWaveform(true).isEmpty(); }));
    }

    RunaAudioThumbnail forced;
    forced.setSize(400, 100);
    // 50000 samples are over the limit; the last argument forces the work to be done inside the
    // call.
    forced.setBuffer(sine(50000), {}, true);
    EXPECT_FALSE(forced.getWaveform(true).isEmpty());
}

TEST(RunaAudioThumbnail, DownSampleFactorIsLimited)
{
    // Factors are kept within 1 to 10, so 25 becomes 10. The -1 for automatic passes unchanged
    // although it is below the range, and values that are not finite become 1; even infinity does
    // not become 10.
    const std::pair<float, float> cases[] = {{0.5f, 1.0f},          {25.0f, 10.0f},   {-1.0f, -1.0f},
                                             {std::nanf(""), 1.0f}, {INFINITY, 1.0f}, {4.0f, 4.0f}};

    RunaAudioThumbnail th;

    for (const auto& [in, stored] : cases)
    {
        th.setManualDownSampleFactor(in);
        EXPECT_EQ(th.getRenderOptions().manualDownSampleFactor, stored) << in;
    }
}

TEST(RunaAudioThumbnail, NextZeroIsTheNearestCrossing)
{
    struct Case
    {
        std::vector<float> data;
        int start, expected;
    };

    // In the first case the sign changes between index 1 (0.2) and 2 (-0.1), and the smaller
    // magnitude wins: 2. In the last, the search from 2 finds 1 backwards and 4 forwards, and 1 is
    // nearer. Without a crossing, or with a start outside the data, the start comes back.
    const Case cases[] = {
        {{0.5f, 0.2f, -0.1f, -0.4f}, 0, 2},
        {{0.5f, 0.05f, -0.3f}, 0, 1},             // the smaller side of the crossing
        {{-0.4f, -0.1f, 0.2f, 0.5f}, 3, 1},       // backwards
        {{0.5f, 0.2f, 0.1f}, 1, 1},               // no crossing
        {{0.5f, -0.2f}, 5, 5},                    // outside the data
        {{-0.3f, 0.1f, 0.2f, 0.3f, -0.1f}, 2, 1}, // both found, the nearer one
    };

    for (const auto& c : cases)
    {
        RunaAudioThumbnail th;
        th.setBuffer(bufferOf(c.data), {}, true);
        EXPECT_EQ(th.getNextZero(c.start), c.expected) << c.start;
    }

    RunaAudioThumbnail empty;
    EXPECT_EQ(empty.getNextZero(3), 3);
}

TEST(RunaAudioThumbnail, StereoChannelsFillTheirHalves)
{
    RunaAudioThumbnail th;
    th.setSize(300, 100);
    // Each channel is stretched to its half whatever its peaks are: the right one runs only from
    // -0.3 to 0.6 and must still touch both 50 and 100.
    th.setBuffer(bufferOf({0.1f, 0.5f, -0.5f, 0.2f, 0.0f}), bufferOf({0.3f, -0.3f, 0.6f, -0.2f, 0.1f}), true);

    const auto l = th.getWaveform(true).getBounds();
    const auto r = th.getWaveform(false).getBounds();
    EXPECT_NEAR(l.getY(), 0.0f, 0.01f);
    EXPECT_NEAR(l.getBottom(), 50.0f, 0.01f);
    EXPECT_NEAR(r.getY(), 50.0f, 0.01f);
    EXPECT_NEAR(r.getBottom(), 100.0f, 0.01f);
    EXPECT_NEAR(l.getWidth(), 300.0f, 0.01f);

    // sample by sample: one line per sample plus the closing one
    EXPECT_EQ(countLineSegments(th.getWaveform(true)), 5);
}

TEST(RunaAudioThumbnail, ConstantAndBrokenAudioDrawAsACentreLine)
{
    // Such data has no range to scale by. The line sits at half the height, 40, also for the
    // constant 0.25, so an offset is not visible.
    const std::vector<float> cases[] = {std::vector<float>(2000, 0.0f), std::vector<float>(2000, 0.25f),
                                        std::vector<float>(2000, NAN)};

    for (const auto& data : cases)
    {
        RunaAudioThumbnail th;
        th.setSize(200, 80);
        th.setBuffer(bufferOf(data), {}, true);
        const auto b = th.getWaveform(true).getBounds();
        EXPECT_EQ(b.getHeight(), 0.0f);
        EXPECT_EQ(b.getY(), 40.0f);
        EXPECT_EQ(b.getWidth(), 200.0f);
    }
}

TEST(RunaAudioThumbnail, SymmetricOutlineDropsSilentStretches)
{
    OptionsLaf laf;
    laf.options.forceSymmetry = 2;

    // 5000 samples on 100 px are 50 a column. The loop below fills 10 columns at each end and
    // leaves 80 silent in the middle; its alternating sign gives a loud window both peaks.
    std::vector<float> data(100 * 50, 0.0f);

    for (size_t i = 0; i < data.size(); ++i)
        if (i < 500 || i >= 4500)
            data[i] = (i % 2 == 0) ? 0.5f : -0.5f;

    RunaAudioThumbnail th;
    th.setLookAndFeel(&laf);
    th.setSize(100, 100);
    th.setBuffer(bufferOf(data), {}, true);

    const auto p = th.getWaveform(true);
    const auto b = p.getBounds();
    EXPECT_NEAR(b.getCentreY(), 50.0f, 0.01f); // symmetric about the middle
    EXPECT_LT(countLineSegments(p), 2 * 100 / 2) << "the silent windows are thinned out";
    th.setLookAndFeel(nullptr);
}

TEST(RunaAudioThumbnail, BinModeUsesBarsForManySamplesPerPixel)
{
    // The number of samples a pixel decides: 100 of them are drawn as bars, 10 are not. The audio
    // length is derived from it, with 100 px of width.
    const std::pair<int, bool> cases[] = {{100, true}, {10, false}};

    for (const auto& [samplesPerPixel, bars] : cases)
    {
        RunaAudioThumbnail th;
        th.setSize(100, 60);
        th.setDisplayMode(1);
        th.setBuffer(sine(100 * samplesPerPixel), {}, true);
        EXPECT_EQ(th.getRenderOptions().useRectList, bars) << samplesPerPixel;
        EXPECT_TRUE(th.getWaveform(true).isEmpty());

        // the bins are drawn at paint time
        th.setColour(RunaAudioThumbnail::outlineColour, juce::Colours::red);
        const auto img = editor_test::paintOf(th);
        int coloured = 0;

        for (int x = 0; x < 100; ++x)
            for (int y = 0; y < 60; ++y)
                coloured += img.getPixelAt(x, y).getRed() > 100 ? 1 : 0;

        EXPECT_GT(coloured, 50);
    }
}

TEST(RunaAudioThumbnail, DisplayGainRebuildsAndDropsVerticalScaling)
{
    RunaAudioThumbnail th;
    th.setSize(100, 100);
    th.setBuffer(bufferOf({0.1f, 0.2f, -0.1f, 0.05f}), {}, true);
    th.setScaleVertically(true);

    // The gain starts at 1, so this call changes nothing and must not touch the scaling. Only a
    // real change, as to 2 below, switches it off.
    th.setDisplayGain(1.0f, juce::sendNotificationSync);
    EXPECT_TRUE(th.isScaleVertically()) << "an unchanged gain does nothing";

    th.setDisplayGain(2.0f, juce::sendNotificationSync);
    EXPECT_FALSE(th.isScaleVertically());
    EXPECT_EQ(th.getRenderOptions().displayGain, 2.0f);
}

TEST(RunaAudioThumbnail, MarginsDrawDisabled)
{
    struct Case
    {
        int left, right;
        std::vector<int> enabledX, disabledX;
    };

    // The right end is exclusive: with 20 to 80, column 20 is the first enabled one, 79 the last,
    // and 80 is already disabled. A range over the full width leaves no margin.
    const Case cases[] = {{20, 80, {20, 50, 79}, {0, 19, 80, 99}}, {0, 100, {0, 50, 99}, {}}};

    for (const auto& c : cases)
    {
        RunaAudioThumbnail th;
        th.setSize(100, 20);
        th.setColour(RunaAudioThumbnail::backgroundColour, juce::Colours::red);
        // Two zero samples draw only a line at half the height, y 10, so row 2 shows the plain
        // background.
        th.setBuffer(bufferOf({0.0f, 0.0f}), {}, true);
        th.setRange(c.left, c.right);
        const auto img = editor_test::paintOf(th);

        for (int x : c.enabledX)
            EXPECT_EQ(img.getPixelAt(x, 2).getAlpha(), 255) << x;

        // 77 of 255 is about 30 % opacity, with some room for rounding.
        for (int x : c.disabledX)
            EXPECT_NEAR(img.getPixelAt(x, 2).getAlpha(), 77, 2) << x;
    }
}

TEST(RunaAudioThumbnail, SpectrogramShowsOnlyWithItsAlphaAndFollowsThePitch)
{
    // the row where most columns are brightest, or -1 for a blank picture
    const auto brightestRow = [](const juce::Image& img)
    {
        // Every tenth column votes for its brightest row, and the row with the most votes wins; a
        // few odd columns then can't decide the result.
        std::vector<int> votes((size_t)img.getHeight(), 0);
        bool any = false;

        for (int x = 10; x < img.getWidth() - 10; x += 10)
        {
            int best = 0;
            float level = -1.0f;

            for (int y = 0; y < img.getHeight(); ++y)
            {
                const auto c = img.getPixelAt(x, y);
                any = any || c.getAlpha() > 0;

                // Weighted by alpha, so that transparent pixels count as dark. On equal levels the
                // upper row stays, as only a greater one replaces it.
                if (c.getBrightness() * c.getFloatAlpha() > level)
                {
                    level = c.getBrightness() * c.getFloatAlpha();
                    best = y;
                }
            }

            ++votes[(size_t)best];
        }

        return any ? (int)(std::max_element(votes.begin(), votes.end()) - votes.begin()) : -1;
    };

    const auto render = [&](float period, float alpha)
    {
        RunaAudioThumbnail th;
        th.setSize(200, 100);
        th.setBuffer(sine(16384, period), {}, true);
        // The second argument drives the spectrogram here. With the first at 0 the waveform is
        // invisible, so whatever gets painted belongs to the spectrogram.
        th.setSpectrumAndWaveformAlpha(0.0f, alpha); // short audio: computed at once
        return brightestRow(editor_test::paintOf(th));
    };

    EXPECT_EQ(render(32.0f, 0.0f), -1);

    // A quarter of the period is four times the frequency.
    const int low = render(32.0f, 1.0f), high = render(8.0f, 1.0f);
    ASSERT_GE(low, 0);
    ASSERT_GE(high, 0);
    EXPECT_LT(high, low); // higher frequencies are drawn further up

    // to look at: the waveform over its spectrogram
    RunaAudioThumbnail th;
    th.setSize(400, 150);
    th.setBuffer(sine(16384, 32.0f), {}, true);
    th.setSpectrumAndWaveformAlpha(0.6f, 1.0f);
    test::renderOnBlack(th, "thumbnail_spectrogram.png");
}

TEST(RunaAudioThumbnail, RulerIsNarrowAtTheLeftEdge)
{
    RunaAudioThumbnail th;
    th.setSize(100, 10);
    RunaAudioThumbnail::DefaultLookAndFeel laf;

    // Only the right edge is checked. At 40 the ruler covers up to pixel 49 and not 50; at 0 it
    // covers up to pixel 4 and not 5.
    const std::pair<int, int> cases[] = {{0, 5}, {40, 10}};

    for (const auto& [x, width] : cases)
    {
        juce::Image img(juce::Image::ARGB, 100, 10, true);
        juce::Graphics g(img);
        laf.drawThumbnailRuler(g, th, x);

        EXPECT_GT(img.getPixelAt(x + width - 1, 5).getAlpha(), 0) << x;
        EXPECT_EQ(img.getPixelAt(x + width, 5).getAlpha(), 0) << x;
    }
}

TEST(RunaAudioThumbnail, ClearEmptiesAndCopiesRepeatMono)
{
    RunaAudioThumbnail th;
    th.setBuffer(bufferOf({0.1f, 0.2f, 0.3f, 0.4f}), {}, true);
    EXPECT_FALSE(th.isEmpty());

    // The range is cut to the data: 1 to 10 on four samples leaves the three from index 1. The
    // mono channel appears twice, so channel 1 can be read, whereas fillAudioSampleBuffer below
    // keeps a single channel.
    const auto copy = th.getBufferCopy({1, 10});
    ASSERT_EQ(copy.getNumChannels(), 2);
    ASSERT_EQ(copy.getNumSamples(), 3);
    EXPECT_FLOAT_EQ(copy.getSample(1, 0), 0.2f);
    EXPECT_FLOAT_EQ(copy.getSample(1, 2), 0.4f);

    juce::AudioSampleBuffer all;
    th.fillAudioSampleBuffer(all);
    EXPECT_EQ(all.getNumChannels(), 1);
    EXPECT_EQ(all.getNumSamples(), 4);

    th.clear();
    EXPECT_TRUE(th.isEmpty());
    EXPECT_EQ(th.getBufferCopy({0, 4}).getNumSamples(), 0);
}

std::unique_ptr<juce::AudioFormatReader> wavReader(int numChannels, int numSamples)
{
    auto mb = std::make_unique<juce::MemoryBlock>();
    {
        // The inner scope destroys the writer before the data is read, since a WAV header is
        // completed only then.
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> w(
            wav.createWriterFor(new juce::MemoryOutputStream(*mb, false), 44100.0, (unsigned)numChannels, 16, {}, 0));
        juce::AudioSampleBuffer b(numChannels, numSamples);

        for (int c = 0; c < numChannels; ++c)
            for (int i = 0; i < numSamples; ++i)
                b.setSample(c, i, 0.5f * std::sin((float)i * 0.01f * (float)(c + 1)));

        w->writeFromAudioSampleBuffer(b, 0, numSamples);
    }

    // The reader streams from this memory without a copy, possibly on another thread, and does not
    // own it. The blocks are therefore kept until the program ends.
    static std::vector<std::unique_ptr<juce::MemoryBlock>> keep;
    keep.push_back(std::move(mb));
    juce::WavAudioFormat wav;
    return std::unique_ptr<juce::AudioFormatReader>(
        wav.createReaderFor(new juce::MemoryInputStream(*keep.back(), false), true));
}

TEST(RunaAudioThumbnail, ReaderIsReadOnTheThreadAndAnnounced)
{
    RunaAudioThumbnail th;
    th.setSize(400, 100);

    int announced = 0, leftSize = 0;
    bool hasRight = false;
    th.getAudioDataBroadcaster().addListener(
        th,
        [&](RunaAudioThumbnail&, juce::var l, juce::var r)
        {
            // Announcements without a buffer in the left value are not counted.
            if (auto* b = dynamic_cast<juce::VariantBuffer*>(l.getObject()))
            {
                ++announced;
                leftSize = b->getNumSamples();
                hasRight = dynamic_cast<juce::VariantBuffer*>(r.getObject()) != nullptr;
            }
        },
        false);

    // The thumbnail takes over the reader, hence the release.
    th.setReader(wavReader(2, 60000).release());
    // The length comes from the reader itself and is known before any audio has been loaded.
    EXPECT_DOUBLE_EQ(th.getTotalLength(), 60000.0 / 44100.0);
    ASSERT_TRUE(loopUntil([&] { return !th.getWaveform(false).isEmpty(); }));

    EXPECT_EQ(announced, 1);
    EXPECT_EQ(leftSize, 60000);
    EXPECT_TRUE(hasRight);

    th.setReader(nullptr);
    EXPECT_TRUE(th.isEmpty());
}

TEST(RunaAudioThumbnail, DestructionAndNewBuffersDuringPasses)
{
    for (int round = 0; round < 20; ++round)
    {
        auto th = std::make_unique<RunaAudioThumbnail>();
        th->setSize(2000, 100);
        th->setBuffer(sine(400000), sine(400000));
        // Starts the pending pass now instead of waiting for the message loop, so that the new
        // buffers below arrive while it may be running.
        th->handleUpdateNowIfNeeded();

        // new audio from another thread while the pass runs, then the latest request wins
        std::thread feeder(
            [&]
            {
                for (int i = 0; i < 3; ++i)
                    th->setBuffer(sine(300000 + i), {});
            });
        // Joined before the thumbnail is used again or destroyed, so no foreign thread still calls
        // it.
        feeder.join();

        if (round % 2 == 0)
        {
            // The last request has to win over the long ones: three samples remain, and no right
            // channel is left over from the stereo buffer at the start of the round.
            th->setBuffer(bufferOf({0.5f, -0.5f, 0.25f}), {}, true);
            ASSERT_TRUE(loopUntil([&] { return !th->isUpdatePending(); }));
            juce::AudioSampleBuffer b;
            th->fillAudioSampleBuffer(b);
            EXPECT_EQ(b.getNumSamples(), 3);
            EXPECT_TRUE(th->getWaveform(false).isEmpty());
        }
        else
        {
            th->handleUpdateNowIfNeeded();
        }

        th.reset(); // while a pass may run
    }
}

TEST(RunaAudioThumbnail, ImageOfAMonoBuffer)
{
    juce::AudioSampleBuffer b(1, 1000);

    for (int i = 0; i < 1000; ++i)
        b.setSample(0, i, 0.9f * std::sin((float)i * 0.05f));

    // A static call that needs no component: it takes a plain audio buffer and gives a picture of
    // the width asked for, 150 px high.
    const auto img = RunaAudioThumbnail::createImage(b, 400);
    ASSERT_EQ(img.getBounds(), juce::Rectangle<int>(0, 0, 400, 150));
    EXPECT_GT(img.getPixelAt(200, 75).getAlpha(), 0);
    EXPECT_GT(img.getPixelAt(200, 37).getAlpha(), 0);
    // Judged by alpha, as the picture has no background of its own: near the top edge it stays
    // transparent.
    EXPECT_EQ(img.getPixelAt(200, 2).getAlpha(), 0);
}

} // namespace
} // namespace runa
