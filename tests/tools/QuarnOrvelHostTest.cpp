// quarnorvel_host and the build's other tools as a user runs them: what they
// cannot do is said before any work, and what they can do still gets done.

#include "tests/TemporaryFolder.h"
#include "tests/product/violin/ModelBankWriter.h"
#include "tests/tools/ToolRun.h"
#include "tools/RenderFiles.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <memory>
#include <vector>

#include <sys/resource.h>

namespace runa
{
namespace
{

using test::runTool;

const juce::File tools = juce::File(RUNA_BUILD_DIR).getChildFile("tools");

juce::String host()
{
    return tools.getChildFile("quarnorvel_host").getFullPathName();
}

class QuarnOrvelHost : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(folder.createDirectory()); }
    void TearDown() override { folder.deleteRecursively(); }

    /** A small bank a plug-in reads: one looped sine. */
    std::vector<std::uint8_t> bankBytes() const
    {
        quarnorvel::ModelBankWriter writer;
        writer.recordings.push_back(quarnorvel::ModelBankWriter::sine(60, 0, 4800, 261.63, 48000.0));
        return writer.toBytes();
    }

    /** A mono 16-bit WAV file of a plucked string, written a second at a time. */
    juce::File writeInput(const juce::String& name, int seconds) const
    {
        const auto file = folder.getChildFile(name);
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer(
            wav.createWriterFor(new juce::FileOutputStream(file), 48000.0, 1, 16, {}, 0));
        juce::AudioBuffer<float> second(1, 48000);

        for (int i = 0; i < 48000; ++i)
            second.setSample(0, i, static_cast<float>(0.4 * std::exp(-4.0 * i / 48000.0) * std::sin(0.0288 * i)));

        for (int s = 0; s < seconds; ++s)
            writer->writeFromAudioSampleBuffer(second, 0, 48000);

        return file;
    }

    const juce::File folder = test::uniqueTempFolder("runa_quarnorvel_host");
};

