/*
 * Drives the built-in MIDI modules that the factory of a synth's MIDI chain creates, and checks
 * what they do with events passed to processEvent. A module can answer in two places: in the event
 * itself, which it edits or marks ignored, and in the chain's future buffer, where it schedules
 * notes of its own. The event tests are tables of steps run in order on one module, so what a step
 * expects depends on the controls and keys set by the steps before it. Other tests cover the
 * controls, their visibility and the saved state.
 */
#include "scripting/modules/HardcodedScriptProcessor.h"
#include "frontend/MidiControllerAutomationHandler.h"
#include "modules/midi/MidiProcessorChain.h"
#include "modules/midi/MidiProcessorFactoryType.h"
#include "scripting/api/Content.h"
#include "scripting/components/ScriptTable.h"
#include "scripting/modules/JavascriptMidiProcessor.h"
#include "scripting/modules/ReleaseTriggerScriptProcessor.h"
#include "tests/modules/doc/ModuleTreeFixture.h"

#include <gtest/gtest.h>

#include <variant>
#include <vector>

namespace runa
{
namespace test
{
namespace
{

using Type = RunaEvent::Type;

// GoogleTest builds a new fixture for each test, so modules left in the synth's chain by one test
// don't reach the next. Within a test the modules share that chain and its future buffer.
class HardcodedScriptProcessorTest : public ModuleTreeTest
{
protected:
    HardcodedScriptProcessorTest()
    {
        registerScriptModuleTypes();
        synth = addTestSynth(root(), "Synth", "Env");
    }

    /** The module of the factory row, added to the synth's MIDI chain. */
    HardcodedScriptProcessor* create(int typeIndex, const juce::String& id = "M")
    {
        auto* p = synth->getMidiProcessorChain()->getFactoryType()->createProcessor(typeIndex, id);
        // The cast gives null both for an index the factory doesn't know and for a processor of
        // another class. The delete below covers both, since deleting null does nothing.
        auto* h = dynamic_cast<HardcodedScriptProcessor*>(p);

        // A module that goes into the chain is left to it, and the tests don't delete it. One that
        // isn't added has no other holder, so it is deleted here.
        if (h != nullptr)
            synth->getMidiProcessorChain()->getHandler()->add(h, nullptr);
        else
            delete p;

        // Null tells the caller that the row gave no module of this class, so callers check it
        // before use.
        return h;
    }

    // Finds the control by name and sets it by index, which lets the step tables name their
    // controls.
    static void setControl(HardcodedScriptProcessor& p, const char* name, float value)
    {
        const int index = p.getComponentIndex(name);
        // A failed assertion leaves this helper only, so the calling test runs on with the failure
        // recorded. The return type has to stay void for the macro to compile. An unknown name
        // gives a negative index, which must not reach setComponentValue.
        ASSERT_GE(index, 0) << name;
        p.setComponentValue(index, value);
    }

    // The flag belongs to the main controller and not to a module, so it stays on for modules
    // created later in the same test until it is switched off.
    void setMpe(bool on) { mc->getMidiAutomationHandler()->getMPEData().setMpeEnabled(on); }

