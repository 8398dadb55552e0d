// The loop player on generated audio: loop ranges, looping off, reverse,
// empty loops, repitching and root detection, the tempo-synced stretch
// ratios, attributes and state.

#include "modules/synth/AudioLooper.h"
#include "frontend/SampleManager.h"
#include "modules/synth/ModulatorSynthChainFactoryType.h"
#include "resources/files/FrontendHandler.h"
#include "resources/pools/PooledAudioFileDataProvider.h"
#include "tests/TemporaryFolder.h"
#include "tests/modules/modulators/TestModulators.h"
#include "tests/modules/sampler/TestSampleFiles.h"
#include "tests/modules/synth/TestSynths.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace runa
{
namespace test
{
namespace
{

// Buffers are loaded and played at this one rate, so a note at the root reads one source sample
// per output sample and the ramp tests can compare values exactly.
constexpr double Rate = 44100.0;
constexpr auto None = dispatch::DispatchType::dontSendNotification;

/** One channel whose sample j holds j. */
juce::AudioSampleBuffer makeRamp(int numSamples)
{
    // A float holds these integers exactly, so on a ramp the output value is also the source
    // position that was read: an output of 1500 means sample 1500.
    juce::AudioSampleBuffer b(1, numSamples);

    for (int i = 0; i < numSamples; ++i)
        b.setSample(0, i, static_cast<float>(i));

    return b;
}

juce::AudioSampleBuffer makeSine(double frequency, int numSamples)
{
    // Both channels hold the same sine at half of full scale, starting at phase 0.
    juce::AudioSampleBuffer b(2, numSamples);

    for (int i = 0; i < numSamples; ++i)
        for (int c = 0; c < 2; ++c)
            b.setSample(c, i,
                        static_cast<float>(0.5 * std::sin(juce::MathConstants<double>::twoPi * frequency * i / Rate)));

    return b;
}

// Adds the loop player's setup to the render fixture. makeLooper builds a player ready for a note,
// play starts the note and collects channel 0, and voice gives access to the voice that play
// started.
class AudioLooperTest : public SynthRenderTest
{
protected:
    // The attributes are set in list order and before the audio is loaded, so a load that depends
    // on one of them, such as root detection with PitchTracking, already sees it. An empty buffer
    // gives a player that gets its audio later.
    AudioLooper* makeLooper(const juce::AudioSampleBuffer& audio,
                            std::initializer_list<std::pair<int, float>> attributes)
    {
        auto* s = make<AudioLooper>("Looper", 4);
        // The envelope joins the gain chain before prepareToPlay, so it is prepared together with
        // the player. The restore test keeps the same order when it adds its own.
        s->getGainChain()->getHandler()->add(new TestEnvelope(mc.get(), "Gate", 4, Modulation::GainMode), nullptr);
        // Full gain leaves the samples at their stored level, which the exact comparisons rely on.
        s->setAttribute(ModulatorSynth::Gain, 1.0f, None);

        for (const auto& a : attributes)
            s->setAttribute(a.first, a.second, None);

        s->prepareToPlay(Rate, BlockSize);
        s->getBuffer().loadBuffer(audio, Rate);
        return s;
    }

    /** numBlocks blocks of a note 64, channel 0. */
    std::vector<float> play(AudioLooper* s, int numBlocks, int note = 64)
    {
        std::vector<float> out;

        for (int b = 0; b < numBlocks; ++b)
        {
            // Only the first block carries the note-on. Later blocks have no events and continue
            // the same voice, so out[i] is the i-th sample since the note began. The default note
            // 64 equals the root a new player has, which gives a read step of 1.
            const auto block = b == 0 ? render(*s, {makeNote(true, note, 1)}) : render(*s);

            for (int i = 0; i < BlockSize; ++i)
                out.push_back(block.getSample(0, i));
        }

        return out;
    }

    // Call this after play has started a note. The cast gives null for a voice of another type,
    // and the callers use the result unchecked.
    AudioLooperVoice* voice(AudioLooper* s) { return dynamic_cast<AudioLooperVoice*>(s->getLastStartedVoice()); }
};

// Each case gets a new player, renders ten blocks of a ramp and checks every sample against a
// formula, then checks whether the voice is still active and what the position display shows. Ten
// blocks have to run past the 4000 samples, or the ends and wraps would not be reached.
TEST_F(AudioLooperTest, FreeModeReadsThroughTheLoopRange)
{
    struct Case
    {
        const char* name;
        bool looping, reversed;
        juce::Range<int> range, loop;
        std::function<float(int)> expected; // the sample at output i
        // True when the voice must have stopped by itself within the ten blocks.
        bool endsEarly;
    };

    constexpr int N = 4000;
    // Traced by output index: in the first case 2500 gives 1000 + 1500 % 1000 = 1500. With looping
    // off, 3998 still sounds, as 3998 + 2 is not above 4000, and 3999 is silent. Reversed, 0 gives
    // 3999, both 3999 and 4000 give sample 0, and 4001 resumes at 3998, so the first sample is
    // held once and the wrap skips the last. In the final case, 2998 gives 3998 and 2999 is
    // silent.
    const Case cases[] = {
        {"loop 1000..2000 wraps to 1000",
         true,
         false,
         {0, N},
         {1000, 2000},
         [](int i) { return static_cast<float>(i < 1000 ? i : 1000 + (i - 1000) % 1000); },
         false},
        {"looping off ends past length - 2",
         false,
         false,
         {0, N},
         {0, N},
         [](int i) { return i + 2 > N ? 0.0f : static_cast<float>(i); },
         true},
        {"reversed starts at the last sample and never reads before the first",
         true,
         true,
         {0, N},
         {0, N},
         [](int i) { return static_cast<float>(i > N ? N - 1 - i % N : juce::jmax(0, N - 1 - i)); },
         false},
        {"an empty loop range loops the whole range",
         true,
         false,
         {0, N},
         {1500, 1500},
         [](int i) { return static_cast<float>(i % N); },
         false},
        {"a loop the range leaves empty plays once",
         true,
         false,
         {1000, N},
         {500, 800},
         [](int i) { return i + 2 > N - 1000 ? 0.0f : static_cast<float>(1000 + i); },
         true},
    };

    for (const auto& c : cases)
    {
        auto* s = makeLooper(makeRamp(N), {{AudioLooper::LoopEnabled, c.looping ? 1.0f : 0.0f},
                                           {AudioLooper::Reversed, c.reversed ? 1.0f : 0.0f}});
        // the loop first: a range set afterwards can leave it empty
        s->getBuffer().setLoopRange(c.loop, false);
        // In the final case the range 1000..4000 shares no sample with the loop 500..800, which is
        // what leaves the loop empty.
        s->getBuffer().setRange(c.range);
        const auto out = play(s, 10);

        for (int i = 0; i < static_cast<int>(out.size()); ++i)
        {
            // The assertion ends the whole test at the first wrong sample instead of reporting
            // thousands of them.
            ASSERT_EQ(out[static_cast<size_t>(i)], c.expected(i)) << c.name << " at " << i;
        }

        EXPECT_EQ(s->getNumActiveVoices(), c.endsEarly ? 0 : 1) << c.name;

        // a reset of the voice that shows the position clears the display
        if (!c.endsEarly)
        {
            // A value other than -1 is put on the display first, so the check below proves that
            // the reset cleared it. A voice that ended by itself must have left -1 without a
            // reset.
            s->setOutputValue(0.5f);
            s->resetAllVoices();
        }

        EXPECT_EQ(s->getOutputValue(), -1.0f) << c.name;
    }
}

TEST_F(AudioLooperTest, PitchTrackingRepitchesAndFindsTheRoot)
{
    auto* s = makeLooper(makeRamp(4000), {{AudioLooper::PitchTracking, 1}, {AudioLooper::LoopEnabled, 1}});
    play(s, 1, 76);
    // Note 76 lies 12 semitones above the root 64, so the step per output sample is 2^(12/12) = 2.
    EXPECT_DOUBLE_EQ(voice(s)->getUptimeDelta(), 2.0);

    // a sine at note 57 loaded with pitch tracking on sets the root
    s->getBuffer().loadBuffer(makeSine(220.0, 8192), Rate);
    // 220 Hz is one octave below 440 Hz, which is note 69, so the root is 69 - 12 = 57.
    EXPECT_EQ(s->getRootNote(), 57);

    // without pitch tracking the root stays
    s->setAttribute(AudioLooper::PitchTracking, 0, None);
    s->getBuffer().loadBuffer(makeSine(440.0, 8192), Rate);
    // Detection would have given 69 for 440 Hz, so 57 shows that this load did not touch the root.
    EXPECT_EQ(s->getRootNote(), 57);

    // The note is 69 + 12 * log2(f / 440), rounded to the nearest: 452 Hz gives 69.47 and stays
    // 69, while 454 Hz gives 69.54 and becomes 70. 4 Hz would give about -12 and is held at 0.
    for (const auto& [f, note] :
         std::initializer_list<std::pair<double, int>>{{4.0, 0}, {440.0, 69}, {452.0, 69}, {454.0, 70}, {261.63, 60}})
        EXPECT_EQ(AudioLooper::getNoteForFrequency(f), note) << f;
}

TEST_F(AudioLooperTest, SyncModeFourStretchesATwoSecondFileToTheHostTempo)
{
    auto* s = makeLooper(makeSine(220.0, 2 * static_cast<int>(Rate)), {{AudioLooper::SyncMode, 4}});
    EXPECT_DOUBLE_EQ(s->getLoopLengthInQuarters(), 4.0);
    // Four quarters in two seconds are 120 quarters per minute.
    EXPECT_NEAR(s->getTempoSyncer().get(0).sampleTempo.get(), 120.0, 1e-9);
    ASSERT_TRUE(dynamic_cast<AudioLooperVoice*>(s->getVoice(0))->getStretcher().isEnabled());
    EXPECT_EQ(dynamic_cast<AudioLooperVoice*>(s->getVoice(0))->getStretcher().getResampleRatio(), 1.0)
        << "the file's rate needs no resampling";

    // The ratio is the host tempo over the file's 120 bpm, and so the number of source samples
    // used per output sample: 60 bpm gives 0.5.
    for (const auto& [bpm, ratio] : std::initializer_list<std::pair<double, double>>{{60, 0.5}, {120, 1}, {240, 2}})
    {
        mc->setBpm(bpm);
        EXPECT_DOUBLE_EQ(s->getStretchRatio(), ratio) << bpm;

        play(s, 1);
        auto* v = voice(s);
        const double before = v->getUptime();
        render(*s);
        // The uptime counts source samples. It is measured over the second block, not the one that
        // starts the note, with one sample of tolerance.
        EXPECT_NEAR(v->getUptime() - before, BlockSize * ratio, 1.0) << bpm;
        // The note is released and killed, and two more blocks are rendered, before the next tempo
        // starts a note of its own.
        render(*s, {makeNote(false, 64, 1)});
        s->killAllVoices();
        render(*s);
        render(*s);
    }

    // free mode turns the stretchers off
    s->setAttribute(AudioLooper::SyncMode, 1, None);
    EXPECT_FALSE(dynamic_cast<AudioLooperVoice*>(s->getVoice(0))->getStretcher().isEnabled());
}

TEST_F(AudioLooperTest, AttributesAndState)
{
    auto* s = make<AudioLooper>("Looper", 4);

    // construction leaves free mode with looping off
    EXPECT_EQ(s->getAttribute(AudioLooper::SyncMode), 1.0f);
    EXPECT_EQ(s->getAttribute(AudioLooper::LoopEnabled), 0.0f);
    EXPECT_EQ(s->getAttribute(AudioLooper::RootNote), 64.0f);
    // Index 10 belongs to no attribute, and both the value and the default answer -1 for it.
    EXPECT_EQ(s->getAttribute(10), -1.0f);

    // In order from SyncMode. A default need not match a new player's value: SyncMode defaults to
    // 0 here but reads 1 after construction.
    const float defaults[] = {0, 1, 0, 64, 0, 0};

    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(s->getDefaultAttribute(AudioLooper::SyncMode + i), defaults[i]) << i;

    EXPECT_EQ(s->getDefaultAttribute(10), -1.0f);

    s->setAttribute(AudioLooper::SampleStartMod, -20.0f, None);
    // A negative start modulation is limited to 0.
    EXPECT_EQ(s->getAttribute(AudioLooper::SampleStartMod), 0.0f);
    // RootNote and SyncMode are moved away from their constructed 64 and 1, so the comparison with
    // the copy fails if the state drops either of them.
    s->setAttribute(AudioLooper::RootNote, 60.7f, None);
    s->setAttribute(AudioLooper::Reversed, 1, None);
    s->setAttribute(AudioLooper::SyncMode, 7, None);

    const auto state = s->saveToValueTree();
    EXPECT_TRUE(state.hasProperty("FileName"));
    EXPECT_TRUE(state.hasProperty("loopEnd"));

    auto* copy = make<AudioLooper>("Copy", 4);
    copy->loadFromValueTree(state);

    for (int i = AudioLooper::SyncMode; i < AudioLooper::numAudioLooperParameters; ++i)
        EXPECT_EQ(copy->getAttribute(i), s->getAttribute(i)) << i;

    // No audio was loaded, so the length comes from the mode alone: mode 7 is 32 quarters where
    // mode 4 is 4.
    EXPECT_DOUBLE_EQ(copy->getLoopLengthInQuarters(), 32.0);

    ModulatorSynthChainFactoryType f(4, make<TestSynth>("Owner", 4));
    std::unique_ptr<Processor> p(f.createProcessor(juce::Identifier("AudioLooper"), "L"));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->getType().toString(), "AudioLooper");
}

// The same cases on WAV files written here and loaded through the audio pool:
// the loop range wraps, the root is found when the file loads, and a
// two-second file sets the loop tempo of sync mode 4.
TEST_F(AudioLooperTest, PlaysGeneratedWavFiles)
{
    const auto folder = uniqueTempFolder("looper_wavs");
    folder.createDirectory();

    // This local function hides the shared writeWav, which writes 16 bits. JUCE stores 32-bit WAV
    // data as floats, so ramp values up to 3999 survive, where integer samples would clip at full
    // scale.
    const auto writeWav = [&](const char* name, const juce::AudioSampleBuffer& audio)
    {
        const auto f = folder.getChildFile(name);
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> w(wav.createWriterFor(
            new juce::FileOutputStream(f), Rate, static_cast<unsigned>(audio.getNumChannels()), 32, {}, 0));
        EXPECT_NE(w, nullptr);
        // EXPECT_NE does not stop the function, so the null test is repeated before the writer is
        // used. ASSERT_NE cannot be used here because the lambda returns a value. The writer is
        // destroyed on return, which finishes the file before anything loads it.
        EXPECT_TRUE(w != nullptr && w->writeFromAudioSampleBuffer(audio, 0, audio.getNumSamples()));
        return f.getFullPathName();
    };

    const auto ramp = writeWav("ramp.wav", makeRamp(4000));
    // Seven semitones above 440 Hz is about 659.26 Hz, note 76. The length of two seconds serves
    // the tempo check further down.
    const auto note76 = writeWav("note76.wav", makeSine(440.0 * std::pow(2.0, 7.0 / 12.0), 2 * static_cast<int>(Rate)));

    auto* s = makeLooper(juce::AudioSampleBuffer(), {{AudioLooper::LoopEnabled, 1}});
    s->getBuffer().setProvider(new PooledAudioFileDataProvider(mc.get()));

    ASSERT_TRUE(s->setLoadedFile(ramp));
    ASSERT_EQ(s->getBuffer().getBuffer().getNumSamples(), 4000);
    s->getBuffer().setLoopRange({1000, 2000}, false);
    const auto out = play(s, 10);

    for (int i = 0; i < static_cast<int>(out.size()); ++i)
        ASSERT_EQ(out[static_cast<size_t>(i)], static_cast<float>(i < 1000 ? i : 1000 + (i - 1000) % 1000)) << i;

    s->killAllVoices();
    // Must be on before the load, because the root is detected while the file loads.
    s->setAttribute(AudioLooper::PitchTracking, 1, None);
    ASSERT_TRUE(s->setLoadedFile(note76));
    EXPECT_EQ(s->getRootNote(), 76);

    // Here the mode changes after the audio is loaded, the reverse of the order in the sync mode
    // test, and the tempo must again come out as 120.
    s->setAttribute(AudioLooper::SyncMode, 4, None);
    EXPECT_NEAR(s->getTempoSyncer().get(0).sampleTempo.get(), 120.0, 1e-9);

    for (const auto& [bpm, ratio] : std::initializer_list<std::pair<double, double>>{{60, 0.5}, {120, 1}, {240, 2}})
    {
        mc->setBpm(bpm);
        EXPECT_DOUBLE_EQ(s->getStretchRatio(), ratio) << bpm;
    }

    folder.deleteRecursively();
}

// A saved loop player names a file of the audio-file pool's folder; a new
// instance restored from that tree loads the file and plays it.
TEST_F(AudioLooperTest, ARestoredStatePlaysItsPoolFile)
{
    // Takes a channel and an index to fit writeWav's callback, and later serves as the expected
    // output.
    const auto level = [](int, int i) { return 0.25f * std::sin(0.01f * static_cast<float>(i)); };
    const juce::String reference("{AUDIO_FILES}looper_restore.wav");
    auto folder = mc->getSampleManager().getProjectHandler().getSubDirectory(FileHandlerBase::AudioFiles);
    ASSERT_TRUE(folder.createDirectory());
    const auto file = folder.getChildFile("looper_restore.wav");
    ASSERT_TRUE(writeWav(file, 4000, Rate, 1, level));

    auto* s = makeLooper(juce::AudioSampleBuffer(), {{AudioLooper::LoopEnabled, 1}});
    ASSERT_TRUE(s->setLoadedFile(reference));
    const auto state = s->saveToValueTree();
    // The state keeps the reference with its folder placeholder, not the full path it resolves to.
    EXPECT_EQ(state["FileName"].toString(), reference);

    // The modules go before the controller they were built on. From here on only the state tree
    // and the file on disk carry over, so the copy has to load its audio anew.
    modules.clear();
    mc = std::make_unique<MainController>();

    auto* copy = makeLooper(juce::AudioSampleBuffer(), {});
    copy->loadFromValueTree(state);
    ASSERT_EQ(copy->getBuffer().getBuffer().getNumSamples(), 4000);

    // the test envelope is no type the restore can build again
    copy->getGainChain()->getHandler()->add(new TestEnvelope(mc.get(), "Gate", 4, Modulation::GainMode), nullptr);
    // A second call is needed because the envelope was added after makeLooper had prepared the
    // player.
    copy->prepareToPlay(Rate, BlockSize);

    const auto out = play(copy, 4);

    // The expected index does not wrap, so the four blocks must stay inside the file's 4000
    // samples. The tolerance covers the 16-bit file, whose steps are about 3.1e-5.
    for (int i = 0; i < static_cast<int>(out.size()); ++i)
        ASSERT_NEAR(out[static_cast<size_t>(i)], level(0, i), 1.0e-4f) << i;

    file.deleteFile();
}

} // namespace
} // namespace test
} // namespace runa
