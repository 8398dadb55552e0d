// The sample display: time texts, the areas of a sound's ranges, the clicked
// area, the display gain and the hover texts, the ruler above it and the
// envelope editor over it.

#include "ui/data/SamplerDisplayWithTimeline.h"

#include "frontend/MainController.h"
#include "modules/sampler/EnvelopeTable.h"
#include "modules/sampler/ModulatorSampler.h"
#include "tests/RenderedImage.h"
#include "tests/core/threads/MessageLoopHelpers.h"
#include "tests/ui/data/EditorTestEvents.h"
#include "ui/data/EnvelopeLaf.h"
#include "ui/laf/SamplerLaf.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace runa
{
namespace
{

// The position is a fraction of the sample length, so formatTime multiplies the two and then picks
// the text by unit: 2 gives minutes, seconds and milliseconds, 1 gives whole milliseconds and 0
// gives the bare sample index.
TEST(SamplerDisplayWithTimeline, FormatsTimesInItsUnit)
{
    struct Case
    {
        int unit;
        double rate;
        double length;
        double position;
        const char* text;
    };

    // 2900000 / 44100 is 65.7596 s, hence 01:05:760. The second length is 65999.6 ms, which has to
    // be rounded to 66000 before it is split into fields; rounding the milliseconds afterwards
    // would leave 1000 in the last field. A rate of 0 gives an empty text because no time can be
    // derived from it. In the last row 0.4805 * 1000 is 480.5 and shows as 480.
    const Case cases[] = {
        {2, 44100.0, 2900000.0, 1.0, "01:05:760"},
        {2, 44100.0, 65999.6 * 44.1, 1.0, "01:06:000"},
        {2, 44100.0, 44100.0 * 3601.5, 1.0, "00:01:500"}, // minutes wrap at the hour
        {1, 48000.0, 480.0, 1.0, "10 ms"},
        {1, 0.0, 480.0, 1.0, ""},
        {0, 48000.0, 1000.0, 0.4805, "480"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        SamplerSoundWaveform::TimeProperties p;
        p.timeUnit = c.unit;
        p.sampleRate = c.rate;
        p.sampleLength = c.length;
        EXPECT_EQ(SamplerDisplayWithTimeline::formatTime(p, c.position), c.text);
    }

    // The envelope editor asks for its colour with the envelope kind plus 8, so 9 here is the
    // colour of envelope kind 1.
    EXPECT_EQ(SamplerDisplayWithTimeline::getColourForKind(4), juce::Colour(0xFF5E892F));
    EXPECT_EQ(SamplerDisplayWithTimeline::getColourForKind(9), juce::Colour(0xFF7559A4));
    EXPECT_EQ(SamplerDisplayWithTimeline::getColourForKind(7), juce::Colours::white);
}

// Gives each test a real audio file on disk and a waveform display tied to a sampler. Tests make
// their own sounds over that file, so a sound's properties can differ while the audio stays the
// same.
class SamplerDisplayTest : public ::testing::Test
{
protected:
    // The members are built before this body runs, so the temporary file already has its path.
    // 88200 samples at 44100 Hz make the two seconds that the expected times and pixel positions
    // in the tests rely on.
    SamplerDisplayTest()
    {
        // two seconds of a decaying tone
        juce::WavAudioFormat wav;
        // The writer takes over the stream and finishes the WAV header when it is destroyed at the
        // end of this constructor, so the file is complete before a test body opens it.
        std::unique_ptr<juce::AudioFormatWriter> w(
            wav.createWriterFor(new juce::FileOutputStream(file.getFile()), 44100.0, 1, 16, {}, 0));
        juce::AudioBuffer<float> b(1, 88200);

        // The envelope falls from 0.8 to about 0.04 at the end. At sample 46000 it is still about
        // 0.17, which leaves the second half loud enough for the gain envelope test to tell it
        // from silence.
        for (int i = 0; i < b.getNumSamples(); ++i)
            b.setSample(0, i, 0.8f * std::exp(-i / 30000.0f) * std::sin(0.02f * i));

        w->writeFromAudioSampleBuffer(b, 0, b.getNumSamples());
    }

    using Props = std::initializer_list<std::pair<const char*, juce::var>>;

    // Builds a sound that spans the whole file, then lets props overwrite those defaults, so a
    // case names just what differs. The tree is filled before the sound is constructed from it;
    // the reversed flag is set on the finished sound.
    ModulatorSamplerSound::Ptr makeSound(Props props, bool reversed = false)
    {
        juce::ValueTree v("sample");
        v.setProperty("FileName", file.getFile().getFullPathName(), nullptr);
        v.setProperty("SampleStart", 0, nullptr);
        v.setProperty("SampleEnd", 88200, nullptr);

        for (const auto& [id, value] : props)
            v.setProperty(id, value, nullptr);

        ModulatorSamplerSound::Ptr s(new ModulatorSamplerSound(nullptr, v));
        s->setReversed(reversed);
        return s;
    }

    // The order matters: the sampler is given the address of mc and the waveform that of the
    // sampler, so each has to be built after, and destroyed before, the one it points to. The file
    // is deleted last.
    juce::TemporaryFile file{".wav"};
    MainController mc;
    ModulatorSampler sampler{&mc, "Sampler", 4};
    SamplerSoundWaveform waveform{&sampler};
};

// Area 0 is the sample range, 1 the start modulation, 2 the loop and 3 the crossfade. Ranges are
// in samples, so the component's width does not enter into the expected values.
TEST_F(SamplerDisplayTest, AreasFollowTheSoundsRanges)
{
    struct Case
    {
        const char* name;
        ModulatorSamplerSound::Ptr sound;
        juce::Range<int> startMod, crossfade;
        bool loopShown;
    };

    // Forwards, the modulation covers the first 200 samples and the crossfade lies before the
    // loop: 4000 - 500 = 3500. Reversed, both sit at the other end: 1000 - 200 = 800 for the
    // modulation, and the 50 samples after the loop end at 600 for the crossfade. The crossfade
    // has a range even where the loop is not enabled.
    const Case cases[] = {
        {"forwards",
         makeSound({{"SampleStartMod", 200},
                    {"LoopStart", 4000},
                    {"LoopEnd", 8000},
                    {"LoopXFade", 500},
                    {"LoopEnabled", true}}),
         {0, 200},
         {3500, 4000},
         true},
        {"reversed",
         makeSound(
             {{"SampleEnd", 1000}, {"SampleStartMod", 200}, {"LoopStart", 400}, {"LoopEnd", 600}, {"LoopXFade", 50}},
             true),
         {800, 1000},
         {600, 650},
         false},
    };

    waveform.setSize(400, 100);

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        waveform.showSound(c.sound.get(), 0);
        EXPECT_EQ(waveform.getSampleArea(1)->getSampleRange(), c.startMod);
        EXPECT_EQ(waveform.getSampleArea(3)->getSampleRange(), c.crossfade);
        EXPECT_EQ(waveform.getSampleArea(2)->isVisible(), c.loopShown);
    }

    // switching the loop on shows it at the next refresh
    cases[1].sound->setSampleProperty("LoopEnabled", true);
    waveform.updateRanges(nullptr);
    EXPECT_TRUE(waveform.getSampleArea(2)->isVisible());

    // a purged sound empties the display
    auto purged = makeSound({});
    // The flag is set before the sound is shown, so showSound itself has to turn it away: no
    // current sound remains and area 0 loses the range of the sound shown before.
    purged->setPurged(true);
    waveform.showSound(purged.get(), 0);
    EXPECT_EQ(waveform.getCurrentSound(), nullptr);
    EXPECT_TRUE(waveform.getSampleArea(0)->getSampleRange().isEmpty());
}

// At most one area is chosen by a click, and that area is the enabled one. Index 4, one past the
// last area, stands for no choice.
TEST_F(SamplerDisplayTest, ClickAreasAndTheirProperties)
{
    waveform.setClickArea(2, true);
    EXPECT_EQ(waveform.getClickArea(), 2);
    EXPECT_TRUE(waveform.getSampleArea(2)->isAreaEnabled());
    EXPECT_FALSE(waveform.getSampleArea(0)->isAreaEnabled());

    // With the second argument true, choosing the area that is already chosen takes the choice
    // back, so the result is 4 and no area stays enabled.
    waveform.setClickArea(2, true);
    EXPECT_EQ(waveform.getClickArea(), 4);

    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(waveform.getSampleArea(i)->isAreaEnabled()) << i;

    waveform.toggleAreaEnabled(1);
    EXPECT_TRUE(waveform.getSampleArea(1)->isAreaEnabled());
    // There is no area 9. No assertion follows, so the call merely has to return.
    waveform.toggleAreaEnabled(9);

    // The flag picks the right edge's property instead of the left one's. The crossfade area and
    // the value for no area have no property of their own and give an empty identifier.
    const std::tuple<int, bool, const char*> properties[] = {
        {0, false, "SampleStart"},
        {0, true, "SampleEnd"},
        {1, false, "SampleStartMod"},
        {2, false, "LoopStart"},
        {2, true, "LoopEnd"},
        {3, false, ""},
        {4, false, ""},
    };

    for (const auto& [area, right, id] : properties)
        EXPECT_EQ(SamplerSoundWaveform::getPropertyForArea(area, right).toString(), id) << area;
}

// Decibels become a linear factor: -6 dB is 10^(-6/20) = 0.5011872. From -100 dB downwards the
// factor is exactly 0.
TEST_F(SamplerDisplayTest, TheDisplayGainFollowsTheVolume)
{
    const std::pair<float, float> volumes[] = {{0.0f, 1.0f}, {-6.0f, 0.5011872f}, {-100.0f, 0.0f}, {-120.0f, 0.0f}};

    for (const auto& [db, gain] : volumes)
    {
        auto s = makeSound({{"Volume", db}});
        waveform.showSound(s.get(), 0);
        EXPECT_NEAR(waveform.getDisplayGain(), gain, 1e-6f) << db;
    }

    // The last sound shown had -120 dB, so the gain factor multiplies a zero. Without a sound the
    // volume counts as 1 and the factor of 2 is left alone.
    waveform.setGainFactor(2.0f);
    EXPECT_EQ(waveform.getDisplayGain(), 0.0f);
    waveform.showSound(nullptr, 0);
    EXPECT_EQ(waveform.getDisplayGain(), 2.0f);
}

// The display gain is the product of the volume and the normalisation gain, and the latter is the
// reciprocal of the file's peak unless the sound brings its own value.
TEST_F(SamplerDisplayTest, NormalisationScalesTheDisplayGain)
{
    // the tone's largest sample
    float peak = 0.0f;

    // Repeats the formula the fixture wrote to the file. The peak comes out near 0.798, so the
    // normalisation gain is about 1.253. The file holds 16-bit values, which is why the
    // comparisons below allow 1e-3.
    for (int i = 0; i < 88200; ++i)
        peak = juce::jmax(peak, std::abs(0.8f * std::exp(-i / 30000.0f) * std::sin(0.02f * i)));

    struct Case
    {
        const char* name;
        ModulatorSamplerSound::Ptr sound;
        float normalisation, display;
    };

    // Normalisation and volume multiply: 0.5011872 * 1.253 is about 0.628. A NormalizedPeak of 3.0
    // is used as the gain itself, not inverted, and takes the place of the measured one.
    const Case cases[] = {
        {"off", makeSound({{"Volume", -6}}), 1.0f, 0.5011872f},
        {"on", makeSound({{"Normalized", 1}}), 1.0f / peak, 1.0f / peak},
        {"on with volume", makeSound({{"Normalized", 1}, {"Volume", -6}}), 1.0f / peak, 0.5011872f / peak},
        {"a stored peak", makeSound({{"Normalized", 1}, {"NormalizedPeak", 3.0}}), 3.0f, 3.0f},
        {"no sound", nullptr, 1.0f, 1.0f},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        waveform.showSound(c.sound.get(), 0);
        EXPECT_NEAR(waveform.getNormalisationGain(), c.normalisation, 1e-3f);
        EXPECT_NEAR(waveform.getDisplayGain(), c.display, 1e-3f);

        if (c.sound != nullptr)
        {
            EXPECT_NEAR(waveform.getThumbnail().getRenderOptions().displayGain, c.display, 1e-3f)
                << "the thumbnail draws it";
        }
    }
}

// An edge is limited by the sound's stored value for the opposite edge, not by where the dragged
// area's other edge now lies. The edge that is not limited keeps its dragged place, so the area
// changes its width.
TEST_F(SamplerDisplayTest, DraggedEdgesStayInTheirPropertiesRanges)
{
    struct Case
    {
        const char* name;
        // An initializer_list only refers to its elements. They live as long as the cases array
        // because each list is brace-initialised directly inside it; a list assigned later from a
        // temporary would dangle.
        Props props;
        bool reversed;
        int area;
        juce::Rectangle<int> dragged, expected;
    };

    // 400 pixels show 88200 samples: 44100 is x 200
    const Case cases[] = {
        {"the start stays before the end", {{"SampleEnd", 44100}}, false, 0, {300, 0, 50, 100}, {200, 0, 150, 100}},
        {"the end stays after the start",
         {{"SampleStart", 44100}, {"SampleEnd", 66150}},
         false,
         0,
         {50, 0, 100, 100},
         {50, 0, 150, 100}},
        {"the start modulation ends within the range",
         {{"SampleEnd", 44100}, {"SampleStartMod", 4410}},
         false,
         1,
         {0, 0, 300, 100},
         {0, 0, 200, 100}},
        {"reversed, it starts before the end",
         {{"SampleEnd", 44100}, {"SampleStartMod", 4410}},
         true,
         1,
         {250, 0, 20, 100},
         {200, 0, 70, 100}},
        {"the loop start stays before the loop end",
         {{"LoopEnabled", 1}, {"LoopStart", 22050}, {"LoopEnd", 44100}},
         false,
         2,
         {250, 0, 100, 100},
         {200, 0, 150, 100}},
    };

    waveform.setSize(400, 100);

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto s = makeSound(c.props, c.reversed);
        waveform.showSound(s.get(), 0);

        auto* area = waveform.getSampleArea(c.area);
        // Puts the area where a resize would have left it; the mouseDrag that follows then has to
        // correct those bounds. Without the first step there would be nothing to limit.
        area->setBounds(c.dragged);
        area->mouseDrag(editor_test::mouseAt(*area, {1.0f, 1.0f}));
        EXPECT_EQ(area->getBounds(), c.expected);
    }
}

// Three outcomes are kept apart: a readable file fills the display, an unreadable one becomes the
// current sound but leaves the old thumbnail, and a missing one clears the display. The steps
// depend on each other, since the old thumbnail comes from the first sound.
TEST_F(SamplerDisplayTest, SoundsWithoutDataEmptyTheDisplayOrKeepIt)
{
    auto s = makeSound({});
    waveform.setSize(400, 100);
    waveform.showSound(s.get(), 0);
    EXPECT_EQ(waveform.getSampleRate(), 44100.0);
    EXPECT_DOUBLE_EQ(waveform.getThumbnail().getTotalLength(), 2.0);

    // a file no format reads keeps the previous thumbnail
    juce::TemporaryFile notAudio(".wav");
    // The file exists and has the right suffix, so it is its content that fails. The sample rate
    // then falls to -1 although the thumbnail still reports the 2 seconds of the previous sound.
    ASSERT_TRUE(notAudio.getFile().replaceWithText("not audio"));
    juce::ValueTree unreadable("sample");
    unreadable.setProperty("FileName", notAudio.getFile().getFullPathName(), nullptr);
    ModulatorSamplerSound::Ptr u(new ModulatorSamplerSound(nullptr, unreadable));
    waveform.showSound(u.get(), 0);
    EXPECT_EQ(waveform.getCurrentSound(), u.get());
    EXPECT_DOUBLE_EQ(waveform.getThumbnail().getTotalLength(), 2.0);
    EXPECT_EQ(waveform.getSampleRate(), -1.0);

    // a missing microphone file empties it
    juce::ValueTree multi("sample");

    // The first child names the existing file and the second one a file that is not there. The
    // second argument of showSound picks the child, so index 1 selects the missing one.
    for (const auto& f : {file.getFile(), file.getFile().getSiblingFile("no_such_mic.wav")})
    {
        juce::ValueTree mic("mic");
        mic.setProperty("FileName", f.getFullPathName(), nullptr);
        multi.appendChild(mic, nullptr);
    }

    ModulatorSamplerSound::Ptr m(new ModulatorSamplerSound(nullptr, multi));
    waveform.showSound(m.get(), 1);
    EXPECT_EQ(waveform.getCurrentSound(), nullptr);
    EXPECT_EQ(waveform.getSampleRate(), -1.0);
    EXPECT_TRUE(waveform.getSampleArea(0)->getBounds().isEmpty());
}

// At 441 pixels one pixel is 200 samples. The mouse at x 220 is thus at sample 44000, or 997.7 ms,
// which rounds to the 998 in the texts.
TEST_F(SamplerDisplayTest, HoverTextsNameTheClickedProperty)
{
    auto s = makeSound({});
    waveform.setSize(441, 100);
    waveform.showSound(s.get(), 0);
    waveform.setReducedInteraction(false);

    // Calls mouseMove directly with a made-up event, so the result does not depend on the real
    // pointer. Only the modifier keys vary between calls.
    auto move = [this](juce::ModifierKeys mods)
    {
        const juce::MouseEvent e(juce::Desktop::getInstance().getMainMouseSource(), {220.0f, 50.0f}, mods, 0.0f, 0.0f,
                                 0.0f, 0.0f, 0.0f, &waveform, &waveform, juce::Time(), {220.0f, 50.0f}, juce::Time(), 0,
                                 false);
        waveform.mouseMove(e);
    };

    waveform.setClickArea(0, false);
    move({});
    EXPECT_EQ(waveform.getTooltip(), "Set SampleStart to 00:00:998");
    EXPECT_NEAR(waveform.getHoverPosition(), 220, 2);

    // Shift turns the hover into a preview from the mouse's own position, so the position is
    // compared exactly; the hover for setting a property is allowed 2 pixels of difference.
    move(juce::ModifierKeys::shiftModifier);
    EXPECT_EQ(waveform.getTooltip(), "Click to preview from 00:00:998");
    EXPECT_EQ(waveform.getHoverPosition(), 220);

    // Area 0 is already chosen, so this call takes the choice back. With nothing to set, the text
    // is the plain time and there is no hover position, which reads as -1.
    waveform.setClickArea(0, true);
    move({});
    EXPECT_EQ(waveform.getTooltip(), "00:00:998");
    EXPECT_EQ(waveform.getHoverPosition(), -1);

    // the hovered sample is clamped into what the property may become (441 pixels show 88200 samples)
    struct Case
    {
        const char* name;
        Props props;
        int area;
        juce::ModifierKeys mods;
        int hover;
    };

    // 60000 samples lie at x 300. The right button aims at the end, which cannot come before the
    // start, so 220 moves up to 300. The start modulation is an offset from the start and cannot
    // be negative, which gives 300 as well. An expected 220 is the mouse's own position, left as
    // it is.
    const Case cases[] = {
        {"the start may go up to the end", {{"SampleEnd", 20000}}, 0, {}, 220},
        {"the end may not go below the start",
         {{"SampleStart", 60000}},
         0,
         juce::ModifierKeys::rightButtonModifier,
         300},
        {"the start modulation counts from the start", {{"SampleStart", 60000}, {"SampleStartMod", 100}}, 1, {}, 300},
        {"the loop start may go up to the loop end's range",
         {{"LoopEnabled", 1}, {"LoopStart", 1000}, {"LoopEnd", 20000}},
         2,
         {},
         220},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto shown = makeSound(c.props);
        waveform.showSound(shown.get(), 0);
        waveform.setClickArea(c.area, false);
        move(c.mods);
        EXPECT_NEAR(waveform.getHoverPosition(), c.hover, 2);
    }
}

// Reduced interaction is switched on first so that the test can see applySamplerStyle switching it
// off.
TEST_F(SamplerDisplayTest, TheSamplerStyleDrawsTheThumbnailInGrey)
{
    waveform.setReducedInteraction(true);
    waveform.applySamplerStyle();
    EXPECT_FALSE(waveform.isReducedInteraction());
    EXPECT_EQ(waveform.getThumbnail().getRenderOptions().displayMode, 1);
    EXPECT_TRUE(waveform.getThumbnail().getRenderOptions().drawHorizontalLines);
    ASSERT_NE(dynamic_cast<SamplerLaf*>(&waveform.getThumbnail().getLookAndFeel()), nullptr);

    // the middle line is brighter over the enabled part
    juce::Image img(juce::Image::ARGB, 20, 21, true);
    {
        // The inner block ends the Graphics object before the pixels are read, so all drawing has
        // reached the image by then.
        juce::Graphics g(img);
        g.fillAll(juce::Colours::black);
        SamplerLaf laf;
        laf.drawThumbnailBackground(g, waveform.getThumbnail(), true, {0, 0, 10, 21});
        laf.drawThumbnailBackground(g, waveform.getThumbnail(), false, {10, 0, 10, 21});
    }

    EXPECT_GT(img.getPixelAt(5, 10).getBrightness(), 0.35f);
    EXPECT_LT(img.getPixelAt(15, 10).getBrightness(), 0.15f);
    EXPECT_EQ(img.getPixelAt(5, 5), juce::Colours::black);

    EXPECT_EQ(SamplerLaf::getWaveformColour(waveform.getThumbnail(), false).getAlpha(), 0xFF);
    EXPECT_LT(SamplerLaf::getWaveformColour(waveform.getThumbnail(), false).getBrightness(),
              SamplerLaf::getWaveformColour(waveform.getThumbnail(), true).getBrightness());
}

// The ruler takes the top 24 pixels and the waveform the rest: 160 - 24 = 136. The time unit set
// on the display ends up in the waveform's time properties, which the ruler's times share.
TEST_F(SamplerDisplayTest, TheRulerSitsAboveTheWaveform)
{
    auto s = makeSound({{"SampleStartMod", 8000},
                        {"LoopStart", 40000},
                        {"LoopEnd", 70000},
                        {"LoopXFade", 10000},
                        {"LoopEnabled", true},
                        {"ReleaseStart", 60000}});

    auto owned = std::make_unique<SamplerSoundWaveform>(&sampler);
    // The raw pointer is taken before the move, because the display owns the waveform from then
    // on. It stays valid as long as the display lives.
    auto* w = owned.get();
    SamplerDisplayWithTimeline display(std::move(owned));
    EXPECT_EQ(display.getWaveform(), w);

    display.setSize(600, 160);
    w->showSound(s.get(), 0);
    w->applySamplerStyle();
    w->setClickArea(0, false);
    EXPECT_EQ(w->getBounds(), juce::Rectangle<int>(0, 24, 600, 136));

    display.setTimeUnit(1);
    EXPECT_EQ(w->getTimeProperties().timeUnit, 1);

    // the sound's reader is read in the background
    ASSERT_TRUE(test::runMessageLoopUntil([w] { return !w->getThumbnail().isEmpty(); }, 5000));

    const auto image = test::renderOnBlack(display, "sampler-display.png");
    EXPECT_EQ(display.getTimeProperties().sampleRate, 44100.0);

    // the release start is marked in its colour at 60000 / 88200 of the width
    const int x = juce::roundToInt(600.0 * 60000.0 / 88200.0);
    EXPECT_GT(image.getPixelAt(x, 24 + 100).getRed(), 0x60);
}

// An editor exists only while a sound is given, showing is asked for and that sound has a table of
// the kind. The kind is remembered in any case; before the first call it is 4.
TEST_F(SamplerDisplayTest, TheEnvelopeEditorFollowsTheKindShown)
{
    // The first row holds x, y and curve of the left point, the second those of the right one. The
    // tables are stored in the sound as Base64 text.
    juce::Array<juce::var> ramp{juce::Array<juce::var>{0.0f, 0.2f, 0.5f}, juce::Array<juce::var>{1.0f, 0.8f, 0.5f}};
    auto s = makeSound(
        {{"GainTable", Table::base64FromPointArray(ramp)}, {"LowPassTable", Table::base64FromPointArray(ramp)}});

    auto owned = std::make_unique<SamplerSoundWaveform>(&sampler);
    auto* w = owned.get();
    SamplerDisplayWithTimeline display(std::move(owned));
    display.setSize(400, 124);
    w->showSound(s.get(), 0);
    EXPECT_EQ(display.getEnvelopeKind(), 4);

    struct Case
    {
        int kind;
        bool show;
        bool hasEditor;
    };

    // the sound has no pitch table
    const Case cases[] = {{0, true, true},   {1, true, false},  {2, true, true}, {3, true, false},
                          {-1, true, false}, {0, false, false}, {2, true, true}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.kind) + (c.show ? " shown" : " hidden"));
        display.setEnvelope(c.kind, s.get(), c.show);
        EXPECT_EQ(display.getEnvelopeKind(), c.kind);
        auto* editor = display.getEnvelopeEditor();
        // Asserted rather than expected, because the lines below use the editor.
        ASSERT_EQ(editor != nullptr, c.hasEditor);

        if (editor == nullptr)
            continue;

        auto* table = s->getEnvelope(c.kind)->getTable();
        EXPECT_EQ(editor->getAttachedTable(), table);
        EXPECT_EQ(editor->getUndoManager(true), table->getUndoManager());
        EXPECT_TRUE(editor->isVisible());
        EXPECT_TRUE(editor->isAlwaysOnTop());
        EXPECT_TRUE(editor->isUsingFlatDesign());
        EXPECT_NE(dynamic_cast<EnvelopeLaf*>(&editor->getLookAndFeel()), nullptr);
        // The editor covers the waveform, so its background has to be transparent and its fill
        // faint for the waveform to be seen through it.
        EXPECT_EQ(editor->findColour(TableEditor::bgColour), juce::Colours::transparentBlack);
        EXPECT_EQ(editor->findColour(TableEditor::lineColour),
                  SamplerDisplayWithTimeline::getColourForKind(c.kind + 8));
        EXPECT_EQ(editor->findColour(TableEditor::fillColour),
                  SamplerDisplayWithTimeline::getColourForKind(c.kind + 8).withAlpha(0.1f));
        // The waveform is 400 by 100 pixels here. The editor shares its top left corner but is one
        // pixel larger each way.
        EXPECT_EQ(editor->getBounds(), w->getBounds().withSize(401, 101));

        // the x axis reads in the waveform's unit
        w->getTimeProperties().timeUnit = 1;
        EXPECT_EQ(table->formatX(1.0f), SamplerDisplayWithTimeline::formatTime(w->getTimeProperties(), 1.0));
        EXPECT_EQ(table->formatX(1.0f), "2000 ms");
    }

    // no sound, no editor
    display.setEnvelope(0, nullptr, true);
    EXPECT_EQ(display.getEnvelopeEditor(), nullptr);

    // the editor lies over the waveform, which hears its mouse too
    display.setEnvelope(0, s.get(), true);
    display.resized();
    EXPECT_EQ(display.getEnvelopeEditor()->getBounds(), juce::Rectangle<int>(0, 24, 401, 101));
}

