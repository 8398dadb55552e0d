/*
 * Tests the analyser panel from its JSON to its pixels: a floating tile builds the panel, the
 * panel connects to an analyser effect, and the index of that connection picks the view. Sound
 * goes from play() through the effect into its ring buffer, the same object the view holds. The
 * tests check which view an index gives, how colours pass from panel to view, that a deleted view
 * gives back its reference to the buffer, and that a fed view paints visible pixels.
 */
#include "ui/display_panels/AudioAnalyserComponent.h"

#include "modules/effects/AnalyserEffect.h"
#include "modules/effects/EffectProcessorChain.h"
#include "modules/effects/ShapeFX.h"
#include "ui/floating_tiles/FloatingTile.h"

#include "tests/core/threads/MessageLoopHelpers.h"
#include "tests/modules/synth/TestMasterChain.h"
#include "tests/ui/laf/LookPictures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>

namespace runa
{
namespace
{

constexpr auto None = dispatch::DispatchType::dontSendNotification;

/** An analyser in the master chain's effects, fed a stereo pair of sines
    (a fifth apart, the right one quieter). */
struct AnalyserPanelFixture
{
    AnalyserPanelFixture() : tile(&mc, nullptr, {})
    {
        analyser = new AnalyserEffect(&mc, "Analyser");
        mc.getChain().getEffectChain()->getHandler()->add(analyser, nullptr);
        mc.getChain().getEffectChain()->getHandler()->add(new ShapeFX(&mc, "Shape"), nullptr);
        // The block size matches the 512 samples that play() passes to applyEffect().
        analyser->prepareToPlay(44100.0, 512);
        tile.setSize(400, 300);
    }

    // The position runs on between calls, so the sines have no jump in phase: after play(4) the
    // next block starts at sample 2048. A failed ASSERT_EQ leaves this method only, and the
    // calling test goes on.
    void play(int numBlocks)
    {
        juce::AudioSampleBuffer b(2, 512);

        for (int block = 0; block < numBlocks; ++block, position += 512)
        {
            for (int i = 0; i < 512; ++i)
            {
                const double t = (position + i) / 44100.0;
                b.setSample(0, i, 0.7f * static_cast<float>(std::sin(juce::MathConstants<double>::twoPi * 220.0 * t)));
                b.setSample(1, i, 0.4f * static_cast<float>(std::sin(juce::MathConstants<double>::twoPi * 330.0 * t)));
            }

            // The copy has its own samples, so it still holds the input after applyEffect() has
            // worked on b.
            const auto input = b;
            analyser->applyEffect(b, 0, 512);

            // Steps of 37 compare 14 of the 512 samples, on the left channel.
            for (int i = 0; i < 512; i += 37)
                ASSERT_EQ(b.getSample(0, i), input.getSample(0, i)) << "the audio passes unchanged";
        }
    }

    // Goes through the tile's JSON loading instead of creating the panel directly. The result is
    // null if the tile ends up with another panel type, so callers have to check it. The load is
    // checked with EXPECT_TRUE because the ASSERT macros need a function that returns void.
    AudioAnalyserComponent::Panel* load(int index)
    {
        const auto json = juce::String(R"({"Type": "AudioAnalyser", "ProcessorId": "Analyser", "Index": )") +
                          juce::String(index) + "}";
        EXPECT_TRUE(tile.loadFromJSON(json));
        return dynamic_cast<AudioAnalyserComponent::Panel*>(tile.getCurrentPanel());
    }

