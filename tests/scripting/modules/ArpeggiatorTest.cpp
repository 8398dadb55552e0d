// The arpeggiator through a sound generator's MIDI chain, block by block:
// the artificial notes it plays, when, on which channel and how long.

#include "scripting/modules/Arpeggiator.h"

#include "frontend/MainController.h"
#include "modules/midi/MidiProcessorChain.h"
#include "modules/midi/MidiProcessorFactoryType.h"
#include "scripting/api/Content.h"
#include "scripting/components/ScriptSliderPack.h"
#include "scripting/modules/JavascriptMidiProcessor.h"
#include "tests/AllocationCounting.h"
#include "tests/modules/doc/ModuleTreeFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <set>
#include <thread>
#include <vector>

namespace runa
{
namespace test
{
namespace
{

// At this rate a sixteenth at 120 BPM lasts 0.125 * 44100 = 5512.5 samples. Steps can start only
// on whole samples, so the distances between starts are compared with a tolerance of one or two
// samples.
constexpr double Rate = 44100.0;
constexpr int Block = 512;
constexpr int C4 = 60, E4 = 64, G4 = 67;

// One artificial note as heard in the generator's event buffer. Times are absolute sample
// positions counted from the fixture's first block, so notes can be compared across blocks.
struct PlayedNote
{
    int note, channel;
    juce::int64 start;
    // Start positions begin at 0, so a note that got no note-off fails a check like end >= start.
    juce::int64 end = -1; ///< -1 while it sounds
};

// Plays the generator directly, one block per render() call, and logs the artificial notes that
// come out of its MIDI chain. The pointers refer to the generator made last, so a test can call
// makeArpeggiator() again to get fresh default settings.
class ArpeggiatorTest : public ModuleTreeTest
{
protected:
    ArpeggiatorTest()
    {
        // The tempo is fixed before the first arpeggiator exists, as the expected step lengths are
        // worked out for 120 BPM.
        registerScriptModuleTypes();
        mc->setBpm(120.0);
        makeArpeggiator("Synth");
    }

    /** A new sound generator with an arpeggiator in its MIDI chain. */
    void makeArpeggiator(const juce::String& synthId)
    {
        // Each generator needs its own id, from which the names of its envelope and arpeggiator
        // are built. Earlier generators stay in the tree, but render() drives only the newest one.
        synth = addTestSynth(root(), synthId, synthId + "Env");
        // The arpeggiator is created by its row in the factory's list, index 11. If another type
        // stood there, the cast would give null and the assertion at the start of the tests would
        // report it.
        auto* p = synth->getMidiProcessorChain()->getFactoryType()->createProcessor(11, synthId + "Arp");
        arp = dynamic_cast<Arpeggiator*>(p);

        // Only a module of the right type goes into the chain. Anything else is deleted here,
        // because nothing else would hold it.
        if (arp != nullptr)
            synth->getMidiProcessorChain()->getHandler()->add(arp, nullptr);
        else
            delete p;

        // Prepared after the arpeggiator was added, so the chain is complete when it learns the
        // rate and block size.
        synth->prepareToPlay(Rate, Block);
        // The log starts empty, but blockStart runs on. That is harmless because the tests compare
        // distances between starts, not absolute positions.
        played.clear();
    }

    void set(const char* name, double value)
    {
        // Controls are looked up by component name, which can differ from the parameter id: the
        // tempo is the parameter Tempo but the control SpeedKnob.
        const int index = arp->getComponentIndex(name);
        // A fatal assertion in a helper leaves only the helper. An unknown name therefore records
        // a failure and sets nothing, while the test itself goes on.
        ASSERT_GE(index, 0) << name;
        arp->setComponentValue(index, static_cast<float>(value));
    }

    void setPack(const char* name, std::initializer_list<double> values)
    {
        auto* pack = dynamic_cast<ScriptingApi::Content::ScriptSliderPack*>(
            arp->getScriptingContent()->getComponentWithName(name));
        ASSERT_NE(pack, nullptr);
        // Values are written from slider 0 upwards. Sliders past the end of the list keep what
        // they had.
        int i = 0;

        for (auto v : values)
            pack->setSliderAtIndex(i++, v);
    }

