/*
 * Checks how MIDI controllers are mapped to module attributes, macros and custom slots, and how
 * MPE modulators are connected, saved and restored. Assignments come from a value tree or from
 * learning; events then go in singly through applyControllerEvent() or as a buffer through
 * filterMidiBuffer(), which drives the targets and takes out the consumed controllers. The MPE
 * cases put recording listeners on the MPEData object and pump the message loop where a
 * notification arrives later than the call. Some cases count allocations or run a second thread
 * against loads and saves.
 */
#include "frontend/MidiControllerAutomationHandler.h"

#include "core/events/RunaEvent.h"
#include "frontend/CustomAutomationData.h"
#include "frontend/UserPresetHandler.h"
#include "modules/modulators/MPEModulator.h"
#include "modules/modulators/ModulatorChain.h"
#include "tests/AllocationCounting.h"
#include "tests/frontend/ControllerWithChain.h"
#include "tests/frontend/FrontendTestHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <numeric>
#include <thread>

namespace runa
{
namespace
{

using test::ControllerWithChain;
using test::ParamSynth;

juce::ValueTree fromXml(const juce::String& xml)
{
    // A text that does not parse is reported but does not stop the case; the caller goes on with
    // an invalid tree.
    auto v = juce::ValueTree::fromXml(xml);
    EXPECT_TRUE(v.isValid()) << xml;
    return v;
}

/** A master chain with the sound generator "Synth1" below it. */
struct LearnSetup
{
    // The synth is created through mc, so mc must stay declared before it: members are initialised
    // in the order of their declaration.
    LearnSetup() : synth(mc.addSynth("Synth1")) {}

    MidiControllerAutomationHandler& handler() { return *mc.getMidiAutomationHandler(); }

    /** Filters b on a registered audio thread; answers the allocations made. */
    long filterOnAudioThread(juce::MidiBuffer& b)
    {
        // Stays at -1 if the thread does not get as far as the count, so that it cannot be
        // mistaken for a real 0.
        long allocations = -1;
        std::thread audio(
            [&]
            {
                auto& ksh = mc.getKillStateHandler();
                // Registering comes before the counted scope and unregistering after it, so that
                // only the filtering is measured.
                ksh.registerAudioThread();

                {
                    test::ScopedAllocationCounter counter;
                    handler().filterMidiBuffer(b);
                    allocations = counter.getNumAllocations();
                }

                ksh.unregisterAudioThread();
            });
        // The lambda writes to the local count and the caller's buffer by reference, so the thread
        // must be done before the return.
        audio.join();
        return allocations;
    }

    ControllerWithChain mc;
    // Belongs to the chain. One case removes and deletes it there, after which this pointer must
    // not be followed.
    ParamSynth* synth;
};

// One load and save: the tree in input must be saved as the one in expected. The name only labels
// failures.
struct TreeCase
{
    const char* name;
    const char* input;
    const char* expected;
};

// Other cases use rows 1 and 5 by position, so new rows belong at the end. Row 2 shows that Env2
// is read as a name despite its digit, row 3 that a bare 0 is an index. In row 4 a missing
// MacroIndex reads as 0, not as the -1 the other rows store. In row 5 the first of two equal
// targets on controller 2 wins, so End is 1.0 and not 5.0.
const TreeCase treeCases[] = {
    {"empty", "<MidiAutomation/>", "<MidiAutomation/>"},
    {"every property",
     R"(<MidiAutomation><Controller Controller="7" Processor="Synth1" MacroIndex="-1" Start="0.0" End="10.0"
        FullStart="-5.0" FullEnd="20.0" Skew="0.5" Interval="1.0" Converter="Hz" Attribute="Cutoff" Inverted="1"/>
        </MidiAutomation>)",
     R"(<MidiAutomation><Controller Controller="7" Processor="Synth1" MacroIndex="-1" Start="0.0" End="10.0"
        FullStart="-5.0" FullEnd="20.0" Skew="0.5" Interval="1.0" Converter="Hz" Attribute="Cutoff" Inverted="1"/>
        </MidiAutomation>)"},
    {"name with a digit",
     R"(<MidiAutomation><Controller Controller="1" Processor="Synth1" MacroIndex="-1" Start="0.0" End="1.0"
        Attribute="Env2"/></MidiAutomation>)",
     R"(<MidiAutomation><Controller Controller="1" Processor="Synth1" MacroIndex="-1" Start="0.0" End="1.0"
        FullStart="0.0" FullEnd="1.0" Skew="1.0" Interval="0.0" Converter="" Attribute="Env2" Inverted="0"/>
        </MidiAutomation>)"},
    {"index becomes the parameter name",
     R"(<MidiAutomation><Controller Controller="1" Processor="Synth1" MacroIndex="-1" Start="0.0" End="1.0"
        Attribute="0"/></MidiAutomation>)",
     R"(<MidiAutomation><Controller Controller="1" Processor="Synth1" MacroIndex="-1" Start="0.0" End="1.0"
        FullStart="0.0" FullEnd="1.0" Skew="1.0" Interval="0.0" Converter="" Attribute="Gain" Inverted="0"/>
        </MidiAutomation>)"},
    {"defaults of missing properties",
     R"(<MidiAutomation><Controller Processor="Master Chain" Attribute="Balance"/></MidiAutomation>)",
     R"(<MidiAutomation><Controller Controller="1" Processor="Master Chain" MacroIndex="0" Start="0.0" End="0.0"
        FullStart="0.0" FullEnd="0.0" Skew="1.0" Interval="0.0" Converter="" Attribute="Balance" Inverted="0"/>
        </MidiAutomation>)"},
    {"unknown module, controller out of range and duplicates are dropped; controller order",
     R"(<MidiAutomation>
          <Controller Controller="9" Processor="Synth1" MacroIndex="-1" Start="0.0" End="1.0" Attribute="Cutoff"/>
          <Controller Controller="3" Processor="Nope" MacroIndex="-1" Start="0.0" End="1.0" Attribute="Gain"/>
          <Controller Controller="200" Processor="Synth1" MacroIndex="-1" Start="0.0" End="1.0" Attribute="Gain"/>
          <Controller Controller="2" Processor="Synth1" MacroIndex="-1" Start="0.0" End="1.0" Attribute="Gain"/>
          <Controller Controller="2" Processor="Synth1" MacroIndex="-1" Start="0.0" End="5.0" Attribute="Gain"/>
          <Controller Controller="2" Processor="Master Chain" MacroIndex="-1" Start="0.0" End="1.0" Attribute="Gain"/>
        </MidiAutomation>)",
     R"(<MidiAutomation>
          <Controller Controller="2" Processor="Synth1" MacroIndex="-1" Start="0.0" End="1.0" FullStart="0.0"
            FullEnd="1.0" Skew="1.0" Interval="0.0" Converter="" Attribute="Gain" Inverted="0"/>
          <Controller Controller="2" Processor="Master Chain" MacroIndex="-1" Start="0.0" End="1.0" FullStart="0.0"
            FullEnd="1.0" Skew="1.0" Interval="0.0" Converter="" Attribute="Gain" Inverted="0"/>
          <Controller Controller="9" Processor="Synth1" MacroIndex="-1" Start="0.0" End="1.0" FullStart="0.0"
            FullEnd="1.0" Skew="1.0" Interval="0.0" Converter="" Attribute="Cutoff" Inverted="0"/>
        </MidiAutomation>)"},
};

