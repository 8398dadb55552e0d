// The tools' files as a user meets them: paths in any script are taken and
// written as UTF-8, and a run that is interrupted (Ctrl-C, SIGTERM) or meets
// a full disk leaves what was there before and nothing else.

#include "tests/TemporaryFolder.h"
#include "tests/product/violin/ModelBankWriter.h"
#include "tests/tools/FolderSnapshot.h"
#include "tests/tools/ToolRun.h"
#include "tools/GuitarPhrase.h"
#include "tools/RenderFiles.h"

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <thread>

namespace runa
{
namespace
{

using test::runTool;
using test::snapshot;
using test::StartedTool;

const juce::File tools = juce::File(RUNA_BUILD_DIR).getChildFile("tools");

juce::String tool(const char* name)
{
    return tools.getChildFile(name).getFullPathName();
}

/** What the sound server's client of fluidsynth leaves in a temporary folder. */
const juce::StringArray soundServerFiles{"pulse-"};

class ToolFiles : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(folder.createDirectory()); }
    void TearDown() override { folder.deleteRecursively(); }

    /** A folder of one small bank the plug-in and the engine read. */
    juce::File makeBanks(const juce::String& name) const
    {
        const auto banks = folder.getChildFile(name);
        quarnorvel::ModelBankWriter writer;
        writer.recordings.push_back(quarnorvel::ModelBankWriter::sine(60, 0, 4800, 261.63, 48000.0));
        EXPECT_TRUE(banks.createDirectory());
        EXPECT_TRUE(writer.writeFile(banks.getChildFile("violin.qob").getFullPathName().toStdString()));
        return banks;
    }

    /** The built-in phrase, repeated to last about `seconds`, as a float WAV file. */
    juce::File writePhrase(const juce::File& file, double seconds) const
    {
        juce::AudioBuffer<float> phrase, input;
        GuitarPhrase::renderStereo(48000.0, phrase);
        const int repeats = juce::jmax(1, static_cast<int>(seconds * 48000.0 / phrase.getNumSamples()));
        input.setSize(2, phrase.getNumSamples() * repeats);

        for (int r = 0; r < repeats; ++r)
            for (int c = 0; c < 2; ++c)
                input.copyFrom(c, r * phrase.getNumSamples(), phrase, c, 0, phrase.getNumSamples());

        juce::String error;
        EXPECT_TRUE(file.getParentDirectory().createDirectory());
        EXPECT_TRUE(RenderFiles::writeWav(file, input, 48000.0, error)) << error;
        return file;
    }

    /** Empties the folder the runs write into and the one they take as the
        temporary folder, and puts an output there that a run would replace;
        returns what the first holds. */
    std::map<juce::String, juce::String> startAfresh() const
    {
        work.deleteRecursively();
        temporary.deleteRecursively();
        EXPECT_TRUE(work.createDirectory() && temporary.createDirectory());
        EXPECT_TRUE(output.replaceWithText("what was there"));
        return snapshot(work);
    }

    /** The run left the output and the temporary folder as they were. */
    void expectAsBefore(const std::map<juce::String, juce::String>& workBefore, const test::ToolRun& result) const
    {
        EXPECT_EQ(snapshot(work), workBefore) << result.output;
        EXPECT_EQ(snapshot(temporary, soundServerFiles), (std::map<juce::String, juce::String>{})) << result.output;
    }

    const juce::File folder = test::uniqueTempFolder("runa_tool_files");
    const juce::File work = folder.getChildFile("work");
    const juce::File temporary = folder.getChildFile("tmp");
    const juce::File output = work.getChildFile("out.wav");
};

