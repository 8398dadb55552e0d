#include "tests/TemporaryFolder.h"
#include "tests/plugin/PluginTestSupport.h"
#include "tools/RenderFiles.h"

namespace runa::plugintest
{
namespace
{

/** A fresh folder of its own, removed at the end. */
class TemporaryFolder
{
public:
    TemporaryFolder() : folder(test::uniqueTempFolder("runa_plugin_host")) { folder.createDirectory(); }
    ~TemporaryFolder() { folder.deleteRecursively(); }
    const juce::File& getFile() const noexcept { return folder; }

private:
    juce::File folder;
};

TEST(PluginHostLoad, WhatIsNotABundleIsAnError)
{
    TemporaryFolder folder;
    const auto notABundle = folder.getFile().getChildFile("NotAPlugin.vst3");
    notABundle.getChildFile("Contents/x86_64-linux").createDirectory();
    notABundle.getChildFile("Contents/x86_64-linux/NotAPlugin.so").replaceWithText("not a shared object");

    for (const auto& path : {folder.getFile().getChildFile("missing.vst3"), notABundle, folder.getFile()})
    {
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

    for (const auto& c :
         {PrepareCase{0.0, 512}, PrepareCase{1000.0, 512}, PrepareCase{48000.0, 0}, PrepareCase{48000.0, 1 << 20}})
    {
        EXPECT_FALSE(host.prepare(c.rate, c.block, error)) << c.rate << " Hz, " << c.block;
        EXPECT_TRUE(error.isNotEmpty());
    }

    juce::AudioBuffer<float> audio(2, 1024);
    audio.clear();
    EXPECT_FALSE(host.render(audio, {{64}, {}, {}}, error)) << "not prepared";

    ASSERT_TRUE(host.prepare(48000.0, 256, error)) << error;

    for (const auto& sizes : {std::vector<int>{}, std::vector<int>{0}, std::vector<int>{64, 257}})
    {
        error = {};
        EXPECT_FALSE(host.render(audio, {sizes, {}, {}}, error));
        EXPECT_TRUE(error.isNotEmpty());
    }

    juce::AudioBuffer<float> mono(1, 1024);
    EXPECT_FALSE(host.render(mono, {{64}, {}, {}}, error));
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
    ASSERT_EQ(seenAt.size(), 4u);
    EXPECT_EQ(seenAt[0], 0);
    EXPECT_GE(seenAt[1], 1100); // the first block boundary at or after the point
    EXPECT_GE(seenAt[2], 3000);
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

    const auto previousHome = juce::File::getSpecialLocation(juce::File::userHomeDirectory);
    const auto home = folder.getFile().getChildFile("home");
    juce::String error;
    ASSERT_TRUE(PluginHost::useHomeWithBanks(home, banks, error)) << error;

    EXPECT_EQ(juce::File::getSpecialLocation(juce::File::userHomeDirectory), home);
    const auto models = PluginHost::getModelFolderForHome(home);
    EXPECT_EQ(models.getChildFile("violin.qob").loadFileAsString(), "bank");
    EXPECT_TRUE(models.getChildFile("cello.qob").existsAsFile());
    EXPECT_FALSE(models.getChildFile("notes.txt").exists());

    // a second run links again; a real bank in the way is never replaced
    EXPECT_TRUE(PluginHost::useHomeWithBanks(home, banks, error)) << error;
    const auto cello = models.getChildFile("cello.qob");
    cello.deleteFile();
    cello.replaceWithText("installed");
    EXPECT_FALSE(PluginHost::useHomeWithBanks(home, banks, error));
    EXPECT_EQ(cello.loadFileAsString(), "installed");

    ::setenv("HOME", previousHome.getFullPathName().toRawUTF8(), 1);
}

TEST(RenderFiles, BrokenAudioFilesAreErrors)
{
    TemporaryFolder folder;
    const auto text = folder.getFile().getChildFile("text.wav");
    text.replaceWithText("RIFF but not really");
    juce::AudioBuffer<float> audio;
    double rate = 0.0;

    for (const auto& file : {text, folder.getFile().getChildFile("missing.wav"), folder.getFile()})
    {
        juce::String error;
        EXPECT_FALSE(RenderFiles::read(file, audio, rate, error)) << file.getFullPathName();
        EXPECT_TRUE(error.isNotEmpty());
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
        audio.clear();

        for (int i = 0; i < audio.getNumSamples(); ++i)
            audio.setSample(0, i, 0.5f * std::sin(2.0f * juce::MathConstants<float>::pi * 441.0f * i / c.from));

        RenderFiles::resample(audio, c.from, c.to);
        ASSERT_EQ(audio.getNumSamples(), static_cast<int>(c.to)) << c.from << " to " << c.to;

        // periods counted with some hysteresis, so ringing near zero does not count
        int upwardCrossings = 0;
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
        EXPECT_NEAR(audio.getMagnitude(0, 1000, audio.getNumSamples() - 2000), 0.5f, 0.02f);
        EXPECT_EQ(audio.getMagnitude(1, 0, audio.getNumSamples()), 0.0f);
    }
}

} // namespace
} // namespace runa::plugintest