TEST(MidiControllerAutomationHandler, TreesLoadAndSaveInTheirFormat)
{
    for (const auto& c : treeCases)
    {
        // A new setup for each row, so that no assignment is left over from the row before.
        LearnSetup first;
        first.handler().loadFromValueTree(fromXml(c.input));
        const auto saved = first.handler().saveToValueTree();

        EXPECT_TRUE(saved.isEquivalentTo(fromXml(c.expected))) << c.name << "\n"
                                                               << saved.toXmlString() << "expected\n"
                                                               << c.expected;

        // properties are written in a fixed order
        const auto expectedTree = fromXml(c.expected);

        // isEquivalentTo() matches properties by name and accepts them in another order, so the
        // names are compared position by position here. The smaller child count keeps the loop
        // inside both trees when they differ in length.
        for (int i = 0; i < juce::jmin(saved.getNumChildren(), expectedTree.getNumChildren()); ++i)
            for (int p = 0; p < expectedTree.getChild(i).getNumProperties(); ++p)
                EXPECT_EQ(saved.getChild(i).getPropertyName(p), expectedTree.getChild(i).getPropertyName(p)) << c.name;

        // what was saved comes back exactly
        LearnSetup second;
        // Loading into a second setup shows that the saved tree alone carries everything, with no
        // help from what the first handler still holds.
        second.handler().loadFromValueTree(saved);
        const auto again = second.handler().saveToValueTree();
        EXPECT_TRUE(again.isEquivalentTo(saved)) << c.name << "\n" << again.toXmlString();
    }
}

TEST(MidiControllerAutomationHandler, OtherTreesAndPendingStateLeaveAssignmentsAlone)
{
    LearnSetup s;
    s.handler().loadFromValueTree(fromXml(treeCases[1].input));
    ASSERT_EQ(s.handler().getNumAssignments(), 1);

    // Neither a tree of another type nor an invalid one may clear the list, as a load of an empty
    // MidiAutomation tree would.
    s.handler().loadFromValueTree(fromXml("<MPEData Enabled=\"1\"/>"));
    s.handler().loadFromValueTree({});
    EXPECT_EQ(s.handler().getNumAssignments(), 1);

    // while a module tree loads, the kept tree answers the save
    const auto pending = fromXml(treeCases[5].input);
    s.handler().setPendingState(pending);
    // The == of ValueTree asks whether both refer to the same tree, so the kept tree itself is
    // wanted here and not a new one with equal content.
    EXPECT_EQ(s.handler().saveToValueTree(), pending);

    s.handler().restorePendingState();
    // Of the six entries, controller 200 and the repeated target are dropped on loading. The other
    // four stay in the lists, but the one for Nope is left out of the save, which has three.
    EXPECT_EQ(s.handler().getNumAssignments(), 4) << "one without its module: kept, never saved";
    EXPECT_TRUE(s.handler().saveToValueTree().isEquivalentTo(fromXml(treeCases[5].expected)));

    // a deleted module's assignment is not saved again
    s.mc.getChain().getHandler()->remove(s.synth, true);
    EXPECT_EQ(s.handler().saveToValueTree().getNumChildren(), 1);
    EXPECT_FALSE(s.handler().applyControllerEvent(RunaEvent(RunaEvent::Type::Controller, 9, 64, 1)))
        << "assignments of deleted modules are skipped";
}

// One controller event sent through a range: value is the raw number from 0 to 127, expected the
// attribute after scaling, stepping and inversion.
struct EventCase
{
    double start, end, interval;
    bool inverted;
    int value;
    float expected;
};

TEST(MidiControllerAutomationHandler, ControllerValuesGoThroughTheRange)
{
    // The value is divided by 127, spread over the range and put on the nearest step. 64 over 0 to
    // 10 gives 5.04, which step 1 makes 5; 100 gives 7.87, which step 2.5 makes 7.5. Inverted, 127
    // lands on the start of the range and 0 on its end.
    const EventCase cases[] = {
        {0.0, 1.0, 0.0, true, 127, 0.0f},    {0.0, 1.0, 0.0, true, 0, 1.0f},     {0.0, 10.0, 1.0, false, 64, 5.0f},
        {0.0, 10.0, 0.0, false, 127, 10.0f}, {-1.0, 1.0, 0.0, false, 127, 1.0f}, {0.0, 10.0, 2.5, false, 100, 7.5f},
    };

    for (const auto& c : cases)
    {
        LearnSetup s;
        auto a = fromXml(R"(<MidiAutomation><Controller Controller="11" Processor="Synth1" MacroIndex="-1"
                              Attribute="Cutoff"/></MidiAutomation>)");
        auto child = a.getChild(0);
        // Set as typed values, so the load meets real numbers here, while the parsed trees
        // elsewhere hold text.
        child.setProperty("Start", c.start, nullptr);
        child.setProperty("End", c.end, nullptr);
        child.setProperty("Interval", c.interval, nullptr);
        child.setProperty("Inverted", c.inverted, nullptr);
        s.handler().loadFromValueTree(a);

        EXPECT_TRUE(s.handler().applyControllerEvent(
            RunaEvent(RunaEvent::Type::Controller, 11, static_cast<std::uint8_t>(c.value), 1)));
        EXPECT_FLOAT_EQ(s.synth->getAttribute(s.synth->getCutoffIndex()), c.expected)
            << c.start << ".." << c.end << " step " << c.interval << " value " << c.value;
    }
}