    // Builds a key event as a keyboard would send it, with velocity 100 for a press and 0 for a
    // release. The time stamp is an offset in samples within the block.
    static RunaEvent key(bool on, int note, int timeStamp = 0, int channel = 1)
    {
        RunaEvent e(on ? RunaEvent::Type::NoteOn : RunaEvent::Type::NoteOff, static_cast<std::uint8_t>(note),
                    static_cast<std::uint8_t>(on ? 100 : 0), static_cast<std::uint8_t>(channel));
        e.setTimeStamp(timeStamp);
        return e;
    }

    /** Renders one block with the events and records the artificial notes. */
    void render(std::initializer_list<RunaEvent> events = {})
    {
        RunaEventBuffer in;

        for (const auto& e : events)
            in.addEvent(e);

        out.clear();
        // The generator runs its MIDI chain as part of the block, so the arpeggiator's notes are
        // in its event buffer only after this call.
        synth->renderBlock(out, in);

        for (const auto& e : synth->getEventBuffer())
        {
            // Skips the played keys and whatever was marked as ignored. With recording off nothing
            // reaches the map, whose inserts would allocate.
            if (!recording || !e.isArtificial() || e.isIgnored())
                continue;

            // Has to be taken before blockStart moves on below. An event at offset 100 of the
            // third block gives 2 * 512 + 100 = 1124.
            const auto t = blockStart + e.getTimeStamp();

            // Notes are matched by event id, not by number, since the same key comes back every
            // few steps. A note-off whose note-on isn't in the log, for instance after
            // played.clear(), is dropped.
            if (e.isNoteOn())
                played[e.getEventId()] = {e.getNoteNumber(), e.getChannel(), t};
            else if (e.isNoteOff() && played.count(e.getEventId()) != 0)
                played[e.getEventId()].end = t;
        }

        // The controller's clock and the log's position advance by the same block, after the
        // events were read.
        mc->advanceUptime(Block, Rate);
        blockStart += Block;
    }

    void renderSeconds(double seconds)
    {
        // Rounds down to whole blocks: 1.1 s is 94.7 blocks, so 94 are rendered, or 48128 samples.
        // The minimum note counts in the tests allow for this.
        const auto blocks = static_cast<int>(seconds * Rate / Block);

        for (int i = 0; i < blocks; ++i)
            render();
    }

    /** The played notes in start order. */
    std::vector<PlayedNote> notes() const
    {
        std::vector<PlayedNote> list;

        for (const auto& [id, n] : played)
            list.push_back(n);

        // The map is ordered by event id. The stable sort keeps that order for notes that start on
        // the same sample.
        std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.start < b.start; });
        return list;
    }

    // Gives at most count notes. If fewer were played the list is shorter, and comparing it with
    // the expected one fails on the size.
    std::vector<int> noteNumbers(size_t count) const
    {
        std::vector<int> numbers;

        for (const auto& n : notes())
            if (numbers.size() < count)
                numbers.push_back(n.note);

        return numbers;
    }

    // All three keys come at offset 0 of one block, in rising order. They are still handled one
    // after the other, so the first step can start with only C4 held.
    void pressTriad() { render({key(true, C4), key(true, E4), key(true, G4)}); }