// Paths holding letters beyond ASCII reach the file system as they were
// typed, in and out; an argument that is not UTF-8 is said to be so.
TEST_F(ToolFiles, PathsAreTakenAndWrittenAsUtf8)
{
    const auto banks = makeBanks(juce::String::fromUTF8("bänks 音"));
    const auto input = writePhrase(folder.getChildFile(juce::String::fromUTF8("gitarre ü/in 音.wav")), 1.0);
    const auto made = folder.getChildFile(juce::String::fromUTF8("gemacht ü/bänke 音"));
    const bool display = juce::SystemStats::getEnvironmentVariable("DISPLAY", {}).isNotEmpty();

    struct Case
    {
        const char* name;
        juce::StringArray args;
        juce::File written; ///< the file the run must write, by its UTF-8 name
    };

    const auto engineOut = folder.getChildFile(juce::String::fromUTF8("aus ü/engine 音.wav"));
    const auto hostOut = folder.getChildFile(juce::String::fromUTF8("aus ü/host 音.wav"));
    const auto gallery = folder.getChildFile(juce::String::fromUTF8("bilder ü/looks 音.png"));
    ASSERT_TRUE(engineOut.getParentDirectory().createDirectory());
    ASSERT_TRUE(gallery.getParentDirectory().createDirectory());

    std::vector<Case> cases = {
        {"bank maker",
         {tool("runa_demo_bank_maker"), made.getFullPathName(), "--only", "violin", "--step", "24"},
         made.getChildFile("violin.qob")},
        {"engine render",
         {tool("runa_engine_render"), "--input", input.getFullPathName(), "--banks", banks.getFullPathName(),
          "--output", engineOut.getFullPathName(), "--tail", "0"},
         engineOut},
        {"host",
         {tool("quarnorvel_host"), "--input", input.getFullPathName(), "--banks", banks.getFullPathName(), "--output",
          hostOut.getFullPathName(), "--tail", "0", "--settle", "0"},
         hostOut},
    };

    if (display)
        cases.push_back({"look gallery", {tool("runa_look_gallery"), gallery.getFullPathName()}, gallery});

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto run = runTool(c.args);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_TRUE(c.written.existsAsFile()) << run.output;
        EXPECT_TRUE(run.output.contains(c.written.getFullPathName())) << run.output;
        EXPECT_FALSE(run.output.contains(juce::String::fromUTF8("Ã"))) << run.output;
    }

    // the folders the bank maker made are those named, byte for byte
    EXPECT_EQ(folder.findChildFiles(juce::File::findDirectories, false, "gemacht*").size(), 1);
    EXPECT_TRUE(made.isDirectory());

    // bytes that are no UTF-8 text
    const std::string broken = folder.getChildFile("out").getFullPathName().toStdString() + "\xff.wav";
    const std::vector<std::string> brokenArgs[] = {
        {tool("runa_demo_bank_maker").toStdString(), broken},
        {tool("runa_engine_render").toStdString(), "--output", broken},
        {tool("quarnorvel_host").toStdString(), "--output", broken},
        {tool("runa_look_gallery").toStdString(), broken},
    };

    for (const auto& args : brokenArgs)
    {
        SCOPED_TRACE(args[0]);
        const auto before = snapshot(folder);
        StartedTool started(args, {});
        const auto run = started.finish();
        EXPECT_EQ(run.exitCode, 2) << run.output;
        EXPECT_TRUE(run.output.contains("is not UTF-8 text")) << run.output;
        EXPECT_EQ(snapshot(folder), before);
    }
}

/** Whether a process other than this one names the text in its command line
    (a child the tool left running). */
bool aProcessNames(const juce::String& text)
{
    for (const auto& entry : juce::File("/proc").findChildFiles(juce::File::findDirectories, false))
    {
        if (!entry.getFileName().containsOnly("0123456789") || entry.getFileName().getIntValue() == ::getpid())
            continue;

        juce::MemoryBlock bytes;

        if (entry.getChildFile("cmdline").loadFileAsData(bytes) && bytes.getSize() > 0 &&
            juce::String::fromUTF8(static_cast<const char*>(bytes.getData()), static_cast<int>(bytes.getSize()))
                .replaceCharacter(0, ' ')
                .contains(text))
            return true;
    }

    return false;
}

/** Files, folders and links below a folder, hidden ones too. */
int countEntries(const juce::File& folder)
{
    return folder.findChildFiles(juce::File::findFilesAndDirectories, true, "*", juce::File::FollowSymlinks::no).size();
}

