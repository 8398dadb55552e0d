// What the tools say: every mistake a user can make and every input that
// cannot be rendered gets its own message naming the true cause, and no
// tool goes on with something else in silence.

#include "tests/TemporaryFolder.h"
#include "tests/tools/FolderSnapshot.h"
#include "tests/tools/ToolRun.h"
#include "tools/GuitarPhrase.h"
#include "tools/RenderFiles.h"

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstring>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace runa
{
namespace
{

using test::runTool;
using test::snapshot;

// Root of the programs under test, from the build directory the build passes in as RUNA_BUILD_DIR,
// so the tests run the tools of their own build and not installed ones.
const juce::File tools = juce::File(RUNA_BUILD_DIR).getChildFile("tools");

// Gives the full path for a command line. It does not look whether the program exists, so a tool
// that was not built shows up as a failed run in the test that starts it.
juce::String tool(const char* name)
{
    return tools.getChildFile(name).getFullPathName();
}

/** A WAV header of 16-bit PCM and its frames of silence. */
juce::MemoryBlock wavBytes(std::uint32_t rate, int channels, int frames)
{
    // The stream writes its numbers in little-endian order, as RIFF wants, so the bytes come out
    // as a file would hold them.
    juce::MemoryOutputStream out;
    const auto bytesPerFrame = static_cast<std::uint32_t>(2 * channels);
    // With 0 frames this is 0: the file is then its 44 header bytes alone, well formed but without
    // audio.
    const auto dataBytes = bytesPerFrame * static_cast<std::uint32_t>(frames);
    out.write("RIFF", 4);
    // The RIFF size counts what follows it: 4 bytes of "WAVE", 8 + 16 of the format chunk and 8 of
    // the data chunk's header make 36, then the samples.
    out.writeInt(static_cast<int>(36 + dataBytes));
    out.write("WAVEfmt ", 8);
    out.writeInt(16);
    out.writeShort(1);
    out.writeShort(static_cast<short>(channels));
    // The cast keeps the 32 bits as they are: 4000000000 turns into a negative int, but a reader
    // that takes the field as unsigned gets 4000000000 back.
    out.writeInt(static_cast<int>(rate));
    // This product is unsigned and may wrap without harm: 4000000000 * 2 is stored as 3705032704.
    // The 4 GHz case therefore has a byte rate that does not match its sample rate.
    out.writeInt(static_cast<int>(rate * bytesPerFrame));
    out.writeShort(static_cast<short>(bytesPerFrame));
    out.writeShort(16);
    out.write("data", 4);
    out.writeInt(static_cast<int>(dataBytes));
    out.writeRepeatedByte(0, dataBytes);
    return out.getMemoryBlock();
}

/** A WAV file of its format chunk's fields and sample bytes, the data chunk
    first or last. */
juce::MemoryBlock wavOf(int tag, int channels, int bits, const juce::MemoryBlock& samples, bool dataFirst)
{
    // The format chunk is built in a stream of its own, because its size must be known for the
    // RIFF header before either chunk is written.
    juce::MemoryOutputStream fmt, out;
    fmt.writeShort(static_cast<short>(tag));
    fmt.writeShort(static_cast<short>(channels));
    fmt.writeInt(48000);
    // Bytes per second at the fixed 48 kHz. For 2 channels of 64 bits it is 48000 * 2 * 64 / 8 =
    // 768000, and the frame size below is 16.
    fmt.writeInt(48000 * channels * bits / 8);
    fmt.writeShort(static_cast<short>(channels * bits / 8));
    fmt.writeShort(static_cast<short>(bits));

    // Writes one chunk as id, size and bytes. It adds no padding byte, which RIFF asks for after a
    // chunk of odd size, so callers must pass an even number of bytes, as all the samples made
    // here are.
    const auto chunk = [&](const char* id, const void* data, size_t size)
    {
        out.write(id, 4);
        out.writeInt(static_cast<int>(size));
        out.write(data, size);
    };

    out.write("RIFF", 4);
    // For half a second of stereo 32-bit float this is 4 + 8 + 16 + 8 + 192000 = 192036, eight
    // less than the file's length. The order of the chunks does not change it.
    out.writeInt(static_cast<int>(4 + 8 + fmt.getDataSize() + 8 + samples.getSize()));
    out.write("WAVE", 4);

    // Both orders are legal RIFF, but with the data first a reader meets the samples before it
    // knows their format.
    if (dataFirst)
        chunk("data", samples.getData(), samples.getSize());

    chunk("fmt ", fmt.getData(), fmt.getDataSize());

    if (!dataFirst)
        chunk("data", samples.getData(), samples.getSize());

    return out.getMemoryBlock();
}

/** Half a second of a stereo sine, each sample as the writer gives it. */
template <typename Write>
juce::MemoryBlock sineSamples(Write&& write)
{
    // The writer chooses the sample type, or ignores the value and puts in something else, such as
    // NaN for one channel. The samples are interleaved, 24000 frames of 2 channels, whatever the
    // header built around them says.
    juce::MemoryOutputStream out;

    // The second channel runs 7 frames ahead of the first, so the two differ and swapped or
    // doubled channels would show in a comparison.
    for (int i = 0; i < 24000; ++i)
        for (int c = 0; c < 2; ++c)
            write(out, c, 0.3f * std::sin(0.05f * static_cast<float>(i + 7 * c)));

    return out.getMemoryBlock();
}

// GoogleTest builds a new fixture object for each test, so each test has a folder of its own and
// files of the same name, such as out.wav, do not meet.
class ToolMessages : public ::testing::Test
{
protected:
    // A fatal failure here keeps the test body from running, so no tool is started on a folder
    // that is not there.
    void SetUp() override { ASSERT_TRUE(folder.createDirectory()); }
    void TearDown() override { folder.deleteRecursively(); }

    juce::File writeBytes(const char* name, const juce::MemoryBlock& bytes) const
    {
        const auto file = folder.getChildFile(name);
        // A name may hold a subfolder, as "banks/violin.qob" does; its folder has to exist before
        // the file is written.
        EXPECT_TRUE(file.getParentDirectory().createDirectory());
        EXPECT_TRUE(file.replaceWithData(bytes.getData(), bytes.getSize()));
        return file;
    }

    /** Half a second of a sine as a float WAV file, with samples set to a value. */
    juce::File writeFloat(const char* name, int everyNth, float value) const
    {
        juce::AudioBuffer<float> audio(2, 24000);

        // A frame takes the value in both channels when its index divides by everyNth, which must
        // not be 0. With 1 that is all 24000 frames; with 100 it is frames 0, 100 and so on to
        // 23900, 240 in all.
        for (int i = 0; i < audio.getNumSamples(); ++i)
            for (int c = 0; c < 2; ++c)
                audio.setSample(c, i, i % everyNth == 0 ? value : 0.3f * std::sin(0.05f * static_cast<float>(i)));

        const auto file = folder.getChildFile(name);
        juce::String error;
        EXPECT_TRUE(RenderFiles::writeWav(file, audio, 48000.0, error)) << error;
        return file;
    }

    const juce::File folder = test::uniqueTempFolder("runa_tool_messages");
};

// Three steps: make the bad inputs, run each row of a table and compare its exit code, message and
// the folder's contents, then check that an input with a few bad samples still renders. The inputs
// must all be written before the loop, which treats any change in the folder as something the run
// left.
TEST_F(ToolMessages, EachMistakeGetsItsOwnWordAndNothingIsLeft)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const auto zeroFrames = writeBytes("zero.wav", wavBytes(48000, 1, 0));
    const auto fourGigahertz = writeBytes("4ghz.wav", wavBytes(4000000000u, 1, 4800));
    const auto threeChannels = writeBytes("three.wav", wavBytes(48000, 3, 4800));
    const auto lowRate = writeBytes("low.wav", wavBytes(4000, 1, 4800));
    // All frames are NaN in both channels here, while the next file keeps most of its frames
    // finite. The first must be refused, the second rendered with a warning.
    const auto allNan = writeFloat("nan.wav", 1, nan);
    const auto someNan = writeFloat("some-nan.wav", 100, nan);
    // The right channel holds a good sine, so the message must name the left channel and must not
    // claim that the whole input lacks finite samples.
    const auto oneChannelNan = writeBytes(
        "nan-left.wav",
        wavOf(3, 2, 32, sineSamples([&](juce::OutputStream& out, int c, float v) { out.writeFloat(c == 0 ? nan : v); }),
              false));
    // Format tag 1 is PCM and 64 bits is wider than the tools take. The file is otherwise well
    // formed, so a message that calls it broken would name the wrong cause.
    const auto wholeNumbers64 = writeBytes(
        "pcm64.wav",
        wavOf(1, 2, 64, sineSamples([](juce::OutputStream& out, int, float v) { out.writeInt64(0); }), false));
    const auto compressed =
        writeBytes("adpcm.wav",
                   wavOf(2, 1, 16, sineSamples([](juce::OutputStream& out, int, float) { out.writeShort(0); }), false));
    // The size is the exact length of the text, so the terminating zero does not get into the
    // file. The same holds for the bank file below.
    const auto junkFont = writeBytes("junk.sf2", juce::MemoryBlock("not a sound font", 16));
    const auto bankFile = writeBytes("banks/violin.qob", juce::MemoryBlock("a bank, as far as its name goes", 31));
    // A RIFF header that promises more than there is: 100000 plus its own 8 bytes gives 100008,
    // while 4 + 4 + 4 + 100 = 112 bytes are written. Both numbers stand in the expected message,
    // so a change here must be carried over there.
    juce::MemoryOutputStream cutFont;
    cutFont.write("RIFF", 4);
    cutFont.writeInt(100000);
    cutFont.write("sfbk", 4);
    cutFont.writeRepeatedByte(0, 100);
    const auto shortFont = writeBytes("short.sf2", cutFont.getMemoryBlock());

    const auto out = folder.getChildFile("out.wav").getFullPathName();
    const auto engine = tool("runa_engine_render");
    const auto host = tool("quarnorvel_host");
    const auto maker = tool("runa_demo_bank_maker");
    // The "made" folder does not exist when the runs start, nor does the test create it. A maker
    // that refuses its arguments has to do so without leaving it behind.
    const auto banks = folder.getChildFile("made/banks").getFullPathName();
    const auto tracker = tool("runa_tracking_set_maker");
    const auto set = folder.getChildFile("made/set").getFullPathName();
    const auto nowhere = folder.getChildFile("nowhere/out.wav");
    // One text for the engine and the host, so the two cannot drift apart in their wording without
    // a failure here.
    const auto noFolder = "cannot write \"" + nowhere.getFullPathName() + "\": there is no folder \"" +
                          nowhere.getParentDirectory().getFullPathName() + "\"";

    struct Case
    {
        const char* name;
        juce::StringArray args;
        // In the table 2 goes with a refused command line or output path, and 1 with an input,
        // bank, sound font or helper program that turns out to be unusable.
        int exitCode;
        // Looked for anywhere in the output, so a row may leave out the parts before or after it,
        // such as the file's path.
        juce::String expected;
        const char* wrong; ///< a text the message must not hold (the cause it used to name)
    };

    // The first entry of each argument list is the program to run. The /sys rows need a folder
    // that exists but in which no file can be made, even by root, which sets them apart from the
    // missing folder. In the row run through /bin/sh, the two arguments after the command text
    // become $0 and $1, so the shell puts the empty argument in itself, and exec makes the exit
    // code the tool's own.
    const Case cases[] = {
        // settings and numbers
        {"a setting's value that is no number",
         {engine, "--phrase", "--output", out, "blend=abc"},
         2,
         "blend: \"abc\" is not a number",
         "not a setting"},
        {"a setting that does not exist",
         {engine, "--phrase", "--output", out, "blends=1"},
         2,
         "there is no setting \"blends\"",
         "expected name=value"},
        {"a setting without a value",
         {engine, "--phrase", "--output", out, "blend="},
         2,
         "blend has no value",
         "not a setting"},
        {"a setting without =",
         {engine, "--phrase", "--output", out, "--set", "blend"},
         2,
         "\"blend\" is no setting: settings are name=value",
         "not a setting"},
        {"a tail that is no number",
         {engine, "--phrase", "--output", out, "--tail", "abc"},
         2,
         "--tail takes a number from 0 to 60, not \"abc\"",
         nullptr},
        {"a block that is no whole number (engine)",
         {engine, "--phrase", "--output", out, "--block", "1.5"},
         2,
         "--block takes a whole number from 1 to 65536, not \"1.5\"",
         nullptr},
        {"a block that is no whole number (host)",
         {host, "--phrase", "--output", out, "--block", "1.5"},
         2,
         "--block takes a whole number from 1 to 65536, not \"1.5\"",
         nullptr},
        {"a rate that is no whole number (engine)",
         {engine, "--phrase", "--output", out, "--rate", "44100.5"},
         2,
         "--rate takes a whole number from 8000 to 384000, not \"44100.5\"",
         nullptr},
        {"a rate that is no whole number (host)",
         {host, "--phrase", "--output", out, "--rate", "44100.5"},
         2,
         "--rate takes a whole number from 8000 to 384000, not \"44100.5\"",
         nullptr},
        {"settle milliseconds that are no whole number",
         {host, "--phrase", "--output", out, "--settle", "0.5"},
         2,
         "--settle takes a whole number from 0 to 60000, not \"0.5\"",
         nullptr},
        {"an input file and the phrase (engine)",
         {engine, "--input", lowRate.getFullPathName(), "--phrase", "--output", out},
         2,
         "--input and --phrase cannot be given together",
         nullptr},
        {"the phrase and an input file (host)",
         {host, "--phrase", "--input", lowRate.getFullPathName(), "--output", out},
         2,
         "--input and --phrase cannot be given together",
         nullptr},

        // inputs that cannot be rendered
        {"no frames (engine)",
         {engine, "--input", zeroFrames.getFullPathName(), "--output", out},
         1,
         "holds no audio: its header gives 0 frames",
         "mono or stereo"},
        {"no frames (host)",
         {host, "--input", zeroFrames.getFullPathName(), "--output", out},
         1,
         "holds no audio: its header gives 0 frames",
         "mono or stereo"},
        {"a 4 GHz header",
         {engine, "--input", fourGigahertz.getFullPathName(), "--output", out},
         1,
         "its header gives a sample rate of 4000000000 Hz",
         "fewer than 8 bits"},
        {"three channels",
         {engine, "--input", threeChannels.getFullPathName(), "--output", out},
         1,
         "has 3 channels: the render takes mono or stereo",
         nullptr},
        {"4 kHz",
         {engine, "--input", lowRate.getFullPathName(), "--output", out},
         1,
         "is at 4000 Hz: the render takes 8 kHz or more",
         nullptr},
        {"all NaN (engine)",
         {engine, "--input", allNan.getFullPathName(), "--output", out},
         1,
         "the input holds no finite samples: all of its 24000 frames are NaN or infinite",
         nullptr},
        {"all NaN (host)",
         {host, "--input", allNan.getFullPathName(), "--output", out},
         1,
         "the input holds no finite samples: all of its 24000 frames are NaN or infinite",
         nullptr},

        {"one channel all NaN (engine)",
         {engine, "--input", oneChannelNan.getFullPathName(), "--output", out},
         1,
         "the input's left channel holds no finite sample (all of its 24000 frames are NaN or infinite); a frame "
         "with a NaN or infinite sample in either channel is played as silence",
         "the input holds no finite samples"},
        {"one channel all NaN (host)",
         {host, "--input", oneChannelNan.getFullPathName(), "--output", out},
         1,
         "the input's left channel holds no finite sample",
         "the input holds no finite samples"},
        {"64-bit whole numbers",
         {engine, "--input", wholeNumbers64.getFullPathName(), "--output", out},
         1,
         "it holds 64-bit PCM samples: the render takes WAV files of 8- to 32-bit PCM or 32- or 64-bit float samples",
         "broken"},
        {"a compressed WAV",
         {engine, "--input", compressed.getFullPathName(), "--output", out},
         1,
         "it holds samples in WAV format 2 (neither PCM nor float, compressed)",
         "broken"},

        // banks
        {"a bank file for its folder (engine)",
         {engine, "--phrase", "--banks", bankFile.getFullPathName(), "--output", out},
         1,
         "--banks names the folder of the model banks, and \"" + bankFile.getFullPathName() +
             "\" is a file, not a folder (the folder it is in is \"" + bankFile.getParentDirectory().getFullPathName() +
             "\")",
         "NOT FOUND"},
        {"a bank file for its folder (host)",
         {host, "--phrase", "--banks", bankFile.getFullPathName(), "--output", out},
         1,
         "--banks names the folder of the model banks, and \"" + bankFile.getFullPathName() + "\" is a file",
         nullptr},
        {"a banks folder that is not there (engine)",
         {engine, "--phrase", "--banks", folder.getChildFile("nowhere").getFullPathName(), "--output", out},
         1,
         "--banks: there is no folder \"" + folder.getChildFile("nowhere").getFullPathName() + "\"",
         "NOT FOUND"},
        {"a banks folder that is not there (host)",
         {host, "--phrase", "--banks", folder.getChildFile("nowhere").getFullPathName(), "--output", out},
         1,
         "--banks: there is no folder \"" + folder.getChildFile("nowhere").getFullPathName() + "\"",
         nullptr},

        // outputs, in the same words from both tools
        {"an output folder that is not there (engine)",
         {engine, "--phrase", "--output", nowhere.getFullPathName()},
         2,
         noFolder,
         nullptr},
        {"an output folder that is not there (host)",
         {host, "--phrase", "--output", nowhere.getFullPathName()},
         2,
         noFolder,
         nullptr},
        {"an output folder that takes no file (engine)",
         {engine, "--phrase", "--output", "/sys/out.wav"},
         2,
         "cannot write into the folder \"/sys\"",
         "temp"},
        {"an output folder that takes no file (host)",
         {host, "--phrase", "--output", "/sys/out.wav"},
         2,
         "cannot write into the folder \"/sys\"",
         "temp"},

        // the bank maker
        {"a file that is no sound font",
         {maker, banks, "--soundfont", junkFont.getFullPathName()},
         1,
         "is no SoundFont 2 file",
         nullptr},
        {"a sound font cut short",
         {maker, banks, "--soundfont", shortFont.getFullPathName()},
         1,
         "is broken: its header gives 100008 bytes, the file holds 112",
         nullptr},
        {"a fluidsynth that is not there",
         {maker, banks, "--only", "violin", "--fluidsynth", "/missing"},
         1,
         "cannot run \"/missing\": No such file or directory",
         nullptr},
        {"an instrument that does not exist",
         {maker, banks, "--only", "bogus"},
         2,
         "there is no instrument \"bogus\"",
         nullptr},
        {"no output folder", {maker, "--only", "violin"}, 2, "no output folder given", nullptr},
        {"a step out of range",
         {maker, banks, "--step", "30"},
         2,
         "--step takes 1 to 24 semitones, not \"30\"",
         nullptr},

        // the tracking set maker
        {"a sound font named twice",
         {tracker, set, "--fonts", "pluck,pluck"},
         2,
         "--fonts names \"pluck\" twice",
         "no sound font named"},
        {"a sound font that does not exist",
         {tracker, set, "--fonts", "pluck,bogus"},
         2,
         "no sound font named \"bogus\" (--fonts takes some of fluidr3, timgm6mb, musescore, pluck, waveguide, stiff",
         nullptr},
        // an empty argument, which the toolkit's child process would drop
        {"no sound font",
         {"/bin/sh", "-c", "exec \"$0\" \"$1\" --fonts ''", tracker, set},
         2,
         "--fonts names no sound font",
         nullptr},
        {"a list of empty names", {tracker, set, "--fonts", ",,"}, 2, "holds an empty name", nullptr},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Taken anew before each run, so a file left by one case is counted against that case and
        // not against those after it.
        const auto before = snapshot(folder);
        const auto run = runTool(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
        // The expected words alone are not enough: they must come with the "error: " mark, so a
        // tool that merely mentions them in passing does not pass.
        EXPECT_TRUE(run.output.contains("error: ") && run.output.contains(c.expected)) << run.output;

        // Finding the right text does not rule out that the misleading one is printed beside it,
        // so rows that have one are checked for its absence too.
        if (c.wrong != nullptr)
        {
            EXPECT_FALSE(run.output.contains(c.wrong)) << run.output;
        }

        EXPECT_EQ(snapshot(folder), before) << "the run left files behind";
    }

    // some samples that are not finite: rendered, and said
    for (const auto& program : {engine, host})
    {
        SCOPED_TRACE(program);
        const auto run = runTool({program, "--input", someNan.getFullPathName(), "--output", out, "--tail", "0"});
        EXPECT_EQ(run.exitCode, 0) << run.output;
        // The count is in frames, not samples: 24000 / 100 = 240, although both channels of each
        // such frame are NaN and 480 samples are affected.
        EXPECT_TRUE(
            run.output.contains("warning: 240 of the input's 24000 frames hold samples that are NaN or infinite"))
            << run.output;
    }
}

/** The samples of an audio file as the render tools read it. */
juce::AudioBuffer<float> readAudio(const juce::File& file)
{
    // A failed read is recorded as a test failure with its reason, but the function still returns,
    // so the caller goes on with whatever the buffer holds.
    juce::AudioBuffer<float> audio;
    double rate = 0.0;
    juce::String error;
    EXPECT_TRUE(RenderFiles::read(file, audio, rate, error)) << error;
    return audio;
}

bool sameAudio(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    // The sizes must agree before the samples are compared, since the comparison below reads the
    // length of the first buffer from both.
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;

    for (int c = 0; c < a.getNumChannels(); ++c)
        if (std::memcmp(a.getReadPointer(c), b.getReadPointer(c),
                        sizeof(float) * static_cast<size_t>(a.getNumSamples())) != 0)
            return false;

    return true;
}

// Legal WAV files the toolkit's reader refuses, and inputs that cannot be
// read twice, render as the same audio in a plain WAV file does; a FIFO
// with nothing written into it yet is said to be waited for.
TEST_F(ToolMessages, LegalLayoutsAndPipesRenderAsThePlainFileDoes)
{
    const auto floats = sineSamples([](juce::OutputStream& out, int, float v) { out.writeFloat(v); });
    // The same float values widened to double, which is exact. Narrowing them again gives back the
    // identical floats, so the render can be required to match bit for bit.
    const auto doubles = sineSamples([](juce::OutputStream& out, int, float v) { out.writeDouble(v); });
    const auto plain = writeBytes("plain.wav", wavOf(3, 2, 32, floats, false));
    const auto dataFirst = writeBytes("data-first.wav", wavOf(3, 2, 32, floats, true));
    const auto float64 = writeBytes("float64.wav", wavOf(3, 2, 64, doubles, false));
    const auto fifo = folder.getChildFile("fifo");
    // Fatal on failure, because the last part of the loop needs the FIFO. Both programs use the
    // same one, in turn.
    ASSERT_EQ(::mkfifo(fifo.getFullPathName().toRawUTF8(), 0600), 0);

    // The arguments that differ between the programs stay with the program's name: the host also
    // gets a settle time of 0.
    for (const auto& program :
         {juce::StringArray{tool("runa_engine_render")}, juce::StringArray{tool("quarnorvel_host"), "--settle", "0"}})
    {
        SCOPED_TRACE(program[0]);
        const auto render = [&](const juce::String& input, const juce::File& output)
        {
            // Works on a copy, so the program's base arguments stay unchanged for the next command
            // line.
            auto args = program;
            args.addArray({"--tail", "0", "--input", input, "--output", output.getFullPathName()});
            return args;
        };

        const auto expected = folder.getChildFile("expected.wav");
        // Each program is its own reference: the host is compared with the host and the engine
        // with the engine, not one with the other. The audio is read into memory, so the next pass
        // may overwrite the file.
        const auto plainRun = runTool(render(plain.getFullPathName(), expected));
        ASSERT_EQ(plainRun.exitCode, 0) << plainRun.output;
        const auto reference = readAudio(expected);

        struct Case
        {
            const char* name;
            juce::StringArray args;
        };

        const auto out = folder.getChildFile("out.wav");
        // Process substitution is a bash feature, hence /bin/bash below and not /bin/sh. The
        // arguments are joined with plain spaces and just the input path is quoted, so the paths
        // of the tools and of the temporary folder must hold no spaces or shell characters.
        auto pipe = render("<(cat '" + plain.getFullPathName() + "')", out);
        const Case cases[] = {
            {"data before format", render(dataFirst.getFullPathName(), out)},
            {"64-bit float", render(float64.getFullPathName(), out)},
            {"a pipe", {"/bin/bash", "-c", pipe.joinIntoString(" ")}},
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.name);
            // Without this, the output of the case before could be read and compared in place of
            // one the run failed to write.
            out.deleteFile();
            const auto run = runTool(c.args);
            ASSERT_EQ(run.exitCode, 0) << run.output;
            EXPECT_TRUE(sameAudio(readAudio(out), reference)) << run.output;
        }

        // a FIFO: the run says what it waits for, then reads what comes
        out.deleteFile();
        // Started without waiting for its end, since the tool cannot finish until this test has
        // written into the FIFO.
        test::StartedTool started(render(fifo.getFullPathName(), out));
        // The message has to appear while nothing has been written yet. If it does not, the test
        // stops here and does not go on to an open that could block for good.
        ASSERT_TRUE(started.waitUntil([&] { return started.outputSoFar().contains("is a pipe or a FIFO"); }))
            << started.finish().output;
        {
            juce::MemoryBlock bytes;
            ASSERT_TRUE(plain.loadFileAsData(bytes));
            // Opening a FIFO for writing blocks until some process has it open for reading, so
            // this also waits for the tool to get that far.
            const int writer = ::open(fifo.getFullPathName().toRawUTF8(), O_WRONLY | O_CLOEXEC);
            ASSERT_GE(writer, 0);
            // The file is 192044 bytes, more than a pipe holds by default on Linux, so the call
            // blocks while the tool reads and returns the full count at the end. Closing the
            // descriptor afterwards is what gives the reader its end of file.
            EXPECT_EQ(::write(writer, bytes.getData(), bytes.getSize()), static_cast<ssize_t>(bytes.getSize()));
            ::close(writer);
        }
        const auto run = started.finish();
        ASSERT_EQ(run.exitCode, 0) << run.output;
        EXPECT_TRUE(run.output.contains("a FIFO waits for something to write into it")) << run.output;
        EXPECT_TRUE(sameAudio(readAudio(out), reference)) << run.output;
    }
}

// Without --banks the host and the engine render say, in the same words,
// when they find no banks where they look for them, and render on without
// the sampled voice; the host's --info, which plays nothing, does not.
TEST_F(ToolMessages, TheToolsSayWhenTheyFindNoBanks)
{
    // Banks installed for all users would be found whatever HOME is, and the warning would rightly
    // not come.
    if (juce::File("/opt/Quarn Weald/QuarnOrvel/violin.qob").existsAsFile())
        GTEST_SKIP() << "this machine has banks for every user";

    // An empty home folder, so banks in the home of whoever runs the tests have no influence on
    // the result.
    const auto home = folder.getChildFile("home");
    ASSERT_TRUE(home.createDirectory());
    const auto out = folder.getChildFile("out.wav");

    // The second string is how each program names itself at the end of the warning, the one part
    // of the text that differs between them.
    for (const auto& [program, player] : {std::pair<juce::String, juce::String>{tool("quarnorvel_host"), "the plug-in"},
                                          {tool("runa_engine_render"), "the engine"}})
    {
        SCOPED_TRACE(program);
        out.deleteFile();
        // env sets HOME for the started program alone; the test's own environment stays as it was.
        juce::StringArray args{
            "/usr/bin/env",       "HOME=" + home.getFullPathName(), program, "--phrase", "--tail", "0", "--output",
            out.getFullPathName()};

        // The settle time is an option of the host, so the engine's command line goes without it.
        if (player == "the plug-in")
            args.addArray({"--settle", "0"});

        const auto run = runTool(args);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_TRUE(out.existsAsFile());
        EXPECT_TRUE(run.output.contains("warning: no model banks: \"violin.qob\" is neither in " +
                                        home.getFullPathName() +
                                        "/.config/Quarn Weald/QuarnOrvel nor in /opt/Quarn Weald/QuarnOrvel, so " +
                                        player + " plays without its sampled voice"))
            << run.output;
    }

    const auto info = runTool({"/usr/bin/env", "HOME=" + home.getFullPathName(), tool("quarnorvel_host"), "--info"});
    EXPECT_EQ(info.exitCode, 0) << info.output;
    // Shows that the information was really printed. Without it, an output that is empty would
    // pass the check for no warning.
    EXPECT_TRUE(info.output.contains("parameters:")) << info.output;
    EXPECT_FALSE(info.output.contains("warning")) << info.output;
}

// A note of the range the sound font gives no recording of is named with
// the reason, and the bank is still made: the engine plays the nearest
// recording there.
TEST_F(ToolMessages, TheBankMakerSaysWhyANoteHasNoRecording)
{
    const auto banks = folder.getChildFile("banks");
    // No sound font is named, so the maker takes its default. The note and layer expected below
    // belong to that font and may change with it.
    const auto run = runTool({tool("runa_demo_bank_maker"), banks.getFullPathName(), "--only", "violin"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(banks.getChildFile("violin.qob").existsAsFile());
    EXPECT_TRUE(run.output.contains("violin: no recording of note 94, soft layer: the sound font plays it silent "
                                    "(below -80 dB); the bank is made without it, and the engine plays the nearest "
                                    "recording there"))
        << run.output;
}

/** The largest magnitude of the last `seconds` of a WAV file, in dB. */
float endLevelDb(const juce::File& file, double seconds, juce::int64& length)
{
    juce::AudioBuffer<float> audio;
    double rate = 0.0;
    juce::String error;

    // A file that cannot be read gives 0 dB and leaves length as the caller set it. With a caller
    // that starts from 0, both the level check and the length check then fail.
    if (!RenderFiles::read(file, audio, rate, error))
        return 0.0f;

    length = audio.getNumSamples();
    // At 48 kHz, 0.05 seconds are 2400 samples. The file must be at least that long, or the start
    // of the range below would be negative.
    const int n = static_cast<int>(seconds * rate);
    // The magnitude is the largest over all channels. Complete silence gives the floor of -200 dB,
    // not minus infinity, so it compares like any other level.
    return juce::Decibels::gainToDecibels(audio.getMagnitude(audio.getNumSamples() - n, n), -200.0f);
}

// The default tail lasts until the room has died away at the settings used;
// a peak over full scale is said to be one.
TEST_F(ToolMessages, TheDefaultTailCoversTheRoomAndAPeakOverFullScaleIsSaid)
{
    juce::AudioBuffer<float> phrase;
    // Rendered in this process to learn how long the phrase is without any tail. The tools are run
    // without --rate, so the length check relies on their default rate being 48000 too.
    GuitarPhrase::renderStereo(48000.0, phrase);
    const auto phraseLength = static_cast<juce::int64>(phrase.getNumSamples());

    struct Case
    {
        const char* name;
        juce::StringArray args;
        // The tail expected when --tail is not given. 3.6 seconds add 172800 samples at 48 kHz,
        // 12.0 add 576000 and 1.5 add 72000.
        double tailSeconds;
    };

    // The tail has to follow the settings: the same engine gives a longer one for a longer room
    // decay and a shorter one with the room mixed out.
    const Case cases[] = {
        {"host, default room", {tool("quarnorvel_host"), "--phrase", "--settle", "0"}, 3.6},
        {"engine, default room", {tool("runa_engine_render"), "--phrase"}, 3.6},
        {"engine, long room", {tool("runa_engine_render"), "--phrase", "room_decay=8"}, 12.0},
        {"engine, room off", {tool("runa_engine_render"), "--phrase", "room_mix=0"}, 1.5},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto out = folder.getChildFile("tail.wav");
        auto args = c.args;
        args.addArray({"--output", out.getFullPathName()});
        const auto run = runTool(args);
        ASSERT_EQ(run.exitCode, 0) << run.output;

        juce::int64 length = 0;
        const float end = endLevelDb(out, 0.05, length);
        // An exact match, so a tail that is one sample off fails. Together with the next check it
        // rules out both a cut-off room and a tail longer than planned.
        EXPECT_EQ(length, phraseLength + static_cast<juce::int64>(c.tailSeconds * 48000.0)) << run.output;
        EXPECT_LT(end, -80.0f) << "the last 50 ms still ring";
        EXPECT_FALSE(run.output.contains("over full scale")) << run.output;
    }

    // The contrast to the loop above, where no run may speak of full scale: here the output volume
    // is raised until the peak passes it. The tail plays no part in that and is set to 0.
    const auto loud = runTool({tool("runa_engine_render"), "--phrase", "--tail", "0", "out_vol=12", "--output",
                               folder.getChildFile("loud.wav").getFullPathName()});
    ASSERT_EQ(loud.exitCode, 0) << loud.output;
    EXPECT_TRUE(loud.output.contains(", over full scale")) << loud.output;
    EXPECT_TRUE(loud.output.contains("peak +")) << loud.output;
}

TEST(RenderFiles, APeakOverFullScaleIsSaidToBeOne)
{
    // 20 * log10(0.5) is -6.0206, shown with two decimals.
    EXPECT_EQ(RenderFiles::describePeak(0.5f), "peak -6.02 dB");
    // Exactly 1.0 is full scale but not over it, so there is neither a plus sign nor the added
    // words.
    EXPECT_EQ(RenderFiles::describePeak(1.0f), "peak 0.00 dB");
    // 1.0715193 is 10 to the power 0.6 / 20, which gives +0.60 dB.
    EXPECT_EQ(RenderFiles::describePeak(1.0715193f), "peak +0.60 dB, over full scale");
    // Silence has no finite level in decibels, so the text shows the floor of -200.
    EXPECT_EQ(RenderFiles::describePeak(0.0f), "peak -200.00 dB");
}

} // namespace
} // namespace runa