    TestSynth* synth = nullptr;
    Arpeggiator* arp = nullptr;
    juce::int64 blockStart = 0;
    std::map<int, PlayedNote> played;
    bool recording = true;
    juce::AudioBuffer<float> out{2, Block};
};

TEST_F(ArpeggiatorTest, IsTheFactorysLastHardcodedTypeWithItsInterface)
{
    ASSERT_NE(arp, nullptr);
    EXPECT_EQ(arp->getType().toString(), "Arpeggiator");
    EXPECT_EQ(arp->getName(), "Arpeggiator");
    EXPECT_EQ(arp->getDescription(), "A arpeggiator module");

    auto* content = arp->getScriptingContent();
    EXPECT_EQ(content->getContentWidth(), 800);
    EXPECT_EQ(content->getContentHeight(), 550);
    EXPECT_EQ(content->getNumComponents(), 28);

    // The position in this list is the attribute index, so it pins the order of the parameters as
    // well as their names.
    const char* names[] = {"Bypass",       "Reset",         "NumSteps",        "StepReset",
                           "Stride",       "SortKeys",      "Tempo",           "Direction",
                           "OctaveRange",  "Shuffle",       "CurrentStep",     "EnableTieNotes",
                           "InputChannel", "OutputChannel", "MPEStartChannel", "Hold"};
    // Fatal, because the loop below would otherwise ask for parameters that don't exist.
    ASSERT_EQ(arp->getNumParameters(), 16);

    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(arp->getParameterId(i).toString(), names[i]) << i;

    // the channel attributes reach their combo boxes by name
    arp->setAttribute(arp->getParameterIndex("OutputChannel"), 6.0f, dispatch::DispatchType::sendNotificationSync);
    EXPECT_EQ(static_cast<int>(content->getComponentWithName("OutputChannelSelector")->getValue()), 6);
    // The default tempo index. It is what makes the untouched arpeggiator play the 125 ms steps at
    // 120 BPM that the timing tests expect.
    EXPECT_FLOAT_EQ(arp->getAttribute(arp->getParameterIndex("Tempo")), 11.0f);

    auto* label = content->getComponentWithName("NoteLabel");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getScriptObjectProperty("text").toString(), "Note Numbers");
    EXPECT_EQ(static_cast<int>(label->getScriptObjectProperty("y")), 10);
    EXPECT_EQ(label->getScriptObjectProperty("fontName").toString(), "Oxygen");
}

TEST_F(ArpeggiatorTest, SixteenthsAt120BpmPlayTheHeldKeysInTurn)
{
    ASSERT_NE(arp, nullptr);
    pressTriad();
    renderSeconds(1.1);

    const auto list = notes();
    // Fatal, as the loop below reads the first eight entries. The eighth note starts after 7 *
    // 5512.5 = 38587.5 samples and ends about 4134 later, within the 48128 rendered.
    ASSERT_GE(list.size(), 8u);
    const std::vector<int> expected = {C4, E4, G4, C4, E4, G4, C4, E4};
    EXPECT_EQ(noteNumbers(8), expected);

    for (size_t i = 0; i < 8; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(list[i].channel, 1);
        // 75 % of 125 ms
        EXPECT_EQ(list[i].end - list[i].start, 4134);

        if (i > 0)
        {
            EXPECT_NEAR(static_cast<double>(list[i].start - list[i - 1].start), 0.125 * Rate, 1.0);
        }
    }

    // the keys themselves do not sound
    for (const auto& e : synth->getEventBuffer())
        EXPECT_TRUE(e.isArtificial() || !e.isNoteOn());
}

TEST_F(ArpeggiatorTest, DirectionsOctavesAndSteps)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<const char*, double>> controls;
        // Left empty, the semitone pack keeps its defaults. Otherwise value i goes to step i.
        std::vector<double> semitones;
        std::vector<int> expected;
    };

    // Keys and steps are counted separately. With three keys and four steps, the semitone case
    // plays C4+0, E4+1, G4+2, C4+3 and then E4+0. A stride of two moves only the step position, 0,
    // 2, 0, 2, while the keys still follow one by one. A step reset of two restarts both. Down
    // begins on the lowest key and then wraps to the top, and up-down doesn't repeat its turning
    // points.
    const Case cases[] = {
        {"up", {}, {}, {C4, E4, G4, C4, E4, G4, C4, E4}},
        {"down", {{"SequenceComboBox", 2}}, {}, {C4, G4, E4, C4, G4, E4, C4, G4}},
        {"up-down", {{"SequenceComboBox", 3}}, {}, {C4, E4, G4, E4, C4, E4, G4, E4}},
        {"octave up", {{"OctaveRange", 1}}, {}, {C4, E4, G4, C4 + 12, E4 + 12, G4 + 12, C4, E4}},
        {"octave down", {{"OctaveRange", -1}}, {}, {C4, E4, G4, C4 - 12, E4 - 12, G4 - 12, C4, E4}},
        {"semitones per step", {}, {0, 1, 2, 3}, {C4, E4 + 1, G4 + 2, C4 + 3, E4, G4 + 1, C4 + 2, E4 + 3}},
        {"step reset after two", {{"StepReset", 2}}, {0, 1, 2, 3}, {C4, E4 + 1, C4, E4 + 1, C4, E4 + 1}},
        {"stride two", {{"StepSkipSlider", 2}}, {0, 1, 2, 3}, {C4, E4 + 2, G4, C4 + 2, E4, G4 + 2}},
    };

    int n = 0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A fresh generator for each case, so no control set by an earlier case carries over.
        makeArpeggiator("Case" + juce::String(n++));
        ASSERT_NE(arp, nullptr);

        for (const auto& [name, value] : c.controls)
            set(name, value);

        if (!c.semitones.empty())
        {
            auto* pack = dynamic_cast<ScriptingApi::Content::ScriptSliderPack*>(
                arp->getScriptingContent()->getComponentWithName("SemiToneSliderPack"));
            ASSERT_NE(pack, nullptr);

            for (size_t i = 0; i < c.semitones.size(); ++i)
                pack->setSliderAtIndex(static_cast<int>(i), c.semitones[i]);
        }

        pressTriad();
        renderSeconds(1.1);
        EXPECT_EQ(noteNumbers(c.expected.size()), c.expected);
    }
}