// Ctrl-C or SIGTERM at a point of a run: the output it would replace, its
// temporary home and work files, the folders it made are as before the run
// (the run is ended by the signal, and no child program runs on).
TEST_F(ToolFiles, AnInterruptedRunLeavesWhatWasThere)
{
    const auto banks = makeBanks("banks");
    const auto input = writePhrase(folder.getChildFile("input/long.wav"), 90.0);

    struct Case
    {
        const char* name;
        juce::StringArray args;
        /** "output": once the run has made a file; "home": once its temporary
            home holds the bank; "written": once its output holds a megabyte;
            "render": once fluidsynth writes; "staged": once a bank or a
            render is done but not yet in place; "picture": once it says it
            opens the editor for the picture, its render written. */
        const char* point;
    };

    const auto set = work.getChildFile("new/set").getFullPathName();

    std::vector<Case> cases = {
        {"engine render, output being made",
         {tool("runa_engine_render"), "--input", input.getFullPathName(), "--banks", banks.getFullPathName(),
          "--output", output.getFullPathName()},
         "output"},
        {"host, streamed render",
         {tool("quarnorvel_host"), "--input", input.getFullPathName(), "--banks", banks.getFullPathName(), "--output",
          output.getFullPathName()},
         "written"},
        {"host, state round trip",
         {tool("quarnorvel_host"), "--phrase", "--state-roundtrip", "--banks", banks.getFullPathName(), "--output",
          output.getFullPathName()},
         "home"},
        {"bank maker, fluidsynth rendering",
         {tool("runa_demo_bank_maker"), work.getChildFile("new/banks").getFullPathName(), "--only", "violin"},
         "render"},
        {"bank maker, between banks",
         {tool("runa_demo_bank_maker"), work.getChildFile("new/banks").getFullPathName(), "--only", "violin", "--only",
          "viola", "--only", "cello", "--step", "12"},
         "staged"},
        {"dictionary trainer",
         {tool("runa_dictionary_trainer"), work.getChildFile("new/dictionaries").getFullPathName()},
         "output"},
        {"tracking set maker, plucked-string model",
         {tool("runa_tracking_set_maker"), set, "--fonts", "pluck"},
         "staged"},
        {"tracking set maker, fluidsynth", {tool("runa_tracking_set_maker"), set, "--fonts", "timgm6mb"}, "staged"},
    };

    if (juce::SystemStats::getEnvironmentVariable("DISPLAY", {}).isNotEmpty())
        cases.push_back({"host, editor picture",
                         {tool("quarnorvel_host"), "--input", input.getFullPathName(), "--banks",
                          banks.getFullPathName(), "--output", output.getFullPathName(), "--editor-png",
                          work.getChildFile("editor.png").getFullPathName(), "--tail", "0"},
                         "picture"});

    for (const auto& c : cases)
    {
        for (const int signalNumber : {SIGINT, SIGTERM})
        {
            SCOPED_TRACE(juce::String(c.name) + ", signal " + juce::String(signalNumber));
            const auto workBefore = startAfresh();
            const int entriesBefore = countEntries(work) + countEntries(temporary);

            StartedTool run(c.args, {"TMPDIR=" + temporary.getFullPathName()});
            ASSERT_TRUE(run.started());

            const bool atPoint = run.waitUntil(
                [&]
                {
                    const juce::String point(c.point);

                    // the line shows in the log while the run goes on
                    if (point == "picture")
                        return run.outputSoFar().contains("editor: opening it for its picture");

                    if (point == "render")
                        return !temporary.findChildFiles(juce::File::findFiles, true, "*.wav").isEmpty();

                    if (point == "staged")
                        return !work.findChildFiles(juce::File::findFiles, true, "*.qob").isEmpty() ||
                               !work.getChildFile("new").findChildFiles(juce::File::findFiles, true, "*.wav").isEmpty();

                    if (point == "home" || point == "written")
                    {
                        const auto links = temporary.findChildFiles(juce::File::findFiles, true, "violin.qob");
                        const auto parts = work.findChildFiles(juce::File::findFiles, false, ".out.wav*");

                        if (links.isEmpty() ||
                            (point == "written" && (parts.isEmpty() || parts[0].getSize() < (1 << 20))))
                            return false;
                    }

                    return countEntries(work) + countEntries(temporary) > entriesBefore;
                });
            ASSERT_TRUE(atPoint) << "the run ended before the point:\n" << run.finish().output;

            run.signal(signalNumber);
            const auto result = run.finish();
            EXPECT_EQ(result.exitCode, 128 + signalNumber) << result.output;
            expectAsBefore(workBefore, result);

            // what it printed before the signal is not lost with it
            if (juce::String(c.point) == "picture")
            {
                EXPECT_TRUE(result.output.contains("rendered: ")) << result.output;
            }

            // the children the makers ran go with them
            for (int i = 0; i < 400 && aProcessNames(folder.getFullPathName()); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));

            EXPECT_FALSE(aProcessNames(folder.getFullPathName()));
        }
    }
}

