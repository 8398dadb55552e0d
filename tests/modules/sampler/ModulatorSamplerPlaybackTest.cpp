// A sampler built by type id in a master chain, playing a generated sample
// set: round-robin and crossfade groups, repeated notes, one-shot, lazy
// loading and the attribute table.

#include "core/platform/Platform.h"
#include "frontend/SampleManager.h"
#include "modules/core/Builder.h"
#include "modules/modulators/SimpleEnvelope.h"
#include "modules/sampler/EnvelopeFilterBank.h"
#include "modules/sampler/ModulatorSampler.h"
#include "modules/sampler/ModulatorSamplerVoice.h"
#include "modules/sampler/RunaLosslessAudioFormat.h"
#include "modules/sampler/SfzImporter.h"
#include "resources/files/FrontendHandler.h"
#include "resources/pools/ModulatorSamplerSoundPool.h"
#include "resources/pools/PoolCollection.h"
#include "tests/AllocationCounting.h"
#include "tests/modules/sampler/RlacTestHelpers.h"
#include "tests/modules/sampler/TestSampleFiles.h"
#include "tests/modules/synth/TestMasterChain.h"
#include "tools/FluidSynthRender.h"
#include "ui/data/Table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace runa
{
namespace test
{
namespace
{

constexpr double Rate = 44100.0;
// Tests count time in blocks of 64 samples. FileLength is no multiple of it: 3000 / 64 is 46.875,
// so a sample ends inside its 47th block.
constexpr int BlockSize = 64;
constexpr int FileLength = 3000;
// Passed with each attribute change in these tests, so no listeners are notified.
constexpr auto None = dispatch::DispatchType::dontSendNotification;

/** Each file holds its own level, so an output sample names the file. */
float levelOf(int group, int key, int layer)
{
    // The key term spans 0 to 8 and the layer adds 0 or 1, which stays below the group step of 10,
    // so no two files share a level. Group 2, key 62, layer 1 gives (1 + 10 + 4 + 1) / 64 = 0.25.
    // The largest is 30 / 64, about 0.47, and leaves room for the 25 % ripple of writeSample below
    // full scale. More groups, keys or layers would need new steps here.
    return static_cast<float>(1 + (group - 1) * 10 + (key - 60) * 2 + layer) / 64.0f;
}

class ModulatorSamplerPlaybackTest : public ::testing::Test
{
protected:
    // Sets up the sampler so that its output can be compared with file samples directly: gain 1, a
    // gain envelope without attack or release, and the block size that renderOne uses. The map is
    // left to each test, because several change settings before they load it.
    void SetUp() override
    {
        raw::Builder builder(&mc);
        sampler = dynamic_cast<ModulatorSampler*>(builder.create(&mc.getChain(), "StreamingSampler"));
        ASSERT_NE(sampler, nullptr);
        sampler->setAttribute(ModulatorSynth::Gain, 1.0f, None);

        // an envelope that stands at 1 from the first sample and ends at once
        auto* gain = sampler->getGainChain();
        // The next lines take processor 0 as the envelope, so this stops the test if the default
        // gain chain ever holds something else or more.
        ASSERT_EQ(gain->getHandler()->getNumProcessors(), 1);
        auto* env = gain->getHandler()->getProcessor(0);
        env->setAttribute(SimpleEnvelope::Attack, 0.0f, None);
        // With no release a note-off ends its voice at once, which is why tests can expect zero
        // active voices after rendering two or three blocks.
        env->setAttribute(SimpleEnvelope::Release, 0.0f, None);

        mc.prepareToPlay(Rate, BlockSize);
    }

    /** 3 groups x keys 60..64 x 2 velocity layers, every sound on its own key. */
    juce::ValueTree makeMap()
    {
        juce::ValueTree map("samplemap");
        // Declares the group count on the map itself. Tests that walk through groups 2, 3, 1 or
        // expect three voices at once rely on it.
        map.setProperty("RRGroupAmount", 3, nullptr);

        // The nesting order fixes the child index as ((g - 1) * 5 + (k - 60)) * 2 + layer. The
        // monolith test counts on this order when it lays out the samples and when it looks one
        // up, so change both together.
        for (int g = 1; g <= 3; ++g)
            for (int k = 60; k <= 64; ++k)
                for (int layer = 0; layer < 2; ++layer)
                {
                    const float level = levelOf(g, k, layer);
                    // Layer 0 is written as WAV and layer 1 as FLAC, so one map covers two codecs.
                    // readBack builds the same name from the same three numbers and must match
                    // this pattern.
                    const auto name = "g" + juce::String(g) + "k" + juce::String(k) + "l" + juce::String(layer) +
                                      (layer == 0 ? ".wav" : ".flac");
                    auto f = files.dir.getChildFile(name);
                    writeSample(f, level);

                    juce::ValueTree s("sample");
                    s.setProperty("FileName", f.getFullPathName(), nullptr);
                    s.setProperty("Root", k, nullptr);
                    s.setProperty("LoKey", k, nullptr);
                    s.setProperty("HiKey", k, nullptr);
                    // Velocities 0 to 63 select layer 0 and 64 to 127 select layer 1. The two
                    // ranges meet without overlap, so a note at velocity 100 starts just the FLAC
                    // sound and one at 20 just the WAV sound.
                    s.setProperty("LoVel", layer == 0 ? 0 : 64, nullptr);
                    s.setProperty("HiVel", layer == 0 ? 63 : 127, nullptr);
                    s.setProperty("RRGroup", g, nullptr);
                    s.setProperty("SampleStart", 0, nullptr);
                    s.setProperty("SampleEnd", FileLength, nullptr);
                    map.appendChild(s, nullptr);
                }

        return map;
    }

    static void writeSample(const juce::File& f, float level)
    {
        // A juce::FileOutputStream opened on an existing file appends to it, so a leftover file
        // has to go first or its old contents would stay in front.
        f.deleteFile();
        std::unique_ptr<juce::AudioFormat> format;

        if (f.hasFileExtension("flac"))
            format = std::make_unique<juce::FlacAudioFormat>();
        else
            format = std::make_unique<juce::WavAudioFormat>();

        // The writer owns the stream and completes the file when it is destroyed at the end of
        // this function. The file is therefore whole by the time the map is loaded.
        std::unique_ptr<juce::AudioFormatWriter> w(
            format->createWriterFor(new juce::FileOutputStream(f), Rate, 1, 16, {}, 0));
        juce::AudioBuffer<float> b(1, FileLength);

        // a level with a slow ripple that keeps neighbours apart
        for (int i = 0; i < FileLength; ++i)
            b.setSample(0, i, level * (1.0f + 0.25f * std::sin(0.01f * static_cast<float>(i))));

        w->writeFromAudioSampleBuffer(b, 0, FileLength);
    }

    /** The samples of the file as the codec reads them back. */
    juce::AudioBuffer<float> readBack(int group, int key, int layer)
    {
        // Tests compare against the decoded file and not against the computed ripple, because
        // 16-bit storage rounds the values. That rounding would exceed the 1e-6 tolerance of
        // expectPlays.
        const auto name = "g" + juce::String(group) + "k" + juce::String(key) + "l" + juce::String(layer) +
                          (layer == 0 ? ".wav" : ".flac");
        juce::AudioFormatManager m;
        m.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> r(m.createReaderFor(files.dir.getChildFile(name)));
        juce::AudioBuffer<float> b(1, FileLength);
        // Reads from file position 0 into the left channel; the files are mono, so the right one
        // is not asked for.
        r->read(&b, 0, FileLength, 0, true, false);
        return b;
    }

    // Queues one event in the master buffer; it takes effect in the next rendered block. A
    // note-off carries velocity 0, and the tests give it the id of the note-on it ends. Several
    // calls before one render put all their events into the same block.
    void note(bool on, int key, int velocity, int id)
    {
        RunaEvent e(on ? RunaEvent::Type::NoteOn : RunaEvent::Type::NoteOff, key, on ? velocity : 0, 1);
        e.setEventId(static_cast<std::uint16_t>(id));
        mc.getMasterEventBuffer().addEvent(e);
    }

    /** One block into the fixture's buffer, as the audio thread renders it. */
    void renderOne()
    {
        buffer.clear();

        {
            // Both render calls run under the audio lock, as on the audio thread. The chain goes
            // first because the sampler then reads its notes from the chain's event buffer; in the
            // other order it would not see the events of this block.
            const LockHelpers::SafeLock sl(&mc, LockHelpers::Type::AudioLock);
            mc.getChain().renderBlock(buffer, mc.getMasterEventBuffer());
            sampler->renderBlock(buffer, mc.getChain().getEventBuffer());
        }

        // Without this the same note-ons and note-offs would be played again in the next block.
        mc.getMasterEventBuffer().clear();
        mc.advanceUptime(BlockSize, Rate);
    }

    // Joins the blocks of one channel into a continuous signal. Five blocks give 320 samples,
    // enough for the 256 that expectPlays compares. The vector grows on the heap, so the
    // allocation test calls renderOne instead.
    std::vector<float> render(int numBlocks, int channel = 0)
    {
        std::vector<float> out;

        for (int b = 0; b < numBlocks; ++b)
        {
            renderOne();
            out.insert(out.end(), buffer.getReadPointer(channel), buffer.getReadPointer(channel) + BlockSize);
        }

        return out;
    }

    /** Gain law at pitch 1 for a centred sound: the file's samples times the
        sampler's gain and the left balance factor. */
    void expectPlays(const std::vector<float>& out, int group, int key, int layer, int from = 0)
    {
        // An ASSERT in the buffer overload leaves only that overload, so control returns here and
        // the line below can add which sound was expected. HasFailure looks at the whole running
        // test, so the first labelled message is the one to read.
        expectPlays(out, readBack(group, key, layer), from);
        EXPECT_FALSE(::testing::Test::HasFailure()) << "group " << group << " key " << key << " layer " << layer;
    }

    // Compares 256 samples of the left channel with the start of ref; from is the output position
    // at which the sound begins. The output must hold at least from + 256 samples. Index from is
    // matched with file sample 0, so a start that is late by one sample fails because of the
    // ripple.
    void expectPlays(const std::vector<float>& out, const juce::AudioBuffer<float>& ref, int from = 0)
    {
        const float balance = sampler->getBalance(0);

        for (int i = from; i < from + 256; ++i)
            ASSERT_NEAR(out[static_cast<size_t>(i)], ref.getSample(0, i - from) * balance, 1e-6f) << "at " << i;
    }

    // Members are destroyed in reverse order, so the controller goes before the sample folder
    // object. The sampler pointer is only borrowed from what the builder created in SetUp; the
    // fixture does not delete it.
    juce::AudioBuffer<float> buffer{2, BlockSize};
    SampleFolder files{"SamplerPlayback"};
    MasterChainController mc;
    ModulatorSampler* sampler = nullptr;
};

TEST_F(ModulatorSamplerPlaybackTest, RoundRobinPlaysTheGroupsInTurn)
{
    sampler->getSampleMap()->load(makeMap());
    ASSERT_EQ(sampler->getNumSounds(), 30);
    ASSERT_EQ(sampler->getNumGroups(), 3);

    // the first note-on advances from the initial group 1
    int id = 1;

    // The fourth entry shows the wrap: after 2 and 3 comes 1, and then 2 again. One note-on moves
    // the counter by one group, so an additional note in this loop would shift all later
    // expectations.
    for (int group : {2, 3, 1, 2})
    {
        SCOPED_TRACE(group);
        note(true, 62, 100, id);
        const auto out = render(5);
        // Velocity 100 falls in layer 1. For group 2 and key 62 the file level is 16 / 64 = 0.25,
        // for group 3 it is 26 / 64, so a wrong group shows as a clearly different level.
        expectPlays(out, group, 62, 1);
        EXPECT_EQ(sampler->getLastPlayedGroup(), group);
        note(false, 62, 0, id++);
        render(2);
        EXPECT_EQ(sampler->getNumActiveVoices(), 0);
    }

    // the lower velocity layer
    note(true, 60, 20, id);
    // Four note-ons ended on group 2, so this fifth one plays group 3. Velocity 20 lies in 0 to 63
    // and picks layer 0, the WAV file.
    expectPlays(render(5), 3, 60, 0);
}

/** The first autocorrelation peak within 15 % of the strongest one between
    2 and 20 ms (the period, not one of its multiples), in Hz. */
double fundamentalOf(const std::vector<float>& x, size_t from, size_t length)
{
    // Lags run from 88 to 882 samples, so pitches between about 50 and 500 Hz can be found. The
    // sums read up to x[from + length - 1 + 882], so the caller must supply at least from + length
    // + 882 samples.
    const int minLag = static_cast<int>(Rate / 500.0), maxLag = static_cast<int>(Rate / 50.0);
    std::vector<double> r(static_cast<size_t>(maxLag + 1), 0.0);

    for (int lag = minLag; lag <= maxLag; ++lag)
        for (size_t i = from; i < from + length; ++i)
            r[static_cast<size_t>(lag)] += static_cast<double>(x[i]) * x[i + static_cast<size_t>(lag)];

    // Entries below minLag stay 0 and do not compete here.
    const double best = *std::max_element(r.begin(), r.end());

    for (int lag = minLag + 1; lag < maxLag; ++lag)
    {
        const auto l = static_cast<size_t>(lag);

        // A periodic signal peaks almost as high at twice or three times its period, and such a
        // multiple may even win by a little. Taking the first local peak that reaches 85 % of the
        // best avoids a result an octave too low. The loop leaves out both end lags so that the
        // neighbours it reads were computed.
        if (r[l] >= 0.85 * best && r[l] >= r[l - 1] && r[l] >= r[l + 1])
            return Rate / lag;
    }

    // Reached when no lag qualifies, as with silence shorter of any peak; the caller's frequency
    // check then fails.
    return 0.0;
}

TEST_F(ModulatorSamplerPlaybackTest, AnSfzInstrumentOfRenderedNotesPlays)
{
    const juce::File soundFont("/usr/share/sounds/sf2/FluidR3_GM.sf2");

    if (!soundFont.existsAsFile())
        GTEST_SKIP() << "no General MIDI sound font";

    // two flute notes rendered by fluidsynth, each the root of a key zone
    for (const int key : {60, 67})
    {
        // The program change stands at tick 0 and the note at tick 1, so the instrument is
        // selected before the note starts.
        juce::MidiMessageSequence track;
        track.addEvent(juce::MidiMessage::programChange(1, 73), 0);
        track.addEvent(juce::MidiMessage::noteOn(1, key, (juce::uint8)100), 1);
        track.addEvent(juce::MidiMessage::noteOff(1, key), 960);
        track.updateMatchedPairs();
        const auto midi = files.dir.getChildFile("n" + juce::String(key) + ".mid");
        juce::String error;
        ASSERT_TRUE(FluidSynthRender::writeMidi(track, 480, midi, error)) << error;
        // Reverb and chorus are turned off, so the recording holds just the plain note, and the
        // output rate equals Rate, so no rate conversion adds to the pitch shift under test.
        ASSERT_TRUE(FluidSynthRender::render("fluidsynth", {"-g", "0.6", "-R", "0", "-C", "0", "-r", "44100"},
                                             soundFont, midi,
                                             files.dir.getChildFile("flute " + juce::String(key) + ".wav")));
    }

    const auto sfz = files.dir.getChildFile("flute.sfz");
    // The sample names contain a space on purpose for the parser: the value runs on until the next
    // opcode. The zones 55 to 63 and 64 to 72 meet without a gap, and the second region needs its
    // own root for key 67.
    sfz.replaceWithText("<group> lovel=0 hivel=127\n"
                        "<region> sample=flute 60.wav pitch_keycenter=60 lokey=55 hikey=63\n"
                        "<region> sample=flute 67.wav pitch_keycenter=67 lokey=64 hikey=72\n");

    juce::ValueTree map;
    SfzImporter(sfz).importSfzFile(map);
    ASSERT_EQ(map.getNumChildren(), 2);
    sampler->getSampleMap()->load(map);
    ASSERT_EQ(sampler->getNumSounds(), 2);

    // each key plays its zone's note, moved from the zone's root
    struct Played
    {
        int key;
        double hz;
    };

    int id = 1;

    // Key 67 is a root and plays unshifted at 392 Hz. Key 62 lies two semitones above root 60:
    // 261.63 * 2^(2/12) = 293.66 Hz. Key 55 lies five below it, which gives 196 Hz. So the cases
    // cover no shift, a shift up and a shift down.
    for (const Played p : {Played{67, 392.0}, Played{62, 293.66}, Played{55, 196.0}})
    {
        SCOPED_TRACE(p.key);
        note(true, p.key, 100, id);
        // 126 blocks give 8064 samples. The pitch check below reads up to 4000 + 2048 + 882 = 6930
        // of them and starts late enough to skip the attack of the flute.
        const auto out = render(8000 / BlockSize + 1);
        float peak = 0.0f;

        for (auto v : out)
            peak = std::max(peak, std::abs(v));

        EXPECT_GT(peak, 0.01f) << "the note sounds";
        // Lags are whole samples, so the result is coarse: 392 Hz has a period of 112.5 samples,
        // and lag 112 reads as 393.75 Hz. The 2 % tolerance covers this but still separates
        // neighbouring semitones, which are about 6 % apart.
        EXPECT_NEAR(fundamentalOf(out, 4000, 2048), p.hz, p.hz * 0.02);
        note(false, p.key, 0, id++);
        render(40);
    }

    // outside the zones nothing plays
    note(true, 80, 100, id);
    const auto silent = render(20);
    EXPECT_EQ(*std::max_element(silent.begin(), silent.end()), 0.0f);
}

TEST_F(ModulatorSamplerPlaybackTest, SampleEnvelopesScaleAndDarkenTheVoice)
{
    // A fixed seed gives the same noise on each run, so the energy ratios below do not vary.
    juce::Random rng(7);
    const auto noise = files.write("noise.wav", 8000, [&](int, int) { return rng.nextFloat() - 0.5f; });

    // Loads a map with one noise sound, with or without an envelope table, and returns 60 blocks
    // of it. That is 3840 of the 8000 samples, so the file does not end within the measurement. An
    // invalid identifier means no table and gives the reference signal.
    auto play = [&](const juce::Identifier& table, float level)
    {
        juce::ValueTree map("samplemap");
        juce::ValueTree s("sample");
        s.setProperty("FileName", noise.getFullPathName(), nullptr);
        s.setProperty("Root", 60, nullptr);
        s.setProperty("LoKey", 60, nullptr);
        s.setProperty("HiKey", 60, nullptr);

        if (table.isValid())
        {
            juce::Array<juce::var> points;
            // Two points of equal height at x = 0 and x = 1 make a flat curve, so the effect is
            // constant over the sample and can be compared as one factor.
            points.add(juce::Array<juce::var>{0.0f, level, 0.5f});
            points.add(juce::Array<juce::var>{1.0f, level, 0.5f});
            s.setProperty(table, Table::base64FromPointArray(points), nullptr);
        }

        map.appendChild(s, nullptr);
        sampler->getSampleMap()->load(map);
        note(true, 60, 100, 1);
        auto out = render(60);
        note(false, 60, 0, 1);
        // Lets the voice end before the next call loads another map and starts a note with the
        // same id.
        render(2);
        return out;
    };

    // the energy of the sample-to-sample differences: what lies high in the spectrum
    auto brightness = [](const std::vector<float>& out)
    {
        double e = 0.0;

        for (size_t i = 1; i < out.size(); ++i)
            e += std::pow(out[i] - out[i - 1], 2.0);

        return e;
    };

    const auto plain = play({}, 0.0f);
    // Makes sure the reference carries real energy; with a silent one the comparisons below would
    // say nothing about the filter.
    ASSERT_GT(brightness(plain), 1.0);

    // a gain curve at 0.25 is a factor 0.5 all along
    const auto half = play("GainTable", 0.25f);

    // A step of 97 spreads about 40 checks over the 3840 samples, enough to catch a gain that
    // drifts along the note.
    for (size_t i = 0; i < plain.size(); i += 97)
        ASSERT_NEAR(half[i], 0.5f * plain[i], 1e-5f) << i;

    // a low-pass curve at 0.1 (about 400 Hz) leaves little above the cutoff
    ASSERT_EQ(sampler->getEnvelopeFilter(), nullptr);
    const auto dark = play("LowPassTable", 0.1f);
    // The filter bank was still null before this load and exists now: it comes with the first map
    // that has a low-pass table, while the gain table alone did not create it.
    ASSERT_NE(sampler->getEnvelopeFilter(), nullptr);
    EXPECT_LT(brightness(dark), 0.05 * brightness(plain));

    // more stages darken further
    sampler->setAttribute(ModulatorSampler::LowPassEnvelopeOrder, 24.0f, None);
    // An attribute value of 24 gives order 4, so one stage stands for 6. The same unit explains
    // why 13 reads back as 12 in the attribute table test.
    EXPECT_EQ(sampler->getEnvelopeFilter()->getOrder(), 4);
    EXPECT_LT(brightness(play("LowPassTable", 0.1f)), brightness(dark));
}

TEST_F(ModulatorSamplerPlaybackTest, TheSameMapAsAnRlacMonolithPlaysTheSame)
{
    // the files' samples one after another in one RLAC file of the project's samples
    auto map = makeMap();
    // One buffer for the whole map: 30 sounds of 3000 samples make 90000.
    juce::AudioBuffer<float> all(1, FileLength * map.getNumChildren());
    int index = 0;

    for (int g = 1; g <= 3; ++g)
        for (int k = 60; k <= 64; ++k)
            for (int layer = 0; layer < 2; ++layer)
            {
                // A juce::ValueTree is a handle to shared data, so the properties set on this
                // local change the child inside map.
                auto sample = map.getChild(index);
                // Uses the decoded file samples, already rounded to 16 bits, so the monolith holds
                // the same values as the separate files. Offsets count samples: child 17 starts at
                // 51000.
                all.copyFrom(0, index * FileLength, readBack(g, k, layer), 0, 0, FileLength);
                sample.setProperty("MonolithOffset", index * FileLength, nullptr);
                sample.setProperty("MonolithLength", FileLength, nullptr);
                sample.setProperty("SampleRate", Rate, nullptr);
                ++index;
            }

    map.setProperty("ID", "Strings/Mono", nullptr);
    map.setProperty("SaveMode", 2, nullptr);

    const auto samples = files.dir.getChildFile("Samples");
    FrontendHandler::setGlobalSampleFolder(samples);
    // This link file lies in the application data directory and not in the fixture's folder, so
    // the test removes it itself at the end.
    const auto link = FrontendHandler::getAppDataDirectory().getChildFile(Platform::getLinkFileName());
    ASSERT_EQ(mc.getSampleManager().getProjectHandler().getSubDirectory(FileHandlerBase::Samples), samples);
    // The slash in the map's ID becomes an underscore in the file name, and the first channel has
    // the extension ch1. The load finds the file by this name alone, since the map holds no path
    // to it.
    const auto monolith = samples.getChildFile("Strings_Mono.ch1");
    const auto data = writeRlac(all, Rate);
    ASSERT_TRUE(monolith.replaceWithData(data.getData(), data.getSize()));

    auto* pool = mc.getSampleManager().getProjectHandler().getPoolCollection()->getSamplerSoundPool();
    sampler->getSampleMap()->load(map);
    ASSERT_EQ(sampler->getNumSounds(), 30) << sampler->getLastLoadingError();
    ASSERT_NE(sampler->getSampleMap()->getMonolithInfo(), nullptr);
    // The map and the pool refer to the same index object; the release check further down depends
    // on this.
    EXPECT_EQ(pool->findMonolithInfo("Strings/Mono"), sampler->getSampleMap()->getMonolithInfo());
    EXPECT_TRUE(sampler->getSounds()[0]->getReferenceToSound(0)->isMonolithic());

    // the monolith's samples as its own reader delivers them (the codec's 16-bit scale)
    RunaLosslessAudioFormat rlac;
    // The reader takes over the stream, and the true flag also has it deleted if opening fails.
    std::unique_ptr<juce::AudioFormatReader> reader(rlac.createReaderFor(new juce::FileInputStream(monolith), true));
    ASSERT_NE(reader, nullptr);
    juce::AudioBuffer<float> decoded(1, all.getNumSamples());
    reader->read(&decoded, 0, decoded.getNumSamples(), 0, true, false);

    int id = 1;

    for (int group : {2, 3, 1})
    {
        SCOPED_TRACE(group);
        // Follows the child order of makeMap for key 63, layer 1. Group 2 gives ((1 * 5) + 3) * 2
        // + 1 = 17, so its reference starts at sample 17 * 3000 = 51000.
        const int sampleIndex = ((group - 1) * 5 + 3) * 2 + 1;
        juce::AudioBuffer<float> ref(1, FileLength);
        ref.copyFrom(0, 0, decoded, 0, sampleIndex * FileLength, FileLength);

        // the same level as the file it came from, to the codec's scale
        EXPECT_NEAR(ref.getSample(0, 100), readBack(group, 63, 1).getSample(0, 100), 2e-5f);

        note(true, 63, 100, id);
        expectPlays(render(5), ref);
        note(false, 63, 0, id++);
        render(2);
    }

    // a cleared map lets go of the index; without its files nothing loads
    sampler->getSampleMap()->clear(false);
    EXPECT_EQ(sampler->getSampleMap()->getMonolithInfo(), nullptr);
    monolith.deleteFile();

    // The pool drops just the infos nobody uses, so the map has to be cleared first. Once the
    // index is gone, the next load has to look for the deleted file and reports the error.
    pool->releaseUnusedMonolithInfos();
    EXPECT_EQ(pool->getNumMonolithInfos(), 0);
    sampler->getSampleMap()->load(map);
    EXPECT_EQ(sampler->getNumSounds(), 0);
    EXPECT_EQ(sampler->getLastLoadingError(), "Can't find monolith");
    link.deleteFile();
}

TEST_F(ModulatorSamplerPlaybackTest, ScriptGroupStatesLastUntilTheEndOfTheBlock)
{
    sampler->getSampleMap()->load(makeMap());
    // With the automatic advance on, the note-ons would change the group that the script calls
    // select.
    sampler->setUseRoundRobinLogic(false);

    // the event's entry plays group 3; a later note of the block keeps that state
    ASSERT_TRUE(sampler->setActiveGroupForEventId(3, 7));
    EXPECT_FALSE(sampler->setActiveGroupForEventId(4, 8)) << "above the group count";
    // The refused call for group 4 left no entry behind.
    EXPECT_EQ(sampler->getNumEventGroups(), 1);
    // Id 7 finds its entry and switches to group 3. Id 9 has no entry and plays with whatever
    // state is current, which is group 3 by then.
    note(true, 61, 100, 7);
    note(true, 62, 100, 9);
    auto out = render(1);
    EXPECT_EQ(sampler->getNumEventGroups(), 0) << "the stack ends with the block";
    EXPECT_EQ(sampler->getCurrentRRGroup(), 3);
    EXPECT_EQ(sampler->getNumActiveVoices(), 2);

    for (auto* v : sampler->getActiveVoices())
        EXPECT_EQ(static_cast<ModulatorSamplerVoice*>(v)->getCurrentSamplerSound()->getRRGroup(), 3);

    note(false, 61, 0, 7);
    note(false, 62, 0, 9);
    render(2);

    // every group at once; the stack never holds more than 63 entries
    EXPECT_TRUE(sampler->setMultiGroupIndex(-1, true, -1));
    note(true, 63, 100, 10);
    render(1);
    EXPECT_EQ(sampler->getNumActiveVoices(), 3);
    note(false, 63, 0, 10);
    render(2);

    // These 100 calls use ids 100 to 199 with no block rendered in between, so nothing empties the
    // stack and the limit is reached.
    for (int i = 0; i < 100; ++i)
        sampler->setMultiGroupIndex(2, true, 100 + i);

    EXPECT_EQ(sampler->getNumEventGroups(), ModulatorSampler::MaxNumEventGroups);
    // Group 2 is bit 1 of the mask. All groups were enabled before, so a mask that carried over
    // would read 0b111.
    EXPECT_EQ(sampler->getCurrentGroupState().groupMask, 0b10u) << "each event entry starts fresh";

    // group 70 changes no bit, and a crossfade table index never divides by 0
    EXPECT_FALSE(sampler->setMultiGroupIndex(70, true));
    EXPECT_EQ(sampler->getCurrentGroupState().groupMask, 0b10u);
    sampler->setMultiGroupIndex(-1, true);
    sampler->setAttribute(ModulatorSampler::CrossfadeGroups, 1.0f, None);
    // Id 200 is outside the ids queued above, so this note uses the current state with all groups
    // enabled, now together with crossfading.
    note(true, 64, 100, 200);
    render(2);
    EXPECT_EQ(sampler->getNumActiveVoices(), 3);
}

TEST_F(ModulatorSamplerPlaybackTest, TheGroupedCollectorStartsTheCurrentGroupFromItsLists)
{
    sampler->getSampleMap()->load(makeMap());
    sampler->setSortByRRGroup(true);
    // The sorted lists are built by way of the message thread, so the test has to run the dispatch
    // loop before it plays. The loop below then expects the same groups as the unsorted
    // round-robin test.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);

    int id = 1;

    for (int group : {2, 3, 1})
    {
        SCOPED_TRACE(group);
        note(true, 62, 100, id);
        expectPlays(render(5), group, 62, 1);
        note(false, 62, 0, id++);
        render(2);
    }

    // a sound moved to another group is found there once the lists are rebuilt
    ModulatorSamplerSound::Ptr moved = sampler->getSounds()[0];
    // Sound 0 is the first child of the map: group 1, key 60, lower layer. The notes below
    // therefore use key 60 and velocity 20.
    ASSERT_EQ(moved->getRRGroup(), 1);
    moved->setSampleProperty("RRGroup", 3, false);
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);

    // The last note played group 1, so the next one advances to group 2 and starts its single
    // sound. The one after plays group 3, which now holds its own sound for that key and the moved
    // one, hence two voices.
    for (int voices : {1, 2})
    {
        note(true, 60, 20, id);
        render(1);
        EXPECT_EQ(sampler->getNumActiveVoices(), voices);
        note(false, 60, 0, id++);
        render(2);
    }

    sampler->setSortByRRGroup(false);
    EXPECT_FALSE(sampler->isSortingByRRGroup());
}

TEST_F(ModulatorSamplerPlaybackTest, APreloadHeldBackRunsWhenTheSampleManagerEndsTheHold)
{
    auto& manager = mc.getSampleManager();
    // Must be set before the load, which otherwise would fill the preload buffers right away. Held
    // back, the sounds exist but their buffers are empty.
    manager.setSkipPreloading(true);
    sampler->getSampleMap()->load(makeMap());
    EXPECT_TRUE(sampler->isPreloadPending());
    EXPECT_EQ(sampler->getSounds()[0]->getReferenceToSound(0)->getPreloadBuffer().getNumSamples(), 0);

    manager.refreshWaitingSamplers();

    // Waits at most 200 * 10 ms, about two seconds, and stops as soon as the preload is done. It
    // runs the dispatch loop instead of sleeping so that messages sent meanwhile are delivered.
    for (int i = 0; i < 200 && sampler->isPreloadPending(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);

    EXPECT_FALSE(sampler->isPreloadPending());
    EXPECT_GT(sampler->getSounds()[0]->getReferenceToSound(0)->getPreloadBuffer().getNumSamples(), 0);
}

TEST_F(ModulatorSamplerPlaybackTest, RepeatModesOneShotAndCrossfadeGroups)
{
    sampler->getSampleMap()->load(makeMap());
    sampler->setUseRoundRobinLogic(false);

    // repeat mode 3: of three older voices on the key only the newest stays
    for (int i = 1; i <= 4; ++i)
    {
        note(true, 61, 100, i);
        render(1);
    }

    // the killed voices fade out within the kill-fade time
    render(30);
    EXPECT_EQ(sampler->getNumActiveVoices(), 2);

    note(false, 61, 0, 4);
    note(false, 61, 0, 3);
    render(3);
    EXPECT_EQ(sampler->getNumActiveVoices(), 0);

    // one-shot: the note-off changes nothing, the sample plays to its end
    sampler->setAttribute(ModulatorSampler::OneShot, 1.0f, None);
    note(true, 63, 100, 10);
    render(1);
    note(false, 63, 0, 10);
    render(2);
    EXPECT_EQ(sampler->getNumActiveVoices(), 1);
    // 46 + 2 blocks on top of the three already rendered make 3264 samples, just past the file's
    // 3000.
    render(FileLength / BlockSize + 2);
    EXPECT_EQ(sampler->getNumActiveVoices(), 0);
    sampler->setAttribute(ModulatorSampler::OneShot, 0.0f, None);

    // crossfade groups: one voice per group, the limit times the groups
    sampler->setAttribute(ModulatorSampler::CrossfadeGroups, 1.0f, None);
    // The limit grows with the three groups but stops at 256 voices.
    EXPECT_EQ(sampler->getEffectiveVoiceLimit(), juce::jmin(256, 3 * static_cast<int>(sampler->getAttribute(2))));
    note(true, 64, 100, 20);
    const auto out = render(5);
    EXPECT_EQ(sampler->getNumActiveVoices(), 3);

    const auto a = readBack(1, 64, 1), b = readBack(2, 64, 1), c = readBack(3, 64, 1);
    const float balance = sampler->getBalance(0);

    // The three voices add up at full level, without any attenuation by a crossfade curve. Their
    // file levels are 10, 20 and 30 sixty-fourths, together about 0.94, and the ripple lifts the
    // sum to about 1.17 before balance. The check thus also requires that the float output is not
    // clipped at 1.
    for (int i = 0; i < 256; ++i)
        ASSERT_NEAR(out[static_cast<size_t>(i)], (a.getSample(0, i) + b.getSample(0, i) + c.getSample(0, i)) * balance,
                    1e-6f);
}

TEST_F(ModulatorSamplerPlaybackTest, LazyLoadingIsSilentUntilTheJobThenStartsFromTheBeginning)
{
    sampler->getSampleMap()->load(makeMap());
    // Value 2 selects lazy loading: the sounds stay in the map but give up their preload buffers,
    // as the loop below confirms.
    sampler->setAttribute(ModulatorSampler::Purged, 2.0f, None);
    EXPECT_EQ(sampler->getAttribute(ModulatorSampler::Purged), 2.0f);

    for (auto* s : sampler->getSounds())
        EXPECT_EQ(s->getReferenceToSound(0)->getPreloadBuffer().getNumSamples(), 0);

    // a realtime voice queues its load on the loading thread
    sampler->setUseRoundRobinLogic(false);
    // Without the round-robin advance this note plays group 1, and velocity 100 selects layer 1.
    note(true, 60, 100, 1);
    auto out = render(1);

    auto* voice = static_cast<ModulatorSamplerVoice*>(sampler->getLastStartedVoice());
    ASSERT_NE(voice, nullptr);

    // Gives the loading thread up to 200 * 5 ms, one second. No block is rendered while waiting,
    // so the voice cannot move on before the comparison.
    for (int i = 0; i < 200 && voice->isWaitingForPurgeLoad(); ++i)
        juce::Thread::sleep(5);

    ASSERT_FALSE(voice->isWaitingForPurgeLoad());

    // Whether the job finishes within the first block depends on thread timing, so both outcomes
    // are accepted. The file starts at its plain level, 2 / 64, and not at zero, so a voice that
    // already plays is sure to show up here.
    for (float v : out)
        if (v != 0.0f)
        {
            // the job was faster than the block: the note already plays
            SUCCEED();
            return;
        }

    // The first block was silent, and the comparison starts at file sample 0. The voice must
    // therefore not count the silent block as played.
    expectPlays(render(5), 1, 60, 1);
}

TEST_F(ModulatorSamplerPlaybackTest, AttributeTable)
{
    struct Row
    {
        int index;
        float value, readBack;
    };

    // The rows cover an upper limit (300 becomes 256), rounding down to a step (13 becomes 12), a
    // refused mode and an unknown index that both read -1, a lower limit (0 groups becomes 1) and
    // one plain value.
    for (const auto& r :
         {Row{ModulatorSampler::VoiceAmount, 300.0f, 256.0f}, Row{ModulatorSampler::LowPassEnvelopeOrder, 13.0f, 12.0f},
          Row{ModulatorSampler::Timestretching, 5.0f, -1.0f}, Row{ModulatorSampler::SamplerRepeatMode, 1.0f, 1.0f},
          Row{ModulatorSampler::RRGroupAmount, 0.0f, 1.0f}, Row{40, 3.0f, -1.0f}})
    {
        SCOPED_TRACE(r.index);
        sampler->setAttribute(r.index, r.value, None);
        EXPECT_EQ(sampler->getAttribute(r.index), r.readBack);
    }

    // The first row above asked for 300 voices; this shows that the voices were really built and
    // not just the stored value limited.
    EXPECT_EQ(sampler->getNumVoices(), 256);
    EXPECT_EQ(sampler->getNumChildren(), 6);
    EXPECT_EQ(sampler->getChild(ModulatorSampler::SampleStartModulation)->getId(), "Sample Start");
    EXPECT_EQ(sampler->getChild(ModulatorSampler::CrossFadeModulation)->getId(), "Group Fade");

    // 0 never builds a multi-mic voice without streams; 12 stops at 8
    for (const auto& c : {std::pair<int, int>{0, 1}, {12, 8}, {3, 3}})
    {
        sampler->setNumChannels(c.first);
        EXPECT_EQ(sampler->getNumMicPositions(), c.second);
        // Fetched anew in each round: the class of the voice depends on the channel count, so
        // setNumChannels replaces the objects and an older pointer would dangle.
        auto* voice = static_cast<ModulatorSamplerVoice*>(sampler->getVoice(0));
        EXPECT_EQ(voice->getNumMicStreams(), c.second);
        EXPECT_EQ(dynamic_cast<MultiMicModulatorSamplerVoice*>(voice) != nullptr, c.second > 1);
    }

    // Disabling a channel keeps its place in the list, so the size stays 3.
    sampler->setChannelEnabled(1, false);
    EXPECT_EQ(sampler->getChannels().size(), 3u);
}

TEST_F(ModulatorSamplerPlaybackTest, NoteHandlingAndRenderingAllocateNothing)
{
    sampler->getSampleMap()->load(makeMap());
    // One block runs before the counter starts, so work that belongs to loading or to a first
    // block is not counted.
    render(1);

    ScopedAllocationCounter counter;
    int id = 1;

    // Velocities cycle through 30, 50, 70 and 90, so both layers are used, and 200 notes over 40
    // blocks also bring in the killing of repeated notes.
    for (int b = 0; b < 40; ++b)
    {
        for (int k = 60; k <= 64; ++k)
            note(true, k, 30 + 20 * (b % 4), id++);

        // Renders into the fixture's fixed buffer; render would allocate its result vector and
        // spoil the count.
        renderOne();

        if (b % 3 == 2)
            for (int k = 60; k <= 64; ++k)
                note(false, k, 0, id - 1 - (64 - k));
    }

    EXPECT_EQ(counter.getNumAllocations(), 0);
}

TEST_F(ModulatorSamplerPlaybackTest, TimestretchOptionsAndTempoSync)
{
    ModulatorSampler::TimestretchOptions o;
    auto* json = new juce::DynamicObject();
    json->setProperty("Tonality", 1.5);
    json->setProperty("Mode", "tempo");
    // The var takes over the reference-counted object, so there is no delete. A tonality of 1.5 is
    // limited to 1, and an unknown mode name gives -1.
    o.fromJSON(juce::var(json));
    EXPECT_EQ(o.tonality, 1.0);
    EXPECT_EQ(o.mode, -1);

    sampler->setTimestretchRatio(5.0);
    EXPECT_EQ(sampler->getTimestretchRatio(), 1.0); // disabled

    // a 2-second and a 1.4-second sample on keys 60 and 61
    juce::ValueTree map("samplemap");

    // At 44100 Hz 88200 samples last 2 s and 61740 last 1.4 s.
    for (const auto& c : {std::pair<int, int>{60, 88200}, {61, 61740}})
    {
        auto f = files.write("t" + juce::String(c.first) + ".wav", c.second,
                             [](int, int i) { return 0.1f * std::sin(0.05f * static_cast<float>(i)); });
        juce::ValueTree s("sample");
        s.setProperty("FileName", f.getFullPathName(), nullptr);
        s.setProperty("Root", c.first, nullptr);
        s.setProperty("LoKey", c.first, nullptr);
        s.setProperty("HiKey", c.first, nullptr);
        s.setProperty("SampleEnd", c.second, nullptr);
        map.appendChild(s, nullptr);
    }

    sampler->getSampleMap()->load(map);
    o = {};
    o.mode = ModulatorSampler::TempoSynced;
    sampler->setTimestretchOptions(o);

    struct Row
    {
        int key;
        double hostTempo, quarters, sampleTempo, ratio;
    };

    int id = 1;

    // A sample's length in quarters is brought to a power of two. 2 s at 120 BPM is 4 quarters and
    // stays. At 180 BPM it is 6, taken as 8: the sample tempo is 8 / 2 * 60 = 240 and the ratio
    // 180 / 240 = 0.75. 1.4 s at 120 BPM is 2.8 quarters, taken as 2: the tempo is 2 / 1.4 * 60,
    // about 85.7, and the ratio 1.4.
    for (const auto& r : {Row{60, 120.0, 4.0, 120.0, 1.0}, Row{60, 180.0, 8.0, 240.0, 0.75},
                          Row{61, 120.0, 2.0, 60.0 / 0.7, 120.0 / (60.0 / 0.7)}})
    {
        SCOPED_TRACE(r.key);
        // The host tempo has to be set before the note, because the number of quarters is chosen
        // when the voice starts.
        sampler->getTempoSyncer().tempoChanged(r.hostTempo);
        note(true, r.key, 100, id);
        render(1);

        auto* v = sampler->getLastStartedVoice();
        ASSERT_NE(v, nullptr);
        const auto& d = sampler->getTempoSyncer().get(v->getVoiceIndex());
        EXPECT_EQ(d.numQuarters, r.quarters);
        EXPECT_NEAR(d.sampleTempo, r.sampleTempo, 1e-9);
        EXPECT_NEAR(sampler->getTimestretchRatioForVoice(v->getVoiceIndex()), r.ratio, 1e-9);

        // a playing note follows the host tempo up to the maximum
        if (r.key == 60 && r.hostTempo == 120.0)
        {
            sampler->getTempoSyncer().tempoChanged(180.0);
            // The voice keeps its sample tempo of 120, so 180 BPM gives 1.5. The next change to
            // 300 would give 2.5 and is limited to 2.
            EXPECT_NEAR(sampler->getTimestretchRatioForVoice(v->getVoiceIndex()), 1.5, 1e-9);
            sampler->getTempoSyncer().tempoChanged(300.0);
            EXPECT_NEAR(sampler->getTimestretchRatioForVoice(v->getVoiceIndex()), 2.0, 1e-9);
        }

        note(false, r.key, 0, id++);
        render(40);
    }

    // the options leave the state when disabled
    EXPECT_TRUE(sampler->saveToValueTree().getChildWithName("TimestretchOptions").isValid());
    // The section was present just above while a mode was active, so its absence now comes from
    // the mode alone.
    sampler->setTimestretchMode(ModulatorSampler::Disabled);
    EXPECT_FALSE(sampler->saveToValueTree().getChildWithName("TimestretchOptions").isValid());
}

TEST_F(ModulatorSamplerPlaybackTest, StateRoundTripsThroughXmlTextAndMapsSaveAndReadBack)
{
    sampler->getSampleMap()->load(makeMap());
    // The attributes and options are changed from what a new sampler has, so the text comparison
    // below can tell whether they were restored.
    sampler->setAttribute(ModulatorSampler::SamplerRepeatMode, 1.0f, None);
    sampler->setAttribute(ModulatorSampler::OneShot, 1.0f, None);
    ModulatorSampler::TimestretchOptions o;
    o.mode = ModulatorSampler::VoiceStart;
    o.tonality = 0.5;
    sampler->setTimestretchOptions(o);

    // an unpooled map goes into the state as a tree
    const auto text = sampler->saveToValueTree().toXmlString();
    EXPECT_TRUE(text.contains("<samplemap"));
    EXPECT_FALSE(text.contains("SampleMapID"));

    // the copy loads its own sounds, so its "Duplicate" flags match the original's
    mc.getSampleManager().getProjectHandler().getPoolCollection()->getSamplerSoundPool()->setAllowDuplicateSamples(
        false);

    raw::Builder builder(&mc);
    auto* copy = dynamic_cast<ModulatorSampler*>(builder.create(&mc.getChain(), "StreamingSampler"));
    ASSERT_NE(copy, nullptr);
    copy->loadFromValueTree(juce::ValueTree::fromXml(text));

    EXPECT_EQ(copy->getNumSounds(), 30);
    EXPECT_EQ(copy->getTimestretchOptions(), o);
    // Two samplers in one chain carry different ids. Both are replaced by the same word, so the
    // rest of the two texts must match character for character.
    EXPECT_EQ(copy->saveToValueTree().toXmlString().replace("\"" + copy->getId() + "\"", "\"Sampler\""),
              text.replace("\"" + sampler->getId() + "\"", "\"Sampler\""));

    // a saved map file reads back equal
    const auto f = files.dir.getChildFile("saved.xml");
    ASSERT_TRUE(sampler->getSampleMap()->save(f));
    auto xml = juce::parseXML(f);
    ASSERT_NE(xml, nullptr);
    // Compares the trees by content, including the order of children, since the file gives a new
    // tree object.
    EXPECT_TRUE(juce::ValueTree::fromXml(*xml).isEquivalentTo(sampler->getSampleMap()->getValueTree()));
    EXPECT_FALSE(f.loadFileAsString().contains("<!DOCTYPE"));
}

TEST_F(ModulatorSamplerPlaybackTest, TwoSamplersShareOneStreamingSound)
{
    raw::Builder builder(&mc);
    auto* other = dynamic_cast<ModulatorSampler*>(builder.create(&mc.getChain(), "StreamingSampler"));
    ASSERT_NE(other, nullptr);

    const auto map = makeMap();
    // Each sampler gets its own copy of the tree, so the shared sound found below comes from the
    // pool and not from a shared map object.
    sampler->getSampleMap()->load(map.createCopy());
    other->getSampleMap()->load(map.createCopy());

    auto* pool = mc.getSampleManager().getProjectHandler().getPoolCollection()->getSamplerSoundPool();
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(sampler->getSounds()[0]->getReferenceToSound(0), other->getSounds()[0]->getReferenceToSound(0));
    EXPECT_GT(pool->getMemoryUsageForAllSamples(), 0);

    // after the switch a new load gets its own sounds
    pool->setAllowDuplicateSamples(false);
    // The setting affects only what is loaded from now on: the first sampler keeps its sounds, and
    // the second one no longer picks them up.
    other->getSampleMap()->load(map.createCopy());
    EXPECT_NE(sampler->getSounds()[0]->getReferenceToSound(0), other->getSounds()[0]->getReferenceToSound(0));
}

// The release-start fade of a note-off follows the sample map's options,
// whether they were set before the map was loaded or after its sounds exist.
TEST_F(ModulatorSamplerPlaybackTest, ReleaseStartFadesFollowTheMapsOptions)
{
    constexpr int length = 40000, releaseAt = 20000;
    const auto f = files.dir.getChildFile("release.wav");
    {
        // The inner scope destroys the writer, which completes the WAV file before the map refers
        // to it.
        std::unique_ptr<juce::AudioFormatWriter> w(
            juce::WavAudioFormat().createWriterFor(new juce::FileOutputStream(f), Rate, 1, 16, {}, 0));
        juce::AudioBuffer<float> b(1, length);

        for (int i = 0; i < length; ++i)
            b.setSample(0, i, (i < releaseAt ? 0.5f : 0.2f) * std::sin(0.05f * static_cast<float>(i)));

        ASSERT_TRUE(w->writeFromAudioSampleBuffer(b, 0, length));
    }

    juce::ValueTree map("samplemap");
    juce::ValueTree s("sample");
    s.setProperty("FileName", f.getFullPathName(), nullptr);
    s.setProperty("Root", 60, nullptr);
    // The loop from 1000 to 9000 keeps a held note well below the release start at 20000. The
    // voice can thus reach the release part only through a note-off.
    s.setProperty("LoopEnabled", true, nullptr);
    s.setProperty("LoopStart", 1000, nullptr);
    s.setProperty("LoopEnd", 9000, nullptr);
    s.setProperty("ReleaseStart", releaseAt, nullptr);
    map.appendChild(s, nullptr);

    struct Case
    {
        const char* name;
        // Counted in samples, as the comparison with the rendered block lengths below shows.
        int fade; // 0: the options are never set
        bool beforeLoad;
    };

    const Case cases[] = {{"defaults", 0, false}, {"set before the load", 100, true}, {"set after", 200, false}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        raw::Builder builder(&mc);
        auto* player = dynamic_cast<ModulatorSampler*>(builder.create(&mc.getChain(), "StreamingSampler"));
        ASSERT_NE(player, nullptr);
        player->setAttribute(ModulatorSynth::Gain, 1.0f, None);
        auto* env = player->getGainChain()->getHandler()->getProcessor(0);
        env->setAttribute(SimpleEnvelope::Attack, 0.0f, None);
        // The voice must outlive the longest fade of 4096 samples. With the release of 0 that the
        // fixture uses, the note-off would end it before the release part starts.
        env->setAttribute(SimpleEnvelope::Release, 5000.0f, None);
        // This sampler was created after SetUp had prepared the chain, so it needs its own call.
        player->prepareToPlay(Rate, BlockSize);

        SampleMap::ReleaseStartOptions::Ptr options = new SampleMap::ReleaseStartOptions();
        options->releaseFadeTime = c.fade;

        // One case puts the options in before any sound exists, so the load has to apply them; the
        // other sets them after the load and needs them passed on to existing sounds.
        if (c.fade > 0 && c.beforeLoad)
            player->getSampleMap()->setReleaseStartOptions(options);

        player->getSampleMap()->load(map.createCopy());
        ASSERT_EQ(player->getNumSounds(), 1);

        if (c.fade > 0 && !c.beforeLoad)
            player->getSampleMap()->setReleaseStartOptions(options);

        // Does the same as renderOne, but plays player instead of the fixture's sampler.
        const auto block = [&]
        {
            buffer.clear();
            {
                const LockHelpers::SafeLock sl(&mc, LockHelpers::Type::AudioLock);
                mc.getChain().renderBlock(buffer, mc.getMasterEventBuffer());
                player->renderBlock(buffer, mc.getChain().getEventBuffer());
            }
            mc.getMasterEventBuffer().clear();
            mc.advanceUptime(BlockSize, Rate);
        };

        note(true, 60, 100, 1);

        // 50 blocks are 3200 samples, so the note-off arrives while the voice is inside the loop.
        for (int i = 0; i < 50; ++i)
            block();

        ModulatorSamplerVoice* voice = nullptr;

        // Finds the playing voice by its assigned sound; the one note started is the only one on
        // this sampler.
        for (int i = 0; i < player->getNumVoices() && voice == nullptr; ++i)
            if (auto* v = dynamic_cast<ModulatorSamplerVoice*>(player->getVoice(i));
                v != nullptr && v->getCurrentSamplerSound() != nullptr)
                voice = v;

        ASSERT_NE(voice, nullptr);
        note(false, 60, 0, 1);

        // the release part streams once the fade has run
        int faded = 0;

        // Counts the samples rendered from the note-off until the loader reports release mode 1.
        // The cap of 200 blocks, 12800 samples, ends the wait if that never happens, and the upper
        // check below then fails.
        while (voice->getStream().getLoader().getReleaseMode() != 1 && faded < 200 * BlockSize)
        {
            block();
            faded += BlockSize;
        }

        // Without options the fade takes 4096 samples. The count moves in steps of 64, so a fade
        // of 100 shows as 128 at the earliest; the two extra blocks allow for that rounding and
        // for the change becoming visible a block later.
        const int expected = c.fade > 0 ? c.fade : 4096;
        EXPECT_GE(faded, expected);
        EXPECT_LE(faded, expected + 2 * BlockSize);

        // The voices are stopped before the map is cleared, so none of them still plays a sound
        // that is being removed.
        player->killAllVoices();
        player->getSampleMap()->clear(false);
    }
}

} // namespace
} // namespace test
} // namespace runa
