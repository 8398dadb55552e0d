/*
 * Drives a slider pack with made-up mouse events, timer ticks and repaints, and compares what
 * arrives in its data object with numbers worked out from pixel positions. A gesture goes through
 * the pack into the data, and the slider components follow the data. Height counts from the
 * bottom, so in a pack 100 pixels high y 80 means 0.2. A change from another thread shows after
 * the message loop has run, a swapped data object after the next timer tick.
 */
#include "ui/data/SliderPack.h"

#include "tests/ui/data/EditorTestEvents.h"
#include "ui/data/Table.h"

#include <gtest/gtest.h>

#include <thread>

namespace runa
{
namespace
{

using namespace editor_test;

/** A data object of another kind. */
juce::ReferenceCountedObjectPtr<ComplexDataUIBase> SampleLookupTableStandIn()
{
    return new SampleLookupTable();
}

/** 16 sliders of value 1 on 0..1 in a 160 x 100 pack: slider i spans x 10i to 10i + 9. */
struct PackEditor : public ::testing::Test
{
    void SetUp() override
    {
        data = new SliderPackData(&um);
        pack = std::make_unique<SliderPack>(data.get());
        pack->setSize(160, 100);
    }

    // Plays a whole gesture: a press at the first point, a drag event for each point including the
    // first, and a release at the last. The list must not be empty, as its first and last elements
    // are read unchecked.
    void drag(std::initializer_list<juce::Point<float>> points, int mods = leftButton)
    {
        const auto from = *points.begin();
        pack->mouseDown(mouseAt(*pack, from, mods));

        for (auto p : points)
            pack->mouseDrag(mouseAt(*pack, p, mods, from));

        pack->mouseUp(mouseAt(*pack, *(points.end() - 1), mods, from));
    }

    float valueOf(int i) const { return data->getValue(i); }