// A disk that fills up (a file-size limit here): the run fails and says why,
// and leaves what was there.
TEST_F(ToolFiles, ARunThatMeetsAFullDiskLeavesWhatWasThere)
{
    const auto banks = makeBanks("banks");
    const auto input = writePhrase(folder.getChildFile("input/phrase.wav"), 8.0);

    struct Case
    {
        const char* name;
        juce::StringArray args;
        int kilobytes; ///< the limit: 1024 is less than a second of the output, 0 leaves no byte
        const char* expected;
    };

    const auto limit = "the file would be larger than the limit on file size (File too large)";
    const auto midi = "the MIDI file for fluidsynth cannot be written";
    const auto flac = work.getChildFile("out.flac").getFullPathName();
    const auto aiff = work.getChildFile("out.aiff").getFullPathName();

    const Case cases[] = {
        {"engine render",
         {tool("runa_engine_render"), "--input", input.getFullPathName(), "--output", output.getFullPathName()},
         1024,
         limit},
        {"host, streamed render",
         {tool("quarnorvel_host"), "--input", input.getFullPathName(), "--banks", banks.getFullPathName(), "--output",
          output.getFullPathName(), "--settle", "0"},
         1024,
         limit},
        {"host, state round trip",
         {tool("quarnorvel_host"), "--phrase", "--state-roundtrip", "--offline", "--banks", banks.getFullPathName(),
          "--output", output.getFullPathName(), "--settle", "0"},
         1024,
         limit},
        {"engine render, FLAC", {tool("runa_engine_render"), "--phrase", "--output", flac}, 0, limit},
        {"engine render, AIFF", {tool("runa_engine_render"), "--phrase", "--output", aiff}, 0, limit},
        {"host, FLAC", {tool("quarnorvel_host"), "--phrase", "--settle", "0", "--output", flac}, 0, limit},
        {"bank maker",
         {tool("runa_demo_bank_maker"), work.getChildFile("new/banks").getFullPathName(), "--only", "violin"},
         1024,
         "fluidsynth failed"},
        {"bank maker, its MIDI file",
         {tool("runa_demo_bank_maker"), work.getChildFile("new/banks").getFullPathName(), "--only", "violin"},
         0,
         midi},
        {"tracking set maker, its MIDI file",
         {tool("runa_tracking_set_maker"), work.getChildFile("new/set").getFullPathName(), "--fonts", "timgm6mb"},
         0,
         midi},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto workBefore = startAfresh();

        // through pipes: a log file would meet the limit too
        juce::StringArray args{"/usr/bin/env", "TMPDIR=" + temporary.getFullPathName()};
        args.addArray(c.args);
        const auto result = runTool(test::withFileSizeLimit(c.kilobytes, args));
        EXPECT_EQ(result.exitCode, 1) << result.output;
        EXPECT_TRUE(result.output.contains("error: ") && result.output.contains(c.expected)) << result.output;
        // the true cause, not what the tools once said of it
        EXPECT_FALSE(result.output.contains("cannot write 24-bit") || result.output.contains("cannot load the sound"))
            << result.output;
        expectAsBefore(workBefore, result);
    }
}

