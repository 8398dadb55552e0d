/*
 * Checks FilterGraph by painting it and then reading its response path, grid path, pixels and
 * tooltips. The paths are read after a render, while tooltips work without one. The graphs keep
 * their default size of 500 x 300, with 0 dB at y = 150, and the expected coordinates are worked
 * out from that. Filters are set directly by index or taken from a FilterDataObject, whose display
 * value messages make the graph follow its sources; the last test does this from a second thread
 * while the graph paints.
 */
#include "ui/data/FilterGraph.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

namespace runa
{
namespace
{

// A filter that passes everything unchanged: one coefficient of 1 and the rest 0 give a level of 0
// dB at every frequency. numStages must be 1, as data without stages counts as having no
// coefficients and is left out of the response.
FilterDataObject::CoefficientData unity()
{
    FilterDataObject::CoefficientData d;
    d.obj.coefficients[0] = 1.0f;
    d.numStages = 1;
    return d;
}

/** The y of the response path at a pixel column. */
float yAtColumn(const juce::Path& p, int column)
{
    // The exact float comparison works because the response has its points on whole columns. -1
    // means that no line ends at this column, which is how a flat path can be recognised.
    juce::Path::Iterator it(p);

    while (it.next())
        if (it.elementType == juce::Path::Iterator::lineTo && it.x1 == static_cast<float>(column))
            return it.y1;

    return -1.0f;
}

juce::Image render(juce::Component& c)
{
    juce::Image img(juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
    juce::Graphics g(img);
    c.paintEntireComponent(g, true);
    return img;
}

TEST(FilterGraph, LevelsLandOnTheirGridLines)
{
    // Between 0 dB and the 18 dB line lie 150 - 39.375 = 110.625 px. Two filters with a gain of 2
    // multiply to 4, about 12.04 dB or 74 px, so y is about 76. At -40 dB the curve would fall to
    // about 396 and is held at the bottom, 300.
    struct Case
    {
        int numFilters;
        double gain;
        float y;
    };

    // 500 x 300: 0 dB in the middle, 18 dB on the top grid line at 295 / 8 + 2.5
    for (const auto& c : {Case{1, 1.0, 150.0f}, Case{1, std::pow(10.0, 18.0 / 20.0), 39.375f},
                          Case{2, 2.0, 150.0f - 20.0f * std::log10(4.0f) * 110.625f / 18.0f},
                          Case{1, std::pow(10.0, -40.0 / 20.0), 300.0f}})
    {
        FilterGraph g(0, FilterGraph::Filled);

        // The index refers to the order of adding, so a filter must be added before its
        // coefficients and gain are set.
        for (int i = 0; i < c.numFilters; ++i)
        {
            g.addFilter(0);
            g.setCoefficients(i, 44100.0, unity());
            g.setFilterGain(i, c.gain);
        }

        render(g);

        for (const auto column : {0, 250, 499})
            EXPECT_NEAR(yAtColumn(g.getResponsePath(), column), c.y, 1e-3f) << c.gain << " " << column;
    }
}

TEST(FilterGraph, TooltipReadsFrequencyAndGainOrPhase)
{
    FilterGraph g(0, FilterGraph::Filled);
    // Without filters there is nothing to read, so the text is empty.
    EXPECT_TRUE(g.getTooltipForX(100.0f).isEmpty());

    g.addFilter(0);
    g.setCoefficients(0, 44100.0, unity());

    // 20 Hz to 20 kHz spans 495 px after a margin of 2.5. 1 kHz is 1.699 of the 3 decades up: 2.5
    // + 495 * 0.5663 = 282.83.
    const auto x = g.freqToX(1000.0f);
    EXPECT_NEAR(x, 282.83f, 0.01f);
    EXPECT_EQ(g.getTooltipForX(x), "1000.0Hz, 0.0dB");

    // Mode 1 shows the phase in place of the level; the unity filter shifts nothing, so it is 0.
    g.setTooltipMode(1);
    EXPECT_EQ(g.getTooltipForX(x), "1000.0Hz, 0.00" + juce::String(juce::CharPointer_UTF8("\xcf\x80")) + "rad");

    // a low-pass at 100 Hz is down by about 40 dB a decade above
    g.setTooltipMode(0);
    g.setFilter(0, 44100.0, 100.0, 0);
    EXPECT_TRUE(g.getTooltipForX(x).startsWith("1000.0Hz, -40."));
}

TEST(FilterGraph, RangesAndGrid)
{
    FilterGraph g(0, FilterGraph::Filled);
    // 7 lines divide the height into 8 steps of 6 dB for a range of 24 dB either way, so the
    // outermost lines stand at 18 dB. That is the value getDecibelRange returns.
    g.setGainRange(24.0f);
    EXPECT_FLOAT_EQ(g.getDecibelRange(), 18.0f);
    EXPECT_EQ(g.getNumGridLines(), 7);

    render(g);

    std::vector<float> verticals;
    int horizontals = 0;
    juce::Path::Iterator it(g.getGridPath());
    float startX = 0.0f;

    // Each grid line is a sub-path of its own with a start and one end point. Equal x at both ends
    // means vertical, anything else horizontal.
    while (it.next())
    {
        if (it.elementType == juce::Path::Iterator::startNewSubPath)
            startX = it.x1;
        else if (it.x1 == startX)
            verticals.push_back(startX);
        else
            ++horizontals;
    }

    // 30..90, 100..900, 1000..9000, 10000 Hz
    EXPECT_EQ(horizontals, 7);
    ASSERT_EQ(verticals.size(), 26u);
    EXPECT_NEAR(verticals[0], g.freqToX(30.0f), 1e-3f);
    // 7 lines from 30 to 90 Hz and 9 from 100 to 900 Hz come first, so the one for 1 kHz has index
    // 16.
    EXPECT_NEAR(verticals[16], g.freqToX(1000.0f), 1e-2f);

    g.setFreqRange(100.0f, 1000.0f);
    EXPECT_NEAR(g.xToFreq(2.5f), 100.1f, 1e-3f);
}

TEST(FilterGraph, FlatResponsesByDrawType)
{
    // no filters, around zero: a straight line across the middle
    FilterGraph around(0, FilterGraph::AroundZero);
    render(around);
    const auto b = around.getResponsePath().getBounds();
    EXPECT_EQ(b, juce::Rectangle<float>(-3.0f, 150.0f, 506.0f, 0.0f));

    // the flat flag replaces a real response
    FilterGraph filled(0, FilterGraph::Filled);
    filled.addFilter(1);
    filled.setFlatResponse(true);
    render(filled);
    // The filled shape runs from x = -1 to 501 and down to 301, one pixel outside the picture on
    // three sides, so its closing edges stay out of sight.
    EXPECT_EQ(filled.getResponsePath().getBounds(), juce::Rectangle<float>(-1.0f, 150.0f, 502.0f, 151.0f));

    // a new band is flat until it is set
    FilterGraph eq(0, FilterGraph::Filled);
    eq.addEqBand(2);
    // Only the part after the comma is compared, which keeps the frequency reading out of the
    // check.
    EXPECT_EQ(eq.getTooltipForX(250.0f).fromFirstOccurrenceOf(", ", false, false), "0.0dB");
    // A gain of 4 at the centre frequency is 20 * log10(4) = 12.04 dB, shown as 12.0.
    eq.setEqBand(0, 44100.0, 1000.0, 1.0, 4.0f, 2);
    EXPECT_EQ(eq.getTooltipForX(eq.freqToX(1000.0f)).fromFirstOccurrenceOf(", ", false, false), "12.0dB");

    // a response of exactly 0 leaves nothing to draw
    FilterGraph silent(0, FilterGraph::Filled);
    silent.addFilter(0);
    // One stage with all coefficients zero counts as a real filter with response 0, which has no
    // finite decibel value.
    FilterDataObject::CoefficientData zero;
    zero.numStages = 1;
    silent.setCoefficients(0, 44100.0, zero);
    render(silent);
    EXPECT_TRUE(silent.getResponsePath().isEmpty());

    // ranges without room draw a flat line instead of coordinates that are not numbers
    FilterGraph squeezed(0, FilterGraph::Filled);
    squeezed.addFilter(0);
    squeezed.setGainRange(6.0f);
    // Seven lines make eight steps, so -1 lines make none, and a step size would be a division by
    // zero.
    squeezed.setNumGridLines(-1);
    render(squeezed);
    EXPECT_TRUE(squeezed.getResponsePath().getBounds().isFinite());

    // indices past the list are ignored
    silent.setFilter(5, 44100.0, 1000.0, 0);
    silent.setFilterGain(-1, 2.0);
    // The count shows that an index out of range neither adds a filter nor removes one.
    EXPECT_EQ(silent.getNumFilters(), 1);
}

TEST(FilterGraph, FlatDesignPaintsBelowTheResponse)
{
    FilterGraph g(0, FilterGraph::Filled);
    g.setUseFlatDesign(true);
    // With the grid off, no line can cross the two pixels read below.
    g.setShowGrid(false);
    g.addFilter(0);
    g.setCoefficients(0, 44100.0, unity());

    const auto img = render(g);
    EXPECT_EQ(img.getPixelAt(250, 100), juce::Colour(0xff333333));
    const auto below = img.getPixelAt(250, 200);
    // Below the 0 dB line at y = 150 the fill is half white over the background. The tolerance of
    // 2 allows for rounding in the blend.
    const auto expected = juce::Colour(0xff333333).interpolatedWith(juce::Colours::white, 0.5f);
    EXPECT_NEAR(below.getRed(), expected.getRed(), 2);
    EXPECT_NEAR(below.getBlue(), expected.getBlue(), 2);
}

TEST(FilterGraph, PlainTypeHasItsOwnLookAndNoTooltip)
{
    FilterGraph g(0, FilterGraph::Plain);
    g.addFilter(0);
    g.setCoefficients(0, 44100.0, unity());

    const auto img = render(g);
    EXPECT_EQ(img.getPixelAt(250, 100), juce::Colour(0xff111111));

    // the response fills from the 0 dB line down, brighter at the top
    const auto upper = img.getPixelAt(250, 160), lower = img.getPixelAt(250, 290);
    EXPECT_GT(upper.getBrightness(), 0.4f);
    EXPECT_GT(upper.getBrightness(), lower.getBrightness());

    // A mouse move fills the tooltip for the Filled type, as the second graph shows, but leaves it
    // empty for Plain.
    g.mouseMove(juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {250.0f, 100.0f}, {}, 0.0f, 0.0f,
                                 0.0f, 0.0f, 0.0f, &g, &g, juce::Time(), {250.0f, 100.0f}, juce::Time(), 1, false));
    EXPECT_TRUE(g.getTooltip().isEmpty());

    FilterGraph filled(0, FilterGraph::Filled);
    filled.addFilter(0);
    filled.setCoefficients(0, 44100.0, unity());
    filled.mouseMove(juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(),
                                      {filled.freqToX(1000.0f), 100.0f}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &filled,
                                      &filled, juce::Time(), {}, juce::Time(), 1, false));
    // the mouse reads whole pixels: column 282 is a little above 1 kHz
    EXPECT_EQ(filled.getTooltip(), "1002.4Hz, 0.0dB");
}

// Registers without coefficients of its own, so the graph counts it but keeps it disabled.
struct Source : public FilterDataObject::Broadcaster
{
};

TEST(FilterGraph, FollowsTheSourcesOfItsDataObject)
{
    FilterDataObject::Ptr fd = new FilterDataObject();
    std::vector<std::unique_ptr<Source>> sources(3);

    for (auto& s : sources)
    {
        s = std::make_unique<Source>();
        FilterDataObject::addBroadcaster(s.get(), fd.get());
    }

    FilterGraph g(0, FilterGraph::Filled);
    // Attaching reads the sources already registered; no message is needed for the first count.
    g.setComplexDataUIBase(fd.get());
    EXPECT_EQ(g.getNumFilters(), 3);

    FilterDataObject::removeBroadcaster(sources[0].get(), fd.get());
    // Delivered synchronously, so the graph has reread the source list before the next check.
    fd->getUpdater().sendDisplayValueMessage(0.0f, juce::sendNotificationSync, true);
    EXPECT_EQ(g.getNumFilters(), 2);

    // sources without coefficients are left out: the response is flat
    ASSERT_NE(g.getFilterInfo(1), nullptr);
    EXPECT_FALSE(g.getFilterInfo(1)->enabled);
    render(g);
    // -1 is the helper's answer for a column without a point, not a y coordinate: the flat path
    // has no point at column 0.
    EXPECT_NEAR(yAtColumn(g.getResponsePath(), 0), -1.0f, 1e-6f);
    EXPECT_EQ(g.getResponsePath().getBounds().getY(), 150.0f);

    // another kind of data detaches
    g.setComplexDataUIBase(nullptr);
    EXPECT_EQ(g.getNumFilters(), 0);
    // A detached graph must not react to the old object any more.
    fd->getUpdater().sendDisplayValueMessage(0.0f, juce::sendNotificationSync, true);
    EXPECT_EQ(g.getNumFilters(), 0);
}

// One thread adds and removes sources while this one paints and runs the message loop. The steps
// inside matter less than the end state: no crash on the way, and no source left in the graph.
TEST(FilterGraph, SourcesComeAndGoWhileItPaints)
{
    FilterDataObject::Ptr fd = new FilterDataObject();
    FilterGraph g(0, FilterGraph::Filled);
    g.setComplexDataUIBase(fd.get());

    std::atomic<bool> done{false};
    std::thread audio(
        [&]
        {
            std::vector<std::unique_ptr<Source>> sources;

            for (int i = 0; i < 2000; ++i)
            {
                // Two of three rounds add a source and the third removes the oldest, so the list
                // grows by about one every three rounds. Once it holds 8, each further round
                // removes one until there is room again.
                if (sources.size() < 8 && (i % 3) != 0)
                {
                    sources.push_back(std::make_unique<Source>());
                    FilterDataObject::addBroadcaster(sources.back().get(), fd.get());
                }
                else if (!sources.empty())
                {
                    // The source has to leave the object before erase destroys it, or the object
                    // would keep a pointer to freed memory.
                    FilterDataObject::removeBroadcaster(sources.front().get(), fd.get());
                    sources.erase(sources.begin());
                }

                // sources post on the bus from their own thread
                fd->getUpdater().sendDisplayValueMessage(static_cast<float>(i), juce::sendNotificationSync, true);
            }

            // The sources die with the vector when the lambda ends, so the remaining ones are
            // taken out first.
            for (auto& s : sources)
                FilterDataObject::removeBroadcaster(s.get(), fd.get());

            // Set last, so the painting loop covers all changes to the list, including the final
            // removals.
            done = true;
        });

    while (!done.load())
    {
        render(g);
        // Lets updates posted to the message thread arrive between two paints.
        juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
    }

    audio.join();
    // Drains what the thread left queued. The message after it makes the graph read the now empty
    // list before the count is checked.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    fd->getUpdater().sendDisplayValueMessage(0.0f, juce::sendNotificationSync, true);
    EXPECT_EQ(g.getNumFilters(), 0);
}

} // namespace
} // namespace runa
