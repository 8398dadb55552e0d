#include "frontend/MidiControllerAutomationHandler.h"

#include "core/events/RunaEvent.h"
#include "frontend/CustomAutomationData.h"
#include "frontend/UserPresetHandler.h"
#include "tests/frontend/ControllerWithChain.h"
#include "tests/frontend/FrontendTestHelpers.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

using test::ControllerWithChain;
using test::ParamSynth;

juce::ValueTree fromXml(const juce::String& xml)
{
    auto v = juce::ValueTree::fromXml(xml);
    EXPECT_TRUE(v.isValid()) << xml;
    return v;
}

/** A master chain with the sound generator "Synth1" below it. */
struct LearnSetup
{
    LearnSetup() : synth(mc.addSynth("Synth1")) {}

    MidiControllerAutomationHandler& handler() { return *mc.getMidiAutomationHandler(); }

    ControllerWithChain mc;
    ParamSynth* synth;
};

struct TreeCase
{
    const char* name;
    const char* input;
    const char* expected;
};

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
        LearnSetup first;
        first.handler().loadFromValueTree(fromXml(c.input));
        const auto saved = first.handler().saveToValueTree();

        EXPECT_TRUE(saved.isEquivalentTo(fromXml(c.expected))) << c.name << "\n"
                                                               << saved.toXmlString() << "expected\n"
                                                               << c.expected;

        // properties are written in a fixed order
        const auto expectedTree = fromXml(c.expected);

        for (int i = 0; i < juce::jmin(saved.getNumChildren(), expectedTree.getNumChildren()); ++i)
            for (int p = 0; p < expectedTree.getChild(i).getNumProperties(); ++p)
                EXPECT_EQ(saved.getChild(i).getPropertyName(p), expectedTree.getChild(i).getPropertyName(p)) << c.name;

        // what was saved comes back exactly
        LearnSetup second;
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

    s.handler().loadFromValueTree(fromXml("<MPEData Enabled=\"1\"/>"));
    s.handler().loadFromValueTree({});
    EXPECT_EQ(s.handler().getNumAssignments(), 1);

    // while a module tree loads, the kept tree answers the save
    const auto pending = fromXml(treeCases[5].input);
    s.handler().setPendingState(pending);
    EXPECT_EQ(s.handler().saveToValueTree(), pending);

    s.handler().restorePendingState();
    EXPECT_EQ(s.handler().getNumAssignments(), 4) << "one without its module: kept, never saved";
    EXPECT_TRUE(s.handler().saveToValueTree().isEquivalentTo(fromXml(treeCases[5].expected)));

    // a deleted module's assignment is not saved again
    s.mc.getChain().getHandler()->remove(s.synth, true);
    EXPECT_EQ(s.handler().saveToValueTree().getNumChildren(), 1);
    EXPECT_FALSE(s.handler().applyControllerEvent(RunaEvent(RunaEvent::Type::Controller, 9, 64, 1)))
        << "assignments of deleted modules are skipped";
}

struct EventCase
{
    double start, end, interval;
    bool inverted;
    int value;
    float expected;
};

TEST(MidiControllerAutomationHandler, ControllerValuesGoThroughTheRange)
{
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
    EXPECT_TRUE(s.handler().applyControllerEvent(cc));
    EXPECT_EQ(s.synth->numExtraApplied, 1) << "the same value is sent once";

    EXPECT_FALSE(s.handler().applyControllerEvent(RunaEvent(RunaEvent::Type::Controller, 12, 64, 1)))
        << "an unassigned controller passes";

    s.handler().setConsumeAutomatedControllers(false);
    EXPECT_FALSE(s.handler().applyControllerEvent(RunaEvent(RunaEvent::Type::Controller, 11, 10, 1)));
    EXPECT_EQ(s.synth->numExtraApplied, 2);
}

TEST(MidiControllerAutomationHandler, MacroAssignmentsGetTheRawControllerValue)
{
    LearnSetup s;
    auto& macro = *s.mc.getChain().getMacroControlData(2);

    // the ranges of a macro assignment play no part
    s.handler().loadFromValueTree(fromXml(R"(<MidiAutomation><Controller Controller="4" Processor="Synth1"
        MacroIndex="2" Start="0" End="1" Interval="0.5" Attribute="Cutoff" Inverted="1"/></MidiAutomation>)"));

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
    EXPECT_EQ(h.getNumAssignments(), 2);

    h.setExclusiveMode(true);
    h.beginLearning(&s.mc.getChain(), 0, range, {}, -1);
    h.assignController(7, juce::dontSendNotification);
    EXPECT_EQ(h.getNumAssignments(), 1);
    EXPECT_EQ(h.getControllerForParameter(s.synth, s.synth->getCutoffIndex()), -1);

    EXPECT_TRUE(h.setInvertedAt(0, true));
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
    presets.setUseCustomUserPresetModel(true, false);

    using Slot = MainController::UserPresetHandler::CustomAutomationData;
    Slot::List slots;

    for (const auto* json : {R"({"ID":"Alpha","connections":[]})", R"({"ID":"Beta","min":0,"max":4,"connections":[]})"})
        slots.add(new Slot(slots, &s.mc, slots.size(), juce::JSON::parse(json)));

    ASSERT_TRUE(presets.setCustomAutomationData(slots));

    s.handler().loadFromValueTree(fromXml(R"(<MidiAutomation><Controller Controller="5" Processor="Synth1"
        MacroIndex="-1" Start="0" End="4" Attribute="Beta"/></MidiAutomation>)"));
    ASSERT_EQ(s.handler().getDataFromIndex(0).attribute, 1);
    EXPECT_TRUE(slots[1]->isMidiLearnTarget());
    EXPECT_FALSE(slots[0]->isMidiLearnTarget());

    s.handler().applyControllerEvent(RunaEvent(RunaEvent::Type::Controller, 5, 127, 1));
    EXPECT_EQ(slots[1]->getLastValue(), 4.0f);
    EXPECT_EQ(s.synth->numExtraApplied, 0) << "the slot is driven, not the module";

    EXPECT_EQ(s.handler().saveToValueTree().getChild(0).getProperty("Attribute").toString(), "Beta");
}

//==============================================================================
struct MpeRecorder : public MidiControllerAutomationHandler::MPEData::Listener
{
    void onMpeModeChange(bool isEnabled) override { modes.push_back(isEnabled); }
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
        MpeRecorder gone;
        mpe.addListener(&gone);
    }

    mpe.removeListener(&late);
    mpe.setMpeEnabled(false);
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
    EXPECT_TRUE(off.getProperty("Enabled").isBool());

    mpe.loadFromValueTree(fromXml("<MPEData Enabled=\"1\"/>"));
    EXPECT_TRUE(mpe.isMpeEnabled());
    EXPECT_TRUE(mpe.saveToValueTree().isEquivalentTo(fromXml("<MPEData Enabled=\"1\"/>")));
    EXPECT_TRUE(test::runMessageLoopUntil([&] { return r.restored == 1; })) << "restoring is announced";

    // a tree without "Enabled" switches it off
    mpe.loadFromValueTree(fromXml("<MPEData/>"));
    EXPECT_FALSE(mpe.isMpeEnabled());

    mpe.setMpeEnabled(true);
    const auto modesBefore = r.modes.size();
    mpe.resetUserPresetState();
    EXPECT_FALSE(mpe.isMpeEnabled());
    EXPECT_TRUE(test::runMessageLoopUntil([&] { return r.modes.size() == modesBefore + 1; }));
    EXPECT_FALSE(r.modes.back());
}

TEST(MPEData, DisplayNames)
{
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

} // namespace
} // namespace runa