// A disk that is full (a small file system; where none can be made, a
// file-size limit stands in for one): the run says the disk is full, naming
// the file it could not write, and leaves what was there.
TEST_F(ToolFiles, AFullDiskIsNamedAsTheCause)
{
    const auto flac = work.getChildFile("out.flac").getFullPathName();
    const auto aiff = work.getChildFile("out.aiff").getFullPathName();
    const auto set = work.getChildFile("new/set");

    struct Case
    {
        const char* name;
        juce::StringArray args;
        juce::File disk;      ///< the folder on the full disk
        juce::String written; ///< the file the run could not write, as it names it
    };

    const Case cases[] = {
        {"engine render, WAV",
         {tool("runa_engine_render"), "--phrase", "--output", output.getFullPathName()},
         work,
         output.getFullPathName()},
        {"engine render, FLAC", {tool("runa_engine_render"), "--phrase", "--output", flac}, work, flac},
        {"engine render, AIFF", {tool("runa_engine_render"), "--phrase", "--output", aiff}, work, aiff},
        {"host, WAV",
         {tool("quarnorvel_host"), "--phrase", "--settle", "0", "--output", output.getFullPathName()},
         work,
         output.getFullPathName()},
        {"host, FLAC", {tool("quarnorvel_host"), "--phrase", "--settle", "0", "--output", flac}, work, flac},
        {"bank maker, a full temporary folder",
         {tool("runa_demo_bank_maker"), work.getChildFile("new/banks").getFullPathName(), "--only", "violin"},
         temporary,
         temporary.getChildFile("runa_demo_bank_maker_").getFullPathName()},
        {"tracking set maker",
         {tool("runa_tracking_set_maker"), set.getFullPathName(), "--fonts", "timgm6mb"},
         work,
         set.getChildFile("timgm6mb/").getFullPathName()},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto workBefore = startAfresh();
        juce::StringArray args{"/usr/bin/env", "TMPDIR=" + temporary.getFullPathName()};
        args.addArray(c.args);
        const auto result = test::runOnSmallDisk(c.disk, 0, args);

        if (result.exitCode == -1)
            GTEST_SKIP() << "no small file system can be made here (a user namespace is needed)";

        EXPECT_EQ(result.exitCode, 1) << result.output;
        EXPECT_TRUE(result.output.contains("error: ") && result.output.contains("writing \"" + c.written) &&
                    result.output.contains("the disk is full (No space left on device)"))
            << result.output;
        EXPECT_FALSE(result.output.contains("cannot write 24-bit") || result.output.contains("cannot load the sound"))
            << result.output;
        expectAsBefore(workBefore, result);
    }
}

// The dictionary trainer on a full disk, in a folder of dictionaries or a
// new one: the run fails naming the disk and the dictionary it could not
// write, and the folder is as it was.
TEST_F(ToolFiles, TheDictionaryTrainerOnAFullDiskLeavesTheDictionariesAsTheyWere)
{
    startAfresh();
    const auto dictionaries = work.getChildFile("dictionaries");
    const auto made = runTool({tool("runa_dictionary_trainer"), dictionaries.getFullPathName()});
    ASSERT_EQ(made.exitCode, 0) << made.output;
    const auto before = snapshot(work);

    struct Case
    {
        const char* name;
        juce::File folder;
        int freeKilobytes; ///< below 0: a file-size limit of 100 KB instead of a small disk
        const char* expected;
    };

    const Case cases[] = {
        {"a file-size limit", dictionaries, -1, "File too large"},
        {"108 KB free", dictionaries, 108, "the disk is full (No space left on device)"},
        {"a new folder, 200 KB free", work.getChildFile("new/dictionaries"), 200,
         "the disk is full (No space left on device)"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const juce::StringArray args{tool("runa_dictionary_trainer"), c.folder.getFullPathName()};
        const auto result = c.freeKilobytes < 0 ? runTool(test::withFileSizeLimit(100, args))
                                                : test::runOnSmallDisk(work, c.freeKilobytes, args);

        if (result.exitCode == -1)
        {
            std::cout << "[ SKIPPED  ] " << c.name << ": no small file system can be made here\n";
            continue;
        }

        EXPECT_EQ(result.exitCode, 1) << result.output;
        EXPECT_TRUE(result.output.contains("error: writing \"" + c.folder.getFullPathName() + "/") &&
                    result.output.contains(c.expected))
            << result.output;
        EXPECT_TRUE(result.output.contains("error: no dictionary is written into " + c.folder.getFullPathName() +
                                           ", which is as it was"))
            << result.output;
        EXPECT_EQ(snapshot(work), before) << result.output;
    }
}

/** The format a reader of the toolkit takes the file for, and its audio. */
juce::String readFormat(const juce::File& file, juce::AudioBuffer<float>& audio)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(file));

    if (reader == nullptr)
        return "none";

    audio.setSize(static_cast<int>(reader->numChannels), static_cast<int>(reader->lengthInSamples));
    reader->read(&audio, 0, audio.getNumSamples(), 0, true, true);
    return reader->getFormatName() + " " + juce::String(reader->bitsPerSample) +
           (reader->usesFloatingPointData ? " float" : "");
}

