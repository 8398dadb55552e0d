/*
 * Drives the plug-in's editor through a test host on a real display: opening and closing it,
 * capturing its pixels, and keeping it open while audio renders and parameters move. Opening,
 * painting and closing happen on the message thread, so the tests run the message loop after
 * opening an editor to give it time to draw. Rendered audio is then checked for being finite and
 * not silent. The last two tests load no plug-in; they check the window capture itself, on which
 * the pixel comparisons rest.
 */
#include "tests/plugin/PluginTestSupport.h"

#include <cstdlib>

namespace runa::plugintest
{
namespace
{

// Fixture for the tests that need an editor. GTEST_SKIP returns from SetUp at once, so without a
// display the plug-in is not loaded and the test body does not run.
class PluginEditor : public LoadedPlugin
{
protected:
    void SetUp() override
    {
        if (!PluginHost::hasDisplay())
            GTEST_SKIP() << "no X display (run under xvfb-run)";

        LoadedPlugin::SetUp();
    }
};

TEST_F(PluginEditor, OpensAndClosesManyTimesAtOneSize)
{
    ASSERT_TRUE(host.prepare(48000.0, 512, error)) << error;
    juce::Rectangle<int> firstSize;

    for (int round = 0; round < 12; ++round)
    {
        ASSERT_TRUE(host.openEditor(error)) << error << " (round " << round << ")";
        PluginHost::runMessageLoop(60);
        const auto size = host.getEditor()->getLocalBounds();
        EXPECT_FALSE(size.isEmpty()) << "round " << round;

        if (round == 0)
        {
            // the 1280 x 760 interface at scale 1.0, or at 0.85 when the display
            // leaves less than 40 pixels below it
            const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
            ASSERT_NE(display, nullptr);
            // At scale 1.0 the usable height must be at least 800: 800 - 760 = 40 still fits,
            // while 768 leaves 8 and gives the smaller editor, 1280 x 0.85 = 1088 by 760 x 0.85 =
            // 646. A display with another scale is expected to show the full size whatever its
            // height.
            const bool fits = display->scale != 1.0 || display->userArea.getHeight() - 760 >= 40;
            EXPECT_EQ(size, fits ? juce::Rectangle<int>(1280, 760) : juce::Rectangle<int>(1088, 646))
                << "display " << display->userArea.toString();
            // Later rounds compare with this size, so a size that drifts from one opening to the
            // next fails.
            firstSize = size;
        }
        else
            EXPECT_EQ(size, firstSize) << "round " << round;

        host.closeEditor();
    }
}

TEST_F(PluginEditor, EditorOpenedAndClosedWhileAudioRuns)
{
    const double rate = 48000.0;
    ASSERT_TRUE(host.prepare(rate, 256, error)) << error;
    auto audio = phraseOpening(rate, 2.0);

    PluginHost::RenderOptions options;
    options.blockSizes = {256};

    for (int k = 0; k < 8; ++k)
    {
        // A position in samples, a quarter of a second apart: k = 1 gives 12000 and k = 7 gives
        // 84000. Even k opens the editor and odd k closes it, so the eight actions make four open
        // and close pairs.
        const auto at = static_cast<juce::int64>(k * rate / 4);
        // k is captured by value because the action runs during render, after this loop has ended.
        options.messageActions.push_back({at, [this, k]
                                          {
                                              if (k % 2 == 0)
                                                  EXPECT_TRUE(host.openEditor(error)) << error;
                                              else
                                                  host.closeEditor();

                                              PluginHost::runMessageLoop(30);
                                          }});
    }

    ASSERT_TRUE(host.render(audio, options, error)) << error;
    host.closeEditor();

    const auto result = checkAudio(audio);
    EXPECT_TRUE(result.finite) << "first bad sample " << result.firstBadSample;
    EXPECT_LE(result.peak, outputBound);
    EXPECT_GT(result.rms, silenceRms);
}

TEST_F(PluginEditor, StateAndAudioStillWorkAfterTheEditorClosed)
{
    ASSERT_TRUE(host.prepare(48000.0, 256, error)) << error;
    ASSERT_TRUE(host.openEditor(error)) << error;
    PluginHost::runMessageLoop(100);
    host.closeEditor();

    const auto saved = host.saveState();
    host.restoreState(saved);
    // Saving, restoring and saving again must give the same state, which also shows that saving
    // does not depend on an open editor.
    EXPECT_EQ(host.saveState(), saved);

    auto audio = phraseOpening(48000.0, 1.0);
    ASSERT_TRUE(host.render(audio, {{256}, {}, {}}, error)) << error;
    const auto result = checkAudio(audio);
    EXPECT_TRUE(result.finite);
    EXPECT_GT(result.rms, silenceRms);
}

TEST_F(PluginEditor, CapturedEditorHasTheEditorsSize)
{
    ASSERT_TRUE(host.openEditor(error)) << error;
    PluginHost::runMessageLoop(300);

    juce::Image image;
    ASSERT_TRUE(host.captureEditor(image, error)) << error;
    EXPECT_EQ(image.getWidth(), host.getEditor()->getWidth());
    EXPECT_EQ(image.getHeight(), host.getEditor()->getHeight());
    host.closeEditor();

    // A fresh string, so the message checked below can only come from the capture attempted after
    // closing.
    juce::String closedError;
    EXPECT_FALSE(host.captureEditor(image, closedError));
    EXPECT_TRUE(closedError.isNotEmpty());
}

// Without an editor the interface goes to sleep and its panels stop
// painting; an editor opened after that shows what one opened while the
// interface was awake shows.
TEST_F(PluginEditor, AnEditorOpenedAfterTheInterfaceSleptShowsWhatAnAwakeOneShows)
{
    constexpr double rate = 48000.0;
    auto audio = phraseOpening(rate, 1.0);
    PluginHost::RenderOptions options;
    options.blockSizes = {256};
    prepareAndRender(rate, 256, audio, options);

    // Opens, captures and closes in one go, so two calls in a row leave no pause without an
    // editor. The checks inside are EXPECT because ASSERT returns without a value, which a lambda
    // returning an image does not allow.
    const auto capture = [this]
    {
        juce::Image image;
        EXPECT_TRUE(host.openEditor(error)) << error;
        PluginHost::runMessageLoop(1500);
        EXPECT_TRUE(host.captureEditor(image, error)) << error;
        host.closeEditor();
        return image;
    };

    // No editor is open here, which gives the interface the time to fall asleep. The capture after
    // sleep has to come first, since it wakes the interface for the second one.
    PluginHost::runMessageLoop(1000);
    const auto afterSleep = capture();
    const auto awake = capture(); // opened again at once: the interface never slept
    ASSERT_EQ(afterSleep.getBounds(), awake.getBounds());
    // Two failed captures would both be empty, have equal bounds and differ in no pixel, so the
    // comparison needs this check to mean anything.
    ASSERT_FALSE(awake.getBounds().isEmpty());

    int differing = 0;

    for (int y = 0; y < awake.getHeight(); ++y)
        for (int x = 0; x < awake.getWidth(); ++x)
            differing += afterSleep.getPixelAt(x, y) != awake.getPixelAt(x, y) ? 1 : 0;

    EXPECT_EQ(differing, 0);
}

/** Seconds of audio the automation run plays: RUNA_EDITOR_AUTOMATION_SECONDS,
    4 by default (the sanitizer runs play a minute). */
double automationSeconds()
{
    const char* text = std::getenv("RUNA_EDITOR_AUTOMATION_SECONDS");
    // atof gives 0 for text that is not a number, so that case, an unset variable and a negative
    // value all end at 4 seconds. 60 is taken as it is, and 1000 is cut to 600.
    const double seconds = text != nullptr ? std::atof(text) : 0.0;
    return seconds > 0.0 ? std::min(seconds, 600.0) : 4.0;
}

/** Where the automation puts a parameter at a time: continuous ones sweep at
    rates of their own, stepped ones step every block, the instrument moves
    to the next of the nineteen every second. */
float automatedValue(const juce::AudioProcessorParameter& p, size_t index, bool isInstrument, double seconds,
                     juce::int64 blockNumber)
{
    const int steps = p.getNumSteps();

    // Dividing by 18 spreads the nineteen over 0 to 1: second 0 gives 0, second 18 gives 1, and
    // second 19 starts again at 0. A run of 4 seconds reaches the first four.
    if (isInstrument)
        return static_cast<float>(static_cast<juce::int64>(seconds) % 19) / 18.0f;

    // With 3 steps, index 1 and block 4 this is 5 % 3 = 2, and 2 / 2 = 1.0. Adding the index keeps
    // parameters with equal step counts from all moving in unison. Requiring two steps keeps the
    // divisor above zero.
    if (p.isDiscrete() && steps >= 2)
        return static_cast<float>((blockNumber + static_cast<juce::int64>(index)) % steps) /
               static_cast<float>(steps - 1);

    // Index 0 sweeps at 0.37 Hz and index 2 at 0.83 Hz. The scaled sine stays within 0 to 1, the
    // range of a normalised parameter value, and starts at 0.5.
    const double rate = 0.37 + 0.23 * static_cast<double>(index);
    return static_cast<float>(0.5 + 0.5 * std::sin(juce::MathConstants<double>::twoPi * rate * seconds));
}

// A DAW automating every parameter while the editor paints: before each block
// the audio thread moves every host parameter while the message thread runs
// the editor's timers, the control callbacks' label texts and the scripted
// drawing of the knobs and menus.
TEST_F(PluginEditor, EveryParameterMovesAtBlockRateWithTheEditorOpen)
{
    constexpr double rate = 48000.0;
    constexpr int block = 256;

    // banks to switch between while the instrument moves
    writeTestBank("viola");
    writeTestBank("cello");

    ASSERT_TRUE(host.prepare(rate, block, error)) << error;
    ASSERT_TRUE(host.openEditor(error)) << error;
    PluginHost::runMessageLoop(300);

    std::vector<juce::AudioProcessorParameter*> moved;
    size_t instrument = 0;

    for (const auto& p : host.getParameters())
    {
        if (!p.automatable || p.bypass)
            continue;

        // The size before push_back is the index this parameter gets in moved, which differs from
        // p.index once a parameter has been skipped.
        if (p.name == "Instrument")
            instrument = moved.size();

        moved.push_back(host.getParameter(p.index));
    }

    ASSERT_GE(moved.size(), 28u);
    // instrument stays 0 when no parameter has that name, so the name is checked again here. The
    // size check before it makes the indexing valid.
    ASSERT_EQ(moved[instrument]->getName(64), "Instrument");

    const auto phrase = phraseOpening(rate, 8.0);
    // By default 4 x 48000 = 192000 samples, which is 750 blocks of 256. The loop below repeats
    // the phrase when the run is longer than it.
    juce::AudioBuffer<float> audio(2, static_cast<int>(automationSeconds() * rate));

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            audio.setSample(c, i, phrase.getSample(c, i % phrase.getNumSamples()));

    PluginHost::RenderOptions options;
    options.blockSizes = {block};
    options.realTime = true;
    // Everything is captured by reference, so moved and instrument have to outlive the render
    // call. Position divided by the block size is the block number, since every block has the same
    // size.
    options.beforeBlock = [&](juce::int64 position, int)
    {
        const double seconds = static_cast<double>(position) / rate;

        for (size_t i = 0; i < moved.size(); ++i)
            moved[i]->setValue(automatedValue(*moved[i], i, i == instrument, seconds, position / block));
    };

    ASSERT_TRUE(host.render(audio, options, error)) << error;
    PluginHost::runMessageLoop(300);

    const auto result = checkAudio(audio);
    EXPECT_TRUE(result.finite) << "first bad sample " << result.firstBadSample;
    EXPECT_LE(result.peak, outputBound);
    EXPECT_GT(result.rms, silenceRms);

    // the editor still paints
    juce::Image image;
    // EXPECT rather than ASSERT, so the editor is still closed when the capture fails.
    EXPECT_TRUE(host.captureEditor(image, error)) << error;
    host.closeEditor();
}

/** A window of one colour, so a capture can be checked pixel by pixel. */
class ColourWindow : public juce::Component
{
public:
    explicit ColourWindow(juce::Colour c) : colour(c) { setOpaque(true); }
    void paint(juce::Graphics& g) override { g.fillAll(colour); }

private:
    juce::Colour colour;
};

TEST(PluginHostCapture, ReadsTheColoursOnScreen)
{
    if (!PluginHost::hasDisplay())
        GTEST_SKIP() << "no X display (run under xvfb-run)";

    // channels that differ, so swapped colour masks show
    for (const auto colour :
         {juce::Colour(0xff, 0x20, 0x00), juce::Colour(0x10, 0xc0, 0x40), juce::Colour(0x00, 0x30, 0xe0)})
    {
        // The window is on the desktop before the capture object is made, as a capture made
        // earlier fails in the test below. Declared first, the window is also destroyed after the
        // capture.
        ColourWindow window(colour);
        window.setBounds(40, 30, 120, 80);
        window.addToDesktop(0);
        PluginHost::WindowCapture capture(window);
        window.setVisible(true);
        PluginHost::runMessageLoop(150);

        juce::Image image;
        juce::String error;
        ASSERT_TRUE(capture.capture(image, error)) << error;
        ASSERT_EQ(image.getWidth(), 120);
        ASSERT_EQ(image.getHeight(), 80);

        // The first pixel, the middle and the last pixel of 120 x 80, so a shifted or cropped
        // image shows at a corner. The colours are opaque, so the ARGB comparison covers alpha
        // too.
        for (const auto& at : {juce::Point<int>(0, 0), juce::Point<int>(60, 40), juce::Point<int>(119, 79)})
            EXPECT_EQ(image.getPixelAt(at.x, at.y).getARGB(), colour.getARGB())
                << colour.toDisplayString(false) << " at " << at.toString();
    }
}

TEST(PluginHostCapture, WindowGoneIsAnError)
{
    if (!PluginHost::hasDisplay())
        GTEST_SKIP() << "no X display (run under xvfb-run)";

    juce::Image image;
    juce::String error;
    auto window = std::make_unique<ColourWindow>(juce::Colours::red);
    window->setSize(50, 50);
    PluginHost::WindowCapture notOnDesktop(*window);
    EXPECT_FALSE(notOnDesktop.capture(image, error));
    EXPECT_TRUE(error.isNotEmpty());

    window->addToDesktop(0);
    PluginHost::WindowCapture capture(*window);
    // The capture outlives its window here and must report an error instead of reading the deleted
    // component.
    window.reset();
    // Cleared so that the message of the first failure cannot satisfy the last check.
    error = {};
    EXPECT_FALSE(capture.capture(image, error));
    EXPECT_TRUE(error.isNotEmpty());
}

} // namespace
} // namespace runa::plugintest
