/*
 * Checks the read-only filter graph panel with the three sources it can show: an equaliser, a
 * module's filter data slot and a single filter effect. An equaliser's bands reach the graph
 * through change messages, so those tests run the message loop, while the filter effect is polled
 * by the panel's timer, which the test calls directly. Coefficients settle only while audio is
 * processed, so process() comes before a curve or coefficient is compared.
 */
#include "ui/display_panels/FilterGraphPanel.h"

#include "modules/effects/CurveEq.h"
#include "modules/effects/EffectProcessorChain.h"
#include "modules/effects/PolyFilterEffect.h"
#include "ui/floating_tiles/FloatingTile.h"

#include "tests/core/threads/MessageLoopHelpers.h"
#include "tests/modules/data/TestDataModules.h"
#include "tests/modules/synth/TestMasterChain.h"
#include "tests/ui/laf/LookPictures.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

/** A filter display over a master chain whose effect chain holds an
    equaliser with two bands. */
struct FilterDisplayFixture
{
    FilterDisplayFixture() : tile(&mc, nullptr, {})
    {
        eq = new CurveEq(&mc, "EQ");
        mc.getChain().getEffectChain()->getHandler()->add(eq, nullptr);
        eq->prepareToPlay(44100.0, 512);
        // The second argument is a gain factor: 2.0 is a boost of about 6 dB and 0.5 a cut of the
        // same size.
        eq->addFilterBand(200.0, 2.0);
        eq->addFilterBand(4000.0, 0.5);

        tile.setSize(400, 220);
        tile.setNewContent(FilterGraph::Panel::getPanelId());
        panel = dynamic_cast<FilterGraph::Panel*>(tile.getCurrentPanel());
    }

    /** Half a second of silence, so the bands reach their coefficients. */
    void process()
    {
        juce::AudioSampleBuffer b(2, 512);

        for (int i = 0; i < 44; ++i)
        {
            // Cleared for each block, since the effect writes its output into the same buffer.
            b.clear();
            eq->applyEffect(b, 0, 512);
        }
    }

    void read(const juce::String& json) { panel->fromDynamicObject(juce::JSON::parse(json)); }

    // Comes before the tile, so the tile and its panel are destroyed while the controller and the
    // equaliser still exist.
    test::MasterChainController mc;
    FloatingTile tile;
    CurveEq* eq = nullptr;
    FilterGraph::Panel* panel = nullptr;
};

TEST(FilterDisplay, FollowsTheEqualisersBands)
{
    FilterDisplayFixture f;
    juce::StringArray ids;
    f.panel->fillModuleIds(ids);
    EXPECT_EQ(ids, juce::StringArray({"EQ"}));

    f.read(R"({"ProcessorId": "EQ", "ShowLines": true})");
    auto* graph = f.panel->getGraph();
    ASSERT_NE(graph, nullptr);
    ASSERT_EQ(graph->getNumFilters(), 2);
    EXPECT_TRUE(juce::approximatelyEqual(graph->getFilterInfo(0)->data.obj.coefficients[0],
                                         f.eq->getCoefficients(0).coefficients[0]));

    // The graph pointer is kept across band changes; the graph itself is updated, not replaced.
    f.eq->addFilterBand(1000.0, 4.0);
    EXPECT_TRUE(test::runMessageLoopUntil([&] { return graph->getNumFilters() == 3; }))
        << "the entry count follows the band count";

    // the graph takes the bands' current coefficients at each change
    f.process();
    const auto before = graph->getFilterInfo(0)->data.obj.coefficients[0];
    // Without a band offset the index refers to band 0. The message loop is not run until the
    // blocks below are processed, so the graph is refreshed when the new frequency has reached the
    // coefficients.
    f.eq->setAttribute(CurveEq::Freq, 800.0f, dispatch::DispatchType::sendNotificationAsync);
    f.process();
    const auto after = f.eq->getCoefficients(0).coefficients[0];
    // Makes sure the frequency change had an effect; with equal values the later comparison with
    // the graph would prove nothing.
    ASSERT_FALSE(juce::approximatelyEqual(before, after));

    // Disables band 1, and the refresh this causes also has to bring the settled coefficients of
    // band 0 into the graph.
    f.eq->setAttribute(CurveEq::BandOffset + CurveEq::Enabled, 0.0f, dispatch::DispatchType::sendNotificationAsync);
    EXPECT_TRUE(test::runMessageLoopUntil([&] { return !graph->getFilterInfo(1)->enabled; }));
    EXPECT_TRUE(graph->getFilterInfo(0)->enabled);
    EXPECT_TRUE(juce::approximatelyEqual(graph->getFilterInfo(0)->data.obj.coefficients[0], after));

    f.eq->removeFilterBand(0);
    EXPECT_TRUE(test::runMessageLoopUntil([&] { return graph->getNumFilters() == 2; }));
}

