/*
 * Connects a graph panel to an AHDSR envelope in a synth's gain chain and checks the module list,
 * the look and the drawn outline. The fixture builds the synth and its envelopes, and play()
 * renders enough audio to leave a voice in the middle of its attack. The position reaches the
 * graph through the message loop, so the drawing test waits for it before painting the graph into
 * an image and searching that for bright pixels.
 */
#include "ui/display_panels/AhdsrEnvelopePanel.h"

#include "modules/modulators/ModulatorChain.h"
#include "modules/synth/SineSynth.h"
#include "ui/data/AhdsrGraph.h"
#include "ui/floating_tiles/FloatingTile.h"

#include "tests/core/threads/MessageLoopHelpers.h"
#include "tests/modules/synth/TestMasterChain.h"
#include "tests/ui/laf/LookPictures.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

/** A sine generator whose gain chain holds two AHDSR envelopes, one of
    them playing a note. */
struct AhdsrPanelFixture
{
    AhdsrPanelFixture() : tile(&mc, nullptr, {})
    {
        synth = new SineSynth(&mc, "Sine", 4);
        mc.getChain().getHandler()->add(synth, nullptr);

        for (const char* id : {"Env", "Other"})
        {
            auto* e = new AhdsrEnvelope(&mc, id, 4, Modulation::GainMode);
            synth->getGainChain()->getHandler()->add(e, nullptr);
        }

        // Index 0 is "Env", which was added first and is the id the tests connect to.
        envelope = dynamic_cast<AhdsrEnvelope*>(synth->getGainChain()->getHandler()->getProcessor(0));
        envelope->setAttribute(AhdsrEnvelope::Attack, 200.0f, dispatch::DispatchType::sendNotificationSync);
        envelope->setAttribute(AhdsrEnvelope::Hold, 100.0f, dispatch::DispatchType::sendNotificationSync);
        envelope->setAttribute(AhdsrEnvelope::Sustain, -12.0f, dispatch::DispatchType::sendNotificationSync);
        envelope->setAttribute(AhdsrEnvelope::Release, 600.0f, dispatch::DispatchType::sendNotificationSync);
        envelope->setAttribute(AhdsrEnvelope::AttackCurve, 0.7f, dispatch::DispatchType::sendNotificationSync);
        // Comes after the modules are in place, with the same block size and rate that play()
        // uses.
        mc.prepareToPlay(44100.0, 512);
    }

    /** A note that has sounded for a tenth of a second: half of the attack. */
    void play()
    {
        RunaEventBuffer events;
        RunaEvent on(RunaEvent::Type::NoteOn, 60, 127, 1);
        on.setEventId(1);
        events.addEvent(on);
        juce::AudioBuffer<float> buffer(2, 512);

        // Nine blocks of 512 samples are 4608 samples, about 104 ms at 44100 Hz, which is roughly
        // half of the 200 ms attack.
        for (int i = 0; i < 9; ++i)
        {
            buffer.clear();
            synth->renderBlock(buffer, events);
            mc.advanceUptime(512, 44100.0);
            // The note-on belongs to the first block only; left in the buffer, it would be handed
            // to the synth again with each block.
            events.clear();
        }
    }

    // Has to come before tile, which is built with its address.
    test::MasterChainController mc;
    FloatingTile tile;
    SineSynth* synth = nullptr;
    AhdsrEnvelope* envelope = nullptr;
};

TEST(AhdsrEnvelopePanel, ListsTheEnvelopesAndShowsTheConnectedOne)
{
    AhdsrPanelFixture f;
    f.tile.setSize(420, 200);
    ASSERT_TRUE(f.tile.loadFromJSON(R"({"Type": "AHDSRGraph", "ProcessorId": "Env"})"));

    auto* panel = dynamic_cast<AhdsrEnvelope::Panel*>(f.tile.getCurrentPanel());
    ASSERT_NE(panel, nullptr) << "the registry creates the real panel";

    juce::StringArray ids;
    panel->fillModuleIds(ids);
    // The synth is a module too but is not listed, as only the envelopes fit this panel. They
    // appear in the order they were added.
    EXPECT_EQ(ids, juce::StringArray({"Env", "Other"}));

    auto* graph = panel->getGraph();
    ASSERT_NE(graph, nullptr);
    EXPECT_TRUE(graph->isUsingFlatDesign());
    EXPECT_EQ(graph->findColour(AhdsrGraph::envelopeLineColour), juce::Colours::white.withAlpha(0.5f));
    EXPECT_FALSE(graph->isOpaque()) << "a transparent background";

    // another kind of module gives no content
    panel->connectWithUndo(f.synth, -1);
    // The synth is no AHDSR envelope, so the panel has nothing to draw. The graph pointer fetched
    // earlier is not used past this point.
    EXPECT_EQ(panel->getGraph(), nullptr);
}

TEST(AhdsrEnvelopePanel, DrawsTheOutlineOfASoundingEnvelope)
{
    AhdsrPanelFixture f;
    f.tile.setSize(420, 200);
    ASSERT_TRUE(f.tile.loadFromJSON(R"({"Type": "AHDSRGraph", "ProcessorId": "Env"})"));
    auto* panel = dynamic_cast<AhdsrEnvelope::Panel*>(f.tile.getCurrentPanel());
    ASSERT_NE(panel, nullptr);
    auto* graph = panel->getGraph();
    ASSERT_NE(graph, nullptr);

    f.play();
    // The value does not arrive within play(), so the loop runs until it passes 0.2 instead of
    // reading it once.
    EXPECT_TRUE(test::runMessageLoopUntil([&] { return graph->getCurrentPosition() > 0.2f; }))
        << "the display position arrives from the sounding voice";

    // Fixes the size that the limits below assume, and the refresh follows so that the outline
    // fits it.
    graph->setSize(400, 180);
    graph->refresh();

    // drawn over black, so the white outline at 50 % stands out
    juce::Image image(juce::Image::ARGB, graph->getWidth(), graph->getHeight(), true);
    {
        // The inner scope ends the drawing before the image is saved and read.
        juce::Graphics g(image);
        g.fillAll(juce::Colours::black);
        graph->paintEntireComponent(g, true);
    }
    writePicture(image, "ahdsr-graph.png");

    // the columns that hold a bright outline pixel span the graph
    int first = -1, last = -1;

    for (int x = 0; x < image.getWidth(); ++x)
    {
        for (int y = 0; y < image.getHeight(); ++y)
        {
            // White at 50 % over black has a brightness of about 0.5 and the bare background 0, so
            // 0.3 separates the two.
            if (image.getPixelAt(x, y).getBrightness() > 0.3f)
            {
                // Columns are visited from left to right: first is set once, last moves with each
                // hit, and one bright pixel settles a column. If none is found both stay at -1,
                // and the check on last fails.
                first = first < 0 ? x : first;
                last = x;
                break;
            }
        }
    }

    EXPECT_LT(first, 20);
    // The image is 400 wide, so the outline has to reach beyond column 300.
    EXPECT_GT(last, image.getWidth() * 3 / 4) << "through the release";

    const auto bounds = graph->getEnvelopePath().getBounds();
    EXPECT_GT(bounds.getHeight(), 100.0f) << "the outline rises from the bottom to the peak";
}

} // namespace
} // namespace runa
