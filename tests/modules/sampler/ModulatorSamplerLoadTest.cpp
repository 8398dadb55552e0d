// A sampler in a master chain streaming chords of 64 voices from two-minute
// files at 32-sample blocks through the controller's audio callback, paced
// like a host, while the message thread edits sound properties and a second
// map loads on the loading thread.

#include "frontend/KillStateHandler.h"
#include "frontend/SampleManager.h"
#include "modules/core/Builder.h"
#include "modules/midi/MidiProcessorChain.h"
#include "modules/modulators/SimpleEnvelope.h"
#include "modules/sampler/ModulatorSampler.h"
#include "tests/AllocationCounting.h"
#include "tests/modules/midi/TestMidiProcessors.h"
#include "tests/modules/sampler/TestSampleFiles.h"
#include "tests/modules/synth/TestMasterChain.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

namespace runa
{
namespace test
{
namespace
{

constexpr double Rate = 44100.0;
constexpr int BlockSize = 32;
constexpr int NumFiles = 4;
constexpr int FileSeconds = 120;
// 16 notes on 4 files make the 64 voices the test waits for. Changing either count means changing
// the voice limits and the expected 64 and 48 below.
constexpr int ChordSize = 16;
constexpr auto None = dispatch::DispatchType::dontSendNotification;

/** Every few blocks the notes of the last chord end and a new chord of
    ChordSize notes starts; each note starts one voice per file. */
class ChordPlayer : public MidiProcessor
{
public:
    explicit ChordPlayer(MainController* mc) : MidiProcessor(mc, "Chords") {}

    juce::Identifier getType() const override { return "ChordPlayer"; }
    juce::String getDescription() const override { return "plays chords"; }
    float getAttribute(int) const override { return 0.0f; }
    void applyAttribute(int, float, dispatch::DispatchType) override {}
    // The notes are added to the whole buffer in addEventsToBuffer, so processEvent has nothing to
    // do.
    bool wantsWholeBuffer() const override { return true; }
    void processEvent(RunaEvent&) override {}

