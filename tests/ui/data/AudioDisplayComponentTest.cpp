/*
 * Drives AudioDisplayComponent through painting, mouse events and direct calls, and checks the
 * pixels, area bounds, sample ranges and notifications that result. TestDisplay is both the
 * component and its own first listener, so area changes end up in its list of indices. Where a
 * test sets a sample range, refreshSampleAreaBounds must follow to turn it into pixels; dragEdge
 * goes the other way, from pixels back to samples. Apart from the grid test, the displays hold
 * 1000 samples on 1000 px, so one pixel is one sample and both scales compare directly.
 */
#include "ui/data/AudioDisplayComponent.h"

#include "modules/dsp/VariantBuffer.h"
#include "tests/ui/data/EditorTestEvents.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

using SampleArea = AudioDisplayComponent::SampleArea;

/** A display of silence at 100 Hz with one playback area. */
struct TestDisplay : public AudioDisplayComponent, public AudioDisplayComponent::Listener
{
    explicit TestDisplay(int numSamples, int width = 1000)
    {
        area = addArea(0);
        area->setAreaEnabled(true);
        addAreaListener(this);
        // The var holds a counted reference to the new buffer, so nothing here has to delete it.
        // The 100 Hz must agree with getSampleRate().
        getThumbnail().setBuffer(100.0, juce::var(new juce::VariantBuffer(numSamples)), {}, true);
        setSize(width, 50);
    }

    void updateRanges(SampleArea*) override {}
    double getSampleRate() const override { return 100.0; }
    void rangeChanged(AudioDisplayComponent*, int changedArea) override { changes.add(changedArea); }

    /** Presses the edge, moves the area to newBounds as the edge would, and releases. */
    void dragEdge(bool left, juce::Rectangle<int> newBounds)
    {
        auto& edge = area->getEdge(left);
        // The events name the edge as their component while the area's own handlers are called, so
        // the area can tell which edge is held. setBounds comes before mouseDrag so that the drag
        // handler meets the unlimited rectangle and can correct it.
        area->mouseDown(editor_test::mouseAt(edge, {2.0f, 2.0f}));
        area->setBounds(newBounds);
        area->mouseDrag(editor_test::mouseAt(edge, {3.0f, 2.0f}));
        area->mouseUp(editor_test::mouseAt(edge, {3.0f, 2.0f}));
    }

    SampleArea* area = nullptr;
    juce::Array<int> changes;
};

TEST(AudioDisplayComponent, PerSampleGridOnlyWhenZoomedIn)
{
    // the last sample's line lies on the right border, outside the picture
    const std::pair<int, int> cases[] = {{100, 99}, {101, 0}};

    // 100 samples on 1000 px lie 10 px apart, with lines at 10, 20 and so on up to 990, which
    // makes 99. 101 samples lie about 9.9 px apart, and no grid is drawn.
    for (const auto& [numSamples, lines] : cases)
    {
        TestDisplay d(numSamples);
        d.area->setSampleRange({0, numSamples});
        d.refreshSampleAreaBounds();

        // The image starts transparent, so a pixel with any alpha in the scanned row was drawn by
        // paintOverChildren.
        juce::Image img(juce::Image::ARGB, 1000, 50, true);
        juce::Graphics g(img);
        d.paintOverChildren(g);

        int drawn = 0;

        for (int x = 0; x < 1000; ++x)
            drawn += img.getPixelAt(x, 3).getAlpha() > 0 ? 1 : 0;

        EXPECT_EQ(drawn, lines) << numSamples;
    }
}

TEST(AudioDisplayComponent, DraggedEdgesKeepTheMinimumWidthAndMoveTheRange)
{
    // The first two cases squeeze the area to 10 px and get 16 back, measured from the edge that
    // is not held: 300 - 16 = 284 on the left, 100 + 16 = 116 on the right. The last two pull an
    // edge past the display and stop at 0 and 1000.
    struct Case
    {
        bool left;
        juce::Rectangle<int> dragTo, expectedBounds;
        juce::Range<int> expectedRange;
    };

    // the area covers samples 100..300 of 1000 on 1000 px
    const Case cases[] = {
        {true, {290, 0, 10, 50}, {284, 0, 16, 50}, {284, 300}}, // anchored right
        {false, {100, 0, 10, 50}, {100, 0, 16, 50}, {100, 116}},
        {true, {-20, 0, 320, 50}, {0, 0, 300, 50}, {0, 300}},
        {false, {100, 0, 990, 50}, {100, 0, 900, 50}, {100, 1000}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.dragTo.toString());
        TestDisplay d(1000);
        d.area->setSampleRange({100, 300});
        d.refreshSampleAreaBounds();
        ASSERT_EQ(d.area->getBounds(), juce::Rectangle<int>(100, 0, 200, 50));

        d.dragEdge(c.left, c.dragTo);
        EXPECT_EQ(d.area->getBounds(), c.expectedBounds);
        EXPECT_EQ(d.area->getSampleRange(), c.expectedRange);
        // A whole press, drag and release reports the change once, with the index of the area.
        EXPECT_EQ(d.changes, juce::Array<int>({0}));
    }
}

