// The sample display's position polls while an audio-like thread starts
// voices and writes the sampler's display values.

#include "ui/data/SamplerSoundWaveform.h"

#include "frontend/LockHelpers.h"
#include "modules/sampler/ModulatorSampler.h"
#include "modules/sampler/SampleMap.h"

#include "tests/modules/sampler/TestSampleFiles.h"
#include "tests/modules/synth/TestMasterChain.h"
#include "tests/modules/synth/TestSynths.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace runa
{
namespace
{

// The only assertion is that the summed positions are finite. The real check is that polling,
// voice starts and rendering run side by side without a crash or deadlock.
TEST(SamplerSoundWaveform, PollsThePositionWhileTheAudioThreadPlays)
{
    test::SampleFolder files{"SamplerSoundWaveformTest"};
    test::MasterChainController mc;
    auto* sampler = new ModulatorSampler(&mc, "Sampler", 4);
    mc.getChain().getHandler()->add(sampler, nullptr);

    juce::ValueTree map("samplemap");

    // The two samples split the keyboard: i = 0 covers keys 0 to 63 and i = 1 covers keys 64 to
    // 127, so a note number from 0 to 127 falls on one of them.
    for (int i = 0; i < 2; ++i)
    {
        juce::ValueTree s("sample");
        const auto f = files.write("s" + juce::String(i) + ".wav", 4000,
                                   [i](int, int n) { return 0.5f * std::sin(0.01f * (i + 1) * n); });
        s.setProperty("FileName", f.getFullPathName(), nullptr);
        s.setProperty("LoKey", 64 * i, nullptr);
        s.setProperty("HiKey", 64 * i + 63, nullptr);
        s.setProperty("SampleEnd", 4000, nullptr);
        map.appendChild(s, nullptr);
    }

    sampler->getSampleMap()->load(map);
    const auto sounds = sampler->getSounds();
    ASSERT_EQ(sounds.size(), 2);
    sampler->prepareToPlay(44100.0, 256);

    SamplerSoundWaveform waveform(sampler);
    waveform.setSize(400, 120);
    waveform.showSound(sounds[0].get(), 0);

    std::atomic<bool> running{true};

    std::thread audio(
        [&]
        {
            juce::AudioBuffer<float> out(2, 256);
            RunaEventBuffer events;

            for (int block = 0; block < 300; ++block)
            {
                events.clear();

                // Note-on and note-off must carry the same number and id. Block 10 starts key 70
                // with id 11, and block 15 computes (15 - 5) * 7 = 70 and 15 - 4 = 11, which ends
                // that note.
                if (block % 10 == 0)
                    events.addEvent(test::makeNote(true, (block * 7) % 128, block + 1));

                if (block % 10 == 5)
                    events.addEvent(test::makeNote(false, ((block - 5) * 7) % 128, block - 4));

                // The lock is taken anew for each block and covers rendering as well as the
                // display values. It is released between blocks.
                const LockHelpers::SafeLock sl(&mc, LockHelpers::Type::AudioLock);
                out.clear();
                sampler->renderBlock(out, events);
                sampler->setSamplerDisplayValues({(block % 100) / 100.0, (block % 50) / 50.0});
            }

            running = false;
        });

    double seen = 0.0;

    // Polls without taking the audio lock. If the audio thread finishes first the loop may not run
    // at all, and seen stays 0.0, which still passes.
    while (running)
    {
        waveform.timerCallback();
        seen += waveform.getStartMarkerPosition();
    }

    // The thread captures locals by reference, so it has to end before they go out of scope.
    audio.join();
    EXPECT_TRUE(std::isfinite(seen));
}

} // namespace
} // namespace runa