    void addEventsToBuffer(RunaEventBuffer& buffer, int) override
    {
        // 344 blocks of 32 samples are 11008 samples, about a quarter of a second at 44.1 kHz. The
        // counter starts at 0, so the first call already plays a chord.
        if (blockCounter++ % 344 != 0)
            return;

        for (int i = 0; i < ChordSize; ++i)
        {
            if (lastRoot >= 0)
            {
                RunaEvent off(RunaEvent::Type::NoteOff, static_cast<std::uint8_t>(lastRoot + i), 0, 1);
                // A note-off carries the event id of its own note-on. Chords share keys, for
                // example 50 to 63 in the first two, so the note number alone would not tell old
                // from new notes.
                off.setEventId(static_cast<std::uint16_t>(lastId + i));
                buffer.addEvent(off);
            }
        }

        // The roots go 48, 50, 52 and back to 48, which keeps the notes between 48 and 67.
        lastRoot = 48 + (chord++ % 3) * 2;
        // Has to be stored before the loop below advances nextId, as it is the first id of the new
        // chord.
        lastId = nextId;

        for (int i = 0; i < ChordSize; ++i)
        {
            RunaEvent on(RunaEvent::Type::NoteOn, static_cast<std::uint8_t>(lastRoot + i), 100, 1);
            on.setEventId(static_cast<std::uint16_t>(nextId++));
            buffer.addEvent(on);
        }
    }

private:
    int blockCounter = 0;
    int chord = 0;
    // -1 means that no chord has been played yet, so the first one sends no note-offs.
    int lastRoot = -1;
    int lastId = 0;
    int nextId = 1;
};

// Each sample covers the whole keyboard, so one note starts a voice per file. The root of 56 lies
// inside the played range, at most 11 semitones from a note.
juce::ValueTree makeMap(const juce::Array<juce::File>& files)
{
    juce::ValueTree map("samplemap");

    for (const auto& f : files)
    {
        juce::ValueTree s("sample");
        s.setProperty("FileName", f.getFullPathName(), nullptr);
        s.setProperty("Root", 56, nullptr);
        s.setProperty("LoKey", 0, nullptr);
        s.setProperty("HiKey", 127, nullptr);
        map.appendChild(s, nullptr);
    }

    return map;
}

TEST(ModulatorSamplerLoad, SixtyFourVoicesStreamWhilePropertiesChangeAndASecondMapLoads)
{
    SampleFolder folder("SamplerLoad");
    juce::Array<juce::File> files;

    // Each file has 5,292,000 samples and its own pitch. Two minutes are far longer than a chord,
    // so voices keep streaming from disk and do not end by themselves.
    for (int f = 0; f < NumFiles; ++f)
        files.add(folder.write("long" + juce::String(f) + ".wav", static_cast<int>(Rate) * FileSeconds,
                               [f](int, int i) { return 0.1f * std::sin(0.01f * static_cast<float>((f + 1) * i)); }));

    MasterChainController mc;
    raw::Builder builder(&mc);
    auto* sampler = dynamic_cast<ModulatorSampler*>(builder.create(&mc.getChain(), "StreamingSampler"));
    ASSERT_NE(sampler, nullptr);
    // The number of voices and the limit are separate attributes, and both have to allow 64.
    sampler->setAttribute(ModulatorSampler::VoiceAmount, 64.0f, None);
    sampler->setAttribute(ModulatorSynth::VoiceLimit, 64.0f, None);
    // Without a release the voices of an ended chord do not linger and take places from the next
    // 64.
    sampler->getGainChain()->getHandler()->getProcessor(0)->setAttribute(SimpleEnvelope::Release, 0.0f, None);

    sampler->getMidiProcessorChain()->getHandler()->add(new ChordPlayer(&mc), nullptr);

    sampler->getSampleMap()->load(makeMap(files));
    ASSERT_EQ(sampler->getNumSounds(), NumFiles);
    mc.prepareToPlay(Rate, BlockSize);

    // The audio thread writes these values and the test thread reads them while it runs, apart
    // from stop, which goes the other way. The thread holds them by reference and is joined before
    // they go out of scope.
    std::atomic<bool> stop{false};
    std::atomic<int> maxVoices{0};
    std::atomic<int> currentVoices{0};
    std::atomic<long> numBlocks{0};
    std::atomic<long> lastLoudBlock{-1};
    std::atomic<long> allocations{0};
    std::atomic<long> lockWaits{0};
    std::atomic<bool> suspended{false};

    std::thread audio(
        [&]()
        {
            juce::AudioBuffer<float> buffer(2, BlockSize);
            juce::MidiBuffer midi;
            const auto blockTime = std::chrono::duration<double>(BlockSize / Rate);
            auto next = std::chrono::steady_clock::now();

            // the controller's callback takes the kill-state step and renders
            // the master chain; the sampler renders after it under a tried lock
            const auto renderOne = [&]()
            {
                buffer.clear();
                mc.processBlockCommon(buffer, midi);

                // No sampler rendering in this state. The flag lets the test see that the audio
                // really paused during the load.
                if (mc.getKillStateHandler().getState() == MainController::KillStateHandler::State::Suspended)
                {
                    suspended.store(true);
                    return;
                }

                // If another thread holds the lock, the block is skipped instead of waiting for
                // it.
                if (!mc.getLock().tryEnter())
                    return;

                sampler->renderBlock(buffer, mc.getChain().getEventBuffer());
                currentVoices.store(sampler->getNumActiveVoices());
                mc.getLock().exit();
            };

            // the first blocks settle the buffers the voices grow into
            for (int i = 0; i < 64; ++i)
                renderOne();

            // Created after the settling blocks, so that the buffers growing there do not count as
            // allocations.
            ScopedAllocationCounter counter;
            ScopedLockCounter locks;

            while (!stop.load())
            {
                renderOne();
                // A separate load and store is enough, because no other thread writes maxVoices.
                maxVoices.store(juce::jmax(maxVoices.load(), currentVoices.load()));

                if (buffer.getMagnitude(0, 0, BlockSize) > 0.001f)
                    lastLoudBlock.store(numBlocks.load());

                ++numBlocks;
                // The deadline moves by a fixed 0.73 ms per block instead of being measured from
                // now, so a late block is caught up and the pace does not drift.
                next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(blockTime);
                std::this_thread::sleep_until(next);
            }

            allocations.store(counter.getNumAllocations());
            lockWaits.store(locks.getNumWaits());
        });

    const auto pump = [](int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil(ms); };
    // Waits up to about 4 seconds in steps of 10 ms. It runs the message loop instead of sleeping,
    // so work posted to the message thread goes on meanwhile.
    const auto waitFor = [&](const std::function<bool()>& condition)
    {
        for (int i = 0; i < 400 && !condition(); ++i)
            pump(10);

        return condition();
    };

    // the message thread edits the playing sounds
    EXPECT_TRUE(waitFor([&] { return maxVoices.load() == 64; })) << maxVoices.load();

    for (int i = 0; i < 20; ++i)
    {
        for (auto* s : sampler->getSounds())
        {
            s->setSampleProperty("Volume", -(i % 6), false);
            s->setSampleProperty("Pan", (i % 5) * 10 - 20, false);
        }

        pump(10);
    }

    // a second map loads on the loading thread: the voices go and the audio comes back
    juce::Array<juce::File> second(files);
    second.remove(0);
    // A loud block with a higher number than this was rendered after the load was requested.
    const auto blocksBefore = numBlocks.load();
    std::atomic<bool> loaded{false};
    // Cleared before the request, so that an earlier suspension can not satisfy the check below.
    suspended.store(false);

    // The function uses second and loaded by reference and runs later on another thread, so the
    // wait for loaded has to come while both still exist.
    sampler->killAllVoicesAndCall(
        [&second, &loaded](Processor* p)
        {
            static_cast<ModulatorSampler*>(p)->getSampleMap()->load(makeMap(second));
            loaded.store(true);
            return SafeFunctionCall::done;
        },
        true);

    EXPECT_TRUE(waitFor([&] { return loaded.load(); }));
    EXPECT_TRUE(suspended.load()) << "the audio stops while the map loads";
    EXPECT_EQ(sampler->getNumSounds(), NumFiles - 1);
    // Three remaining files times 16 notes give 48 voices. A loud block is required as well, since
    // a voice count alone does not prove that sound came out.
    EXPECT_TRUE(waitFor([&] { return lastLoudBlock.load() > blocksBefore && currentVoices.load() == 48; }))
        << "the audio resumes after the load with a voice per sound and note";

    // The thread stores its allocation and wait counts after its loop ends, so they can be read
    // only after the join.
    stop.store(true);
    audio.join();

    EXPECT_EQ(allocations.load(), 0) << "the audio thread allocated";
    EXPECT_EQ(lockWaits.load(), 0) << "the audio thread waited for a lock";
}

} // namespace
} // namespace test
} // namespace runa