// Follows a gain envelope from the sound's table through the preview processor into the
// thumbnail's buffer and on to the drawn pixels, then through a change and a removal.
TEST_F(SamplerDisplayTest, AGainEnvelopeShapesTheDrawnWaveform)
{
    // silent first half, full second half
    juce::Array<juce::var> step{juce::Array<juce::var>{0.0f, 0.0f, 0.5f}, juce::Array<juce::var>{0.5f, 0.0f, 0.5f},
                                juce::Array<juce::var>{0.501f, 0.5f, 0.5f}, juce::Array<juce::var>{1.0f, 0.5f, 0.5f}};
    auto s = makeSound(
        {{"GainTable", Table::base64FromPointArray(step)}, {"PitchTable", Table::base64FromPointArray(step)}});

    auto owned = std::make_unique<SamplerSoundWaveform>(&sampler);
    auto* w = owned.get();
    SamplerDisplayWithTimeline display(std::move(owned));
    display.setSize(600, 160);
    w->showSound(s.get(), 0);
    w->applySamplerStyle();
    // The sound has a gain and a pitch table, but this registers a processor for the gain envelope
    // alone, so the count below is 1.
    s->connectToWaveform(w);
    display.setEnvelope(0, s.get(), true);

    // the pitch envelope is not applied to the preview
    EXPECT_EQ(w->getNumPreviewProcessors(), 1);

    // the preview is read again on the thumbnail's thread and passes the
    // envelope before it is drawn
    const auto silentStart = [w]
    {
        const auto copy = w->getThumbnail().getBufferCopy({0, 88200});
        // The size is checked first, since a copy taken before the read has finished may be too
        // short for the range measured. Samples 1000 to 41000 stay clear of the step at 44100.
        return copy.getNumSamples() == 88200 && copy.getMagnitude(0, 1000, 40000) < 1.0e-4f;
    };

    ASSERT_TRUE(test::runMessageLoopUntil(silentStart, 3000));
    const auto copy = w->getThumbnail().getBufferCopy({0, 88200});
    // The step is complete at 0.501 * 88200, about 44188, so from 46000 on the tone passes at its
    // full level.
    EXPECT_GT(copy.getMagnitude(0, 46000, 20000), 0.1f);

    const auto image = test::renderOnBlack(display, "sampler-display-gain-envelope.png");

    // the editor fills the span between the neutral level and the curve in the
    // gain colour: the silenced left half below the middle, not the right half
    const auto tint = [&image](int x, int y)
    {
        const auto c = image.getPixelAt(x, y);
        return static_cast<int>(c.getRed()) - static_cast<int>(c.getBlue());
    };

    EXPECT_GT(tint(100, 130), 8);
    EXPECT_LT(std::abs(tint(450, 130)), 4);

    // a rebuilt envelope reads the preview again: the first half sounds once more
    auto* e = s->getEnvelope(0);
    juce::Array<Table::CurvePoint> unity;
    unity.add({0.0f, 0.5f, 0.5f});
    unity.add({1.0f, 0.5f, 0.5f});
    e->getTable()->replacePoints(unity);
    e->timerCallback();
    EXPECT_TRUE(test::runMessageLoopUntil(
        [w]
        {
            const auto c = w->getThumbnail().getBufferCopy({0, 88200});
            return c.getNumSamples() == 88200 && c.getMagnitude(0, 1000, 40000) > 0.1f;
        },
        3000));

    // a table that goes takes its processor along; another sound drops them all
    s->updateInternalData("GainTable", "");
    EXPECT_EQ(w->getNumPreviewProcessors(), 0);
    // The table is put back and connected again so that a processor is there for the next sound to
    // drop. That sound has no tables, so the count goes to 0.
    s->updateInternalData("GainTable", Table::base64FromPointArray(step));
    s->connectToWaveform(w);
    EXPECT_EQ(w->getNumPreviewProcessors(), 1);
    auto other = makeSound({});
    w->showSound(other.get(), 0);
    EXPECT_EQ(w->getNumPreviewProcessors(), 0);
}

} // namespace
} // namespace runa