TEST_F(ArpeggiatorTest, RandomNeverRepeatsAStepWithThreeKeys)
{
    ASSERT_NE(arp, nullptr);
    set("SequenceComboBox", 5);
    pressTriad();
    renderSeconds(4.0);

    const auto list = notes();
    // 4 s are 344 blocks or 176128 samples, room for about 32 steps.
    ASSERT_GE(list.size(), 30u);

    // the first step sees only the first key
    for (size_t i = 2; i < list.size(); ++i)
    {
        EXPECT_NE(list[i].note, list[i - 1].note) << i;
        EXPECT_TRUE(list[i].note == C4 || list[i].note == E4 || list[i].note == G4);
    }
}

TEST_F(ArpeggiatorTest, FullShuffleAlternatesLongAndShortSteps)
{
    ASSERT_NE(arp, nullptr);
    set("Shuffle", 1.0);
    pressTriad();
    renderSeconds(1.1);

    const auto list = notes();
    ASSERT_GE(list.size(), 6u);

    for (size_t i = 1; i < 6; ++i)
    {
        // Each pair of steps still fills two sixteenths: 8268.75 samples, then 2756.25, together
        // 11025.
        const double expected = (i % 2 == 1 ? 1.5 : 0.5) * 0.125 * Rate;
        EXPECT_NEAR(static_cast<double>(list[i].start - list[i - 1].start), expected, 1.0) << i;
    }
}

TEST_F(ArpeggiatorTest, RestsTiesAndTheStepDuration)
{
    ASSERT_NE(arp, nullptr);

    // a length of 0 is a rest: nothing plays and the position moves on
    setPack("LengthSliderPack", {75, 0, 75, 75});
    pressTriad();
    renderSeconds(0.6);
    auto list = notes();
    ASSERT_GE(list.size(), 3u);
    EXPECT_EQ(list[0].note, C4);
    // The second note is G4 and not E4: the rest used up a key as well as a step.
    EXPECT_EQ(list[1].note, G4);
    EXPECT_NEAR(static_cast<double>(list[1].start - list[0].start), 2 * 0.125 * Rate, 2.0);

    render({key(false, C4), key(false, E4), key(false, G4)});
    // 17 blocks, or 8704 samples, are longer than one step, so the last note can end before the
    // log is cleared.
    renderSeconds(0.2);
    played.clear();

    // a single key at 100 % with ties on is held over the next step
    setPack("LengthSliderPack", {100, 100, 50, 50});
    render({key(true, C4)});
    renderSeconds(1.0);
    list = notes();
    ASSERT_GE(list.size(), 2u);
    // Two full steps are 2 * 5512.5 = 11025 samples. Without the tie the first note would end
    // after one step, at about 5512.
    EXPECT_GE(list[0].end - list[0].start, static_cast<juce::int64>(2 * 0.125 * Rate) - 2);

    render({key(false, C4)});
    renderSeconds(0.2);
    played.clear();

    // 1/64T at 120 BPM would be 21 ms: the step never gets shorter than 40 ms
    setPack("LengthSliderPack", {75, 75, 75, 75});
    set("SpeedKnob", 18);
    pressTriad();
    renderSeconds(0.5);
    list = notes();
    ASSERT_GE(list.size(), 4u);
    // 0.04 * 44100 = 1764 samples; an unlimited 1/64T would give about 919.
    EXPECT_NEAR(static_cast<double>(list[3].start - list[2].start), 0.04 * Rate, 1.0);
}