    TestSynth* synth = nullptr;
};

TEST_F(HardcodedScriptProcessorTest, FactoryRowsCreateTheirModulesWithTheOwner)
{
    struct Row
    {
        // Passed to createProcessor as it stands. The rows listed here run from 4 to 11.
        int index;
        const char* type;
        const char* name;
        const char* description;
    };

    // The strings are compared exactly, including the trailing space in the descriptions of rows 4
    // and 6.
    const Row rows[] = {
        {4, "LegatoWithRetrigger", "Legato with Retrigger",
         "Enables monophonic mode and retriggers the pressed key if there was a key release. "},
        {5, "CCSwapper", "CC Swapper", "Swaps two control change numbers."},
        {6, "ReleaseTrigger", "Release Trigger",
         "Allows release trigger functionality with a time variant decrease of the velocity. "},
        {7, "CC2Note", "MIDI CC to Note Generator", "deprecated"},
        {8, "ChannelFilter", "MIDI Channel Filter", "Filters messages that do not fit the given channel."},
        {9, "ChannelSetter", "MIDI Channel Setter", "Changes the MIDI channel of every incoming message."},
        {10, "MidiMuter", "MidiMuter", "Mutes the incoming note-on messages, but leaves everything else through."},
        {11, "Arpeggiator", "Arpeggiator", "A arpeggiator module"},
    };

    for (const auto& r : rows)
    {
        // The type string doubles as the id. For row 7 the id is "CC2Note" while the expected name
        // is "MIDI CC to Note Generator", so the name has to come from the module and not from its
        // id.
        auto* p = create(r.index, r.type);
        ASSERT_NE(p, nullptr) << r.type;
        EXPECT_EQ(p->getType().toString(), r.type);
        EXPECT_EQ(p->getName(), r.name);
        EXPECT_EQ(p->getDescription(), r.description);
        EXPECT_EQ(p->getOwnerSynth(), synth);
    }

    auto* factory = synth->getMidiProcessorChain()->getFactoryType();

    // The valid rows end at 11, so 12 is the first index past them and -1 the first below zero.
    // Both must give null.
    for (int index : {-1, 12, 100})
        EXPECT_EQ(factory->createProcessor(index, "X"), nullptr) << index;
}

// A module's controls double as its parameters, numbered in the order of the components, so one
// index serves getAttribute and the control.
TEST_F(HardcodedScriptProcessorTest, ComponentsAreTheAttributes)
{
    auto* p = create(9);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->getNumParameters(), 1);
    EXPECT_EQ(p->getParameterIndex("channelNumber"), 0);

    auto* f = create(8, "F");
    ASSERT_NE(f, nullptr);
    // The filter's third control has index 2 and starts at 16, the highest MIDI channel. Without a
    // move of the knobs, the MPE range therefore reaches up to the last channel.
    EXPECT_EQ(f->getParameterIndex("mpeEnd"), 2);
    EXPECT_FLOAT_EQ(f->getAttribute(2), 16.0f);
}

TEST_F(HardcodedScriptProcessorTest, BuiltInModulesBuildTheirInterfaces)
{
    struct Expected
    {
        int typeIndex;
        const char* component;
        const char* type;
        int x, y;
        const char* text;
    };

    // Row 10 appears twice because its module has two controls. Each line builds a module of its
    // own and looks at one control.
    const Expected rows[] = {{9, "channelNumber", "ScriptSlider", 0, 0, "MIDI Channel"},
                             {10, "ignoreButton", "ScriptButton", 10, 0, "Ignore all events"},
                             {10, "fixStuckNotes", "ScriptButton", 140, 0, "Fix stuck notes"}};

    int n = 0;

    for (const auto& r : rows)
    {
        SCOPED_TRACE(r.component);
        // The counter is raised before use, which gives the ids Module1, Module2 and Module3.
        auto* p = create(r.typeIndex, "Module" + juce::String(++n));
        ASSERT_NE(p, nullptr);
        auto* c = p->getScriptingContent()->getComponentWithName(r.component);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->getObjectName().toString(), r.type);
        // Only the top left corner is compared, not the size of the control.
        EXPECT_EQ(c->getPosition().getPosition(), juce::Point<int>(r.x, r.y));
        EXPECT_EQ(c->getScriptObjectProperty("text").toString(), r.text);
    }