TEST(AudioDisplayComponent, ReleaseWithoutChangeSendsNothing)
{
    TestDisplay d(1000);
    d.area->setSampleRange({100, 300});
    d.refreshSampleAreaBounds();
    d.dragEdge(true, d.area->getBounds());
    EXPECT_TRUE(d.changes.isEmpty());
    EXPECT_EQ(d.area->getSampleRange(), juce::Range<int>(100, 300));
}

TEST(AudioDisplayComponent, ConstraintsHoldTheEdges)
{
    TestDisplay d(1000);
    d.area->setSampleRange({100, 300});
    d.refreshSampleAreaBounds();

    // the start may move inside 50..150, the end inside 250..400
    d.area->setAllowedPixelRanges({50, 150}, {250, 400});
    // The asked start of 20 is raised to 50 while the end stays at 300, so the width becomes 250.
    d.dragEdge(true, {20, 0, 280, 50});
    EXPECT_EQ(d.area->getBounds(), juce::Rectangle<int>(50, 0, 250, 50));

    // This drag starts from the bounds the first one left. The asked end of 500 is lowered to 400,
    // which gives a width of 350.
    d.dragEdge(false, {50, 0, 450, 50});
    EXPECT_EQ(d.area->getBounds(), juce::Rectangle<int>(50, 0, 350, 50));

    // Empty ranges lift the limits, so a start of 10 is now accepted.
    d.area->setAllowedPixelRanges({}, {});
    d.dragEdge(true, {10, 0, 390, 50});
    EXPECT_EQ(d.area->getBounds(), juce::Rectangle<int>(10, 0, 390, 50));
}

TEST(AudioDisplayComponent, AreaValuesAreLimited)
{
    TestDisplay d(1000);
    const std::pair<float, float> gammas[] = {{0.01f, 0.125f}, {100.0f, 16.0f}, {2.0f, 2.0f}};

    for (const auto& [in, stored] : gammas)
    {
        d.area->setGamma(in);
        EXPECT_EQ(d.area->getGamma(), stored);
    }

    EXPECT_TRUE(SampleArea::getAreaColour(7).isTransparent());
    EXPECT_EQ(SampleArea::getAreaColour(1), juce::Colour(0xff5e892f));
    EXPECT_EQ(d.getSampleArea(1), nullptr);
}

TEST(AudioDisplayComponent, ListenersAreToldFromTheLastAdded)
{
    struct Remover : public AudioDisplayComponent::Listener
    {
        void rangeChanged(AudioDisplayComponent* d, int) override
        {
            ++calls;
            d->removeAreaListener(this);
        }
        int calls = 0;
    };

    TestDisplay d(1000);
    Remover r;
    // Adding the same listener twice must register it once; otherwise the removal during the first
    // message would leave an entry behind and the second message would raise calls to 2.
    d.addAreaListener(&r);
    d.addAreaListener(&r);
    d.addAreaListener(nullptr);
    d.setCurrentArea(d.area);
    d.sendAreaChangeMessage();
    d.sendAreaChangeMessage();

    EXPECT_EQ(r.calls, 1);
    // The display was added before the remover, so it is told after it. Both entries show that a
    // listener leaving in the middle of a round does not make the next one miss its turn.
    EXPECT_EQ(d.changes, juce::Array<int>({0, 0}));
}

TEST(AudioDisplayComponent, RulerFollowsThePlaybackPosition)
{
    TestDisplay d(1000);
    d.area->setSampleRange({0, 1000});
    d.refreshSampleAreaBounds();
    const auto paintAt = [&d](double pos)
    {
        d.setPlaybackPosition(pos);
        juce::Image img(juce::Image::ARGB, 1000, 50, true);
        juce::Graphics g(img);
        d.paintOverChildren(g);
        return img;
    };

    // At one pixel per sample there is no grid, so the ruler near x = 500 is what leaves pixels
    // here.
    const auto img = paintAt(0.5);
    EXPECT_GT(img.getPixelAt(505, 10).getAlpha(), 0);
    EXPECT_EQ(img.getPixelAt(300, 10).getAlpha(), 0);

    // Positions are fractions of the area, and 1.5 is held at 1.0.
    paintAt(1.5);
    EXPECT_EQ(d.getPlaybackPosition(), 1.0);
}

} // namespace
} // namespace runa
