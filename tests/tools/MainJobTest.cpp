// The README's main job, as scripts/run-main.sh runs it after the build: the
// demonstration, a violin bank from the sound font, the engine's render and
// the plug-in's render of the built-in phrase. Each program must end with
// status 0 and each render hold the whole phrase and its tail, not silence.

#include "tests/tools/ToolRun.h"
#include "tools/GuitarPhrase.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_graphics/juce_graphics.h>

#include <cmath>

namespace runa
{
namespace
{

using test::runTool;

/** A render as the main job writes it: length, channels, level. */
struct Render
{
    int channels = 0;
    juce::int64 length = 0;
    double rms = 0.0;
    bool finite = true;
};

Render readRender(const juce::File& file)
{
    Render r;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader(wav.createReaderFor(file.createInputStream().release(), true));

    if (reader == nullptr)
        return r;

    r.channels = static_cast<int>(reader->numChannels);
    r.length = reader->lengthInSamples;
    juce::AudioBuffer<float> audio(r.channels, static_cast<int>(r.length));
    reader->read(&audio, 0, static_cast<int>(r.length), 0, true, true);
    double sum = 0.0;

    for (int c = 0; c < r.channels; ++c)
        for (int i = 0; i < audio.getNumSamples(); ++i)
        {
            const auto x = audio.getSample(c, i);
            r.finite &= std::isfinite(x);
            sum += static_cast<double>(x) * x;
        }

    r.rms = r.length > 0 ? std::sqrt(sum / (static_cast<double>(r.length) * r.channels)) : 0.0;
    return r;
}

/** The violin bank the main job makes once, where it makes it. */
juce::File demoBanks(const juce::File& build)
{
    const auto banks = build.getChildFile("demo-banks");

    if (!banks.getChildFile("violin.qob").existsAsFile())
    {
        const auto bank = runTool({build.getChildFile("tools/runa_demo_bank_maker").getFullPathName(),
                                   banks.getFullPathName(), "--only", "violin"});
        EXPECT_EQ(bank.exitCode, 0) << bank.output;
    }

    return banks;
}

TEST(MainJob, RunsToTheEndAsTheReadmeRunsIt)
{
    const juce::File build(RUNA_BUILD_DIR);
    const auto tools = build.getChildFile("tools");

    const auto demo = runTool({tools.getChildFile("runa_demo").getFullPathName()});
    ASSERT_EQ(demo.exitCode, 0) << demo.output;
    EXPECT_TRUE(demo.output.contains("RunaScript:")) << "the demonstration ran to its last step";

    // a refusal it shows on purpose reads as one, not as a failure of the job
    EXPECT_TRUE(demo.output.contains("over the SampleMap dictionary is refused, as expected (\"Dictionary mismatch\")"))
        << demo.output;

    const auto banks = demoBanks(build);
    ASSERT_TRUE(banks.getChildFile("violin.qob").existsAsFile());

    // the renders go into this test's folder, not over the main job's own
    const auto out = juce::File::getCurrentWorkingDirectory().getChildFile("main-job");
    ASSERT_TRUE(out.createDirectory());
    const auto engineWav = out.getChildFile("demo-render.wav");
    const auto pluginWav = out.getChildFile("demo-plugin-render.wav");
    engineWav.deleteFile();
    pluginWav.deleteFile();

    const auto engine = runTool({tools.getChildFile("runa_engine_render").getFullPathName(), "--phrase", "--banks",
                                 banks.getFullPathName(), "--output", engineWav.getFullPathName()});
    ASSERT_EQ(engine.exitCode, 0) << engine.output;

    const auto plugin = runTool({tools.getChildFile("quarnorvel_host").getFullPathName(), "--phrase", "--banks",
                                 banks.getFullPathName(), "--output", pluginWav.getFullPathName()});
    ASSERT_EQ(plugin.exitCode, 0) << plugin.output;

    // the phrase at 48 kHz and the tail both programs render after it: 1.5
    // times the default room's decay of 2.4 s
    juce::AudioBuffer<float> phrase;
    GuitarPhrase::renderStereo(48000.0, phrase);
    const auto expectedLength = static_cast<juce::int64>(phrase.getNumSamples()) + 172800;

    for (const auto& file : {engineWav, pluginWav})
    {
        const auto r = readRender(file);
        EXPECT_EQ(r.channels, 2) << file.getFileName();
        EXPECT_EQ(r.length, expectedLength) << file.getFileName();
        EXPECT_TRUE(r.finite) << file.getFileName();
        EXPECT_GT(r.rms, 1.0e-3) << file.getFileName() << " is silent";
    }
}

// The host's picture of the editor shows what a user sees once the banks
// have loaded: the bank state "READY" in its green, not "NOT FOUND".
TEST(MainJob, TheEditorPictureShowsTheLoadedBank)
{
    if (juce::SystemStats::getEnvironmentVariable("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "no X display (run under xvfb-run)";

    const juce::File build(RUNA_BUILD_DIR);
    const auto banks = demoBanks(build);
    ASSERT_TRUE(banks.getChildFile("violin.qob").existsAsFile());

    const auto out = juce::File::getCurrentWorkingDirectory().getChildFile("editor-picture");
    ASSERT_TRUE(out.createDirectory());
    const auto png = out.getChildFile("editor.png");
    png.deleteFile();

    const auto run = runTool({build.getChildFile("tools/quarnorvel_host").getFullPathName(), "--phrase", "--tail",
                              "0.2", "--banks", banks.getFullPathName(), "--output",
                              out.getChildFile("render.wav").getFullPathName(), "--editor-png", png.getFullPathName()});
    ASSERT_EQ(run.exitCode, 0) << run.output;

    const auto image = juce::ImageFileFormat::loadFrom(png);
    ASSERT_EQ(image.getBounds(), juce::Rectangle<int>(0, 0, 1280, 760));

    // the bank state's label, right-aligned at (1040, 16, 220, 24)
    const auto ready = juce::Colour(0xff7fbf6a);
    const auto notFound = juce::Colour(0xff9c8f78);
    int readyPixels = 0, notFoundPixels = 0;

    const auto near = [](juce::Colour a, juce::Colour b)
    {
        return std::abs(a.getRed() - b.getRed()) + std::abs(a.getGreen() - b.getGreen()) +
                   std::abs(a.getBlue() - b.getBlue()) <
               24;
    };

    for (int y = 16; y < 40; ++y)
        for (int x = 1040; x < 1260; ++x)
        {
            const auto c = image.getPixelAt(x, y);
            readyPixels += near(c, ready) ? 1 : 0;
            notFoundPixels += near(c, notFound) ? 1 : 0;
        }

    EXPECT_GT(readyPixels, 40) << "the bank state shows in the colour of READY";
    EXPECT_LT(notFoundPixels, readyPixels);
}

// JOBS reaches the clang check as it reaches the build (and the test run).
TEST(BuildScripts, JobsSetsTheClangChecksJobs)
{
    const auto run = runTool(
        {"/usr/bin/env", "JOBS=0", "BUILD_DIR=" RUNA_BUILD_DIR, "bash", RUNA_SOURCE_DIR "/scripts/clang-check.sh"});
    EXPECT_EQ(run.exitCode, 2) << run.output;
    EXPECT_TRUE(run.output.contains("the number of jobs must be a whole number, 1 or more (it is \"0\")"))
        << run.output;
}

} // namespace
} // namespace runa