    auto* setter = create(9, "Setter");
    auto* knob = setter->getScriptingContent()->getComponentWithName("channelNumber");
    // The knob covers MIDI channels 1 to 16 in whole steps and starts at 1, so an untouched setter
    // sends everything it rewrites to channel 1.
    EXPECT_DOUBLE_EQ(static_cast<double>(knob->getScriptObjectProperty("min")), 1.0);
    EXPECT_DOUBLE_EQ(static_cast<double>(knob->getScriptObjectProperty("max")), 16.0);
    EXPECT_DOUBLE_EQ(static_cast<double>(knob->getScriptObjectProperty("stepSize")), 1.0);
    EXPECT_DOUBLE_EQ(static_cast<double>(knob->getValue()), 1.0);
    EXPECT_EQ(setter->getScriptingContent()->getContentHeight(), 50);

    // the switch shows and hides both time controls
    auto* release = create(6, "Release");
    auto* content = release->getScriptingContent();

    // Going off, on and off again checks both directions, so a switch that only shows the controls
    // would fail at the last value.
    for (const float on : {0.0f, 1.0f, 0.0f})
    {
        setControl(*release, "TimeAttenuate", on);

        for (const auto* name : {"Time", "TimeTable"})
            EXPECT_EQ(static_cast<bool>(content->getComponentWithName(name)->getScriptObjectProperty("visible")),
                      on > 0.5f)
                << name << " " << on;
    }
}

/** One step of a sequence: a control change, MPE mode, or an event with what
    should come out of the module. */
struct Control
{
    const char* name;
    float value;
};

// A type of its own lets the variant tell a mode change from a control change without a tag field.
struct Mpe
{
    bool on;
};

// The event is sent as given, and the other fields say what the same event has to hold after the
// module has processed it.
struct Event
{
    RunaEvent in;
    bool ignored;
    int channel;
    // Holds the note, controller or program number, depending on the type of the event.
    int number;
};

using Step = std::variant<Control, Mpe, Event>;

// The number, channel and value are narrowed to eight bits, so an argument above 255 would wrap
// round. The channel comes before the value here but after it in the RunaEvent constructor, so
// keep the order in mind when adding calls.
RunaEvent ev(Type t, int number, int channel = 1, int value = 100)
{
    return RunaEvent(t, static_cast<std::uint8_t>(number), static_cast<std::uint8_t>(value),
                     static_cast<std::uint8_t>(channel));
}

// The label serves as the trace text and also as the id of the module that plays the steps.
struct Sequence
{
    const char* label;
    int typeIndex;
    std::vector<Step> steps;
};

// Covers modules that answer in the event itself. With the swapper set to 1 and 11, controller 1
// leaves as 11, 11 leaves as 1, and 5 stays 5. With the muter on, the note-off of 60 passes
// because that key went down before muting, while the note-off of 64, which was never pressed, is
// ignored.
TEST_F(HardcodedScriptProcessorTest, EventSequences)
{
    // These shorthands leave the value at the default of 100, since the sequences compare only
    // type, number, channel and the ignored flag.
    const auto on = [](int n, int c = 1) { return ev(Type::NoteOn, n, c); };
    const auto off = [](int n, int c = 1) { return ev(Type::NoteOff, n, c); };
    const auto cc = [](int n, int c = 1) { return ev(Type::Controller, n, c); };

    // In the MPE sequence, channels 2 to 16 pass while the knobs are untouched. After mpeStart 3
    // and mpeEnd 8, channels 3 and 8 pass, 2 and 9 are dropped, and channel 1 passes as well. With
    // MPE off again the filter goes back to channelNumber, still 1, so 9 stays blocked and 1
    // passes.
    const std::vector<Sequence> sequences = {
        {"setter writes its channel, program changes keep theirs",
         9,
         {Event{on(60), false, 1, 60}, Control{"channelNumber", 5}, Event{on(60), false, 5, 60},
          Event{off(60, 2), false, 5, 60}, Event{cc(7, 3), false, 5, 7},
          Event{ev(Type::ProgramChange, 4, 1), false, 1, 4}}},
        {"filter passes its channel only",
         8,
         {Event{on(60, 1), false, 1, 60}, Event{on(60, 2), true, 2, 60}, Control{"channelNumber", 3},
          Event{on(60, 4), true, 4, 60}, Event{on(60, 3), false, 3, 60}, Event{cc(1, 4), true, 4, 1},
          Event{ev(Type::ProgramChange, 1, 4), false, 4, 1}}},
        {"filter in MPE mode drops channel 1 until an MPE knob moves",
         8,
         {Mpe{true}, Event{on(60, 1), true, 1, 60}, Event{on(60, 2), false, 2, 60}, Event{on(60, 16), false, 16, 60},
          Control{"mpeStart", 3}, Control{"mpeEnd", 8}, Event{on(60, 1), false, 1, 60}, Event{on(60, 2), true, 2, 60},
          Event{on(60, 3), false, 3, 60}, Event{on(60, 8), false, 8, 60}, Event{on(60, 9), true, 9, 60}, Mpe{false},
          Event{on(60, 9), true, 9, 60}, Event{on(60, 1), false, 1, 60}}},
        {"swapper swaps both ways",
         5,
         {Event{cc(1), false, 1, 1}, Control{"FirstCC", 1}, Control{"SecondCC", 11}, Event{cc(1), false, 1, 11},
          Event{cc(11), false, 1, 1}, Event{cc(5), false, 1, 5}, Event{ev(Type::PitchBend, 0), false, 1, 0}}},
        {"muter with fix-stuck-notes passes note-offs of keys held before",
         10,
         {Event{on(60), false, 1, 60}, Control{"ignoreButton", 1}, Control{"fixStuckNotes", 1},
          Event{on(62), true, 1, 62}, Event{off(60), false, 1, 60}, Event{off(64), true, 1, 64},
          Event{cc(1), false, 1, 1}, Control{"ignoreButton", 0}, Event{on(65), false, 1, 65}}},
        {"muter without fix-stuck-notes ignores every note-off",
         10,
         {Event{on(60), false, 1, 60}, Control{"ignoreButton", 1}, Event{off(60), true, 1, 60}}},
        {"a timer event of another module passes unchanged",
         9,
         {Control{"channelNumber", 5}, Event{RunaEvent::createTimerEvent(3, 10), false, 3, 0}}},
    };

    for (const auto& s : sequences)
    {
        SCOPED_TRACE(s.label);
        auto* p = create(s.typeIndex, s.label);
        ASSERT_NE(p, nullptr);
        // The last sequence sends a timer event of index 3, which therefore isn't this module's
        // own. It has to keep 3 as its channel although the setter is set to 5.
        p->setTimerIndex(1);

        for (size_t i = 0; i < s.steps.size(); ++i)
        {
            SCOPED_TRACE(i);

            // A get_if on the wrong alternative gives null, so the chain of tests falls through.
            // Only an Event can reach the last branch, and std::get can't throw there.
            if (auto* c = std::get_if<Control>(&s.steps[i]))
                setControl(*p, c->name, c->value);
            else if (auto* m = std::get_if<Mpe>(&s.steps[i]))
                setMpe(m->on);
            else
            {
                const auto& expected = std::get<Event>(s.steps[i]);
                // processEvent changes its argument, so a copy is sent and the original stays
                // available for comparing the type.
                auto e = expected.in;
                p->processEvent(e);
                EXPECT_EQ(e.isIgnored(), expected.ignored);
                EXPECT_EQ(e.getChannel(), expected.channel);
                EXPECT_EQ(e.getNumber(), expected.number);
                EXPECT_EQ(e.getType(), expected.in.getType());
            }
        }

        // Puts the shared flag back, so the next sequence starts outside MPE mode.
        setMpe(false);
    }
}

// Covers a module that answers in both places: it ignores some key events and schedules its own
// note-offs and note-ons. Each scheduled note-off has to carry the id of the note it ends.
TEST_F(HardcodedScriptProcessorTest, LegatoCutsAndRetriggersTheEarlierKey)
{
    struct Out
    {
        Type type;
        int note;
        // Compared for note-ons only. The 127 in the note-off rows just fills the field.
        int velocity;
    };

    // Hides the variant of the same name inside this test.
    struct Step
    {
        RunaEvent in;
        bool ignored;
        std::vector<Out> scheduled;
    };

    const int c = 60, e = 64, g = 67;
    const auto on = [](int n, int v) { return ev(Type::NoteOn, n, 1, v); };
    const auto off = [](int n) { return ev(Type::NoteOff, n, 1, 0); };

    // Pressing E over C schedules a note-off for C. Releasing E swallows the key's own note-off,
    // ends E and starts C again at velocity 50, the velocity of E, and not at the 90 with which C
    // was first pressed. When C is released while E still sounds, its note-off passes and C isn't
    // started again later.
    const std::vector<Step> steps = {
        {on(c, 90), false, {}},
        {on(e, 50), false, {{Type::NoteOff, c, 127}}},
        {off(e), true, {{Type::NoteOff, e, 127}, {Type::NoteOn, c, 50}}},
        {off(c), true, {{Type::NoteOff, c, 127}}},
        // nothing held any more: a stray note-off passes and starts nothing
        {off(g), false, {}},
        // the earlier key released first is forgotten
        {on(c, 80), false, {}},
        {on(e, 70), false, {{Type::NoteOff, c, 127}}},
        {off(c), false, {}},
        {off(e), true, {{Type::NoteOff, e, 127}}},
    };

    auto* p = create(4);
    ASSERT_NE(p, nullptr);
    auto& future = synth->getMidiProcessorChain()->getFutureBuffer();
    // Holds the event id of the latest note-on for each of the 128 note numbers.
    std::uint16_t startedIds[128] = {};

    for (size_t i = 0; i < steps.size(); ++i)
    {
        SCOPED_TRACE(i);
        // Clearing before each step makes the count below cover this step's events alone.
        future.clear();
        auto event = steps[i].in;
        p->processEvent(event);
        EXPECT_EQ(event.isIgnored(), steps[i].ignored);

        // The note-on that passes through has become artificial, and its id is kept for the
        // note-off that a later step schedules.
        if (event.isNoteOn())
        {
            EXPECT_TRUE(event.isArtificial());
            startedIds[event.getNoteNumber()] = event.getEventId();
        }

        // The count has to be right before the loop, because each buffered event indexes the
        // expected list and a surplus one would read past its end.
        ASSERT_EQ(future.getNumUsed(), static_cast<int>(steps[i].scheduled.size()));

        int j = 0;

        for (const auto& out : future)
        {
            const auto& expected = steps[i].scheduled[static_cast<size_t>(j++)];
            EXPECT_EQ(out.getType(), expected.type);
            EXPECT_EQ(out.getNoteNumber(), expected.note);
            EXPECT_TRUE(out.isArtificial());

            // The restarted C overwrites the id stored for its first note-on, so the note-off in
            // the fourth step is matched against the restarted note.
            if (out.isNoteOn())
            {
                EXPECT_EQ(out.getVelocity(), expected.velocity);
                startedIds[out.getNoteNumber()] = out.getEventId();
            }
            else
            {
                // a note-off ends the note it belongs to
                EXPECT_EQ(out.getEventId(), startedIds[out.getNoteNumber()]);
            }
        }
    }
}

// A held key gives the note and the chosen controller gives the velocity. Key events are
// swallowed, while controller events pass on unchanged in their ignored flag.
TEST_F(HardcodedScriptProcessorTest, ControllerPlaysTheHeldKey)
{
    struct Step
    {
        RunaEvent in;
        bool ignored;
        int playedVelocity; ///< 0: nothing is played
    };

    const auto cc = [](int n, int v) { return ev(Type::Controller, n, 1, v); };

    auto* p = create(7);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->getScriptingContent()->getComponentWithName("ccSelector")->getScriptObjectProperty("items").toString(),
              []
              {
                  juce::StringArray items;
                  // Item i names controller i, counted from 1, so the value 2 set below selects
                  // "CC 2".
                  for (int i = 1; i <= 126; ++i)
                      items.add("CC " + juce::String(i));
                  return items.joinIntoString("\n");
              }());
    setControl(*p, "ccSelector", 2);