// A bank the plug-in or the engine cannot read is named before the render,
// which then goes on without the sampled voice, as the plug-in plays in a DAW.
TEST_F(QuarnOrvelHost, ABankThatCannotBeReadIsNamedAndTheRenderGoesOn)
{
    const auto good = bankBytes();
    const std::vector<std::uint8_t> truncated(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
    std::vector<std::uint8_t> noise(5000);
    juce::Random random(146);

    for (auto& b : noise)
        b = static_cast<std::uint8_t>(random.nextInt(256));

    struct Case
    {
        const char* name;
        const char* file;
        std::vector<std::uint8_t> bytes;
        const char* expected;
    };

    const Case cases[] = {
        {"readable", "violin.qob", good, nullptr},
        {"truncated", "violin.qob", truncated, "warning: bank \"violin\": ERROR"},
        {"random", "violin.qob", noise, "warning: bank \"violin\": ERROR"},
        {"empty", "violin.qob", {}, "warning: bank \"violin\": ERROR"},
        {"missing", "viola.qob", good, "warning: bank \"violin\": NOT FOUND"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto banks = folder.getChildFile(c.name);
        ASSERT_TRUE(banks.createDirectory());
        const auto bank = banks.getChildFile(c.file);
        ASSERT_TRUE(c.bytes.empty() ? bank.create().wasOk() : bank.replaceWithData(c.bytes.data(), c.bytes.size()));
        const auto output = folder.getChildFile(juce::String(c.name) + ".wav");

        // the engine render says the same of its banks
        for (const auto& program :
             {juce::StringArray{host(), "--settle", "0"},
              juce::StringArray{juce::File(RUNA_BUILD_DIR).getChildFile("tools/runa_engine_render").getFullPathName()}})
        {
            SCOPED_TRACE(program[0]);
            output.deleteFile();
            auto args = program;
            args.addArray(
                {"--phrase", "--tail", "0", "--banks", banks.getFullPathName(), "--output", output.getFullPathName()});
            const auto run = runTool(args);
            EXPECT_EQ(run.exitCode, 0) << run.output;
            EXPECT_TRUE(output.existsAsFile());

            if (c.expected != nullptr)
                EXPECT_TRUE(run.output.contains(c.expected)) << run.output;
            else
                EXPECT_FALSE(run.output.contains("warning")) << run.output;
        }
    }
}

// Outputs that cannot be written fail at once, not after the render.
TEST_F(QuarnOrvelHost, AnOutputThatCannotBeWrittenFailsBeforeTheRender)
{
    const auto missing = folder.getChildFile("missing");

    struct Case
    {
        const char* name;
        juce::StringArray args;
        juce::String expected;
    };

    // the words the engine render uses too
    const auto noFolder = [&](const char* name)
    {
        return "cannot write \"" + missing.getChildFile(name).getFullPathName() + "\": there is no folder \"" +
               missing.getFullPathName() + "\"";
    };
    const auto aFolder = "cannot write \"" + folder.getFullPathName() + "\": it is a folder";

    const Case cases[] = {
        {"output into a missing folder",
         {"--output", missing.getChildFile("out.wav").getFullPathName()},
         noFolder("out.wav")},
        {"output onto a folder", {"--output", folder.getFullPathName()}, aFolder},
        {"picture into a missing folder",
         {"--output", folder.getChildFile("a.wav").getFullPathName(), "--editor-png",
          missing.getChildFile("e.png").getFullPathName()},
         noFolder("e.png")},
        {"picture onto a folder",
         {"--output", folder.getChildFile("b.wav").getFullPathName(), "--editor-png", folder.getFullPathName()},
         aFolder},
        {"output into a folder that takes no file", {"--output", "/sys/out.wav"}, "cannot write into the folder"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        juce::StringArray args{host(), "--phrase"};
        args.addArray(c.args);
        const auto run = runTool(args);
        EXPECT_EQ(run.exitCode, 2) << run.output;
        EXPECT_TRUE(run.output.contains("error: ") && run.output.contains(c.expected)) << run.output;
        EXPECT_FALSE(run.output.contains("rendered")) << run.output;
    }

    // no display for the picture
    const auto output = folder.getChildFile("c.wav");
    const auto run = runTool({"/usr/bin/env", "-u", "DISPLAY", host(), "--phrase", "--output", output.getFullPathName(),
                              "--editor-png", folder.getChildFile("e.png").getFullPathName()});
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_TRUE(run.output.contains("no X display")) << run.output;
    EXPECT_FALSE(run.output.contains("rendered")) << run.output;
}

// A picture that fails after the render (the disk full) leaves the render's
// WAV file, and says why it failed.
TEST_F(QuarnOrvelHost, APictureThatFailsLeavesTheWav)
{
    if (juce::SystemStats::getEnvironmentVariable("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "no X display (run under xvfb-run)";

    // a WAV file of a few kilobytes, a picture of far more
    juce::AudioBuffer<float> shortInput(2, 2400);
    shortInput.clear();
    const auto input = folder.getChildFile("short.wav");
    juce::String error;
    ASSERT_TRUE(RenderFiles::writeWav(input, shortInput, 48000.0, error)) << error;

    const auto output = folder.getChildFile("render.wav");
    const auto picture = folder.getChildFile("editor.png");
    const auto run =
        runTool(test::withFileSizeLimit(64, {host(), "--input", input.getFullPathName(), "--tail", "0", "--output",
                                             output.getFullPathName(), "--editor-png", picture.getFullPathName()}));
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_TRUE(run.output.contains("error: writing \"" + picture.getFullPathName() +
                                    "\" failed: the file would be larger than the limit on file size (File too large)"))
        << run.output;
    EXPECT_FALSE(picture.exists());

    juce::AudioBuffer<float> audio;
    double rate = 0.0;
    EXPECT_TRUE(RenderFiles::read(output, audio, rate, error)) << error;
    EXPECT_EQ(audio.getNumSamples(), 2400);
}

// A file cut short is said to be so, and renders what it holds.
TEST_F(QuarnOrvelHost, AnInputCutShortIsSaidToBe)
{
    const auto whole = writeInput("whole.wav", 2);
    juce::MemoryBlock bytes;
    ASSERT_TRUE(whole.loadFileAsData(bytes));
    const auto cut = folder.getChildFile("cut.wav");
    ASSERT_TRUE(cut.replaceWithData(bytes.getData(), bytes.getSize() / 2));

    const auto output = folder.getChildFile("out.wav");
    const auto run =
        runTool({host(), "--input", cut.getFullPathName(), "--tail", "0", "--output", output.getFullPathName()});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(run.output.contains("warning: ") && run.output.contains("of the 96000 frames its header claims"))
        << run.output;
}

// A long render shows how far it has come, the host's as the engine's; the
// host holds no copy of its input or output: it reads, renders and writes a
// chunk at a time.
TEST_F(QuarnOrvelHost, ALongRenderShowsItsProgressAndIsNotHeldWhole)
{
    const auto input = writeInput("long.wav", 180);
    const auto output = folder.getChildFile("out.wav");

    // the host first: the children's peak memory is the largest of any so far
    for (const auto& program : {host(), tools.getChildFile("runa_engine_render").getFullPathName()})
    {
        SCOPED_TRACE(program);
        const auto run =
            runTool({program, "--input", input.getFullPathName(), "--tail", "0", "--output", output.getFullPathName()});
        ASSERT_EQ(run.exitCode, 0) << run.output;

        for (int percent = 10; percent <= 100; percent += 10)
            EXPECT_TRUE(run.output.contains("rendering: " + juce::String(percent) + " % (")) << run.output;

        if (program == host())
        {
            // three minutes of stereo float are 69 MB a copy
            rusage usage{};
            ASSERT_EQ(getrusage(RUSAGE_CHILDREN, &usage), 0);
            EXPECT_LT(usage.ru_maxrss, 150 * 1024) << "kB at most";
        }

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader(
            wav.createReaderFor(output.createInputStream().release(), true));
        ASSERT_NE(reader, nullptr);
        EXPECT_EQ(reader->lengthInSamples, 180 * 48000);
    }
}

// --help prints the usage; an option is never taken for a folder to write into.
TEST(ToolUsage, HelpPrintsTheUsageAndNoOptionBecomesAFolder)
{
    const auto cwd = juce::File::getCurrentWorkingDirectory();

    for (const char* program :
         {"runa_dictionary_trainer", "runa_interface_image_render", "runa_demo_bank_maker", "runa_look_gallery"})
    {
        for (const char* option : {"--help", "-h", "--folder"})
        {
            SCOPED_TRACE(juce::String(program) + " " + option);
            cwd.getChildFile(option).deleteRecursively();
            const auto run = runTool({tools.getChildFile(program).getFullPathName(), option});

            EXPECT_EQ(run.exitCode, juce::String(option) == "--folder" ? 2 : 0) << run.output;
            EXPECT_TRUE(run.output.contains("usage: ")) << run.output;
            EXPECT_FALSE(cwd.getChildFile(option).exists());
            cwd.getChildFile(option).deleteRecursively();
        }
    }
}

} // namespace
} // namespace runa