TEST(MidiControllerAutomationHandler, RepeatedValuesAndConsumption)
{
    LearnSetup s;
    s.handler().loadFromValueTree(fromXml(R"(<MidiAutomation><Controller Controller="11" Processor="Synth1"
        MacroIndex="-1" Start="0" End="1" Attribute="Cutoff"/></MidiAutomation>)"));

    const RunaEvent cc(RunaEvent::Type::Controller, 11, 64, 1);
    EXPECT_TRUE(s.handler().applyControllerEvent(cc));
    // The repeat is consumed like the first event although nothing is sent: the return value tells
    // whether the controller is taken, not whether a value changed.
    EXPECT_TRUE(s.handler().applyControllerEvent(cc));
    EXPECT_EQ(s.synth->numExtraApplied, 1) << "the same value is sent once";

    EXPECT_FALSE(s.handler().applyControllerEvent(RunaEvent(RunaEvent::Type::Controller, 12, 64, 1)))
        << "an unassigned controller passes";

    s.handler().setConsumeAutomatedControllers(false);
    // With consuming switched off the event is passed on but still drives the attribute, so the
    // count below goes up to 2.
    EXPECT_FALSE(s.handler().applyControllerEvent(RunaEvent(RunaEvent::Type::Controller, 11, 10, 1)));
    EXPECT_EQ(s.synth->numExtraApplied, 2);
}

TEST(MidiControllerAutomationHandler, MacroAssignmentsGetTheRawControllerValue)
{
    LearnSetup s;
    // The macro that MacroIndex 2 in the tree below refers to.
    auto& macro = *s.mc.getChain().getMacroControlData(2);

    // the ranges of a macro assignment play no part
    s.handler().loadFromValueTree(fromXml(R"(<MidiAutomation><Controller Controller="4" Processor="Synth1"
        MacroIndex="2" Start="0" End="1" Interval="0.5" Attribute="Cutoff" Inverted="1"/></MidiAutomation>)"));

    // The repeated 100 must be consumed too, and 0 and 127 are the two ends. The macro gets the
    // number itself: 127 stays 127 and is not scaled to 1, stepped or inverted to 0.
    for (int value : {100, 100, 0, 127})
    {
        EXPECT_TRUE(s.handler().applyControllerEvent(
            RunaEvent(RunaEvent::Type::Controller, 4, static_cast<std::uint8_t>(value), 1)));
        EXPECT_EQ(macro.getCurrentValue(), static_cast<float>(value));
    }

    EXPECT_EQ(s.synth->numExtraApplied, 0) << "the macro is driven, not the attribute";
}

TEST(MidiControllerAutomationHandler, LearningAssignsControllers)
{
    LearnSetup s;
    auto& h = s.handler();
    const juce::NormalisableRange<double> range(0.0, 2.0);

    EXPECT_FALSE(h.isLearning());
    h.beginLearning(s.synth, s.synth->getCutoffIndex(), range, "Hz", -1);
    EXPECT_TRUE(h.isLearning());
    EXPECT_TRUE(h.isLearningTarget(s.synth, s.synth->getCutoffIndex()));

    // Completes the pending learning and thereby ends it. The range handed over at its start
    // becomes the range of the assignment.
    h.assignController(7, juce::dontSendNotification);
    EXPECT_FALSE(h.isLearning());
    EXPECT_TRUE(h.isAnyUsed());
    EXPECT_EQ(h.getControllerForParameter(s.synth, s.synth->getCutoffIndex()), 7);
    EXPECT_EQ(h.getDataFromIndex(0).parameterRange.end, 2.0);
    EXPECT_EQ(h.getDataFromIndex(0).ccNumber, 7);
    EXPECT_EQ(h.getDataFromIndex(5).attribute, -1) << "past the end: a default assignment";

    // a second target on the same controller, then exclusive mode
    h.beginLearning(s.synth, s.synth->getEnv2Index(), range, {}, -1);
    h.assignController(7, juce::dontSendNotification);
    // Outside exclusive mode one controller may drive several targets, so the new one joins the
    // first.
    EXPECT_EQ(h.getNumAssignments(), 2);

    h.setExclusiveMode(true);
    h.beginLearning(&s.mc.getChain(), 0, range, {}, -1);
    // In exclusive mode the new target takes the controller over: both earlier assignments to 7 go
    // and only that of the chain remains.
    h.assignController(7, juce::dontSendNotification);
    EXPECT_EQ(h.getNumAssignments(), 1);
    EXPECT_EQ(h.getControllerForParameter(s.synth, s.synth->getCutoffIndex()), -1);

    EXPECT_TRUE(h.setInvertedAt(0, true));
    // Only index 0 is left, so index 1 is past the end and changes nothing.
    EXPECT_FALSE(h.setInvertedAt(1, true));
    EXPECT_TRUE(h.getDataFromIndex(0).inverted);

    h.removeAssignment(&s.mc.getChain(), 0, juce::dontSendNotification);
    EXPECT_EQ(h.getNumAssignments(), 0);
    EXPECT_FALSE(h.isAnyUsed());
}

TEST(MidiControllerAutomationHandler, CustomAutomationSlotsAreNamedByTheirId)
{
    LearnSetup s;
    auto& presets = s.mc.getUserPresetHandler();
    // With the custom model in use, the Attribute of an assignment is looked up among the slot
    // IDs, although Processor still names Synth1.
    presets.setUseCustomUserPresetModel(true, false);

    using Slot = MainController::UserPresetHandler::CustomAutomationData;
    Slot::List slots;

    // slots.size() is read before the new slot is added, so Alpha gets index 0 and Beta index 1,
    // the number expected as the attribute below.
    for (const auto* json : {R"({"ID":"Alpha","connections":[]})", R"({"ID":"Beta","min":0,"max":4,"connections":[]})"})
        slots.add(new Slot(slots, &s.mc, slots.size(), juce::JSON::parse(json)));

    ASSERT_TRUE(presets.setCustomAutomationData(slots));

    s.handler().loadFromValueTree(fromXml(R"(<MidiAutomation><Controller Controller="5" Processor="Synth1"
        MacroIndex="-1" Start="0" End="4" Attribute="Beta"/></MidiAutomation>)"));
    ASSERT_EQ(s.handler().getDataFromIndex(0).attribute, 1);
    EXPECT_TRUE(slots[1]->isMidiLearnTarget());
    EXPECT_FALSE(slots[0]->isMidiLearnTarget());

    // The top controller value lands on the top of Beta's range, which is 4.
    s.handler().applyControllerEvent(RunaEvent(RunaEvent::Type::Controller, 5, 127, 1));
    EXPECT_EQ(slots[1]->getLastValue(), 4.0f);
    EXPECT_EQ(s.synth->numExtraApplied, 0) << "the slot is driven, not the module";

    // The ID is written and not the index 1, so the tree can be loaded by name again.
    EXPECT_EQ(s.handler().saveToValueTree().getChild(0).getProperty("Attribute").toString(), "Beta");
}

TEST(MidiControllerAutomationHandler, ControllerNumbersOutside0To127AreSkipped)
{
    // a broken preset or host state must never index past the 128 lists
    const juce::var numbers[] = {-1, 128, 1000, -2147483647, 1.0e12, -1.0e12, 127.5, juce::var(), juce::var("x300")};

    // The list holds values just outside both ends, some beyond the range of a 32-bit int, a
    // fraction, an array and a text. Converting a double such as 1.0e12 straight to int has no
    // defined result in C++, so the range has to be judged first.
    for (const auto& n : numbers)
    {
        LearnSetup s;
        auto v = fromXml(R"(<MidiAutomation>
            <Controller Controller="3" Processor="Synth1" MacroIndex="-1" Start="0" End="1" Attribute="Cutoff"/>
            <Controller Processor="Synth1" MacroIndex="-1" Start="0" End="1" Attribute="Env2"/>
          </MidiAutomation>)");
        // Only the second child gets the odd value. The first one is valid and must survive
        // whatever its neighbour holds.
        v.getChild(1).setProperty("Controller", n, nullptr);

        // The empty var only marks the place of the array case; the array, which is no number at
        // all, is put in here.
        if (n.isVoid())
            v.getChild(1).setProperty("Controller", juce::var(juce::Array<juce::var>{1, 2}), nullptr);

        s.handler().loadFromValueTree(v);
        const auto text = n.toString();

        if (text == "127.5")
        {
            EXPECT_EQ(s.handler().getNumAssignments(), 2) << "read as 127";
            // Assignments are listed by controller number, so 3 is at index 0 and 127 at index 1.
            // In the text case below, controller 0 comes ahead of 3.
            EXPECT_EQ(s.handler().getDataFromIndex(1).ccNumber, 127);
            continue;
        }

        if (text == "x300")
        {
            // text without leading digits reads as 0, which is a controller
            EXPECT_EQ(s.handler().getDataFromIndex(0).ccNumber, 0);
            continue;
        }

        ASSERT_EQ(s.handler().getNumAssignments(), 1) << text;
        EXPECT_EQ(s.handler().getDataFromIndex(0).ccNumber, 3) << text;
        EXPECT_EQ(s.handler().saveToValueTree().getNumChildren(), 1) << text;
    }

    // a huge attribute index is no index
    LearnSetup s;
    s.handler().loadFromValueTree(fromXml(R"(<MidiAutomation><Controller Controller="3" Processor="Synth1"
        MacroIndex="-1" Start="0" End="1" Attribute="99999999999999"/></MidiAutomation>)"));
    EXPECT_EQ(s.handler().getDataFromIndex(0).attribute, -1);
    // The controller has an assignment, so the event is consumed, but with attribute -1 there is
    // nothing to set.
    EXPECT_TRUE(s.handler().applyControllerEvent(RunaEvent(RunaEvent::Type::Controller, 3, 64, 1)));
    EXPECT_EQ(s.synth->numExtraApplied, 0);
}

TEST(MidiControllerAutomationHandler, BrokenStoredRangesSendNoNaN)
{
    const double nanValue = std::numeric_limits<double>::quiet_NaN();

    // One stored field at a time is NaN while the others stay valid. Arithmetic with a NaN gives
    // NaN again, so a single one let through would end up in the attribute.
    for (const char* property : {"Start", "End", "Skew", "Interval"})
    {
        LearnSetup s;
        auto v = fromXml(R"(<MidiAutomation><Controller Controller="3" Processor="Synth1" MacroIndex="-1" Start="0"
            End="1" Attribute="Cutoff"/></MidiAutomation>)");
        v.getChild(0).setProperty(property, nanValue, nullptr);
        s.handler().loadFromValueTree(v);

        s.handler().applyControllerEvent(RunaEvent(RunaEvent::Type::Controller, 3, 64, 1));
        // Only a finite value is asked for; which value stands in for the broken field is left
        // open.
        EXPECT_TRUE(std::isfinite(s.synth->getAttribute(s.synth->getCutoffIndex()))) << property;
    }

    // the same for a macro connection read back from a state
    LearnSetup s;
    auto& macro = *s.mc.getChain().getMacroControlData(0);
    // The connection is laid out as in a stored state, with NaN as its lower bound. Setting the
    // macro then pushes a value through that range.
    juce::ValueTree m("macro");
    juce::ValueTree c("controlled_parameter");
    c.setProperty("id", "Synth1", nullptr);
    c.setProperty("parameter", s.synth->getCutoffIndex(), nullptr);
    c.setProperty("parameter_name", "Cutoff", nullptr);
    c.setProperty("low", nanValue, nullptr);
    m.appendChild(c, nullptr);
    macro.loadFromValueTree(m);
    macro.setValue(100.0f);
    EXPECT_TRUE(std::isfinite(s.synth->getAttribute(s.synth->getCutoffIndex())));
}

TEST(MidiControllerAutomationHandler, FilteringABufferDrivesAndRemovesAutomatedControllers)
{
    LearnSetup s;
    auto& h = s.handler();

    juce::MidiBuffer untouched;
    untouched.addEvent(juce::MidiMessage::controllerEvent(1, 11, 127), 3);
    auto copy = untouched;
    // The buffer is changed in place, and only if there is an assignment or a pending learning.
    h.filterMidiBuffer(copy);
    EXPECT_EQ(copy.getNumEvents(), 1) << "nothing used, nothing learning: left alone";

    h.loadFromValueTree(fromXml(R"(<MidiAutomation><Controller Controller="11" Processor="Synth1"
        MacroIndex="-1" Start="0" End="1" Attribute="Cutoff"/></MidiAutomation>)"));

    juce::MidiBuffer b;
    b.addEvent(juce::MidiMessage::noteOn(1, 60, 0.5f), 0);
    b.addEvent(juce::MidiMessage::controllerEvent(1, 11, 127), 5);
    b.addEvent(juce::MidiMessage::controllerEvent(1, 12, 30), 7);
    b.addEvent(juce::MidiMessage::noteOff(1, 60), 9);
    // Controller 11 drives Cutoff and is taken out. Controller 12 has no assignment and stays, as
    // do the notes, all at their old sample positions.
    h.filterMidiBuffer(b);

    EXPECT_FLOAT_EQ(s.synth->getAttribute(s.synth->getCutoffIndex()), 1.0f);

    std::vector<std::pair<int, juce::String>> left;

    for (const auto m : b)
        left.emplace_back(m.samplePosition, m.getMessage().getDescription());

    const std::vector<std::pair<int, juce::String>> expected = {
        {0, juce::MidiMessage::noteOn(1, 60, 0.5f).getDescription()},
        {7, juce::MidiMessage::controllerEvent(1, 12, 30).getDescription()},
        {9, juce::MidiMessage::noteOff(1, 60).getDescription()},
    };
    EXPECT_EQ(left, expected);

    // a pending learning takes the first controller and then drives it
    h.beginLearning(s.synth, s.synth->getEnv2Index(), juce::NormalisableRange<double>(0.0, 2.0), {}, -1);
    juce::MidiBuffer learn;
    learn.addEvent(juce::MidiMessage::controllerEvent(1, 20, 127), 1);
    // Learning and driving happen within this one call: controller 20 is assigned to the waiting
    // parameter, then the same event sets it to 2.0, the top of the learned range, and is removed.
    h.filterMidiBuffer(learn);

    EXPECT_FALSE(h.isLearning());
    EXPECT_EQ(h.getControllerForParameter(s.synth, s.synth->getEnv2Index()), 20);
    EXPECT_FLOAT_EQ(s.synth->getAttribute(s.synth->getEnv2Index()), 2.0f);
    EXPECT_TRUE(learn.isEmpty());
}

TEST(MidiControllerAutomationHandler, ControllerEventsAllocateNothing)
{
    LearnSetup s;
    s.handler().loadFromValueTree(fromXml(R"(<MidiAutomation>
        <Controller Controller="11" Processor="Synth1" MacroIndex="-1" Start="0" End="10" Interval="1"
          Attribute="Cutoff"/>
        <Controller Controller="12" Processor="Synth1" MacroIndex="2" Start="0" End="1" Attribute="Env2"/>
      </MidiAutomation>)"));
    // Controller 12 drives macro 2, which passes its value on to Env2, so the counted rounds also
    // cover the way through a macro.
    s.mc.getChain().getMacroControlData(2)->addConnection(s.synth, s.synth->getEnv2Index(), "Env2", {},
                                                          juce::NormalisableRange<double>(0.0, 1.0), true, false,
                                                          juce::dontSendNotification);

    juce::MidiBuffer b;
    b.ensureSize(1024);

    auto fill = [&b](int value)
    {
        b.clear();
        b.addEvent(juce::MidiMessage::noteOn(1, 60, 0.5f), 0);
        b.addEvent(juce::MidiMessage::controllerEvent(1, 11, value), 1);
        b.addEvent(juce::MidiMessage::controllerEvent(1, 12, value), 2);
        b.addEvent(juce::MidiMessage::controllerEvent(1, 13, value), 3);
    };

    // the first round may set up the change messages of the modules
    fill(1);
    s.handler().filterMidiBuffer(b);

    // Each value differs from the one before, starting from the 1 of the first round. A repeated
    // value is not sent on, and the round would then measure less.
    for (int value : {20, 90, 127})
    {
        // Filled before the counter starts, so that only the work of the handler is counted.
        fill(value);
        test::ScopedAllocationCounter counter;
        s.handler().filterMidiBuffer(b);
        EXPECT_EQ(counter.getNumAllocations(), 0) << value;
        // What remains is the note and controller 13, which has no assignment.
        EXPECT_EQ(b.getNumEvents(), 2);
    }

    EXPECT_EQ(s.mc.getChain().getMacroControlData(2)->getCurrentValue(), 127.0f);
    // 127 reaches the end of the range, 10, while the macro above holds the raw number.
    EXPECT_FLOAT_EQ(s.synth->getAttribute(s.synth->getCutoffIndex()), 10.0f);

    // a learning completed by the buffer, onto a used and an unused controller
    for (int controller : {11, 40})
    {
        // Starting a learning stays outside the count; only its completion by the buffer is
        // measured.
        s.handler().beginLearning(s.synth, 0, juce::NormalisableRange<double>(0.0, 1.0), "Decibel", -1);
        b.clear();
        b.addEvent(juce::MidiMessage::controllerEvent(1, controller, 127), 0);

        test::ScopedAllocationCounter counter;
        s.handler().filterMidiBuffer(b);
        EXPECT_EQ(counter.getNumAllocations(), 0) << controller;
        // This holds for both rounds: when 40 is learned, parameter 0 already has controller 11
        // from the first round, and the lookup still answers 11.
        EXPECT_EQ(s.handler().getControllerForParameter(s.synth, 0), 11);
        EXPECT_FALSE(s.handler().isLearning());
    }
}

TEST(MidiControllerAutomationHandler, PopupNumbersNamesAndExclusiveAssignments)
{
    LearnSetup s;
    auto& h = s.handler();

    EXPECT_EQ(h.getPopupTitle(), "MIDI CC");
    EXPECT_EQ(h.getControllerName(5), "CC#5");
    // Names are matched by position, counted from 0, so controller 1 gets the second name. Numbers
    // past the end of the list fall back to the CC# form.
    h.setControllerNames({"Mod", "Breath"});
    EXPECT_EQ(h.getControllerName(1), "Breath");
    EXPECT_EQ(h.getControllerName(2), "CC#2");

    // With no numbers set, the popup puts no limit on the controllers; only the range from 0 to
    // 127 counts.
    EXPECT_FALSE(h.hasPopupControllerNumbers());
    EXPECT_TRUE(h.isControllerInPopup(100));
    EXPECT_TRUE(h.canAssignController(127));
    EXPECT_FALSE(h.canAssignController(128));

    // exclusive: a used controller cannot be assigned again
    h.setExclusiveMode(true);
    h.beginLearning(s.synth, s.synth->getCutoffIndex(), {}, {}, -1);
    h.assignController(7, juce::dontSendNotification);
    // Exclusive mode blocks 7 merely because it is in use. The same controller is free again once
    // the mode is switched off below.
    EXPECT_FALSE(h.canAssignController(7));
    EXPECT_TRUE(h.canAssignController(8));
    h.setExclusiveMode(false);
    EXPECT_TRUE(h.canAssignController(7));

    juce::BigInteger numbers;
    numbers.setBit(1);
    numbers.setBit(64);
    // From here on only the two set bits can be chosen: 7, which could be assigned a moment ago,
    // is no longer in the popup.
    h.setPopupControllerNumbers(numbers);
    EXPECT_TRUE(h.hasPopupControllerNumbers());
    EXPECT_TRUE(h.isControllerInPopup(64));
    EXPECT_FALSE(h.isControllerInPopup(7));
    EXPECT_TRUE(h.canAssignController(1));
    EXPECT_FALSE(h.canAssignController(2));

    // a controller outside the popup numbers is not assigned
    h.beginLearning(s.synth, s.synth->getEnv2Index(), {}, {}, -1);
    // Refused, because 2 is not among the popup numbers. The learning stays pending, so the
    // permitted 64 can still complete it.
    h.assignController(2, juce::dontSendNotification);
    EXPECT_TRUE(h.isLearning());
    h.assignController(64, juce::dontSendNotification);
    EXPECT_EQ(h.getControllerForParameter(s.synth, s.synth->getEnv2Index()), 64);
}

TEST(MidiControllerAutomationHandler, AnAudioThreadFiltersWithoutAllocatingAndLeavesLearningToTheMessageThread)
{
    LearnSetup s;
    auto& h = s.handler();
    h.loadFromValueTree(fromXml(R"(<MidiAutomation><Controller Controller="11" Processor="Synth1"
        MacroIndex="-1" Start="0" End="1" Attribute="Cutoff"/></MidiAutomation>)"));
    h.setExclusiveMode(true);

    // the first value may set up the module's change messages
    juce::MidiBuffer first;
    // Sent as 0 so that the 127 further down is a change of value and is really applied on the
    // audio thread.
    first.addEvent(juce::MidiMessage::controllerEvent(1, 11, 0), 0);
    h.filterMidiBuffer(first);

    h.beginLearning(s.synth, s.synth->getEnv2Index(), juce::NormalisableRange<double>(0.0, 2.0), "Hz", -1);

    // a long SysEx (a juce::MidiMessage of it would allocate) and more events
    // than the scratch buffer holds
    std::vector<juce::uint8> sysex(300, 0x11);
    // 0xf0 and 0xf7 are the start and end bytes of a SysEx. The bytes in between stay below 0x80,
    // as MIDI data bytes must.
    sysex.front() = 0xf0;
    sysex.back() = 0xf7;

    juce::MidiBuffer b;
    b.addEvent(sysex.data(), static_cast<int>(sysex.size()), 0);
    b.addEvent(juce::MidiMessage::controllerEvent(1, 11, 127), 1);
    b.addEvent(juce::MidiMessage::controllerEvent(1, 11, 127), 2);
    b.addEvent(juce::MidiMessage::controllerEvent(1, 30, 127), 2);

    for (int i = 0; i < 8; ++i)
        b.addEvent(sysex.data(), static_cast<int>(sysex.size()), 3 + i);

    // On the audio thread the handler drives what is already assigned and only remembers the
    // controller for the pending learning. The lists are changed later, on the message thread.
    EXPECT_EQ(s.filterOnAudioThread(b), 0);
    EXPECT_FLOAT_EQ(s.synth->getAttribute(s.synth->getCutoffIndex()), 1.0f) << "assignments are still driven";
    EXPECT_EQ(h.getControllerForParameter(s.synth, s.synth->getCutoffIndex()), 11)
        << "the exclusive learning did not change the lists on the audio thread";
    EXPECT_TRUE(h.isLearning());

    // All twelve events must still be there in their order: a SysEx at 0, the controllers at 1, 2
    // and 2, and eight more SysEx at 3 to 10. Even the driven controller 11 stays, as the filtered
    // result does not fit into the scratch buffer and the events are left as they were.
    std::vector<int> positions;

    for (const auto m : b)
        positions.push_back(m.samplePosition);

    // more than the scratch buffer holds: nothing is lost, nothing removed
    EXPECT_EQ(positions, (std::vector<int>{0, 1, 2, 2, 3, 4, 5, 6, 7, 8, 9, 10}));

    // the next tick of the UI updater completes it with the first controller
    s.mc.getGlobalUIUpdater()->timerCallback();
    EXPECT_FALSE(h.isLearning());
    // Controller 11 came ahead of 30 in the buffer, so it is the one assigned. Exclusive mode then
    // takes it away from Cutoff, which had it until now.
    EXPECT_EQ(h.getControllerForParameter(s.synth, s.synth->getEnv2Index()), 11);
    EXPECT_EQ(h.getControllerForParameter(s.synth, s.synth->getCutoffIndex()), -1) << "exclusive";
}

TEST(MidiControllerAutomationHandler, EveryMessageNotConsumedPassesHoweverManyThereAre)
{
    LearnSetup s;
    auto& h = s.handler();
    h.loadFromValueTree(fromXml(R"(<MidiAutomation><Controller Controller="11" Processor="Synth1"
        MacroIndex="-1" Start="0" End="1" Attribute="Cutoff"/></MidiAutomation>)"));

    // Enough events to outgrow the scratch buffer at its first size, which the audio thread must
    // not enlarge.
    constexpr int NumNotes = 400;

    auto makeBuffer = []
    {
        juce::MidiBuffer b;

        for (int i = 0; i < NumNotes; ++i)
        {
            // The note number wraps at 128 to stay valid, so notes repeat; the sample position i
            // is what tells them apart.
            b.addEvent(juce::MidiMessage::noteOn(1, i % 128, 0.5f), i);

            // One assigned controller at position 200, so that notes have to be kept on both sides
            // of it.
            if (i == NumNotes / 2)
                b.addEvent(juce::MidiMessage::controllerEvent(1, 11, 127), i);
        }

        return b;
    };

    // Only the notes are compared, because the controller may stay in the buffer when the audio
    // thread has no room to filter.
    auto notesIn = [](const juce::MidiBuffer& b)
    {
        std::vector<int> positions;

        for (const auto m : b)
            if (m.getMessage().isNoteOn())
                positions.push_back(m.samplePosition);

        return positions;
    };

    std::vector<int> expected(NumNotes);
    std::iota(expected.begin(), expected.end(), 0);

    // the audio thread first, while the scratch buffer is still small
    auto onAudio = makeBuffer();
    EXPECT_EQ(s.filterOnAudioThread(onAudio), 0);
    EXPECT_EQ(notesIn(onAudio), expected);
    EXPECT_FLOAT_EQ(s.synth->getAttribute(s.synth->getCutoffIndex()), 1.0f);

    auto onMessage = makeBuffer();
    // Here the controller is removed for certain. Its 127 repeats the value already sent, and a
    // repeat is consumed all the same.
    h.filterMidiBuffer(onMessage);
    EXPECT_EQ(notesIn(onMessage), expected);
    EXPECT_EQ(onMessage.getNumEvents(), NumNotes) << "the driven controller is removed";
}

TEST(MidiControllerAutomationHandler, SavingWhileAnotherThreadRestoresReadsWholeLists)
{
    LearnSetup s;
    auto& h = s.handler();
    const auto one = fromXml(R"(<MidiAutomation><Controller Controller="11" Processor="Synth1"
        MacroIndex="-1" Start="0" End="1" Attribute="Cutoff"/></MidiAutomation>)");
    const auto two = fromXml(R"(<MidiAutomation><Controller Controller="11" Processor="Synth1"
        MacroIndex="-1" Start="0" End="1" Attribute="Cutoff"/><Controller Controller="12" Processor="Synth1"
        MacroIndex="-1" Start="0" End="1" Attribute="Env2"/></MidiAutomation>)");

    std::atomic<bool> stop{false};
    std::thread saver(
        [&]
        {
            while (!stop.load())
            {
                const auto n = h.saveToValueTree().getNumChildren();
                // 0 is allowed, as the saver may run before the first load. More than 2 would mean
                // that entries of two loads were mixed.
                EXPECT_TRUE(n >= 0 && n <= 2) << n;
                EXPECT_LE(h.getNumAssignments(), 2);
            }
        });

    // i ends at 199, an odd number, so the last load is the tree with one assignment, which the
    // check at the end relies on.
    for (int i = 0; i < 200; ++i)
        h.loadFromValueTree(i % 2 == 0 ? two : one);

    // The saver works on the local setup and flag, so it is stopped and joined before they go out
    // of scope.
    stop.store(true);
    saver.join();
    EXPECT_EQ(h.saveToValueTree().getNumChildren(), 1);
}

//==============================================================================
struct MpeRecorder : public MidiControllerAutomationHandler::MPEData::Listener
{
    // Calls are kept in their order, including the one made on adding, so the size gives the
    // number of calls and back() the latest mode.
    void onMpeModeChange(bool isEnabled) override { modes.push_back(isEnabled); }
    // Left empty because the cases using this type only watch the mode; ConnectionRecorder
    // overrides it.
    void onModulatorConnectionChange(MPEModulator*, bool) override {}
    void onMpeDataRestored() override { ++restored; }

    std::vector<bool> modes;
    int restored = 0;
};

TEST(MPEData, ListenersHearModeChanges)
{
    MainController mc;
    auto& mpe = mc.getMidiAutomationHandler()->getMPEData();

    MpeRecorder first;
    mpe.addListener(&first);
    // Adding the same listener again repeats the first call but makes no second entry, as the
    // single call per change below shows.
    mpe.addListener(&first);
    EXPECT_EQ(first.modes, std::vector<bool>({false, false})) << "told the current mode when added";

    mpe.setMpeEnabled(true);
    mpe.setMpeEnabled(true);
    EXPECT_EQ(first.modes.size(), 3u) << "one change, one call, once per listener";
    EXPECT_TRUE(first.modes.back());

    MpeRecorder late;
    mpe.addListener(&late);
    EXPECT_EQ(late.modes, std::vector<bool>({true}));

    {
        // Goes out of scope without being removed. The mode change further down must not reach it,
        // so the list has to cope with listeners that no longer exist.
        MpeRecorder gone;
        mpe.addListener(&gone);
    }

    mpe.removeListener(&late);
    mpe.setMpeEnabled(false);
    // Still the one call from being added: late was removed before the mode changed.
    EXPECT_EQ(late.modes.size(), 1u);
    EXPECT_FALSE(first.modes.back());
}

TEST(MPEData, StateTreesRestoreAndReset)
{
    MainController mc;
    auto& mpe = mc.getMidiAutomationHandler()->getMPEData();
    MpeRecorder r;
    mpe.addListener(&r);

    const auto off = mpe.saveToValueTree();
    EXPECT_TRUE(off.isEquivalentTo(fromXml("<MPEData Enabled=\"0\"/>")));
    // The parsed tree holds the text 0, so the comparison above cannot tell whether the saved
    // value is a real bool.
    EXPECT_TRUE(off.getProperty("Enabled").isBool());

    mpe.loadFromValueTree(fromXml("<MPEData Enabled=\"1\"/>"));
    EXPECT_TRUE(mpe.isMpeEnabled());
    EXPECT_TRUE(mpe.saveToValueTree().isEquivalentTo(fromXml("<MPEData Enabled=\"1\"/>")));
    // The mode has changed by the time the load returns, but onMpeDataRestored() comes through the
    // message loop, which is pumped until the call has arrived.
    EXPECT_TRUE(test::runMessageLoopUntil([&] { return r.restored == 1; })) << "restoring is announced";

    // a tree without "Enabled" switches it off
    mpe.loadFromValueTree(fromXml("<MPEData/>"));
    EXPECT_FALSE(mpe.isMpeEnabled());

    mpe.setMpeEnabled(true);
    const auto modesBefore = r.modes.size();
    mpe.resetUserPresetState();
    EXPECT_FALSE(mpe.isMpeEnabled());
    // The reset switches MPE off at once and tells the listener later, with one more call, so the
    // size is compared with the one from before.
    EXPECT_TRUE(test::runMessageLoopUntil([&] { return r.modes.size() == modesBefore + 1; }));
    EXPECT_FALSE(r.modes.back());
}

/** A master chain with MPE modulators in its gain chain. */
struct MpeSetup
{
    MidiControllerAutomationHandler::MPEData& mpe() { return mc.getMidiAutomationHandler()->getMPEData(); }

    // The new modulator is handed to the handler of the gain chain. The pointer returned is for
    // use by the case and dangles once the chain removes the modulator with deletion.
    MPEModulator* add(const juce::String& id)
    {
        auto* m = new MPEModulator(&mc, id, test::MasterChainController::DefaultNumVoices, Modulation::GainMode);
        mc.getChain().getGainChain()->getHandler()->add(m, nullptr);
        return m;
    }

    ControllerWithChain mc;
};

struct ConnectionRecorder : public MpeRecorder
{
    void onModulatorConnectionChange(MPEModulator* m, bool connected) override
    {
        // The ID is copied, as the modulator may be deleted before the records are compared. A
        // null modulator is recorded under an empty ID.
        connections.emplace_back(m != nullptr ? m->getId() : juce::String(), connected);
    }

    void onModulatorListChange() override { ++listChanges; }

    std::vector<std::pair<juce::String, bool>> connections;
    int listChanges = 0;
};

TEST(MPEData, ModulatorsConnectOnceAndBypassUnlessMpeIsOn)
{
    MpeSetup s;
    ConnectionRecorder r;
    s.mpe().addListener(&r);

    auto* slide = s.add("MPESlide");
    EXPECT_EQ(r.listChanges, 1) << "a new MPE modulator announces itself";
    EXPECT_TRUE(slide->isBypassed()) << "MPE is off";

    s.mpe().connectModulator(slide, juce::sendNotification);
    // The second call changes nothing: there is one entry in the list and, once the message loop
    // has run, one notification.
    s.mpe().connectModulator(slide, juce::sendNotification);
    EXPECT_EQ(s.mpe().getNumConnectedModulators(), 1);
    EXPECT_TRUE(s.mpe().isConnected(slide));
    EXPECT_EQ(s.mpe().getConnectedModulator(0), slide);
    EXPECT_EQ(s.mpe().getConnectedModulator(1), nullptr);
    // Connecting is not enough to lift the bypass. It needs both the connection and MPE switched
    // on, which follows next.
    EXPECT_TRUE(slide->isBypassed());

    s.mpe().setMpeEnabled(true);
    EXPECT_FALSE(slide->isBypassed()) << "on and connected";

    // The notification arrives after connectModulator() has returned, so the loop runs until it is
    // there. The check is fatal, since the records cannot be compared without it.
    ASSERT_TRUE(test::runMessageLoopUntil([&] { return !r.connections.empty(); }));
    EXPECT_EQ(r.connections, (std::vector<std::pair<juce::String, bool>>{{"MPESlide", true}}))
        << "told once, on the message thread";

    auto* glide = s.add("MPEGlide");
    EXPECT_EQ(s.mpe().findModulatorById("MPEGlide"), glide);
    // The chain exists under this ID, but it is no MPE modulator and so is not found.
    EXPECT_EQ(s.mpe().findModulatorById("Master Chain"), nullptr);
    EXPECT_EQ(s.mpe().getUnconnectedModulatorNames(false), juce::StringArray("MPEGlide"));
    // With true the names come in their display form, without the MPE prefix. The connected slide
    // is missing from both lists.
    EXPECT_EQ(s.mpe().getUnconnectedModulatorNames(true), juce::StringArray("Glide"));

    // an unconnected modulator makes the lists refresh
    const int before = r.listChanges;
    s.mpe().disconnectModulator(glide, juce::sendNotification);
    // This call is made within disconnectModulator() itself; no message loop runs in between.
    EXPECT_EQ(r.listChanges, before + 1);

    s.mpe().disconnectModulator(slide, juce::sendNotification);
    EXPECT_FALSE(s.mpe().isConnected(slide));
    EXPECT_TRUE(slide->isBypassed());
    // Two records in all, the connection and the disconnection of slide. The attempt on the
    // unconnected glide left none.
    ASSERT_TRUE(test::runMessageLoopUntil([&] { return r.connections.size() == 2u; }));
    EXPECT_EQ(r.connections.back(), std::make_pair(juce::String("MPESlide"), false));

    // a connected modulator that is deleted leaves the list; its
    // notification finds it gone
    s.mpe().connectModulator(glide, juce::sendNotification);
    ASSERT_TRUE(test::runMessageLoopUntil([&] { return r.connections.size() == 3u; }));
    // Deletes glide while it is connected, so the pointer must not be used after this.
    s.mc.getChain().getGainChain()->getHandler()->remove(glide, true);
    EXPECT_EQ(s.mpe().getNumConnectedModulators(), 0);
    // The condition is always false, so the loop runs until its limit and delivers whatever is
    // still waiting. The count must stay at 3.
    test::runMessageLoopUntil([] { return false; }, 100);
    EXPECT_EQ(r.connections.size(), 3u);
}

TEST(MPEData, ConnectedModulatorsRoundTrip)
{
    juce::ValueTree saved;

    {
        // The first setup is destroyed at the end of this scope, before the tree is read, so the
        // saved tree has to stand on its own.
        MpeSetup s;
        auto* slide = s.add("MPESlide");
        auto* glide = s.add("MPEGlide");
        s.add("MPEPress");
        // Differs from the default, so that the restore has a setting to bring back.
        slide->setAttribute(EnvelopeModulator::Monophonic, 1.0f, dispatch::DispatchType::dontSendNotification);

        s.mpe().setMpeEnabled(true);
        // glide is connected before slide although it was added after it, which tells connection
        // order from chain order in the saved tree. MPEPress is not connected and must not be
        // saved.
        s.mpe().connectModulator(glide, juce::dontSendNotification);
        s.mpe().connectModulator(slide, juce::dontSendNotification);
        saved = s.mpe().saveToValueTree();
    }

    ASSERT_TRUE(saved.hasType("MPEData"));
    EXPECT_EQ(saved.getPropertyName(0).toString(), "Enabled");
    EXPECT_TRUE(static_cast<bool>(saved["Enabled"]));
    ASSERT_EQ(saved.getNumChildren(), 2);
    EXPECT_EQ(saved.getChild(0)["ID"].toString(), "MPEGlide") << "connection order";
    EXPECT_EQ(saved.getChild(1)["ID"].toString(), "MPESlide");

    for (const auto& c : saved)
    {
        EXPECT_FALSE(c.hasProperty("Type"));
        EXPECT_FALSE(c.hasProperty("Intensity"));
        EXPECT_EQ(c.getNumChildren(), 0) << "no editor states, no child list";
        EXPECT_TRUE(c.hasProperty("Monophonic"));
    }

    MpeSetup restored;
    auto* slide = restored.add("MPESlide");
    auto* glide = restored.add("MPEGlide");
    auto* press = restored.add("MPEPress");
    // press is connected and changed on purpose: the saved tree knows nothing of it, and the
    // restore has to undo both.
    restored.mpe().connectModulator(press, juce::dontSendNotification);
    press->setAttribute(EnvelopeModulator::Retrigger, 0.0f, dispatch::DispatchType::dontSendNotification);

    // A copy is needed because ValueTree objects share their data: appending to saved itself would
    // alter the tree that the result is compared with below.
    auto withUnknown = saved.createCopy();
    juce::ValueTree unknown("Processor");
    unknown.setProperty("ID", "Nowhere", nullptr);
    withUnknown.appendChild(unknown, nullptr);

    restored.mpe().loadFromValueTree(withUnknown);
    EXPECT_TRUE(restored.mpe().isMpeEnabled());
    ASSERT_EQ(restored.mpe().getNumConnectedModulators(), 2) << "the unknown ID is ignored";
    // The order comes from the tree, not from the order in which the modulators were added here.
    EXPECT_EQ(restored.mpe().getConnectedModulator(0), glide);
    EXPECT_EQ(restored.mpe().getConnectedModulator(1), slide);
    EXPECT_TRUE(slide->isInMonophonicMode());
    EXPECT_TRUE(press->isBypassed()) << "disconnected by the restore";
    EXPECT_EQ(press->getAttribute(EnvelopeModulator::Retrigger),
              press->getDefaultAttribute(EnvelopeModulator::Retrigger))
        << "every MPE modulator is reset first";
    EXPECT_FALSE(slide->isBypassed());

    // The unknown ID leaves no trace, so saving gives back the tree from before it was appended.
    EXPECT_TRUE(restored.mpe().saveToValueTree().isEquivalentTo(saved));

    // Goes further than switching MPE off: the connections are dropped and the modulators get
    // their default settings back.
    restored.mpe().resetUserPresetState();
    EXPECT_EQ(restored.mpe().getNumConnectedModulators(), 0);
    EXPECT_FALSE(restored.mpe().isMpeEnabled());
    EXPECT_TRUE(slide->isBypassed());
    EXPECT_TRUE(glide->isBypassed());
    EXPECT_FALSE(slide->isInMonophonicMode()) << "back at its defaults";
}

TEST(MPEData, SwitchingQueuesTheCentreMessages)
{
    MainController mc;
    auto& mpe = mc.getMidiAutomationHandler()->getMPEData();
    MpeRecorder r;
    mpe.addListener(&r);

    // The mode stays off, so the listener has only the call from being added, yet the load still
    // queues two messages. On channel 1 these put controller 74 to 64, the middle of 0 to 127, and
    // the pitch wheel to 8192, the centre of 0 to 16383.
    mpe.loadFromValueTree(fromXml("<MPEData Enabled=\"0\"/>"));
    EXPECT_EQ(r.modes.size(), 1u) << "the mode did not change: no call";

    std::vector<juce::String> queued;

    for (const auto m : mc.getKeyboardState().getPendingMessages())
        queued.push_back(m.getMessage().getDescription());

    const std::vector<juce::String> expected = {juce::MidiMessage::controllerEvent(1, 74, 64).getDescription(),
                                                juce::MidiMessage::pitchWheel(1, 8192).getDescription()};
    EXPECT_EQ(queued, expected);
}

TEST(MPEData, DisplayNames)
{
    // MPE is taken out wherever it stands, and a space goes in where a capital follows a
    // lower-case letter. MPESlideDepth loses its prefix and is split before Depth, ABC has no
    // lower-case letter and stays whole, and aMPEb closes up to ab. The first letter is not made a
    // capital, as slideMod shows.
    const std::pair<const char*, const char*> cases[] = {
        {"MPESlideDepth", "Slide Depth"},
        {"MPEGlide", "Glide"},
        {"slideMod", "slide Mod"},
        {"", ""},
        {"ABC", "ABC"},
        {"aMPEb", "ab"},
    };

    for (const auto& c : cases)
        EXPECT_EQ(MidiControllerAutomationHandler::MPEData::makeDisplayName(c.first), c.second) << c.first;
}

TEST(MPEData, SavingWhileConnectionsChangeOnAnotherThread)
{
    MpeSetup s;
    auto* a = s.add("MPEGlide");
    auto* b = s.add("MPESlide");

    std::atomic<bool> stop{false};
    std::thread saver(
        [&]
        {
            // Only two modulators exist, so a tree with more than two children would mean that a
            // changing list was read.
            while (!stop.load())
                EXPECT_LE(s.mpe().saveToValueTree().getNumChildren(), 2);
        });

    // Each round connects both modulators and disconnects them again, so the list is empty at the
    // end, whatever the saver saw in between.
    for (int i = 0; i < 200; ++i)
    {
        s.mpe().connectModulator(a, juce::dontSendNotification);
        s.mpe().connectModulator(b, juce::dontSendNotification);
        s.mpe().disconnectModulator(a, juce::dontSendNotification);
        s.mpe().disconnectModulator(b, juce::dontSendNotification);
    }

    // The saver reads from s, so it must have finished before s is destroyed.
    stop.store(true);
    saver.join();
    EXPECT_EQ(s.mpe().getNumConnectedModulators(), 0);
}

} // namespace
} // namespace runa