TEST(FilterDisplay, LayoutKeysAreWrittenOnlyWithAGraph)
{
    // The last case names a module that does not exist, so there is no graph and neither key is
    // written; its other two values are not used.
    struct Case
    {
        const char* json;
        bool content, showLines;
        double gainRange;
    };

    for (const auto& c : {Case{R"({"ProcessorId": "EQ"})", true, false, 24.0},
                          Case{R"({"ProcessorId": "EQ", "ShowLines": true, "GainRange": 12})", true, true, 12.0},
                          Case{R"({"ProcessorId": "Nobody", "ShowLines": true})", false, false, 0.0}})
    {
        SCOPED_TRACE(c.json);
        FilterDisplayFixture f;
        f.read(c.json);
        const auto written = f.panel->toDynamicObject();

        ASSERT_EQ(f.panel->getGraph() != nullptr, c.content);
        EXPECT_EQ(written.hasProperty("ShowLines"), c.content);
        EXPECT_EQ(written.hasProperty("GainRange"), c.content);

        if (c.content)
        {
            EXPECT_EQ((bool)written["ShowLines"], c.showLines);
            EXPECT_EQ((double)written["GainRange"], c.gainRange);
            EXPECT_EQ(f.panel->getGraph()->isShowingGrid(), c.showLines);
            // The graph's range is 6 dB smaller than the stored one: 24 is shown as 18 and 12 as
            // 6. The key is written back with the stored value.
            EXPECT_EQ(f.panel->getGraph()->getDecibelRange(), (float)c.gainRange - 6.0f);
        }
    }
}

TEST(FilterDisplay, ShowsAModulesFilterDataAtItsIndex)
{
    test::MasterChainController mc;
    data_test::DynamicModule module(&mc, "Filters");
    FloatingTile tile(&mc, nullptr, {});
    tile.setSize(300, 200);
    tile.setNewContent(FilterGraph::Panel::getPanelId());
    auto* panel = dynamic_cast<FilterGraph::Panel*>(tile.getCurrentPanel());
    auto* data = module.getFilterData(0);
    ASSERT_NE(data, nullptr);

    panel->connectWithUndo(&module, 0);
    ASSERT_NE(panel->getGraph(), nullptr);

    // Index 5 has no filter data here, yet the graph has to survive the change of connection and
    // show no filters.
    panel->connectWithUndo(&module, 5);
    ASSERT_NE(panel->getGraph(), nullptr) << "a missing object leaves the graph empty";
    EXPECT_EQ(panel->getGraph()->getNumFilters(), 0);
}

TEST(FilterDisplay, PollsAFilterEffectsCurveAndItsBypass)
{
    FilterDisplayFixture f;
    // Not part of the chain but a local of the test, declared after the fixture and so destroyed
    // before it. The panel therefore has to be connected to something else before the test ends.
    PolyFilterEffect filter(&f.mc, "Filter", 4);
    filter.prepareToPlay(44100.0, 512);
    filter.setAttribute(PolyFilterEffect::Frequency, 800.0f, dispatch::DispatchType::dontSendNotification);

    // The index is -1 because the module itself is shown and not one of its data slots.
    f.panel->connectWithUndo(&filter, -1);
    auto* graph = f.panel->getGraph();
    ASSERT_NE(graph, nullptr);
    ASSERT_EQ(graph->getNumFilters(), 1);
    EXPECT_TRUE(f.panel->isTimerRunning());
    EXPECT_EQ(f.panel->getTimerInterval(), 30);

    // Called by hand, so the test neither waits for the 30 ms timer nor depends on it.
    f.panel->timerCallback();
    const auto expected = filter.getCurrentCoefficients();

    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(graph->getFilterInfo(0)->data.obj.coefficients[i], expected.obj.coefficients[i]) << i;

    EXPECT_FALSE(graph->isDrawingFlat());
    // Set without a notification, so the panel can learn of the bypass through its next poll
    // alone.
    filter.setBypassed(true, dispatch::DispatchType::dontSendNotification);
    f.panel->timerCallback();
    EXPECT_TRUE(graph->isDrawingFlat()) << "a bypassed filter draws a flat line";

    f.panel->connectWithUndo(f.eq, -1);
    EXPECT_FALSE(f.panel->isTimerRunning()) << "an equaliser needs no polling";
    f.panel->connectWithUndo(nullptr, -1);
}

TEST(FilterDisplay, RendersTheEqualisersCurve)
{
    FilterDisplayFixture f;
    // Processed before the panel connects, so the graph picks up settled coefficients when it is
    // built.
    f.process();
    f.read(R"({"ProcessorId": "EQ", "ShowLines": true})");
    auto* graph = f.panel->getGraph();
    ASSERT_NE(graph, nullptr);
    graph->setSize(400, 200);

    juce::Image image(juce::Image::ARGB, graph->getWidth(), graph->getHeight(), true);
    {
        juce::Graphics g(image);
        graph->paintEntireComponent(g, true);
    }
    writePicture(image, "filter-display.png");

    EXPECT_TRUE(image.getPixelAt(1, 1).isOpaque()) << "the panel's opaque background";
    // In the 200 px high graph 0 dB is at y = 100 and y grows downwards, so a boost makes the
    // path's top smaller than 100 and a cut makes its bottom larger.
    const auto bounds = graph->getResponsePath().getBounds();
    EXPECT_LT(bounds.getY(), 100.0f) << "the boost at 200 Hz rises above the middle";
    EXPECT_GT(bounds.getBottom(), 100.0f) << "the cut at 4 kHz falls below it";
}

} // namespace
} // namespace runa
