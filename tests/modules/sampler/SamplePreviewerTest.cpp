// Previews of mapped samples: as artificial notes through the sampler, and
// rendered with their properties and a repeated loop for the preview player.

#include "modules/sampler/SamplePreviewer.h"

#include "modules/core/Builder.h"
#include "modules/sampler/ModulatorSampler.h"
#include "tests/modules/sampler/TestSampleFiles.h"
#include "tests/modules/synth/TestMasterChain.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

class SamplePreviewerTest : public ::testing::Test
{
protected:
    SamplePreviewerTest()
    {
        // built by type id, with the gain envelope a voice needs to start
        raw::Builder builder(&mc);
        sampler = dynamic_cast<ModulatorSampler*>(builder.create(&mc.getChain(), "StreamingSampler"));
        mc.prepareToPlay(44100.0, 64);
    }

    /** A one-second sample whose value is its position / 100000. */
    ModulatorSamplerSound::Ptr load(std::initializer_list<std::pair<const char*, juce::var>> props,
                                    const juce::String& name = "ramp.wav")
    {
        // The last frame is 0.44099, so the ramp stays below full scale, and a frame's value tells
        // which position of the file it was read from.
        const auto f = files.write(name, 44100, [](int, int i) { return static_cast<float>(i) / 100000.0f; });
        juce::ValueTree s("sample");
        s.setProperty("FileName", f.getFullPathName(), nullptr);

        for (const auto& [id, v] : props)
            s.setProperty(id, v, nullptr);

        juce::ValueTree map("samplemap");
        // Two groups, so that a test can map its sample to RRGroup 2.
        map.setProperty("RRGroupAmount", 2, nullptr);
        map.appendChild(s, nullptr);
        sampler->getSampleMap()->load(map);
        return sampler->getSounds()[0];
    }

    // Declared before mc, so the folder is destroyed after the controller that holds the sampler.
    test::SampleFolder files{"SamplePreviewer"};
    test::MasterChainController mc;
    ModulatorSampler* sampler = nullptr;
};

TEST_F(SamplePreviewerTest, NotesPlayAtTheRootBelowTheTopVelocityAndTheSameSoundStops)
{
    // The root is the only key in the range, and the group is not the first one, so a note that
    // ignored the sample's mapping would show in the checks.
    auto s = load({{"Root", 60}, {"LoKey", 60}, {"HiKey", 60}, {"HiVel", 127}, {"RRGroup", 2}});
    ASSERT_NE(s, nullptr);

    SamplePreviewer previewer(sampler);
    // An offset of -1 selects the artificial note; the last test leaves the offset alone and gets
    // a rendered buffer instead.
    previewer.setPreviewOffset(-1);
    previewer.previewSample(s.get());

    EXPECT_TRUE(previewer.isPlaying());
    EXPECT_EQ(previewer.getCurrentSound(), s.get());
    // One below HiVel: 127 gives 126.
    EXPECT_EQ(sampler->getKeyVelocity(60), 126);
    EXPECT_EQ(sampler->getNumActiveVoices(), 1) << "in the sample's own group";
    EXPECT_EQ(sampler->getCurrentRRGroup(), 2);
    EXPECT_TRUE(sampler->isRoundRobinEnabled()) << "round robin comes back";

    previewer.previewSample(s.get());
    EXPECT_FALSE(previewer.isPlaying());
    EXPECT_EQ(previewer.getCurrentSound(), nullptr);
}

TEST_F(SamplePreviewerTest, RenderedPreviewsBakeInTheirPropertiesAndRepeatTheLoop)
{
    double rate = 0.0;

    // a one-second loop in the middle lasts three seconds at the engine rate
    auto looped = load({{"LoopEnabled", true}, {"LoopStart", 11025}, {"LoopEnd", 33075}, {"Pitch", 1200}});
    auto b = SamplePreviewer::renderPreview(*looped, 0, 0, 48000.0, rate);
    ASSERT_EQ(b.getNumSamples(), 144000);
    // The pitch is baked in by raising the reported rate, not by resampling: 1200 cents is one
    // octave, so 44100 * 2 = 88200.
    EXPECT_DOUBLE_EQ(rate, 88200.0);
    // LoopEnd is exclusive: frame 33074 is the last before the jump, and frame 33075 holds the
    // value of LoopStart, 11025.
    EXPECT_NEAR(b.getSample(0, 33074), 33074.0f / 100000.0f, 1e-4f);
    EXPECT_NEAR(b.getSample(0, 33075), 11025.0f / 100000.0f, 1e-4f) << "the loop starts again";
    EXPECT_NEAR(b.getSample(1, 143999), b.getSample(0, 143999), 1e-6f) << "a mono file fills both sides";

    // from an offset, loop points outside the read audio leave it unrepeated
    b = SamplePreviewer::renderPreview(*looped, 0, 20000, 48000.0, rate);
    // The offset of 20000 lies after the loop start at 11025, so only the 24100 frames left in the
    // file are returned.
    EXPECT_EQ(b.getNumSamples(), 44100 - 20000);

    auto silent = load({{"Volume", -100}}, "quiet.wav");
    b = SamplePreviewer::renderPreview(*silent, 0, 0, 48000.0, rate);
    ASSERT_EQ(b.getNumSamples(), 44100);
    // A volume of -100 must give exact zeros, not just very small values.
    EXPECT_EQ(b.getMagnitude(0, b.getNumSamples()), 0.0f);

    EXPECT_EQ(SamplePreviewer::renderPreview(*silent, 0, 50000, 48000.0, rate).getNumSamples(), 0)
        << "an offset beyond the file renders nothing";
}

TEST_F(SamplePreviewerTest, ARenderedPreviewGoesToThePreviewPlayerAndStopsOnTheSecondCall)
{
    auto s = load({});
    SamplePreviewer previewer(sampler);
    previewer.previewSample(s.get());

    // With no loop the buffer keeps the file's own length of one second, 44100 frames.
    EXPECT_EQ(mc.getPreviewBuffer().getNumSamples(), 44100);
    EXPECT_EQ(previewer.getCurrentSound(), s.get());

    previewer.previewSample(s.get());
    EXPECT_EQ(previewer.getCurrentSound(), nullptr);
}

} // namespace
} // namespace runa