// The render is written in the format its name's extension names; any other
// name is refused before any work, with the formats that are written.
TEST_F(ToolFiles, TheOutputIsWrittenInTheFormatItsNameGives)
{
    struct Written
    {
        const char* name;
        const char* format;
    };

    const Written written[] = {{"out.wav", "WAV file 32 float"},
                               {"OUT.WAV", "WAV file 32 float"},
                               {"out.flac", "FLAC file 24"},
                               {"out.aif", "AIFF file 24"},
                               {"out.aiff", "AIFF file 24"}};
    const char* const refused[] = {"out.mp3", "out", "out.ogg"};

    for (const auto& program :
         {juce::StringArray{tool("runa_engine_render")}, juce::StringArray{tool("quarnorvel_host"), "--settle", "0"}})
    {
        SCOPED_TRACE(program[0]);
        startAfresh();
        juce::AudioBuffer<float> reference;

        for (const auto& w : written)
        {
            SCOPED_TRACE(w.name);
            auto args = program;
            args.addArray({"--phrase", "--tail", "0", "--output", work.getChildFile(w.name).getFullPathName()});
            const auto run = runTool(args);
            ASSERT_EQ(run.exitCode, 0) << run.output;

            juce::AudioBuffer<float> audio;
            EXPECT_EQ(readFormat(work.getChildFile(w.name), audio), w.format) << run.output;

            // a float WAV with the format's extension size and its frame count, as readers expect
            if (juce::String(w.format).contains("float"))
            {
                juce::MemoryBlock head;
                ASSERT_TRUE(work.getChildFile(w.name).loadFileAsData(head) && head.getSize() > 94);
                const auto* bytes = static_cast<const char*>(head.getData());
                EXPECT_EQ(std::memcmp(bytes + 48, "fmt \x12\0\0\0\x03\0", 10), 0);
                EXPECT_EQ(std::memcmp(bytes + 74, "fact", 4), 0);
            }
            EXPECT_TRUE(run.output.contains(juce::String("(") +
                                            (juce::String(w.format).contains("FLAC")   ? "24-bit FLAC"
                                             : juce::String(w.format).contains("AIFF") ? "24-bit AIFF"
                                                                                       : "32-bit float WAV") +
                                            ")"))
                << run.output;

            // the same audio, to the 24 bits of a whole-number format
            if (reference.getNumSamples() == 0)
                reference = audio;

            ASSERT_EQ(audio.getNumSamples(), reference.getNumSamples());

            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < audio.getNumSamples(); i += 7)
                    ASSERT_NEAR(audio.getSample(c, i), reference.getSample(c, i), 2.0e-7f);
        }

        for (const auto* name : refused)
        {
            SCOPED_TRACE(name);
            const auto before = snapshot(work);
            auto args = program;
            args.addArray({"--phrase", "--output", work.getChildFile(name).getFullPathName()});
            const auto run = runTool(args);
            EXPECT_EQ(run.exitCode, 2) << run.output;
            EXPECT_TRUE(
                run.output.contains("error: cannot write \"" + work.getChildFile(name).getFullPathName() + "\"") &&
                run.output.contains("the output is written as WAV (\".wav\", 32-bit float), FLAC "
                                    "(\".flac\", 24-bit) or AIFF (\".aif\" or \".aiff\", 24-bit)"))
                << run.output;
            EXPECT_FALSE(run.output.contains("input:")) << "refused only after some work:\n" << run.output;
            EXPECT_EQ(snapshot(work), before);
        }
    }

    // over full scale, a file of whole numbers holds the audio clipped
    const auto loud = runTool({tool("runa_engine_render"), "--phrase", "--tail", "0", "out_vol=12", "--output",
                               work.getChildFile("loud.flac").getFullPathName()});
    EXPECT_TRUE(loud.output.contains("over full scale (the 24-bit FLAC file holds it clipped there)")) << loud.output;
}

/** A fluidsynth that renders every instrument as fluidsynth does but the
    viola, for which it runs the shell lines (with the output file in $out). */
juce::File writeFakeFluidsynth(const juce::File& file, const juce::String& violaLines)
{
    EXPECT_TRUE(file.replaceWithText("#!/bin/sh\n"
                                     "out=\"\"; previous=\"\"\n"
                                     "for a in \"$@\"; do [ \"$previous\" = -F ] && out=\"$a\"; previous=\"$a\"; done\n"
                                     "case \"$out\" in\n"
                                     "*viola.wav)\n" +
                                         violaLines +
                                         "\n;;\n"
                                         "*) exec fluidsynth \"$@\" ;;\n"
                                         "esac\n",
                                     false, false, "\n"));
    EXPECT_TRUE(file.setExecutePermission(true));
    return file;
}

