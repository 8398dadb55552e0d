/*
 * Checks how a plug-in bundle is loaded and rendered, how a home folder is given its banks, and
 * how audio files are read, written and resampled. The fixture tests share one host and an error
 * string, and have to prepare the host before a render can succeed; refusals are tried first where
 * the order matters. The load and file tests work in a temporary folder that goes away with the
 * test. Inputs are built in code, down to the header bytes of broken audio files, so the expected
 * frame counts follow from the numbers given here.
 */
#include "tests/TemporaryFolder.h"
#include "tests/plugin/PluginTestSupport.h"
#include "tools/RenderFiles.h"
#include "tools/RenderInput.h"

#include <cstring>

namespace runa::plugintest
{
namespace
{

/** A fresh folder of its own, removed at the end. */
class TemporaryFolder
{
public:
    TemporaryFolder() : folder(test::uniqueTempFolder("runa_plugin_host")) { folder.createDirectory(); }
    // Runs on an early return too, so a failed ASSERT in a test still leaves no folder behind.
    ~TemporaryFolder() { folder.deleteRecursively(); }
    const juce::File& getFile() const noexcept { return folder; }

private:
    juce::File folder;
};

TEST(PluginHostLoad, WhatIsNotABundleIsAnError)
{
    TemporaryFolder folder;
    const auto notABundle = folder.getFile().getChildFile("NotAPlugin.vst3");
    // The folders and the file name follow the VST3 bundle layout for 64-bit Linux, so it is the
    // content of the binary that makes this one fail.
    notABundle.getChildFile("Contents/x86_64-linux").createDirectory();
    notABundle.getChildFile("Contents/x86_64-linux/NotAPlugin.so").replaceWithText("not a shared object");

    for (const auto& path : {folder.getFile().getChildFile("missing.vst3"), notABundle, folder.getFile()})
    {
        // A new host and an empty message for each path: text left by an earlier failure cannot
        // pass for this one's.
        PluginHost host;
        juce::String error;
        EXPECT_FALSE(host.load(path, error)) << path.getFullPathName();
        EXPECT_TRUE(error.isNotEmpty()) << path.getFullPathName();
        EXPECT_FALSE(host.isLoaded());
    }
}

TEST_F(LoadedPlugin, PrepareAndRenderRefuseWhatTheyCannotDo)
{
    struct PrepareCase
    {
        double rate;
        int block;
    };

    // Each pair has one bad value beside a usable one: the rates 0 and 1000 Hz with a block of
    // 512, then blocks of 0 and 1048576 frames at 48 kHz.
    for (const auto& c :
         {PrepareCase{0.0, 512}, PrepareCase{1000.0, 512}, PrepareCase{48000.0, 0}, PrepareCase{48000.0, 1 << 20}})
    {
        EXPECT_FALSE(host.prepare(c.rate, c.block, error)) << c.rate << " Hz, " << c.block;
        EXPECT_TRUE(error.isNotEmpty());
    }

    juce::AudioBuffer<float> audio(2, 1024);
    audio.clear();
    // Has to come before the successful prepare below. It also shows that the refused calls above
    // did not leave the host half prepared.
    EXPECT_FALSE(host.render(audio, {{64}, {}, {}}, error)) << "not prepared";

    // Sets the largest block to 256 frames, which the sizes below are measured against.
    ASSERT_TRUE(host.prepare(48000.0, 256, error)) << error;

    // No sizes at all, a size of zero, and a list whose first size fits while the second is one
    // frame over the prepared 256; looking at the first size alone would let the last list
    // through.
    for (const auto& sizes : {std::vector<int>{}, std::vector<int>{0}, std::vector<int>{64, 257}})
    {
        error = {};
        EXPECT_FALSE(host.render(audio, {sizes, {}, {}}, error));
        EXPECT_TRUE(error.isNotEmpty());
    }

    juce::AudioBuffer<float> mono(1, 1024);
    EXPECT_FALSE(host.render(mono, {{64}, {}, {}}, error));

    // a chunk too small for a block, an input or output that fails
    PluginHost::Stream stream;
    stream.length = 4096;
    stream.read = [](juce::AudioBuffer<float>& chunk, int, int) { return chunk.getNumSamples() > 0; };
    stream.write = [](const juce::AudioBuffer<float>&, int) { return false; };
    juce::AudioBuffer<float> small(2, 100), chunk(2, 1024);
    EXPECT_FALSE(host.render(small, stream, {{64}, {}, {}}, error));
    error = {};
    // Here the chunk of 1024 frames has room for the blocks and the read callback reports success,
    // so it is the refusing write callback that has to end the render with an error.
    EXPECT_FALSE(host.render(chunk, stream, {{64}, {}, {}}, error));
    EXPECT_TRUE(error.isNotEmpty());
}

// A streamed render runs through chunks its blocks do not divide: every frame
// is read once and handed on once, in order (the bypassed plug-in gives its
// input back), and the message actions come at their frames.
TEST_F(LoadedPlugin, AStreamedRenderHandsEveryFrameOnOnceInOrder)
{
    const double rate = 48000.0;
    auto* bypass = host.getInstance().getBypassParameter();
    ASSERT_NE(bypass, nullptr);

    const auto input = phraseOpening(rate, 1.0);
    const int length = input.getNumSamples();
    juce::AudioBuffer<float> output(2, length);
    // Positions in the whole input and output. The callbacks are told places within the chunk, so
    // the test keeps count itself; a frame asked for twice or left out would shift what follows
    // and show in the comparison at the end.
    int readTo = 0, writtenTo = 0;

    PluginHost::Stream stream;
    stream.length = length;
    // New frames go into the chunk at startSample, while the write callback below takes finished
    // frames from the chunk's beginning.
    stream.read = [&](juce::AudioBuffer<float>& chunk, int startSample, int numSamples)
    {
        for (int c = 0; c < 2; ++c)
            chunk.copyFrom(c, startSample, input, c, readTo, numSamples);

        readTo += numSamples;
        return true;
    };
    stream.write = [&](const juce::AudioBuffer<float>& chunk, int numSamples)
    {
        for (int c = 0; c < 2; ++c)
            output.copyFrom(c, writtenTo, chunk, c, 0, numSamples);

        writtenTo += numSamples;
        return true;
    };

    PluginHost::RenderOptions options;
    options.blockSizes = {256, 100};
    // Bypass is switched on from within the render, ahead of the first block, so the settling time
    // skipped in the comparison below also covers the change.
    options.beforeBlock = [bypass](juce::int64 position, int)
    {
        if (position == 0)
            bypass->setValue(1.0f);
    };
    // Stays negative if the action is never run, which then fails the lower bound below.
    juce::int64 actionAt = -1;
    options.messageActions.push_back({24000, [&] { actionAt = host.getPlayHead().getSamplePosition(); }});

    ASSERT_TRUE(host.prepare(rate, 256, error)) << error;
    // With the two sizes in turn, two pairs take 712 frames and a further 256 make 968; the next
    // 100 would pass the end of the 1000, so blocks and chunks do not line up.
    juce::AudioBuffer<float> chunk(2, 1000);
    ASSERT_TRUE(host.render(chunk, stream, options, error)) << error;

    EXPECT_EQ(readTo, length);
    EXPECT_EQ(writtenTo, length);
    EXPECT_GE(actionAt, 24000);
    // Actions wait for a block boundary, and with blocks of at most 256 frames the next one is
    // less than 256 frames away.
    EXPECT_LT(actionAt, 24000 + 256);

    // after a settling time the output is the input, delayed by the reported latency
    const int latency = host.getInstance().getLatencySamples();
    float largestDifference = 0.0f;

    // Starts a quarter of a second in, at frame 12000. Frame i must equal input frame i - latency;
    // with a latency beyond that start, the frames before the delayed input arrives must be
    // silent.
    for (int c = 0; c < 2; ++c)
        for (int i = static_cast<int>(0.25 * rate); i < length; ++i)
            largestDifference =
                std::max(largestDifference,
                         std::abs(output.getSample(c, i) - (i >= latency ? input.getSample(c, i - latency) : 0.0f)));

    // A difference of 0.00001 is 100 dB below full scale, which leaves room for float rounding but
    // not for a frame out of place.
    EXPECT_LT(largestDifference, 1.0e-5f) << "latency " << latency;
}

TEST_F(LoadedPlugin, MessageActionsRunInOrderWhileAudioIsAtTheirPoint)
{
    ASSERT_TRUE(host.prepare(48000.0, 100, error)) << error;
    juce::AudioBuffer<float> audio(2, 4800);
    audio.clear();

    std::vector<juce::int64> seenAt;
    PluginHost::RenderOptions options;
    options.blockSizes = {100};

    // one before the start, two inside, one past the end
    for (const juce::int64 at : {0, 1050, 3000, 9999})
        options.messageActions.push_back(
            {at, [&seenAt, this] { seenAt.push_back(host.getPlayHead().getSamplePosition()); }});

    ASSERT_TRUE(host.render(audio, options, error)) << error;
    // An ASSERT, because the lines below index all four entries; the count also shows that no
    // action ran twice.
    ASSERT_EQ(seenAt.size(), 4u);
    EXPECT_EQ(seenAt[0], 0);
    EXPECT_GE(seenAt[1], 1100); // the first block boundary at or after the point
    // 3000 is itself a boundary of the 100-frame blocks, so it may be seen exactly, unlike 1050,
    // which lies inside a block.
    EXPECT_GE(seenAt[2], 3000);
    // An action placed past the end is not dropped: it runs once all 4800 frames are done.
    EXPECT_EQ(seenAt[3], 4800);
    EXPECT_LE(seenAt[1], seenAt[2]);
}

TEST(PluginHostBanks, FoldersWithoutBanksAreErrors)
{
    TemporaryFolder folder;
    const auto home = folder.getFile().getChildFile("home");
    const auto empty = folder.getFile().getChildFile("empty");
    empty.createDirectory();
    const auto previousHome = juce::File::getSpecialLocation(juce::File::userHomeDirectory);
    juce::String error;

    // Two ways to have no banks: the folder does not exist, or it exists and is empty. The second
    // must name the file type that was looked for.
    EXPECT_FALSE(PluginHost::useHomeWithBanks(home, folder.getFile().getChildFile("missing"), error));
    EXPECT_FALSE(PluginHost::useHomeWithBanks(home, empty, error));
    EXPECT_TRUE(error.contains(".qob"));

    // a refused call leaves the home folder alone
    EXPECT_EQ(juce::File::getSpecialLocation(juce::File::userHomeDirectory), previousHome);
}

TEST(PluginHostBanks, BanksAreLinkedBelowTheNewHome)
{
    TemporaryFolder folder;
    const auto banks = folder.getFile().getChildFile("banks");
    banks.createDirectory();
    banks.getChildFile("violin.qob").replaceWithText("bank");
    banks.getChildFile("cello.qob").replaceWithText("bank");
    banks.getChildFile("notes.txt").replaceWithText("not a bank");

    // The home folder is taken from HOME, which belongs to the whole process, so it is kept here
    // and put back at the end for the tests that run later.
    const auto previousHome = juce::File::getSpecialLocation(juce::File::userHomeDirectory);
    const auto home = folder.getFile().getChildFile("home");
    juce::String error;
    ASSERT_TRUE(PluginHost::useHomeWithBanks(home, banks, error)) << error;

    EXPECT_EQ(juce::File::getSpecialLocation(juce::File::userHomeDirectory), home);
    const auto models = PluginHost::getModelFolderForHome(home);
    // Reading the text through the new path shows that the link leads to the bank, not just that
    // an entry of that name exists.
    EXPECT_EQ(models.getChildFile("violin.qob").loadFileAsString(), "bank");
    EXPECT_TRUE(models.getChildFile("cello.qob").existsAsFile());
    EXPECT_FALSE(models.getChildFile("notes.txt").exists());

    // a second run links again; a real bank in the way is never replaced
    EXPECT_TRUE(PluginHost::useHomeWithBanks(home, banks, error)) << error;
    const auto cello = models.getChildFile("cello.qob");
    // Removes the link and not the bank it leads to, so the next line puts a separate file in its
    // place.
    cello.deleteFile();
    cello.replaceWithText("installed");
    // One file in the way is enough to refuse the call, though the violin could still be linked.
    EXPECT_FALSE(PluginHost::useHomeWithBanks(home, banks, error));
    EXPECT_EQ(cello.loadFileAsString(), "installed");

    ::setenv("HOME", previousHome.getFullPathName().toRawUTF8(), 1);
}

/** A WAV file of 16-bit mono frames: `held` of them written, `claimed` in
    its header. */
juce::MemoryBlock wavBytes(std::uint32_t rate, std::uint32_t claimed, int held, int bitsPerSample = 16)
{
    juce::MemoryOutputStream out;
    const auto bytesPerFrame = static_cast<std::uint32_t>(bitsPerSample / 8);
    // Multiplied in 64 bits, then stored in the 32 bits the header has. The largest case,
    // 2000000000 frames of 2 bytes, gives 4000000000, which still fits unsigned.
    const auto dataBytes = static_cast<std::uint32_t>(claimed * static_cast<std::uint64_t>(bytesPerFrame));
    out.write("RIFF", 4);
    // The RIFF size counts what follows it: 4 bytes for WAVE, 24 for the format chunk with its
    // header and 8 for the data chunk's header make 36, plus the claimed audio. The cast keeps the
    // bits of sizes above the int range.
    out.writeInt(static_cast<int>(36u + dataBytes));
    out.write("WAVEfmt ", 8);
    out.writeInt(16);
    out.writeShort(1);
    out.writeShort(1);
    out.writeInt(static_cast<int>(rate));
    out.writeInt(static_cast<int>(rate * bytesPerFrame));
    out.writeShort(static_cast<short>(bytesPerFrame));
    out.writeShort(static_cast<short>(bitsPerSample));
    out.write("data", 4);
    out.writeInt(static_cast<int>(dataBytes));

    // Writes the held frames whatever the header claims, so with a larger claim the file ends
    // early.
    for (int i = 0; i < held; ++i)
    {
        const auto v = std::sin(0.05 * i);

        // 16-bit WAV samples are signed around 0 and 8-bit ones unsigned around 128. The peaks,
        // about 0.24 and 0.47 of full scale, both clear the 0.1 the test asks for.
        if (bitsPerSample == 16)
            out.writeShort(static_cast<short>(8000.0 * v));
        else
            out.writeByte(static_cast<char>(128 + static_cast<int>(60.0 * v)));
    }

    return out.getMemoryBlock();
}

/** An AIFF file whose header gives 0 bits a sample, over 100 bytes of audio. */
juce::MemoryBlock zeroBitAiffBytes()
{
    // The COMM chunk is put together first because its size, 18 bytes, is needed for the lengths
    // written ahead of it.
    juce::MemoryOutputStream comm, out;
    comm.writeShortBigEndian(1);
    comm.writeIntBigEndian(1000);
    comm.writeShortBigEndian(0);
    const unsigned char rate44100[10] = {0x40, 0x0e, 0xac, 0x44, 0, 0, 0, 0, 0, 0};
    comm.write(rate44100, 10);

    // the audio before the header, so that the frame count stays
    out.write("FORM", 4);
    // Here 4 for AIFF, 8 + 108 for the sound chunk and 8 + 18 for COMM, 146 bytes in all.
    out.writeIntBigEndian(static_cast<int>(4 + 8 + 108 + 8 + comm.getDataSize()));
    out.write("AIFFSSND", 8);
    // The 100 bytes of audio come after the chunk's own 8 bytes of offset and block size.
    out.writeIntBigEndian(108);
    out.writeRepeatedByte(0, 108);
    out.write("COMM", 4);
    out.writeIntBigEndian(static_cast<int>(comm.getDataSize()));
    out << comm.getMemoryBlock();
    return out.getMemoryBlock();
}

TEST(RenderFiles, BrokenAudioFilesAreErrors)
{
    TemporaryFolder folder;
    const auto text = folder.getFile().getChildFile("text.wav");
    text.replaceWithText("RIFF but not really");
    const auto zeroBits = folder.getFile().getChildFile("zero-bits.aif");
    zeroBits.replaceWithData(zeroBitAiffBytes().getData(), zeroBitAiffBytes().getSize());
    juce::AudioBuffer<float> audio;
    double rate = 0.0;

    for (const auto& file : {text, zeroBits, folder.getFile().getChildFile("missing.wav"), folder.getFile()})
    {
        juce::String error;
        EXPECT_FALSE(RenderFiles::read(file, audio, rate, error)) << file.getFullPathName();
        EXPECT_TRUE(error.isNotEmpty());
    }
}

// A header may claim far more frames than the file holds, even more than an
// int counts: the input is what the file holds, and a warning says so.
TEST(RenderInput, AHeaderClaimingMoreThanTheFileHoldsGivesWhatItHolds)
{
    struct Case
    {
        const char* name;
        std::uint32_t rate, claimed;
        int held, bitsPerSample;
    };

    // 2000000000 frames still fit an int but their 4000000000 bytes do not; 3000000000 frames do
    // not fit either. The latter use 8 bits because at 16 their byte count would overflow the
    // header's 32-bit field.
    const Case cases[] = {
        {"cut short", 48000, 96000, 24000, 16},
        {"2 MHz, 2e9 frames", 2000000, 2000000000u, 1000, 16},
        {"2 MHz, 3e9 frames of 8 bits", 2000000, 3000000000u, 1000, 8},
        {"whole", 48000, 4800, 4800, 16},
    };

    TemporaryFolder folder;

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto file = folder.getFile().getChildFile("input.wav");
        const auto bytes = wavBytes(c.rate, c.claimed, c.held, c.bitsPerSample);
        ASSERT_TRUE(file.replaceWithData(bytes.getData(), bytes.getSize()));

        RenderInput input;
        juce::String error, warning;
        ASSERT_TRUE(input.openFile(file, error, warning)) << error;
        EXPECT_EQ(input.getNumInputFrames(), c.held);
        // The warning must come exactly when claim and content differ, so the whole file has to
        // stay without one.
        EXPECT_EQ(warning.isNotEmpty(), c.claimed != static_cast<std::uint32_t>(c.held)) << warning;
        EXPECT_TRUE(warning.isEmpty() || warning.contains(juce::String(c.claimed))) << warning;

        input.setTail(0.001);
        juce::AudioBuffer<float> audio;
        ASSERT_TRUE(input.readAll(audio, error)) << error;
        // The tail is counted at the file's rate: 48 frames at 48 kHz, and 2000 at 2 MHz, which
        // makes 3000 with the 1000 held.
        EXPECT_EQ(audio.getNumSamples(), c.held + static_cast<int>(0.001 * c.rate));
        EXPECT_GT(audio.getMagnitude(1, 0, c.held), 0.1f) << "the mono file is in both channels";
    }
}

// However the input is cut into blocks, at its own rate or resampled, it is
// the same audio.
TEST(RenderInput, BlocksOfAnySizeReadTheSameAudio)
{
    TemporaryFolder folder;
    const auto file = folder.getFile().getChildFile("phrase.wav");
    juce::AudioBuffer<float> phrase;
    GuitarPhrase::renderStereo(44100.0, phrase);
    phrase.setSize(2, 44100, true);
    // The right channel is inverted and halved, so swapped or mixed channels would not pass as the
    // same audio.
    phrase.applyGain(1, 0, phrase.getNumSamples(), -0.5f);
    juce::String error, warning;
    ASSERT_TRUE(RenderFiles::writeWav(file, phrase, 44100.0, error)) << error;

    for (const double rate : {44100.0, 96000.0, 8000.0})
    {
        SCOPED_TRACE(rate);
        juce::AudioBuffer<float> whole;
        RenderInput first;
        ASSERT_TRUE(first.openFile(file, error, warning)) << error;
        first.resampleTo(rate);
        first.setTail(0.1);
        ASSERT_TRUE(first.readAll(whole, error)) << error;
        // One second of input plus the tail at the target rate: 96000 + 9600 frames at 96 kHz,
        // 8000 + 800 at 8 kHz.
        EXPECT_EQ(whole.getNumSamples(), std::llround(44100.0 * rate / 44100.0) + static_cast<int>(0.1 * rate));

        // From single frames up to 20000, which at 8 kHz is more than the whole 8800 frames and so
        // reads everything at once.
        for (const int blockSize : {1, 333, 4096, 20000})
        {
            // A new input for each block size, so that each pass begins at the first frame.
            RenderInput input;
            ASSERT_TRUE(input.openFile(file, error, warning)) << error;
            input.resampleTo(rate);
            input.setTail(0.1);
            ASSERT_EQ(input.getLength(), whole.getNumSamples());
            juce::AudioBuffer<float> blocks(2, whole.getNumSamples());

            for (int start = 0; start < blocks.getNumSamples(); start += blockSize)
                ASSERT_TRUE(input.read(blocks, start, std::min(blockSize, blocks.getNumSamples() - start)));

            // Exactly zero: whatever the resampler carries from one block to the next must not
            // depend on where the cuts fall.
            EXPECT_EQ(differenceRms(blocks, whole), 0.0) << "blocks of " << blockSize;
        }
    }
}

TEST(RenderFiles, WrittenWavReadsBackTheSameSamples)
{
    TemporaryFolder folder;
    const auto file = folder.getFile().getChildFile("phrase.wav");
    juce::AudioBuffer<float> written;
    GuitarPhrase::renderStereo(44100.0, written);
    written.applyGain(1, 0, written.getNumSamples(), -0.5f); // channels differ

    juce::String error;
    ASSERT_TRUE(RenderFiles::writeWav(file, written, 44100.0, error)) << error;

    juce::AudioBuffer<float> read;
    double rate = 0.0;
    ASSERT_TRUE(RenderFiles::read(file, read, rate, error)) << error;
    EXPECT_EQ(rate, 44100.0);
    ASSERT_EQ(read.getNumSamples(), written.getNumSamples());
    // No tolerance, so writing must not round the samples to coarser steps.
    EXPECT_EQ(differenceRms(read, written), 0.0);
}

TEST(RenderFiles, ResamplingKeepsDurationAndPitch)
{
    struct Case
    {
        double from, to;
    };

    for (const auto& c : {Case{44100.0, 96000.0}, Case{96000.0, 48000.0}, Case{48000.0, 44100.0}})
    {
        // a second of 441 Hz in the left channel, silence in the right
        juce::AudioBuffer<float> audio(2, static_cast<int>(c.from));
        // A new buffer's content is undefined, and the right channel has to be true silence for
        // the last check.
        audio.clear();

        for (int i = 0; i < audio.getNumSamples(); ++i)
            audio.setSample(0, i, 0.5f * std::sin(2.0f * juce::MathConstants<float>::pi * 441.0f * i / c.from));

        RenderFiles::resample(audio, c.from, c.to);
        ASSERT_EQ(audio.getNumSamples(), static_cast<int>(c.to)) << c.from << " to " << c.to;

        // periods counted with some hysteresis, so ringing near zero does not count
        int upwardCrossings = 0;
        // Set once the wave has gone below -0.25, half its peak; the next value above 0.25 then
        // counts one period and clears it. The opening rise from zero has no dip before it, so 441
        // periods give about 440 counts, within the 3 allowed.
        bool below = false;

        for (int i = 0; i < audio.getNumSamples(); ++i)
        {
            const float v = audio.getSample(0, i);

            if (v < -0.25f)
                below = true;
            else if (below && v > 0.25f)
            {
                below = false;
                ++upwardCrossings;
            }
        }

        EXPECT_NEAR(upwardCrossings, 441, 3) << c.from << " to " << c.to;
        // Leaves out 1000 frames at each end, where the tone starts and stops abruptly and the
        // resampled level may ripple.
        EXPECT_NEAR(audio.getMagnitude(0, 1000, audio.getNumSamples() - 2000), 0.5f, 0.02f);
        EXPECT_EQ(audio.getMagnitude(1, 0, audio.getNumSamples()), 0.0f);
    }
}

} // namespace
} // namespace runa::plugintest