    // While key 60 is held, values 90, 40 and 30 of controller 2 play notes with these velocities,
    // and 0 plays nothing. Controller 3 isn't the selected one. Releasing 61 doesn't let go of 60,
    // so the value 30 still plays, but after the release of 60 the controller is silent again.
    const std::vector<Step> steps = {
        {cc(2, 90), false, 0},
        {ev(Type::NoteOn, 60, 1, 100), true, 0},
        {cc(2, 90), false, 90},
        {cc(2, 40), false, 40},
        {cc(2, 0), false, 0},
        {cc(3, 90), false, 0},
        {ev(Type::NoteOff, 61, 1, 0), true, 0},
        {cc(2, 30), false, 30},
        {ev(Type::NoteOff, 60, 1, 0), true, 0},
        {cc(2, 90), false, 0},
    };

    auto& future = synth->getMidiProcessorChain()->getFutureBuffer();

    for (size_t i = 0; i < steps.size(); ++i)
    {
        SCOPED_TRACE(i);
        future.clear();
        auto e = steps[i].in;
        p->processEvent(e);
        EXPECT_EQ(e.isIgnored(), steps[i].ignored);
        ASSERT_EQ(future.getNumUsed(), steps[i].playedVelocity > 0 ? 1 : 0);

        for (const auto& out : future)
        {
            EXPECT_TRUE(out.isNoteOn());
            EXPECT_EQ(out.getNoteNumber(), 60);
            EXPECT_EQ(out.getVelocity(), steps[i].playedVelocity);
        }
    }
}

