#include "modules/sampler/StreamingSamplerVoice.h"
#include "tests/modules/sampler/StreamingTestHelpers.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

constexpr int releaseAt = 30000;

/** A sine whose release part (from releaseAt on) has its own level. */
juce::File writeSustainAndRelease(const juce::File& folder, float sustain, float release)
{
    juce::AudioBuffer<float> b(2, 60000);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < b.getNumSamples(); ++i)
            b.setSample(c, i, (i < releaseAt ? sustain : release) * std::sin(0.05f * static_cast<float>(i)));

    return test::writeSampleFile(folder, "r" + juce::String(sustain) + "_" + juce::String(release) + ".wav", b);
}

// Gain matching "Volume": a sustain twice as loud as the release's opening
// gives 2, a ratio of 10 is held to 4, a silent opening gives 1; without
// matching the gain stays 1. After the fade the note streams the release
// part without its loop and ends at the sample end.
TEST(ReleaseStart, MatchesTheGainAndPlaysTheReleaseToTheEnd)
{
    test::SampleFolder folder("release-start");
    SampleThreadPool pool;

    struct Case
    {
        float sustain, release;
        bool matching;
        float gain;
    };

    const Case cases[] = {
        {0.8f, 0.4f, true, 2.0f}, {0.8f, 0.08f, true, 4.0f}, {0.8f, 0.0f, true, 1.0f}, {0.8f, 0.4f, false, 1.0f}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.release) + (c.matching ? " matched" : ""));
        const auto file = writeSustainAndRelease(folder.dir, c.sustain, c.release);

        StreamingSamplerSound::Ptr soundPtr = new StreamingSamplerSound(file.getFullPathName());

        auto& sound = *soundPtr;
        sound.checkFileReference();

        StreamingHelpers::ReleaseStartOptions::Ptr options = new StreamingHelpers::ReleaseStartOptions();

        if (c.matching)
            options->gainMatchingMode = StreamingHelpers::ReleaseStartOptions::GainMatchingMode::Volume;

        sound.setReleaseStartOptions(options);
        sound.setLoopStart(5000);
        sound.setLoopEnd(15000);
        sound.setLoopEnabled(true);
        sound.setPreloadSize(8192, true);
        sound.setReleaseStart(releaseAt);
        ASSERT_NE(sound.getReleaseStartCache(), nullptr);

        test::VoiceRig rig(&pool, 256);
        auto& voice = rig.voice;
        voice.setPitchFactor(60, 60, &sound, 1.0);
        voice.startNote(60, 1.0f, &sound, -1);

        juce::AudioBuffer<float> out(2, 256);
        const auto block = [&]
        {
            rig.waitForFill();
            out.clear();
            voice.setSamplesNeeded(voice.getSamplesNeededForBlock(0, 256));
            voice.renderNextBlock(out, 0, 256);
        };

        // the loop plays for a while, then the voice jumps
        for (int i = 0; i < 100; ++i)
            block();

        ASSERT_TRUE(voice.isPlaying()) << "the loop holds the note";
        voice.jumpToReleaseStart();
        block();
        EXPECT_NEAR(voice.getReleaseGain(), c.gain, 0.02f);

        // after the fade the release part streams from the file, at the
        // matched gain, without its loop, to the sample end
        const auto reference = test::readWholeFile(file);
        int blocks = 1, releaseBlocks = 0, wrong = 0;

        while (voice.isPlaying() && blocks < 1000)
        {
            const bool inRelease = voice.getLoader().getReleaseMode() == 1;
            const auto position = static_cast<int>(voice.getVoiceUptime());
            block();
            ++blocks;

            if (!inRelease)
                continue;

            ++releaseBlocks;

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 256 && position + i < reference.getNumSamples(); ++i)
                    if (out.getSample(ch, i) != reference.getSample(ch, position + i) * voice.getReleaseGain())
                        ++wrong;
        }

        EXPECT_FALSE(voice.isPlaying());
        EXPECT_NEAR(blocks, (60000 - releaseAt) / 256, 2) << "the fade starts the release part";
        EXPECT_NEAR(releaseBlocks, (60000 - releaseAt - 4096) / 256, 2);
        EXPECT_EQ(wrong, 0);
    }

    // a negative release start removes it and its cache
    const auto file = writeSustainAndRelease(folder.dir, 0.5f, 0.5f);
    StreamingSamplerSound::Ptr soundPtr = new StreamingSamplerSound(file.getFullPathName());
    auto& sound = *soundPtr;
    sound.checkFileReference();
    sound.setPreloadSize(4096, true);
    sound.setReleaseStart(releaseAt);
    ASSERT_NE(sound.getReleaseStartCache(), nullptr);
    EXPECT_EQ(sound.getReleaseStartOptions()->releaseFadeTime, 4096) << "default options";
    EXPECT_EQ(sound.getReleaseStartCache()->buffer.getNumSamples(), 4096 + 4096);
    sound.setReleaseStart(-5);
    EXPECT_EQ(sound.getReleaseStart(), 0);
    EXPECT_EQ(sound.getReleaseStartCache(), nullptr);
}

} // namespace
} // namespace runa