// A render fluidsynth did not complete (its status, a file shorter than the
// MIDI file, a write error it only printed) fails the run with its cause,
// and no bank of the run shows: not the viola's, nor the violin's made
// before it, in a folder that was there or one the run would make.
TEST_F(ToolFiles, ABankFromARenderThatIsNotWholeIsNeverMade)
{
    juce::AudioBuffer<float> second(2, 48000);
    second.clear();
    juce::String error;
    const auto shortWav = folder.getChildFile("short.wav");
    ASSERT_TRUE(RenderFiles::writeWav(shortWav, second, 48000.0, error)) << error;
    const auto copyShort = "cp '" + shortWav.getFullPathName() + "' \"$out\"";

    struct Case
    {
        const char* name;
        juce::String violaLines;
        const char* expected;
    };

    const Case cases[] = {
        {"status 3 after a part", "head -c 5000 '" + shortWav.getFullPathName() + "' > \"$out\"; exit 3",
         "fluidsynth.sh failed: ended with status 3"},
        {"status 0, the file shorter than asked", copyShort + "; exit 0",
         "holds 1.0 s of the 14.9 s asked (it was cut short)"},
        {"status 0, a write error said",
         copyShort + "; echo 'fluidsynth: error: Audio file write error: No space left on device.' >&2; exit 0",
         "failed: it could not write the whole render:\nfluidsynth: error: Audio file write error"},
    };

    for (const auto& c : cases)
    {
        const auto fake = writeFakeFluidsynth(folder.getChildFile("fluidsynth.sh"), c.violaLines);

        for (const auto* into : {"banks", "new/banks"})
        {
            SCOPED_TRACE(juce::String(c.name) + ", into " + into);
            startAfresh();
            ASSERT_TRUE(work.getChildFile("banks/violin.qob").create().wasOk());
            ASSERT_TRUE(work.getChildFile("banks/violin.qob").replaceWithText("the bank that was there"));
            const auto withBank = snapshot(work);

            StartedTool run({tool("runa_demo_bank_maker"), work.getChildFile(into).getFullPathName(), "--only",
                             "violin", "--only", "viola", "--step", "24", "--fluidsynth", fake.getFullPathName()},
                            {"TMPDIR=" + temporary.getFullPathName()});
            const auto result = run.finish();
            EXPECT_EQ(result.exitCode, 1) << result.output;
            EXPECT_TRUE(result.output.contains("violin: rendered")) << result.output;
            EXPECT_TRUE(result.output.contains("error: ") && result.output.contains(c.expected)) << result.output;
            EXPECT_TRUE(
                result.output.contains("error: no bank is written into " + work.getChildFile(into).getFullPathName()))
                << result.output;
            expectAsBefore(withBank, result);
        }
    }
}

/** A file system of a few megabytes mounted on a folder while it lives
    (mounting needs root). */
struct SmallFileSystem
{
    SmallFileSystem(const juce::File& folder, int megabytes) : at(folder)
    {
        mounted = runTool({"mount", "-t", "tmpfs", "-o", "size=" + juce::String(megabytes) + "m", "tmpfs",
                           at.getFullPathName()})
                      .exitCode == 0;
    }

    ~SmallFileSystem()
    {
        if (mounted)
            runTool({"umount", at.getFullPathName()});
    }

    juce::File at;
    bool mounted = false;
};

// The temporary folder on a full disk: fluidsynth's render stops short with
// status 0, and the bank maker fails with the cause and makes no bank.
TEST_F(ToolFiles, ABankMakerWhoseTemporaryFolderFillsUpFailsWithTheCause)
{
    const auto workBefore = startAfresh();
    const SmallFileSystem small(temporary, 3);

    if (!small.mounted)
        GTEST_SKIP() << "no small file system can be mounted here (that needs root)";

    StartedTool run(
        {tool("runa_demo_bank_maker"), work.getChildFile("new/banks").getFullPathName(), "--only", "violin"},
        {"TMPDIR=" + temporary.getFullPathName()});
    const auto result = run.finish();
    EXPECT_EQ(result.exitCode, 1) << result.output;
    EXPECT_TRUE(result.output.contains("fluidsynth failed: it could not write the whole render")) << result.output;
    EXPECT_TRUE(result.output.contains("No space left on device")) << result.output;
    expectAsBefore(workBefore, result);
}

} // namespace
} // namespace runa
