/*
 * Tests a peak meter from the routing matrix through to its pixels. The fixture puts a meter panel
 * on the master chain, feed() reports a block of known levels to the matrix, refreshPeaks() takes
 * them into the meter and paintMeter() draws the result. These steps have to run in that order,
 * because the meter shows what its last refresh read. Other tests cover the decay formula, the
 * layout keys and the meter's registration with the matrix, and two of them use a second thread to
 * check reading while the matrix is locked or written.
 */
#include "ui/display_panels/MatrixPeakMeter.h"

#include "modules/routing/RoutableProcessor.h"
#include "ui/floating_tiles/FloatingTile.h"

#include "tests/ui/floating_tiles/ProbeBoundPanel.h"

#include "tests/ui/laf/LookPictures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace runa
{
namespace
{

juce::var parse(const juce::String& text)
{
    return juce::JSON::parse(text);
}

/** A meter panel on the master chain, whose matrix is stereo. */
struct MeterFixture
{
    explicit MeterFixture(const juce::String& json, int w = 200, int h = 40) : tile(&mc, nullptr, {})
    {
        // The tile is made 20 taller than the meter should be, and the panel is then sized by hand
        // to exactly w by h. The drawing tests depend on that size for their pixel positions.
        tile.setSize(w, h + 20);
        tile.setNewContent("MatrixPeakMeter");
        panel = dynamic_cast<MatrixPeakMeter*>(tile.getCurrentPanel());
        auto object = parse(json);

        // A layout that names no module is bound to the master chain, so most tests pass just the
        // keys they are about. The text must parse to a JSON object, as the id is written into it.
        if (!object.hasProperty("ProcessorId"))
            object.getDynamicObject()->setProperty("ProcessorId", mc.getChain().getId());

        panel->fromDynamicObject(object);
        dynamic_cast<juce::Component*>(panel)->setSize(w, h);
    }

    // Null when the panel has no content, as for a module without a matrix, so tests assert on it
    // first.
    MatrixPeakMeter::InternalComp* meter() const
    {
        return dynamic_cast<MatrixPeakMeter::InternalComp*>(panel->getContent());
    }

    RoutableProcessor::MatrixData& matrix() { return mc.getChain().getMatrix(); }

    /** One block whose channels peak at the levels, as the audio side reports it. */
    void feed(std::initializer_list<float> levels)
    {
        // Each channel is silent except for sample 10, so the peak of the block is exactly the
        // level passed in. The number of levels sets the number of channels.
        juce::AudioBuffer<float> b((int)levels.size(), 64);
        b.clear();
        int c = 0;

        for (float l : levels)
            b.setSample(c++, 10, l);

        matrix().handleDisplayValues(b, b, true);
    }

    test::MasterChainController mc;
    FloatingTile tile;
    MatrixPeakMeter* panel = nullptr;
};

TEST(MatrixPeakMeter, DecayCoefficientsFollowTheBlockRateAndTime)
{
    struct Case
    {
        double rate;
        float time, expected, tolerance;
    };

    // The expected values follow exp(-2 pi / (rate * seconds)). At rate 1, 1000 ms gives
    // exp(-6.283) = 0.00187 and 10000 ms gives exp(-0.628) = 0.5335. At 44100 / 512 = 86.13 blocks
    // a second, 100 ms gives exp(-0.729) = 0.482. For 71 ms the result, about 4e-39, is below the
    // smallest normal float and must be exactly 0. A time of zero, or a rate of zero or less,
    // gives 1, which means no smoothing.
    for (const auto& c :
         {Case{1.0, 1000.0f, 0.00187f, 0.0001f}, Case{1.0, 10000.0f, 0.5335f, 0.001f}, Case{1.0, 71.0f, 0.0f, 0.0f},
          Case{1.0, 1.0f, 0.0f, 0.0f}, Case{1.0, 0.0f, 1.0f, 0.0f}, Case{0.0, 100.0f, 1.0f, 0.0f},
          Case{-3.0, 100.0f, 1.0f, 0.0f}, Case{44100.0 / 512.0, 100.0f, 0.4823f, 0.001f}})
    {
        SCOPED_TRACE(juce::String(c.rate) + " / " + juce::String(c.time));
        EXPECT_NEAR(MatrixPeakMeter::getDecayCoefficient(c.rate, c.time), c.expected, c.tolerance);
    }
}

TEST(MatrixPeakMeter, LayoutKeysRoundTripAndSetTheMatrix)
{
    MeterFixture f(R"({"UpDecayTime": 1000, "DownDecayTime": 0, "SkewFactor": 0.5, "ShowMaxPeak": false,
                       "SegmentLedSize": 3})");
    ASSERT_NE(f.meter(), nullptr);

    const auto written = f.panel->toDynamicObject();
    EXPECT_FLOAT_EQ((float)written["UpDecayTime"], 1000.0f);
    EXPECT_FLOAT_EQ((float)written["SkewFactor"], 0.5f);
    EXPECT_EQ((int)written["ShowMaxPeak"], 0) << "a flag given as false is written as 0";
    EXPECT_TRUE(written.hasProperty("ChannelIndexes"));
    EXPECT_TRUE(written["ChannelIndexes"].isVoid()) << "an empty list is written as void";
    EXPECT_FALSE(f.meter()->showMaxPeak);
    EXPECT_FLOAT_EQ(f.meter()->segmentSize, 3.0f);

    // an unprepared module runs at one block a second: up ~0.0019, down 1
    f.feed({0.8f, 0.8f});
    // The first block rises from silence, so the up coefficient applies: 0.8 * 0.00187 is about
    // 0.0015.
    EXPECT_NEAR(f.matrix().getGainValue(0, false), 0.8f * 0.00187f, 0.0002f);

    f.panel->fromDynamicObject(parse(R"({"ProcessorId": "Master Chain", "ChannelIndexes": [1, 0]})"));
    f.panel->fromDynamicObject(parse(R"({"ProcessorId": "Master Chain", "ChannelIndexes": "none"})"));
    EXPECT_EQ(juce::JSON::toString(f.panel->toDynamicObject()["ChannelIndexes"], true), "[1, 0]")
        << "a value that is no array keeps the list";

    // numbers beyond an int are clamped before the cast, not wrapped by it
    f.panel->fromDynamicObject(parse(R"({"ProcessorId": "Master Chain", "ChannelIndexes": [1e12, -1e12, "x", 2]})"));
    // The list keeps its length and order: 1e12 is cut to 65536, -1e12 to -1, the text reads as 0
    // and the 2 passes unchanged.
    EXPECT_EQ(juce::JSON::toString(f.panel->toDynamicObject()["ChannelIndexes"], true), "[65536, -1, 0, 2]");
}

TEST(MatrixPeakMeter, NumbersAFloatCannotHoldReadAsTheDefaultAndSaveTheSame)
{
    // a float setting read as infinity was written as text the next read could not take back
    for (const auto* key : {"SegmentLedSize", "UpDecayTime", "SkewFactor", "PaddingSize", "FontSize"})
        for (const auto* number : {"1e50", "-1e39", "1e308"})
        {
            SCOPED_TRACE(juce::String(key) + " " + number);
            MeterFixture f(juce::String(R"({")") + key + "\": " + number + "}");
            ASSERT_NE(f.meter(), nullptr);

            const auto written = juce::JSON::toString(f.panel->toDynamicObject(), true);
            EXPECT_FALSE(written.contains("inf")) << written;

            // The saved text is loaded into a fresh panel and saved again. Equal text shows that
            // the layout is stable after one round trip.
            MeterFixture again(written);
            ASSERT_NE(again.meter(), nullptr);
            EXPECT_EQ(juce::JSON::toString(again.panel->toDynamicObject(), true), written);
        }
}

TEST(MatrixPeakMeter, AModuleWithoutAMatrixGetsNoMeter)
{
    test::MasterChainController mc;
    test::addTransposer(mc, "NoMatrix");
    FloatingTile tile(&mc, nullptr, {});
    tile.setNewContent("MatrixPeakMeter");
    auto* panel = dynamic_cast<MatrixPeakMeter*>(tile.getCurrentPanel());
    panel->fromDynamicObject(parse(R"({"ProcessorId": "NoMatrix"})"));
    // The binding itself succeeds; what is missing is the meter. The list of selectable ids leaves
    // the transposer out for the same reason and offers the master chain alone.
    EXPECT_NE(panel->getCurrentModule(), nullptr);
    EXPECT_EQ(panel->getContent(), nullptr);

    juce::StringArray ids;
    panel->fillModuleIds(ids);
    EXPECT_EQ(ids, juce::StringArray({"Master Chain"}));
}

TEST(MatrixPeakMeter, MetersStayOnOnlyWhileAMeterReadsThem)
{
    for (const char* json : {"{}", R"({"ChannelIndexes": [1]})"})
    {
        SCOPED_TRACE(json);
        auto f = std::make_unique<MeterFixture>(json);
        auto& matrix = f->matrix();
        ASSERT_TRUE(matrix.areMetersEnabled());

        // every rebuild replaces the meter, and its registrations with it
        for (int i = 0; i < 3; ++i)
            f->panel->fromDynamicObject(f->panel->toDynamicObject());

        ASSERT_NE(f->meter(), nullptr);
        // Changing the channels on a live meter must also move its registrations. One left behind
        // here, or by the rebuilds above, would keep the meters enabled at the end.
        f->meter()->setChannelIndexes({0, 1});
        EXPECT_TRUE(matrix.areMetersEnabled());

        // Replacing the content destroys the meter while the fixture keeps the controller alive,
        // so the matrix can still be asked afterwards.
        f->tile.setNewContent("Empty");
        EXPECT_FALSE(matrix.areMetersEnabled()) << "the meter's destruction took its channels back";
    }
}

TEST(MatrixPeakMeter, ShowsTheChosenChannelsShapedByTheSkew)
{
    struct Case
    {
        const char* json;
        std::vector<float> shown;
    };

    // The input is 0.5 and 0.25. An index out of range goes to the nearest channel, so 5 shows
    // channel 1 and -2 shows channel 0. Four entries on a stereo matrix are cut to the first two,
    // both channel 1. The skew is an exponent: 0.25 to the power 0.5 is 0.5.
    for (const auto& c : {Case{R"({"UpDecayTime": 0})", {0.5f, 0.25f}}, Case{R"({"ChannelIndexes": [1]})", {0.25f}},
                          Case{R"({"ChannelIndexes": [5]})", {0.25f}}, Case{R"({"ChannelIndexes": [-2]})", {0.5f}},
                          Case{R"({"ChannelIndexes": [1, 1, 0, 0]})", {0.25f, 0.25f}},
                          Case{R"({"SkewFactor": 0.5})", {std::sqrt(0.5f), 0.5f}},
                          Case{R"({"UseSourceChannels": true})", {0.5f, 0.25f}}})
    {
        SCOPED_TRACE(c.json);
        MeterFixture f(c.json);
        auto* meter = f.meter();
        ASSERT_NE(meter, nullptr);

        f.feed({0.5f, 0.25f});
        meter->refreshPeaks();

        ASSERT_EQ(meter->getNumShownChannels(), (int)c.shown.size());

        for (size_t i = 0; i < c.shown.size(); ++i)
            EXPECT_NEAR(meter->getPeak((int)i), c.shown[i], 1e-5f);
    }
}

TEST(MatrixPeakMeter, TheHeldMaximumDropsOnTheFortiethTick)
{
    MeterFixture f("{}");
    auto* meter = f.meter();
    f.feed({0.8f, 0.0f});
    meter->refreshPeaks();
    EXPECT_FLOAT_EQ(meter->getMaxPeak(0), 0.8f);

    // The matrix now reports silence, so nothing renews the maximum and what remains visible is
    // the hold alone.
    f.feed({0.0f, 0.0f});

    for (int tick = 1; tick < MatrixPeakMeter::HoldTicks; ++tick)
    {
        meter->refreshPeaks();
        ASSERT_FLOAT_EQ(meter->getMaxPeak(0), 0.8f) << "tick " << tick;
    }

    // The loop made HoldTicks - 1 refreshes after the one that took the peak. This one completes
    // the count, and the maximum falls to the current level.
    meter->refreshPeaks();
    EXPECT_FLOAT_EQ(meter->getMaxPeak(0), 0.0f);
    EXPECT_FLOAT_EQ(meter->getPeak(0), 0.0f);
}

TEST(MatrixPeakMeter, AWriterHoldingTheMatrixGivesZeroAndNeverBlocks)
{
    MeterFixture f("{}");
    auto* meter = f.meter();
    f.feed({0.5f, 0.5f});

    // The first flag tells this thread that the write lock is really taken, the second tells the
    // writer to let go. Without the first, the refresh could run before the lock is held and read
    // 0.5.
    std::atomic<bool> holding{false}, release{false};
    std::thread writer(
        [&]
        {
            f.matrix().getLock().enterWrite();
            holding = true;

            while (!release)
                std::this_thread::yield();

            f.matrix().getLock().exitWrite();
        });

    while (!holding)
        std::this_thread::yield();

    // The lock is released only after this call returns, so a refresh that waited for it would
    // hang the test. It has to give up and show zero instead.
    meter->refreshPeaks();
    EXPECT_FLOAT_EQ(meter->getPeak(0), 0.0f);
    release = true;
    // Joining ensures that the lock is free again before the next refresh, which makes the
    // expected 0.5 certain.
    writer.join();

    meter->refreshPeaks();
    EXPECT_FLOAT_EQ(meter->getPeak(0), 0.5f) << "the next tick reads again";
}

TEST(MatrixPeakMeter, ReadsWhileTheAudioSideWritesAndTheMatrixChanges)
{
    MeterFixture f(R"({"UpDecayTime": 20, "DownDecayTime": 300, "ChannelIndexes": [0, 1]})");
    auto* meter = f.meter();
    std::atomic<bool> done{false};

    std::thread audio(
        [&]
        {
            juce::AudioBuffer<float> b(2, 64);

            for (int block = 0; block < 4000 && !done; ++block)
            {
                for (int i = 0; i < 64; ++i)
                    for (int c = 0; c < 2; ++c)
                        b.setSample(c, i, 0.5f * std::sin(0.1f * (float)(block * 64 + i)));

                f.matrix().handleDisplayValues(b, b, true);
            }
        });

    for (int tick = 0; tick < 400; ++tick)
    {
        // The connection is switched at ticks 0, 50 and so on up to 350, eight times in all, so it
        // ends as it began.
        if (tick % 50 == 0)
            f.matrix().toggleConnection(0, 0);

        meter->refreshPeaks();
        // The exact level depends on how the two threads interleave, and a refresh may find the
        // matrix locked, so only the range from 0 to 1 is checked.
        ASSERT_GE(meter->getPeak(0), 0.0f);
        ASSERT_LE(meter->getPeak(0), 1.0f);
    }

    // The flag lets the writer stop before its 4000 blocks are done. It must be joined before the
    // fixture goes, since its lambda refers to the matrix.
    done = true;
    audio.join();
}

// Draws the meter straight into an image of its own size, so pixel positions are the meter's own
// coordinates and no window is needed.
juce::Image paintMeter(MatrixPeakMeter::InternalComp& meter)
{
    juce::Image image(juce::Image::ARGB, meter.getWidth(), meter.getHeight(), true);
    juce::Graphics g(image);
    meter.paintEntireComponent(g, true);
    return image;
}

TEST(MatrixPeakMeter, DrawsBarsOrSegmentsAlongTheLongerSide)
{
    struct Case
    {
        const char* json;
        int w, h;
        juce::Point<int> lit, unlit;
    };

    // stereo at 0.5 / 0.25, padding 1: the area is w - 2 by h - 2
    for (const auto& c : {
             Case{R"({"PaddingSize": 1})", 202, 41, {50, 10}, {150, 10}},
             Case{R"({"PaddingSize": 1, "SegmentLedSize": 0.5})", 202, 41, {30, 30}, {80, 30}},
             Case{R"({"PaddingSize": 1})", 41, 202, {10, 150}, {10, 50}},
             Case{R"({"PaddingSize": 1, "SegmentLedSize": 9})", 202, 41, {5, 10}, {155, 10}},
         })
    {
        SCOPED_TRACE(c.json);
        MeterFixture f(c.json, c.w, c.h);
        auto* meter = f.meter();
        ASSERT_NE(meter, nullptr);
        EXPECT_EQ(meter->getBounds(), juce::Rectangle<int>(0, 0, c.w, c.h));

        f.feed({0.5f, 0.25f});
        meter->refreshPeaks();
        const auto image = paintMeter(*meter);

        EXPECT_EQ(image.getPixelAt(c.lit.x, c.lit.y), juce::Colour(0xff555555));
        EXPECT_EQ(image.getPixelAt(c.unlit.x, c.unlit.y), juce::Colour(0xff222222));
        EXPECT_EQ(image.getPixelAt(0, 0), juce::Colour(0xff000000)) << "the padding shows the background";
    }
}

TEST(MatrixPeakMeter, SegmentsAndTheMarkerInAPicture)
{
    MeterFixture f(R"({"SegmentLedSize": 6, "PaddingSize": 2})", 300, 60);
    auto* meter = f.meter();
    // The loud block sets the held maximum and the quieter one that follows sets the bar. Two
    // refreshes are well within the hold time, so the marker stays apart from the lit segments.
    f.feed({0.9f, 0.6f});
    meter->refreshPeaks();
    f.feed({0.5f, 0.3f});
    meter->refreshPeaks();

    const auto image = paintMeter(*meter);
    writePicture(image, "matrix-peak-meter.png");

    // 37 steps of 8 over 296 pixels; channel 0 lights 18 and holds step 33
    EXPECT_EQ(image.getPixelAt(2 + 17 * 8 + 3, 10), juce::Colour(0xff555555));
    // A step of 8 is a segment of 6 plus a gap of 2, and 300 - 2 * 2 leaves 296 pixels, or 37
    // steps. The level 0.5 * 37 = 18.5 lights steps 0 to 17, and 0.9 * 37 = 33.3 puts the marker
    // on step 33. Within a step, offset 3 hits the segment and offset 7 the gap.
    EXPECT_EQ(image.getPixelAt(2 + 19 * 8 + 3, 10), juce::Colour(0xff222222));
    EXPECT_EQ(image.getPixelAt(2 + 33 * 8 + 3, 10), juce::Colour(0xffffffff)) << "the held maximum";
    EXPECT_EQ(image.getPixelAt(2 + 17 * 8 + 7, 10), juce::Colour(0xff000000)) << "the gap after a segment";
}

} // namespace
} // namespace runa