// The module swallows both key events and plays a new note when the key is released. Its velocity
// comes from the note-on, scaled by the time table if attenuation is on.
TEST_F(HardcodedScriptProcessorTest, ReleaseTriggerPlaysTheNoteAtItsRelease)
{
    struct Step
    {
        // Applied before the event, and still in force for the steps that follow.
        std::vector<Control> controls;
        RunaEvent in;
        int playedVelocity; ///< 0: nothing is played
    };

    // Keys are sent on channel 2, so the channel check below can't be met by a note that merely
    // has the default channel 1.
    const auto on = [](int n, int v, int ts = 0)
    {
        auto e = ev(Type::NoteOn, n, 2, v);
        e.setTimeStamp(ts);
        return e;
    };
    const auto off = [](int n, int v, int ts)
    {
        auto e = ev(Type::NoteOff, n, 2, v);
        e.setTimeStamp(ts);
        return e;
    };

    auto* p = create(6);
    ASSERT_NE(p, nullptr);
    // Gives the module the sample rate against which the time stamps count: 22050 samples at 44100
    // Hz are half a second.
    p->prepareToPlay(44100.0, 512);
    auto* table = p->getScriptingContent()->getComponentWithName("TimeTable");
    ASSERT_NE(table, nullptr);
    auto* curve = dynamic_cast<ScriptingApi::Content::ScriptTable*>(table);
    ASSERT_NE(curve, nullptr);
    // The expected factors are read from the module's own table, so the test doesn't depend on the
    // shape of the curve.
    const float tableAtHalf = curve->getTableValue(0.5);
    const float tableAtEnd = curve->getTableValue(1.0);
    // Both ways have to lead to the same table object, so that a change made through one is seen
    // through the other.
    EXPECT_EQ(dynamic_cast<ProcessorWithDynamicExternalData*>(p)->getTable(0), curve->getCachedDataObject());
    // both steps below play something
    ASSERT_GT(tableAtHalf * 100, 1.0f);
    // A product below 1 would be cut down to velocity 0, which in the steps stands for no note at
    // all.
    ASSERT_GT(tableAtEnd * 80, 1.0f);

    // Key 60 is released with velocity 10 but plays at its note-on velocity of 90. Key 62 is held
    // for 0.5 s against a "Time" of 1, so the velocity is 100 times the table value at 0.5, with
    // the fraction cut off.
    const std::vector<Step> steps = {
        // without attenuation the note-on's own velocity plays
        {{}, on(60, 90), 0},
        {{}, off(60, 10, 100), 90},
        // a key never pressed plays nothing
        {{}, off(61, 10, 100), 0},
        // half of "Time" held: the table's value at 0.5
        {{{"TimeAttenuate", 1}, {"Time", 1}}, on(62, 100), 0},
        {{}, off(62, 10, 22050), static_cast<int>(100 * tableAtHalf)},
        // a "Time" of 0 reads the table's end instead of dividing by zero
        {{{"Time", 0}}, on(64, 80), 0},
        {{}, off(64, 10, 0), static_cast<int>(80 * tableAtEnd)},
    };

    auto& future = synth->getMidiProcessorChain()->getFutureBuffer();

    for (size_t i = 0; i < steps.size(); ++i)
    {
        SCOPED_TRACE(i);

        for (const auto& c : steps[i].controls)
            setControl(*p, c.name, c.value);

        future.clear();
        auto e = steps[i].in;
        p->processEvent(e);
        // Holds for note-ons and note-offs alike, since the scheduled note takes their place.
        EXPECT_TRUE(e.isIgnored());
        ASSERT_EQ(future.getNumUsed(), steps[i].playedVelocity > 0 ? 1 : 0);

        for (const auto& out : future)
        {
            EXPECT_TRUE(out.isNoteOn());
            EXPECT_TRUE(out.isArtificial());
            EXPECT_EQ(out.getNoteNumber(), e.getNoteNumber());
            EXPECT_EQ(out.getChannel(), 2);
            EXPECT_EQ(out.getVelocity(), steps[i].playedVelocity);
        }
    }

    // the switch shows and hides the time controls
    setControl(*p, "TimeAttenuate", 0);
    EXPECT_FALSE(static_cast<bool>(table->getScriptObjectProperty("visible")));

    // the controls come back as saved
    setControl(*p, "Time", 2.5f);
    // Saved with attenuation off and "Time" at 2.5, so the restored module has to bring back both
    // the value and the hidden state of the controls.
    const auto state = p->saveToValueTree();
    auto* restored = create(6, "Restored");
    ASSERT_NE(restored, nullptr);
    restored->loadFromValueTree(state);
    // The saved ID is that of the first module. It is replaced in a deep copy, because plain
    // copies of a ValueTree share their data and the change would show in the saved state too.
    auto expected = state.createCopy();
    expected.setProperty("ID", "Restored", nullptr);
    EXPECT_TRUE(restored->saveToValueTree().isEquivalentTo(expected));
    EXPECT_FALSE(static_cast<bool>(
        restored->getScriptingContent()->getComponentWithName("Time")->getScriptObjectProperty("visible")));
}