    // Declared before the tile, which gets a pointer to it, so the controller is destroyed after
    // the tile.
    test::MasterChainController mc;
    FloatingTile tile;
    AnalyserEffect* analyser = nullptr;
    int position = 0;
};

/** The content drawn over black, the number of pixels that differ from it. */
int drawnPixels(juce::Component& c, const char* fileName)
{
    juce::Image image(juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
    {
        juce::Graphics g(image);
        g.fillAll(juce::Colours::black);
        c.paintEntireComponent(g, true);
    }
    writePicture(image, fileName);

    int n = 0;

    // Black has brightness 0. A pixel counts once its strongest channel reaches 26 of 255, which
    // leaves out very faint traces.
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            n += image.getPixelAt(x, y).getBrightness() > 0.1f ? 1 : 0;

    return n;
}

TEST(AudioAnalyserPanel, ListsAnalysersAndTheirThreeViews)
{
    AnalyserPanelFixture f;
    auto* panel = f.load(0);
    ASSERT_NE(panel, nullptr) << "the registry creates the real panel";

    juce::StringArray ids, names;
    panel->fillModuleIds(ids);
    panel->fillIndexNames(names);
    EXPECT_EQ(ids, juce::StringArray({"Analyser"}));
    EXPECT_EQ(names, juce::StringArray({"Goniometer", "Oscilloscope", "Spectral Analyser"}));
    EXPECT_EQ(panel->getModuleTypeId().toString(), "Analyser");

    struct Case
    {
        int index;
        bool gonio, oscilloscope, spectrum;
    };

    // Indices 0 to 2 give one view each. Index 3 is one past the last, and none of the three casts
    // may succeed there.
    for (const auto& c : {Case{0, true, false, false}, Case{1, false, true, false}, Case{2, false, false, true},
                          Case{3, false, false, false}})
    {
        panel->connectWithUndo(f.analyser, c.index);
        auto* content = panel->getContent();
        EXPECT_EQ(dynamic_cast<Goniometer*>(content) != nullptr, c.gonio) << c.index;
        EXPECT_EQ(dynamic_cast<Oscilloscope*>(content) != nullptr, c.oscilloscope) << c.index;
        EXPECT_EQ(dynamic_cast<AnalyserSpectrum*>(content) != nullptr, c.spectrum) << c.index;

        if (auto* view = dynamic_cast<RingBufferComponentBase*>(content))
        {
            // The view must hold the effect's own buffer, so the pointers are compared and not the
            // contents.
            EXPECT_EQ(view->getRingBuffer(), f.analyser->getAnalyserBuffer());
        }
    }

    // a view outside a panel takes its own background and grey lines
    Oscilloscope loose(f.analyser, f.analyser->getAnalyserBuffer());
    EXPECT_EQ(loose.getAnalyserColour(RingBufferComponentBase::bgColour), juce::Colours::transparentBlack);
    EXPECT_EQ(loose.getAnalyserColour(RingBufferComponentBase::lineColour), juce::Colour(0xff555555));
    // Id 20 is not among the colour ids handled here, so the transparent fallback comes back.
    EXPECT_EQ(loose.getAnalyserColour(20), juce::Colours::transparentBlack);
}

TEST(AudioAnalyserPanel, ViewsAnswerTheirDisplayColoursAndLetGoOfTheBuffer)
{
    AnalyserPanelFixture f;
    auto* panel = f.load(0);
    ASSERT_NE(panel, nullptr);
    auto* rb = f.analyser->getAnalyserBuffer();
    // Index 3 leaves the panel without content, so the count taken next has no view in it. The rb
    // pointer is a plain one and adds no reference of its own.
    panel->connectWithUndo(f.analyser, 3);
    ASSERT_EQ(panel->getContent(), nullptr);
    const auto references = rb->getReferenceCount();

    for (const int view :
         {AudioAnalyserComponent::Panel::GoniometerView, AudioAnalyserComponent::Panel::OscilloscopeView})
    {
        SCOPED_TRACE(view);
        // The second pass goes straight from the goniometer to the oscilloscope, so the old view
        // is replaced without an empty state in between.
        panel->connectWithUndo(f.analyser, view);
        auto* display = dynamic_cast<RingBufferComponentBase*>(panel->getContent());
        auto* component = dynamic_cast<AudioAnalyserComponent*>(panel->getContent());
        ASSERT_NE(display, nullptr);
        ASSERT_NE(component, nullptr);

        // the drawing part asks the view, which asks the panel
        const std::pair<int, int> colours[] = {{RingBufferComponentBase::bgColour, FloatingTileContent::bgColour},
                                               {RingBufferComponentBase::fillColour, FloatingTileContent::itemColour1},
                                               {RingBufferComponentBase::lineColour, FloatingTileContent::itemColour2}};

        for (const auto& [id, styleColour] : colours)
            EXPECT_EQ(display->getColourForAnalyserBase(id), panel->getStyleColour(styleColour)) << id;

        EXPECT_EQ(display->getColourForAnalyserBase(20), juce::Colours::transparentBlack);
        // Inside a panel the test only asks for more references than before. The exact number is
        // checked further down on views without a panel.
        EXPECT_GT(rb->getReferenceCount(), references);
    }

    // each view leaves no reference to the buffer behind
    panel->connectWithUndo(f.analyser, 3);
    EXPECT_EQ(rb->getReferenceCount(), references);

    // The same check without a panel: a view adds exactly one reference, and its destructor must
    // take that one away again.
    for (int view = 0; view < 2; ++view)
    {
        std::unique_ptr<juce::Component> c;

        if (view == 0)
            c = std::make_unique<Goniometer>(f.analyser, rb);
        else
            c = std::make_unique<Oscilloscope>(f.analyser, rb);

        EXPECT_EQ(rb->getReferenceCount(), references + 1) << view;
        c.reset();
        EXPECT_EQ(rb->getReferenceCount(), references) << view;
    }
}

TEST(AudioAnalyserPanel, DrawsASoundingAnalyser)
{
    AnalyserPanelFixture f;

    struct Case
    {
        int view;
        float previewType;
        const char* file;
    };

    for (const auto& c : {Case{0, 2.0f, "analyser-goniometer.png"}, Case{1, 3.0f, "analyser-oscilloscope.png"},
                          Case{2, 4.0f, "analyser-spectrum.png"}})
    {
        SCOPED_TRACE(c.file);
        // The attribute is set before the panel is loaded, so the view is created when the effect
        // already has its preview type.
        f.analyser->setAttribute(AnalyserEffect::PreviewType, c.previewType, None);
        auto* panel = f.load(c.view);
        ASSERT_NE(panel, nullptr);
        auto* content = panel->getContent();
        ASSERT_NE(content, nullptr);
        auto* view = dynamic_cast<AudioAnalyserComponent*>(content);
        ASSERT_NE(view, nullptr);

        // grey lines on the panel's background
        EXPECT_EQ(view->getAnalyserColour(RingBufferComponentBase::bgColour),
                  panel->getStyleColour(FloatingTileContent::bgColour));

        ASSERT_TRUE(f.analyser->getAnalyserBuffer()->isActive()) << "the view is the reader";

        // Audio and message loop take turns, so the view's timers and messages can run between the
        // blocks. Twelve rounds of 4 blocks make 24576 samples, a little over half a second of
        // sound.
        for (int i = 0; i < 12; ++i)
        {
            f.play(4);
            test::runMessageLoopFor(20);
        }

        // At this size the content has 98800 pixels, so the limit of 300 asks for about 0.3
        // percent of them to be lit.
        content->setSize(380, 260);
        EXPECT_GT(drawnPixels(*content, c.file), 300) << "the view draws the signal";
    }
}

} // namespace
} // namespace runa