TEST_F(ArpeggiatorTest, OutputChannelHoldAndStop)
{
    ASSERT_NE(arp, nullptr);

    // another output channel lets the keys through and plays on channel 5
    set("OutputChannelSelector", 6);
    render({key(true, C4)});
    bool keyPassed = false;

    // Looks for the raw key in the block just rendered: a note-on that is neither artificial nor
    // ignored.
    for (const auto& e : synth->getEventBuffer())
        keyPassed |= e.isNoteOn() && !e.isArtificial() && !e.isIgnored();

    EXPECT_TRUE(keyPassed);
    renderSeconds(0.3);
    ASSERT_FALSE(notes().empty());

    for (const auto& n : notes())
        EXPECT_EQ(n.channel, 5);

    render({key(false, C4)});
    // Releasing the last key stops the sequence within the block that carries the note-off.
    EXPECT_FALSE(arp->isPlaying());
    set("OutputChannelSelector", 1);
    played.clear();

    // with the latch on, released keys go on playing until it is switched off
    set("Hold", 1);
    pressTriad();
    render({key(false, C4), key(false, E4), key(false, G4)});
    renderSeconds(0.5);
    // 45 blocks since the press are 23040 samples, enough for the steps at 0, 5512.5, 11025 and
    // 16537.5.
    const auto whileHeld = notes().size();
    EXPECT_GE(whileHeld, 4u);
    EXPECT_TRUE(arp->isPlaying());

    set("Hold", 0);
    // Switching the latch off stops the sequence at once, with no block rendered in between, and
    // forgets the held keys.
    EXPECT_FALSE(arp->isPlaying());
    EXPECT_TRUE(arp->getHeldNotes().isEmpty());
    renderSeconds(0.5);
    EXPECT_EQ(notes().size(), whileHeld);

    // every note ended
    for (const auto& n : notes())
        EXPECT_GE(n.end, n.start);

    // a reset stops a running sequence
    pressTriad();
    renderSeconds(0.2);
    EXPECT_TRUE(arp->isPlaying());
    set("ResetButton", 1);
    EXPECT_FALSE(arp->isPlaying());
    EXPECT_TRUE(arp->getHeldNotes().isEmpty());
}

TEST_F(ArpeggiatorTest, MpeNotesCarryTheirChannelsExpression)
{
    ASSERT_NE(arp, nullptr);
    // MPE is switched on before the key arrives, since changing it stops a running sequence, as
    // the end of this test shows.
    mc->getMidiAutomationHandler()->getMPEData().setMpeEnabled(true);

    render({key(true, C4, 0, 3)});
    RunaEvent bend(RunaEvent::Type::PitchBend, 0, 0, 3);
    bend.setPitchWheelValue(10000);
    RunaEvent slide(RunaEvent::Type::Controller, 74, 90, 3);
    // The expression comes one block after the key. The first note has already started by then, so
    // later steps have to bring the stored values along.
    render({bend, slide});

    int bends = 0;

    for (int i = 0; i < 30; ++i)
    {
        render();

        for (const auto& e : synth->getEventBuffer())
            if (e.isArtificial() && e.isPitchWheel())
            {
                EXPECT_EQ(e.getChannel(), 3);
                EXPECT_EQ(e.getPitchWheelValue(), 10000);
                ++bends;
            }
    }

    // The 30 blocks cover samples 1024 to 16384 after the press. Two steps start in that span, at
    // 5512.5 and 11025.
    EXPECT_GE(bends, 2);

    for (const auto& n : notes())
        EXPECT_EQ(n.channel, 3);

    mc->getMidiAutomationHandler()->getMPEData().setMpeEnabled(false);
    // The key is still down, so it is the MPE change that stopped the sequence.
    EXPECT_FALSE(arp->isPlaying());
}