    // The data gets a pointer to um and the pack is built on the data. Members are destroyed in
    // reverse order, so the pack goes first and um last.
    juce::UndoManager um;
    SliderPackData::Ptr data;
    std::unique_ptr<SliderPack> pack;
};

TEST(SliderPack, WithoutDataItEditsAnOwnPackOf128Sliders)
{
    SliderPack pack;
    ASSERT_NE(pack.getData(), nullptr);
    EXPECT_EQ(pack.getNumSliders(), 128);

    for (int i : {0, 64, 127})
    {
        EXPECT_DOUBLE_EQ(pack.getSlider(i)->getValue(), 1.0);
        EXPECT_DOUBLE_EQ(pack.getSlider(i)->getMinimum(), 0.0);
        EXPECT_DOUBLE_EQ(pack.getSlider(i)->getMaximum(), 1.0);
    }
}

TEST_F(PackEditor, LayoutLeavesAPixelBetweenSlidersAndHonoursWidths)
{
    EXPECT_EQ(pack->getSlider(0)->getBounds(), juce::Rectangle<int>(0, 0, 9, 100));
    EXPECT_EQ(pack->getSlider(15)->getBounds(), juce::Rectangle<int>(150, 0, 9, 100));

    // the wrong number of boundaries falls back to equal widths
    pack->setSliderWidths({0.0, 0.5, 1.0});
    EXPECT_EQ(pack->getSlider(1)->getBounds(), juce::Rectangle<int>(10, 0, 9, 100));

    // 16 sliders need 17 boundaries, given as fractions of the width: slider 0 gets 0.01, the
    // others 0.066 each, and the last boundary comes to 1.
    juce::Array<double> widths{0.0, 0.01};
    for (int i = 2; i <= 16; ++i)
        widths.add(0.01 + (i - 1) * 0.99 / 15.0);

    pack->setSliderWidths(widths);
    EXPECT_EQ(pack->getSlider(0)->getWidth(), 5); // 1.6 pixels, raised to 5
    // Slider 1 starts where the widened slider 0 ends, not at its own boundary of 1.6. Its share
    // of 0.066 * 160 = 10.56 pixels comes out as 11.
    EXPECT_EQ(pack->getSlider(1)->getX(), 5);
    EXPECT_EQ(pack->getSlider(1)->getWidth(), 11);
}

TEST_F(PackEditor, AFastDragFillsTheSlidersInBetweenOnTheLine)
{
    // slider 2 at 0.2, then straight to slider 9 at 0.8
    drag({{25, 80}, {95, 20}});

    EXPECT_NEAR(valueOf(2), 0.2f, 1.0e-6f);
    EXPECT_NEAR(valueOf(9), 0.8f, 1.0e-6f);

    // The line rises by 0.6 over seven sliders, so slider 3 should be near 0.286. A pixel of
    // height is worth 0.01; the tolerance covers rounding to the nearest pixel.
    for (int i = 3; i <= 8; ++i)
        EXPECT_NEAR(valueOf(i), 0.2f + 0.6f * static_cast<float>(i - 2) / 7.0f, 0.006f) << i;

    for (int i : {0, 1, 10, 15})
        EXPECT_FLOAT_EQ(valueOf(i), 1.0f) << i;

    // the same backwards
    drag({{95, 100}, {25, 50}});
    for (int i = 3; i <= 8; ++i)
        EXPECT_NEAR(valueOf(i), 0.5f - 0.5f * static_cast<float>(i - 2) / 7.0f, 0.006f) << i;
}

TEST_F(PackEditor, CallbackOnMouseUpSendsOneUndoableChange)
{
    pack->setCallbackOnMouseUp(true);

    // The events are sent one by one instead of through drag(), because the values must be looked
    // at before the release.
    pack->mouseDown(mouseAt(*pack, {25, 50}));
    pack->mouseDrag(mouseAt(*pack, {55, 20}, leftButton, {25, 50}));
    EXPECT_FLOAT_EQ(valueOf(2), 1.0f);
    EXPECT_FLOAT_EQ(valueOf(5), 1.0f);
    EXPECT_FALSE(um.canUndo());

    pack->mouseUp(mouseAt(*pack, {55, 20}, leftButton, {25, 50}));
    EXPECT_NEAR(valueOf(2), 0.5f, 1.0e-6f);
    EXPECT_NEAR(valueOf(5), 0.8f, 1.0e-6f);
    EXPECT_EQ(um.getNumActionsInCurrentTransaction(), 1);

    um.undo();
    EXPECT_FLOAT_EQ(valueOf(2), 1.0f);
    EXPECT_FLOAT_EQ(valueOf(5), 1.0f);
}

TEST_F(PackEditor, StepSequencerClicksToggleBetweenFixedValues)
{
    pack->setStepSequencerMode(true);

    struct Case
    {
        float before;
        int mods;
        float after;
    };

    // A plain click turns 1 into 0 and the other values into 1; with shift, 0.5 takes the place of
    // 1. The height of the click must not count, as y 10 would otherwise give 0.9. drag() also
    // sends a drag event on the pressed slider, which must not toggle it back.
    for (const auto& c : {Case{0.0f, leftButton, 1.0f}, Case{1.0f, leftButton, 0.0f}, Case{0.5f, leftButton, 1.0f},
                          Case{1.0f, leftButton | shift, 0.5f}, Case{0.0f, leftButton | shift, 0.5f},
                          Case{0.5f, leftButton | shift, 0.0f}})
    {
        data->setValue(4, c.before, juce::sendNotificationSync);
        drag({{45, 10}}, c.mods);
        EXPECT_FLOAT_EQ(valueOf(4), c.after) << c.before << " " << c.mods;
    }

    // no double-click reset in this mode
    pack->mouseDoubleClick(mouseAt(*pack, {45, 10}));
    EXPECT_FLOAT_EQ(valueOf(4), 0.0f);
}

TEST_F(PackEditor, ARightDragSetsTheSlidersItReachesToARamp)
{
    // from the top left corner down to slider 7
    drag({{0, 0}, {40, 45}, {75, 90}}, rightButton);

    // The ramp runs straight from the first point to the last, falling 90 / 75 = 1.2 per pixel;
    // the middle point (40, 45) lies off that line. Slider 3, with its centre at x 34.5, gets (100
    // - 41.4) / 100 = 0.586.
    for (int i = 0; i <= 7; ++i)
    {
        const auto centre = 10.0f * static_cast<float>(i) + 4.5f;
        EXPECT_NEAR(valueOf(i), (100.0f - centre * 1.2f) / 100.0f, 0.006f) << i;
    }

    for (int i = 8; i < 16; ++i)
        EXPECT_FLOAT_EQ(valueOf(i), 1.0f) << i;

    EXPECT_NEAR(pack->getSlider(3)->getValue(), valueOf(3), 0.006);

    um.undo();
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(valueOf(i), 1.0f) << i;
}

TEST_F(PackEditor, DoubleClickResetsToTheDefault)
{
    data->setDefaultValue(0.25f);
    for (int i = 0; i < 16; ++i)
        data->setValue(i, 0.75f);

    pack->mouseDoubleClick(mouseAt(*pack, {35, 50}, leftButton, {35, 50}, 2));
    EXPECT_FLOAT_EQ(valueOf(3), 0.25f);
    EXPECT_FLOAT_EQ(valueOf(4), 0.75f);
    EXPECT_DOUBLE_EQ(pack->getSlider(3)->getValue(), 0.25);

    pack->mouseDoubleClick(mouseAt(*pack, {35, 50}, leftButton | shift, {35, 50}, 2));
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(valueOf(i), 0.25f) << i;
}

TEST_F(PackEditor, ADisplayedIndexFlashesAndFadesInEightTicks)
{
    pack->displayedIndexChanged(data.get(), 5);
    EXPECT_FLOAT_EQ(pack->getDisplayAlpha(5), 0.4f);
    EXPECT_TRUE(pack->isTimerRunning());

    // Ticks are called by hand, so the fade does not depend on real time.
    for (int tick = 0; tick < 8; ++tick)
        pack->timerCallback();

    EXPECT_NEAR(pack->getDisplayAlpha(5), 0.0f, 1.0e-6f);
    EXPECT_FLOAT_EQ(pack->getDisplayAlpha(4), 0.0f);

    // the same index does not flash again; another one does
    pack->displayedIndexChanged(data.get(), 5);
    EXPECT_NEAR(pack->getDisplayAlpha(5), 0.0f, 1.0e-6f);
    pack->displayedIndexChanged(data.get(), 6);
    EXPECT_FLOAT_EQ(pack->getDisplayAlpha(6), 0.4f);
}

TEST_F(PackEditor, TheValueTextShowsIndexValueAndSuffix)
{
    struct TextRecorder : public SliderPack::SliderLookAndFeel
    {
        void drawSliderPackTextPopup(juce::Graphics&, SliderPack&, const juce::String& t) override { text = t; }
        juce::String text;
    };

    auto* recorder = new TextRecorder();
    pack->setSpecialLookAndFeel(recorder, true);
    ASSERT_EQ(pack->getNumSliders(), 16);

    struct Case
    {
        double step;
        const char* suffix;
        float y;
        const char* expected;
    };

    // The step size decides the decimals: 0.01 shows two, 0.1 one and 1.0 none. At y 20 the mouse
    // asks for 0.8, which a step of 1.0 turns into 1.
    for (const auto& c : {Case{0.01, "", 50.0f, " #3: 0.50 "}, Case{0.1, " dB", 50.0f, " #3: 0.5 dB "},
                          Case{1.0, "", 20.0f, " #3: 1 "}})
    {
        pack->setStepSize(c.step);
        pack->updateSliderRanges();
        pack->setSuffix(c.suffix);
        // The repaint has to come between press and release, while the text is showing.
        pack->mouseDown(mouseAt(*pack, {35, c.y}));
        paintOf(*pack);
        pack->mouseUp(mouseAt(*pack, {35, c.y}));
        EXPECT_EQ(recorder->text, c.expected) << c.step;
    }
}

TEST_F(PackEditor, ValuesSentFromAnotherThreadReachTheSlidersOnTheMessageThread)
{
    // After join() the value is stored, but the slider still shows 1.0: its update waits for the
    // message loop, which has not run yet.
    std::thread writer([this] { data->setValue(2, 0.3f, juce::sendNotificationSync); });
    writer.join();

    EXPECT_DOUBLE_EQ(pack->getSlider(2)->getValue(), 1.0);

    for (int i = 0; i < 10 && pack->getSlider(2)->getValue() == 1.0; ++i)
        runMessageLoop(20);

    EXPECT_NEAR(pack->getSlider(2)->getValue(), 0.3, 1.0e-6);

    // a new count from another thread rebuilds the sliders there too
    std::thread resizer([this] { data->setNumSliders(4); });
    resizer.join();

    for (int i = 0; i < 10 && pack->getNumSliders() != 4; ++i)
        runMessageLoop(20);

    EXPECT_EQ(pack->getNumSliders(), 4);
}

TEST_F(PackEditor, AnotherDataObjectIsShownFromTheNextTick)
{
    SliderPackData::Ptr other = new SliderPackData();
    other->setNumSliders(4);
    other->setValue(2, 0.25f);

    pack->setComplexDataUIBase(SampleLookupTableStandIn().get());
    EXPECT_EQ(pack->getData(), data.get());

    pack->setComplexDataUIBase(other.get());
    EXPECT_EQ(pack->getData(), other.get());
    // getData() switches at once, while the 16 old slider components stay until the tick. Four
    // sliders then get 40 pixels each, one of them left free.
    EXPECT_EQ(pack->getNumSliders(), 16);

    pack->timerCallback();
    ASSERT_EQ(pack->getNumSliders(), 4);
    EXPECT_DOUBLE_EQ(pack->getSlider(2)->getValue(), 0.25);
    EXPECT_EQ(pack->getSlider(3)->getBounds(), juce::Rectangle<int>(120, 0, 39, 100));

    // the old pack is no longer heard, the new one is
    data->setValue(1, 0.5f, juce::sendNotificationSync);
    other->setValue(1, 0.75f, juce::sendNotificationSync);
    EXPECT_DOUBLE_EQ(pack->getSlider(1)->getValue(), 0.75);
}

TEST_F(PackEditor, AGoneDataObjectMakesEverythingDoNothing)
{
    pack.reset(new SliderPack(data.get()));
    pack->setSize(160, 100);
    // Drops the last counted reference; the pack does not keep its data alive. From here on
    // valueOf() must not be called, as it would go through a null pointer.
    data = nullptr;

    EXPECT_EQ(pack->getData(), nullptr);
    EXPECT_DOUBLE_EQ(pack->getValue(3), 0.0);
    pack->setValue(3, 0.5);
    pack->setNumSliders(8);
    drag({{25, 80}, {95, 20}});
    drag({{0, 0}, {100, 100}}, rightButton);
    pack->mouseDoubleClick(mouseAt(*pack, {35, 50}));
    pack->timerCallback();
    paintOf(*pack);
}

} // namespace
} // namespace runa
