// Proves that a sine generator with every core modulator and a gain effect
// renders without heap traffic while notes, controllers, tempo changes and
// attribute changes from another thread arrive, and that the program-wide
// tables of the LFO and the sine voices may be created by two threads at once
// (run under ThreadSanitizer as well).

#include "modules/core/Builder.h"
#include "modules/dsp/SharedSineTable.h"
#include "modules/effects/GainEffect.h"
#include "modules/modulators/AhdsrEnvelope.h"
#include "modules/modulators/LfoModulator.h"
#include "modules/modulators/SimpleEnvelope.h"
#include "modules/modulators/TableEnvelope.h"
#include "modules/synth/SineSynth.h"
#include "tests/AllocationCounting.h"
#include "tests/modules/synth/TestMasterChain.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <thread>

namespace runa
{
namespace test
{
namespace
{

constexpr int BlockSize = 512;
// 400 blocks of 512 samples are about 4.6 seconds at 44.1 kHz.
constexpr int NumBlocks = 400;
// Blocks 0 to 2 render uncounted, and the allocation counter covers the remaining 397.
constexpr int NumWarmUpBlocks = 3;
constexpr int NumVoices = 16;
constexpr auto None = dispatch::DispatchType::dontSendNotification;

/** One block's events: notes that overlap beyond the voice count, a
    controller, the pitch wheel and now and then all notes off. */
void addBlockEvents(RunaEventBuffer& events, int block)
{
    // Note, velocity and event id all follow from the index, so a note-off made with the index of
    // its note-on matches it. Index 45 gives note 45, velocity 65 and id 46. The extra notes use
    // block + 5000, whose ids run from 1001 to 1400 and so never meet the 1 to 400 of the main
    // notes.
    const auto note = [](bool on, int index, int timeStamp)
    {
        RunaEvent e(on ? RunaEvent::Type::NoteOn : RunaEvent::Type::NoteOff, static_cast<std::uint8_t>(40 + index % 40),
                    on ? static_cast<std::uint8_t>(20 + index % 100) : 0, 1);
        e.setEventId(static_cast<std::uint16_t>(1 + index % 4000));
        e.setTimeStamp(timeStamp);
        return e;
    };

    // The factor scatters the start over the block: block 14 gives 518 % 512 = 6.
    events.addEvent(note(true, block, (block * 37) % BlockSize));

    if (block % 3 == 0)
        events.addEvent(note(true, block + 5000, (block * 91) % BlockSize));

    // A main note is held for six blocks and an extra one for nine. Once this has settled, six
    // main and three extra notes are down at the end of a block, with the tails of released notes
    // on top.
    if (block >= 6)
        events.addEvent(note(false, block - 6, 100));

    if (block >= 9 && (block - 9) % 3 == 0)
        events.addEvent(note(false, block - 9 + 5000, 300));

    RunaEvent cc(RunaEvent::Type::Controller, 1, static_cast<std::uint8_t>(block % 128), 1);
    cc.setTimeStamp(50);
    events.addEvent(cc);

    RunaEvent bend(RunaEvent::Type::PitchBend, 0, 0, 1);
    // The modulo keeps the value within the wheel's 14 bits, 0 to 16383: block 53 gives 16483 %
    // 16384 = 99.
    bend.setPitchWheelValue((block * 311) % 16384);
    bend.setTimeStamp(200);
    events.addEvent(bend);

    // True for blocks 96, 193, 290 and 387.
    if (block % 97 == 96)
        events.addEvent(RunaEvent(RunaEvent::Type::AllNotesOff, 0, 0, 1));
}

// Builds the module tree, then lets one thread render while another keeps changing attributes and
// the tempo, and expects the counted blocks to neither allocate nor free memory.
TEST(CoreModulesAllocation, SixteenVoicesWithEveryCoreModulatorAllocateNothing)
{
    MasterChainController mc(NumVoices);
    raw::Builder builder(&mc);

    auto* synth = dynamic_cast<SineSynth*>(builder.create(&mc.getChain(), "SineSynth"));
    ASSERT_NE(synth, nullptr);
    synth->setAttribute(SineSynth::SaturationAmount, 0.3f, None);

    using S = ModulatorSynth;
    // The order matters: the casts below and the last entry of the change list pick modules by
    // their position here. The last gain effect sits on the master chain, not on the synth.
    Processor* modules[] = {
        builder.create(synth, "Velocity", S::GainChain),          builder.create(synth, "Constant", S::GainChain),
        builder.create(synth, "KeyNumber", S::GainChain),         builder.create(synth, "Random", S::GainChain),
        builder.create(synth, "ArrayModulator", S::GainChain),    builder.create(synth, "AHDSR", S::GainChain),
        builder.create(synth, "TableEnvelope", S::GainChain),     builder.create(synth, "SimpleEnvelope", S::GainChain),
        builder.create(synth, "MidiController", S::GainChain),    builder.create(synth, "LFO", S::PitchChain),
        builder.create(synth, "PitchWheel", S::PitchChain),       builder.create(synth, "SimpleGain", S::FxChain),
        builder.create(&mc.getChain(), "SimpleGain", S::FxChain),
    };

    for (auto* m : modules)
        ASSERT_NE(m, nullptr);

    auto* ahdsr = dynamic_cast<AhdsrEnvelope*>(modules[5]);
    auto* table = dynamic_cast<TableEnvelope*>(modules[6]);
    auto* simple = dynamic_cast<SimpleEnvelope*>(modules[7]);
    auto* lfo = dynamic_cast<LfoModulator*>(modules[9]);
    auto* gain = dynamic_cast<GainEffect*>(modules[11]);

    // the internal chains hold modulators too
    ASSERT_NE(builder.create(ahdsr, "Velocity", AhdsrEnvelope::AttackLevelChain), nullptr);
    ASSERT_NE(builder.create(table, "Random", TableEnvelope::AttackChain), nullptr);
    ASSERT_NE(builder.create(lfo, "SimpleEnvelope", LfoModulator::IntensityChain), nullptr);

    // With tempo sync on, the tempo changes made by the other thread concern the LFO while it
    // renders.
    lfo->setAttribute(LfoModulator::TempoSync, 1.0f, None);
    lfo->setAttribute(LfoModulator::Frequency, 8.0f, None);
    gain->setAttribute(GainEffect::Delay, 5.0f, None);

    // Comes after the whole tree is built, so that every module is prepared before the first
    // block.
    mc.prepareToPlay(44100.0, BlockSize);

    // One attribute and the two values the changer thread switches between.
    struct Change
    {
        Processor* module;
        int index;
        float a, b;
    };

    const Change changes[] = {
        {ahdsr, AhdsrEnvelope::Sustain, -6.0f, 0.0f},
        {ahdsr, AhdsrEnvelope::Attack, 5.0f, 30.0f},
        {ahdsr, AhdsrEnvelope::DecayCurve, 0.2f, 0.8f},
        {table, TableEnvelope::Attack, 10.0f, 40.0f},
        {simple, SimpleEnvelope::LinearMode, 0.0f, 1.0f},
        {lfo, LfoModulator::WaveFormType, 1.0f, 7.0f},
        {lfo, LfoModulator::SmoothingTime, 0.0f, 10.0f},
        {lfo, LfoModulator::IgnoreNoteOn, 0.0f, 1.0f},
        {gain, GainEffect::Gain, -6.0f, 0.0f},
        {gain, GainEffect::Delay, 2.0f, 8.0f},
        {gain, GainEffect::Width, 50.0f, 150.0f},
        {gain, GainEffect::Balance, -30.0f, 30.0f},
        {synth, SineSynth::CoarseFreqRatio, 1.0f, 2.0f},
        {synth, SineSynth::SaturationAmount, 0.0f, 0.5f},
        {modules[8], 3, 20.0f, 200.0f}, // the controller's smoothing time
    };

    std::atomic<bool> rendering{true};

    // attributes and the tempo change on another thread while the blocks render
    std::thread changer(
        [&]
        {
            int n = 0;

            while (rendering.load())
            {
                const auto& c = changes[static_cast<size_t>(n) % std::size(changes)];
                // Runs without taking the audio lock, so changes can land in the middle of a
                // block. One pass over the 15 entries uses a and the next uses b: n = 16 picks
                // entry 1 in pass 1 and sets the attack to 30.
                c.module->setAttribute(c.index, (n / std::size(changes)) % 2 == 0 ? c.a : c.b, None);

                // The tempo alternates: 90 at n = 0, 140 at n = 7, 90 again at n = 14.
                if (n % 7 == 0)
                    mc.setBpm(n % 14 == 0 ? 90.0 : 140.0);

                ++n;
                std::this_thread::yield();
            }
        });

    juce::AudioBuffer<float> buffer(2, BlockSize);
    // Starting at -1 means that a zero below can only come from the counter.
    long numAllocations = -1, numDeallocations = -1;
    int maxActiveVoices = 0;

    std::thread renderThread(
        [&]
        {
            auto& events = mc.getMasterEventBuffer();
            // The optional lets counting start in the middle of the loop, and emplace builds the
            // counter in place without using the heap.
            std::optional<ScopedAllocationCounter> counter;

            for (int block = 0; block < NumBlocks; ++block)
            {
                if (block == NumWarmUpBlocks)
                    counter.emplace();

                // Filling the event buffer falls within the counted part as well.
                addBlockEvents(events, block);
                buffer.clear();

                {
                    const LockHelpers::SafeLock sl(&mc, LockHelpers::Type::AudioLock);
                    mc.getChain().renderBlock(buffer, events);
                    // The synth is given the chain's own event buffer, not the master events, and
                    // follows the chain under the same lock.
                    synth->renderBlock(buffer, mc.getChain().getEventBuffer());
                }

                maxActiveVoices = juce::jmax(maxActiveVoices, synth->getNumActiveVoices());
                // Without this, the next block would get these events again.
                events.clear();
            }

            // Reading the counter requires NumBlocks to be greater than NumWarmUpBlocks, otherwise
            // the optional would still be empty.
            numAllocations = counter->getNumAllocations();
            numDeallocations = counter->getNumDeallocations();
        });

    // The changer runs until the flag falls, so joining it first would wait forever. The join also
    // makes the plain counts and the voice maximum readable here.
    renderThread.join();
    rendering = false;
    changer.join();

    EXPECT_EQ(numAllocations, 0);
    EXPECT_EQ(numDeallocations, 0);
    // Guards against a run that allocates nothing merely because it plays almost nothing: more
    // than 8 voices must have sounded together.
    EXPECT_GT(maxActiveVoices, NumVoices / 2) << "the blocks played many voices at once";
}

TEST(CoreModulesThreads, TwoThreadsCreateTheLfoTablesAndTheSineTableAtOnce)
{
    // Declared before the modules, so it is destroyed after them.
    MasterChainController mc(NumVoices);
    std::atomic<int> ready{0};
    std::unique_ptr<LfoModulator> lfos[2];
    std::unique_ptr<SineSynth> synths[2];

    const auto create = [&](int i)
    {
        ++ready;

        // Each thread waits until both have arrived, so the constructors below start as close
        // together as possible and compete for the first use of the tables.
        while (ready.load() < 2)
            std::this_thread::yield();

        // Each thread writes only the slots of its own index, so the arrays need no lock.
        lfos[i] = std::make_unique<LfoModulator>(&mc, "LFO" + juce::String(i), Modulation::GainMode);
        synths[i] = std::make_unique<SineSynth>(&mc, "Sine" + juce::String(i), 2);
    };

    std::thread a(create, 0), b(create, 1);
    a.join();
    b.join();

    const auto& tables = LfoModulator::getTables();
    EXPECT_FLOAT_EQ(tables.sine[0], 1.0f);
    EXPECT_FLOAT_EQ(tables.saw[256], 0.5f);

    // one table for all four voices, filled once
    EXPECT_GE(SharedSineTable::getUseCount(), 4);
    // Counts as one more user, which the release below gives back.
    const float* sine = SharedSineTable::acquire();
    // The peak at 512 and the zero at 1024 are a quarter and a half of the period, so one period
    // spans 2048 entries.
    EXPECT_FLOAT_EQ(sine[512], 1.0f);
    EXPECT_NEAR(sine[1024], 0.0f, 1e-6f);
    SharedSineTable::release();

    synths[0] = nullptr;
    synths[1] = nullptr;
}

} // namespace
} // namespace test
} // namespace runa