TEST(ReleaseTriggerTimeRatio, StaysInsideTheTable)
{
    // The ratio is held divided by time, kept within 0 and 1: 3.0 over 1.0 gives 1, and -1.0 over
    // 1.0 gives 0. A time of zero or below gives 1. In the last case the division overflows to
    // infinity, and the result still has to be 1.
    const struct
    {
        double held, time, ratio;
    } cases[] = {
        {0.5, 1.0, 0.5}, {3.0, 1.0, 1.0}, {-1.0, 1.0, 0.0}, {0.0, 0.0, 1.0}, {2.0, -1.0, 1.0}, {1e308, 1e-308, 1.0},
    };

    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(ReleaseTriggerScriptProcessor::getTimeRatio(c.held, c.time), c.ratio)
            << c.held << " / " << c.time;
}

TEST_F(HardcodedScriptProcessorTest, OwnTimerEventIsTakenAndIgnored)
{
    auto* p = create(9);
    ASSERT_NE(p, nullptr);
    // The index matches that of the timer event below, which makes the event the module's own.
    p->setTimerIndex(2);

    auto own = RunaEvent::createTimerEvent(2, 10);
    p->processEvent(own);
    EXPECT_TRUE(own.isIgnored());

    // an event marked ignored upstream is cleared before the callbacks
    auto note = ev(Type::NoteOn, 60);
    note.ignoreEvent(true);
    p->processEvent(note);
    EXPECT_FALSE(note.isIgnored());
}