TEST_F(ArpeggiatorTest, MpeChangeWhileTheAudioLockIsHeldStopsLater)
{
    ASSERT_NE(arp, nullptr);
    pressTriad();
    renderSeconds(0.2);
    ASSERT_TRUE(arp->isPlaying());

    // another thread holds the audio lock: the MPE change must not wait for
    // it under the MPE listeners' lock
    std::atomic<bool> locked{false}, release{false};
    // The lock has to be taken by a second thread, because a JUCE critical section lets the thread
    // that owns it enter again.
    std::thread holder(
        [&]
        {
            const juce::ScopedLock sl(mc->getLock());
            locked.store(true);

            while (!release.load())
                juce::Thread::sleep(1);
        });

    // Waits until the lock is really taken; otherwise the change below could get it first and stop
    // at once.
    while (!locked.load())
        juce::Thread::sleep(1);

    mc->getMidiAutomationHandler()->getMPEData().setMpeEnabled(true);
    // A non-fatal check on purpose of order: leaving the test here would destroy a thread that
    // hasn't been joined, which ends the program.
    EXPECT_TRUE(arp->isPlaying()) << "the stop waits for the lock";
    // Must come before join(), as the holder loops until it sees the flag.
    release.store(true);
    holder.join();

    // Runs the message loop for up to 100 times 10 ms, about a second, and leaves as soon as the
    // stop has taken effect.
    for (int i = 0; i < 100 && arp->isPlaying(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);

    EXPECT_FALSE(arp->isPlaying());
    mc->getMidiAutomationHandler()->getMPEData().setMpeEnabled(false);
}

TEST_F(ArpeggiatorTest, StepsAllocateNothing)
{
    ASSERT_NE(arp, nullptr);
    set("OctaveRange", 2);
    pressTriad();
    renderSeconds(0.5);

    // The log's map would allocate for each new note and spoil the count.
    recording = false;
    // Starts at -1, so the check for 0 passes only if the thread wrote a result.
    long allocations = -1;
    std::thread audio(
        [&]
        {
            // Created inside the thread, so starting the thread isn't counted. The run covers
            // steady stepping, releasing the keys and starting again with two of them.
            test::ScopedAllocationCounter counter;
            renderSeconds(1.0);
            render({key(false, C4), key(false, E4), key(false, G4)});
            render({key(true, C4), key(true, G4)});
            renderSeconds(0.5);
            allocations = counter.getNumAllocations();
        });
    audio.join();

    EXPECT_EQ(allocations, 0);
}

TEST_F(ArpeggiatorTest, StateRoundTripKeepsControlsAndSteps)
{
    ASSERT_NE(arp, nullptr);
    set("NumStepSlider", 6);
    set("OctaveRange", 2);
    set("ChannelSelector", 3);
    // Six values for the six steps set above. The restored pack must come back with that size and
    // with 60 at index 5.
    setPack("VelocitySliderPack", {10, 20, 30, 40, 50, 60});

    const auto state = arp->saveToValueTree();
    auto* p = synth->getMidiProcessorChain()->getFactoryType()->createProcessor(11, "Restored");
    auto* restored = dynamic_cast<Arpeggiator*>(p);
    ASSERT_NE(restored, nullptr);
    synth->getMidiProcessorChain()->getHandler()->add(restored, nullptr);
    restored->loadFromValueTree(state);

    // A ValueTree refers to shared data, so changing the id needs a deep copy. The id is the one
    // property meant to differ between the two modules.
    auto expected = state.createCopy();
    expected.setProperty("ID", "Restored", nullptr);
    EXPECT_TRUE(restored->saveToValueTree().isEquivalentTo(expected))
        << restored->saveToValueTree().toXmlString() << "\n"
        << expected.toXmlString();

    auto* pack = dynamic_cast<ScriptingApi::Content::ScriptSliderPack*>(
        restored->getScriptingContent()->getComponentWithName("VelocitySliderPack"));
    ASSERT_NE(pack, nullptr);
    EXPECT_EQ(pack->getNumSliders(), 6);
    EXPECT_EQ(pack->getSliderValueAt(5), 60.0);
}

} // namespace
} // namespace test
} // namespace runa