// Saves one module and loads the state into a second one of the same type, then sends an event
// through the second to see whether the values took effect.
TEST_F(HardcodedScriptProcessorTest, StateRoundTripReplaysTheControls)
{
    struct Case
    {
        int typeIndex;
        std::vector<Control> controls;
        RunaEvent in;
        bool ignored;
        int channel;
        int number;
    };

    // With the swapper restored to 2 and 3, controller 2 comes out as 3. The filter restored to
    // channel 4 ignores a note on channel 1 but leaves its channel number as it was.
    const Case cases[] = {
        {9, {{"channelNumber", 7}}, ev(Type::NoteOn, 60, 1), false, 7, 60},
        // a knob never moved restores as the channel it shows
        {9, {}, ev(Type::NoteOn, 60, 3), false, 1, 60},
        {8, {{"channelNumber", 4}}, ev(Type::NoteOn, 60, 1), true, 1, 60},
        {8, {}, ev(Type::NoteOn, 60, 1), false, 1, 60},
        {5, {{"FirstCC", 2}, {"SecondCC", 3}}, ev(Type::Controller, 2, 1), false, 1, 3},
        {10, {{"ignoreButton", 1}}, ev(Type::NoteOn, 60, 1), true, 1, 60},
    };

    int n = 0;

    for (const auto& c : cases)
    {
        // The trace shows the count before the increment and the ids use it after, so case 0 works
        // with "Source1" and "Restored1".
        SCOPED_TRACE(n++);
        auto* source = create(c.typeIndex, "Source" + juce::String(n));
        ASSERT_NE(source, nullptr);

        for (const auto& control : c.controls)
            setControl(*source, control.name, control.value);

        const auto state = source->saveToValueTree();
        auto* restored = create(c.typeIndex, "Restored" + juce::String(n));
        ASSERT_NE(restored, nullptr);
        restored->loadFromValueTree(state);

        auto e = c.in;
        restored->processEvent(e);
        EXPECT_EQ(e.isIgnored(), c.ignored);
        EXPECT_EQ(e.getChannel(), c.channel);
        EXPECT_EQ(e.getNumber(), c.number);
        // Loading has to set the controls that the module already built, not add a second set.
        EXPECT_EQ(restored->getScriptingContent()->getNumComponents(),
                  source->getScriptingContent()->getNumComponents());
    }
}

TEST_F(HardcodedScriptProcessorTest, BrokenStateKeepsTheControls)
{
    auto* p = create(8);
    ASSERT_NE(p, nullptr);

    // The type and the control id are valid and only the value is text, so loading gets as far as
    // the control before it meets the bad value.
    juce::ValueTree broken("Processor");
    broken.setProperty("Type", "ChannelFilter", nullptr);
    juce::ValueTree content("Content");
    juce::ValueTree control("Control");
    control.setProperty("id", "channelNumber", nullptr);
    control.setProperty("value", "not a number", nullptr);
    content.addChild(control, -1, nullptr);
    broken.addChild(content, -1, nullptr);

    p->loadFromValueTree(broken);
    // A default-constructed tree is invalid and has neither type nor children. Loading it has to
    // leave the three controls in place too.
    p->loadFromValueTree(juce::ValueTree());
    EXPECT_EQ(p->getScriptingContent()->getNumComponents(), 3);
}

} // namespace
} // namespace test
} // namespace runa
