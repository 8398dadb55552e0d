// MIDI learn, MPE, macros and custom automation slots travel in the plug-in
// state of the real processor.

#include "frontend/CustomAutomationData.h"
#include "frontend/MacroSettings.h"
#include "frontend/MidiControllerAutomationHandler.h"
#include "frontend/UserPresetHandler.h"
#include "frontend/plugin/FrontendFactory.h"
#include "frontend/plugin/FrontendProcessor.h"
#include "modules/modulators/MPEModulator.h"
#include "modules/modulators/ModulatorChain.h"
#include "modules/synth/ModulatorSynthChain.h"

#include <gtest/gtest.h>

#include <memory>

namespace runa
{
namespace
{

// Hands over ownership of a new processor. If the factory's object is of another type the result
// is null, which SetUp() turns into a failed test.
std::unique_ptr<FrontendProcessor> makeProcessor()
{
    auto* p = createFrontendProcessor(nullptr, nullptr);
    auto* fp = dynamic_cast<FrontendProcessor*>(p);

    // After a failed cast fp is null while p may still point to an object. The unique_ptr below
    // would then hold nothing and that object would leak, so it is deleted here. Deleting a null p
    // does nothing.
    if (fp == nullptr)
        delete p;

    return std::unique_ptr<FrontendProcessor>(fp);
}

// Saves through the same call a host uses and parses the bytes into a tree that shares nothing
// with the processor. The tests can therefore change the result, or keep it while the processor
// moves on.
juce::ValueTree stateTree(FrontendProcessor& fp)
{
    juce::MemoryBlock block;
    fp.getStateInformation(block);
    return juce::ValueTree::readFromData(block.getData(), block.getSize());
}

// Uses the plain binary ValueTree format, the same one stateTree() reads back. A tree edited by
// hand can thus be loaded just like one a processor saved.
void restoreState(FrontendProcessor& fp, const juce::ValueTree& v)
{
    juce::MemoryOutputStream out;
    v.writeToStream(out);
    fp.setStateInformation(out.getData(), static_cast<int>(out.getDataSize()));
}

// Keeps the stored order, so comparing the result with a literal array checks the order of the
// properties as well as their presence.
juce::StringArray propertyNames(const juce::ValueTree& v)
{
    juce::StringArray names;

    for (int i = 0; i < v.getNumProperties(); ++i)
        names.add(v.getPropertyName(i).toString());

    return names;
}

using Slot = MainController::UserPresetHandler::CustomAutomationData;

/** The slots of a JSON array; "MASTER" stands for the master chain's ID. */
Slot::List installSlots(FrontendProcessor& fp, const juce::String& json)
{
    fp.getUserPresetHandler().setUseCustomUserPresetModel(true, false);

    Slot::List slots;

    // The replacement works on the raw text before parsing, so no slot ID in the JSON may contain
    // "MASTER" itself. The text must describe an array, because the loop below dereferences
    // getArray() directly.
    const auto descriptions = juce::JSON::parse(json.replace("MASTER", fp.getMainSynthChain()->getId()));

    // The arguments are evaluated before the slot is added, so slots.size() is the index the new
    // slot will have: for "Level" and then "Pan" these are 0 and 1. The tests rely on this
    // numbering when they learn or connect "attribute 1".
    for (const auto& d : *descriptions.getArray())
        slots.add(new Slot(slots, &fp, slots.size(), d));

    EXPECT_TRUE(fp.getUserPresetHandler().setCustomAutomationData(slots));
    return slots;
}

// Gives each test two independent processors: the first produces a state and the second receives
// it. Nothing passes between them except the tree, so whatever the second one knows came through
// the state. The fatal assertions in SetUp() keep a test body from running with a null processor.
class AutomationState : public ::testing::Test
{
protected:
    void SetUp() override
    {
        first = makeProcessor();
        second = makeProcessor();
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
    }

    std::unique_ptr<FrontendProcessor> first, second;
};

TEST_F(AutomationState, MidiLearnRoundTripsInItsPropertyOrder)
{
    auto& learn = *first->getMidiAutomationHandler();
    auto* chain = first->getMainSynthChain();

    // Learning takes two steps: beginLearning() names the target and assignController() then
    // supplies the controller number that completes it. The last argument is the macro index, -1
    // here and 3 for the second assignment.
    learn.beginLearning(chain, 1, juce::NormalisableRange<double>(-1.0, 1.0, 0.5), {}, -1);
    learn.assignController(21, juce::dontSendNotification);
    learn.beginLearning(chain, 0, juce::NormalisableRange<double>(0.0, 1.0), {}, 3);
    learn.assignController(2, juce::dontSendNotification);
    // Index 1 is controller 21, although it was learned first: the assignments are ordered by
    // controller number, so controller 2 sits at index 0.
    ASSERT_TRUE(learn.setInvertedAt(1, true));

    const auto v = stateTree(*first);
    const auto midi = v.getChildWithName("MidiAutomation");
    ASSERT_EQ(midi.getNumChildren(), 2);

    // Pins the exact order in which the properties are written, not just the set of names. A new
    // property, or one that moves, has to be entered here as well.
    const juce::StringArray order{"Controller", "Processor", "MacroIndex", "Start",     "End",       "FullStart",
                                  "FullEnd",    "Skew",      "Interval",   "Converter", "Attribute", "Inverted"};
    EXPECT_EQ(propertyNames(midi.getChild(0)), order);
    EXPECT_EQ(static_cast<int>(midi.getChild(0)["Controller"]), 2) << "controller order";
    // The parameter was learned as index 1 but is written by name. After the restore below, the
    // name has to lead back to index 1.
    EXPECT_EQ(midi.getChild(1)["Attribute"].toString(), "Balance");

    restoreState(*second, v);
    auto& restored = *second->getMidiAutomationHandler();
    ASSERT_EQ(restored.getNumAssignments(), 2);
    EXPECT_EQ(restored.getDataFromIndex(0).macroIndex, 3);
    // The processor is saved by its ID and looked up again on loading. The pointer must therefore
    // be the second instance's own chain, never the one the assignment was learned on.
    EXPECT_EQ(restored.getDataFromIndex(1).processor.get(), second->getMainSynthChain());
    EXPECT_EQ(restored.getDataFromIndex(1).attribute, 1);
    EXPECT_TRUE(restored.getDataFromIndex(1).inverted);
    EXPECT_EQ(restored.getDataFromIndex(1).parameterRange.interval, 0.5);
    // Saving the restored instance has to give the same child again, which also covers the
    // properties that are not compared one by one above.
    EXPECT_TRUE(stateTree(*second).getChildWithName("MidiAutomation").isEquivalentTo(midi));

    // restoring the same state again gives no duplicates
    restoreState(*second, v);
    EXPECT_EQ(restored.getNumAssignments(), 2);
}

// Only controller numbers from 0 to 127 may come out of a loaded state. One bad row is dropped by
// itself and does not take the valid row next to it along.
TEST_F(AutomationState, HostStateControllersOutside0To127AreSkipped)
{
    auto v = stateTree(*first);
    // A ValueTree is a reference to shared data, so the rows appended to midi below also appear in
    // v. The child has to be there even though nothing was learned; appending to an invalid tree
    // would add nothing and the count at the end would fail.
    auto midi = v.getChildWithName("MidiAutomation");

    // One valid number, the first one past the upper end, a negative one, and a double far too
    // large for an int. The last one covers numbers that must be checked before they are
    // converted.
    for (const auto& n : {juce::var(4), juce::var(128), juce::var(-7), juce::var(1.0e300)})
    {
        // The row holds only six of the twelve properties a saved one has. The row for controller
        // 4 still loads, so the others are optional when reading.
        juce::ValueTree c("Controller");
        c.setProperty("Controller", n, nullptr);
        c.setProperty("Processor", second->getMainSynthChain()->getId(), nullptr);
        c.setProperty("MacroIndex", -1, nullptr);
        c.setProperty("Start", 0.0, nullptr);
        c.setProperty("End", 1.0, nullptr);
        c.setProperty("Attribute", "Gain", nullptr);
        midi.appendChild(c, nullptr);
    }

    restoreState(*second, v);
    ASSERT_EQ(second->getMidiAutomationHandler()->getNumAssignments(), 1);
    EXPECT_EQ(second->getMidiAutomationHandler()->getDataFromIndex(0).ccNumber, 4);
}

TEST_F(AutomationState, MpeDataRoundTrips)
{
    // Both instances need a modulator with the same ID, because the MPE data refers to its
    // modulators by ID only.
    auto addModulator = [](FrontendProcessor& fp, const juce::String& id)
    {
        auto* chain = fp.getMainSynthChain();
        auto* m = new MPEModulator(&fp, id, 256, Modulation::GainMode);
        chain->getGainChain()->getHandler()->add(m, nullptr);
        return m;
    };

    auto* sent = addModulator(*first, "MPESlide");
    first->getMidiAutomationHandler()->getMPEData().setMpeEnabled(true);
    first->getMidiAutomationHandler()->getMPEData().connectModulator(sent, juce::dontSendNotification);

    const auto v = stateTree(*first);
    const auto mpe = v.getChildWithName("MPEData");
    ASSERT_TRUE(mpe.isValid());
    // The enabled flag is the only property of the node itself. Each connected modulator is a
    // child that carries its ID.
    EXPECT_EQ(propertyNames(mpe), juce::StringArray("Enabled"));
    ASSERT_EQ(mpe.getNumChildren(), 1);
    EXPECT_EQ(mpe.getChild(0)["ID"].toString(), "MPESlide");

    // This modulator is created before the restore so that the saved ID has something to match.
    // The checks below ask about this object, which shares no pointer with the one in the first
    // instance.
    auto* received = addModulator(*second, "MPESlide");
    restoreState(*second, v);

    auto& restored = second->getMidiAutomationHandler()->getMPEData();
    EXPECT_TRUE(restored.isMpeEnabled());
    EXPECT_TRUE(restored.isConnected(received));
    EXPECT_FALSE(received->isBypassed());
    EXPECT_TRUE(stateTree(*second).getChildWithName("MPEData").isEquivalentTo(mpe));
}

// The front-end macro setting gates both directions: without it a save writes no macros, and a
// load ignores the ones it finds.
TEST_F(AutomationState, MacrosTravelOnlyWithFrontEndMacros)
{
    auto* chain = first->getMainSynthChain();
    // The last bool tells a plain parameter (false) from a custom automation slot (true), which
    // the slot tests below pass. Index 1 is the chain's "Balance" here.
    chain->getMacroControlData(2)->addConnection(chain, 1, "Balance", {}, juce::NormalisableRange<double>(-1.0, 1.0),
                                                 true, false, juce::dontSendNotification);
    chain->getMacroControlData(2)->setName("Width");
    chain->setMacroControl(2, 64.0f, juce::dontSendNotification);

    // With the setting off the child is missing altogether, rather than present and empty.
    EXPECT_FALSE(stateTree(*first).getChildWithName("macro_controls").isValid());

    first->getMacroSettings().setFrontEndMacrosEnabled(true);
    const auto v = stateTree(*first);
    const auto macros = v.getChildWithName("macro_controls");
    ASSERT_TRUE(macros.isValid());
    EXPECT_EQ(v.indexOf(macros), v.getNumChildren() - 1) << "the last child";
    // All eight macros are written, though only one has a connection. A macro's position among the
    // children is its index, which is why getChild(2) is the one set up above.
    ASSERT_EQ(macros.getNumChildren(), 8);
    EXPECT_EQ(propertyNames(macros.getChild(2)), juce::StringArray({"name", "value", "midi_cc"}));

    // front-end macros keep the names they were given
    second->getMacroSettings().setFrontEndMacrosEnabled(true);
    restoreState(*second, v);

    auto& macro = *second->getMainSynthChain()->getMacroControlData(2);
    // The saved name was "Width", but the receiving instance keeps its own default, which counts
    // from one: index 2 is "Macro 3". The value and the connections are still taken from the
    // state.
    EXPECT_EQ(macro.getName(), "Macro 3");
    EXPECT_EQ(macro.getCurrentValue(), 64.0f);
    ASSERT_EQ(macro.getNumConnections(), 1);
    EXPECT_EQ(macro.getConnection(0)->getProcessor(), second->getMainSynthChain());
    // Only the connection is compared. The macro nodes around it differ on purpose, since one is
    // named "Width" and the other "Macro 3".
    EXPECT_TRUE(stateTree(*second)
                    .getChildWithName("macro_controls")
                    .getChild(2)
                    .getChild(0)
                    .isEquivalentTo(macros.getChild(2).getChild(0)));

    // without front-end macros the state's macros are not loaded
    auto third = makeProcessor();
    // The third instance keeps the setting at its default, which is off, as the first save in this
    // test showed.
    restoreState(*third, v);
    EXPECT_EQ(third->getMainSynthChain()->getMacroControlData(2)->getNumConnections(), 0);
}

// A slot's index depends on the order in which an instance defines its slots, so a saved index may
// mean another slot elsewhere. This test swaps the order between saving and loading to show that
// the ID decides.
TEST_F(AutomationState, CustomAutomationSlotsAreNamedByIdInLearnAndMacros)
{
    const char* json = R"([{"ID":"Level","min":0,"max":1,
                             "connections":[{"processorId":"MASTER","parameterId":"Gain"}]},
                            {"ID":"Pan","min":-1,"max":1,
                             "connections":[{"processorId":"MASTER","parameterId":"Balance"}]}])";
    auto firstSlots = installSlots(*first, json);

    auto& learn = *first->getMidiAutomationHandler();
    // With custom slots installed, attribute 1 means the slot at index 1, "Pan", and no longer the
    // chain's parameter 1. The state accordingly says "Pan" below, where the first test found
    // "Balance".
    learn.beginLearning(first->getMainSynthChain(), 1, juce::NormalisableRange<double>(-1.0, 1.0), {}, -1);
    learn.assignController(9, juce::dontSendNotification);

    first->getMacroSettings().setFrontEndMacrosEnabled(true);
    auto* macro = first->getMainSynthChain()->getMacroControlData(0);
    macro->addConnection(first->getMainSynthChain(), 1, "Pan", {}, juce::NormalisableRange<double>(-1.0, 1.0), true,
                         true, juce::dontSendNotification);

    const auto v = stateTree(*first);
    EXPECT_EQ(v.getChildWithName("MidiAutomation").getChild(0)["Attribute"].toString(), "Pan");

    // the second instance defines the slots in another order
    auto secondSlots = installSlots(*second, R"([{"ID":"Pan","min":-1,"max":1,"connections":[]},
                                                 {"ID":"Level","min":0,"max":1,"connections":[]}])");
    second->getMacroSettings().setFrontEndMacrosEnabled(true);
    restoreState(*second, v);

    ASSERT_EQ(second->getMidiAutomationHandler()->getNumAssignments(), 1);
    // Index 1 was learned, and in this instance that would be "Level". Only a lookup by ID arrives
    // at 0.
    EXPECT_EQ(second->getMidiAutomationHandler()->getDataFromIndex(0).attribute, 0) << "found by its id";

    // Controller value 127 is the top of the learned range from -1 to 1, so the slot receives 1.
    second->getMidiAutomationHandler()->applyControllerEvent(RunaEvent(RunaEvent::Type::Controller, 9, 127, 1));
    EXPECT_EQ(secondSlots[0]->getLastValue(), 1.0f);

    auto* restoredMacro = second->getMainSynthChain()->getMacroControlData(0);
    ASSERT_EQ(restoredMacro->getNumConnections(), 1);
    EXPECT_TRUE(restoredMacro->getConnection(0)->isCustomAutomation());
    EXPECT_EQ(restoredMacro->getConnection(0)->getAttributeIndex(), 0) << "re-pointed to the slot by its id";
    EXPECT_EQ(second->getMainSynthChain()->findMacroForCustomAutomation("Pan"), 0);

    // Macro value 0 is the bottom of the connection's range. The resulting -1 can only be a value
    // of "Pan", since the range of "Level" starts at 0.
    restoredMacro->setValue(0.0f);
    EXPECT_EQ(secondSlots[0]->getLastValue(), -1.0f);
}

/** The children a user preset holds of these states, as the preset's own
    save writes them: the registry's exports, then the macros while they are
    on the front end. */
juce::ValueTree makePreset(FrontendProcessor& fp)
{
    auto& handler = fp.getUserPresetHandler();
    juce::ValueTree preset("Preset");
    handler.saveStateManager(preset, "MidiAutomation");
    handler.saveStateManager(preset, "MPEData");

    // With the setting off the preset gets no "macro_controls" child at all, in line with what the
    // plug-in state does.
    if (fp.getMacroSettings().areFrontEndMacrosEnabled())
        fp.getMainSynthChain()->saveMacros(preset);

    return preset;
}

TEST_F(AutomationState, UserPresetsCarryLearnMpeAndMacros)
{
    auto* chain = first->getMainSynthChain();
    auto& learn = *first->getMidiAutomationHandler();
    learn.beginLearning(chain, 0, juce::NormalisableRange<double>(0.0, 1.0), {}, -1);
    learn.assignController(64, juce::dontSendNotification);

    auto* slide = new MPEModulator(first.get(), "MPESlide", 256, Modulation::GainMode);
    chain->getGainChain()->getHandler()->add(slide, nullptr);
    first->getMidiAutomationHandler()->getMPEData().setMpeEnabled(true);
    first->getMidiAutomationHandler()->getMPEData().connectModulator(slide, juce::dontSendNotification);

    first->getMacroSettings().setFrontEndMacrosEnabled(true);
    // Index 7 is the last of the eight macros, so the upper end of the list is covered too.
    chain->getMacroControlData(7)->addConnection(chain, 1, "Balance", {}, juce::NormalisableRange<double>(-1.0, 1.0),
                                                 true, false, juce::dontSendNotification);
    chain->setMacroControl(7, 127.0f, juce::dontSendNotification);

    const auto preset = makePreset(*first);
    ASSERT_TRUE(preset.getChildWithName("MidiAutomation").isValid());
    ASSERT_TRUE(preset.getChildWithName("MPEData").isValid());
    ASSERT_TRUE(preset.getChildWithName("macro_controls").isValid());
    EXPECT_EQ(propertyNames(preset.getChildWithName("macro_controls").getChild(7).getChild(0)),
              juce::StringArray({"id", "parameter", "parameter_name", "min", "max", "low", "high", "skew", "step",
                                 "inverted", "readonly", "converter"}));

    // Everything the preset refers to has to be in place before it loads: the modulator with the
    // saved ID, and the setting that lets macros in.
    auto* received = new MPEModulator(second.get(), "MPESlide", 256, Modulation::GainMode);
    second->getMainSynthChain()->getGainChain()->getHandler()->add(received, nullptr);
    second->getMacroSettings().setFrontEndMacrosEnabled(true);

    ASSERT_TRUE(second->getUserPresetHandler().loadPresetTree(preset, {}, {}, false));

    ASSERT_EQ(second->getMidiAutomationHandler()->getNumAssignments(), 1);
    EXPECT_EQ(second->getMidiAutomationHandler()->getDataFromIndex(0).ccNumber, 64);
    EXPECT_TRUE(second->getMidiAutomationHandler()->getMPEData().isConnected(received));
    EXPECT_TRUE(second->getMidiAutomationHandler()->getMPEData().isMpeEnabled());

    auto& macro = *second->getMainSynthChain()->getMacroControlData(7);
    EXPECT_EQ(macro.getCurrentValue(), 127.0f);
    ASSERT_EQ(macro.getNumConnections(), 1);
    // Macro value 127 maps to the top of the range from -1 to 1. The parameter itself must have
    // moved to 1; it is not enough that the macro stores its value.
    EXPECT_FLOAT_EQ(second->getMainSynthChain()->getAttribute(1), 1.0f) << "the value reached the connection";

    const auto again = makePreset(*second);

    for (auto id : {"MidiAutomation", "MPEData", "macro_controls"})
        EXPECT_TRUE(again.getChildWithName(id).isEquivalentTo(preset.getChildWithName(id))) << id;

    // a preset without these children resets MIDI learn and MPE
    ASSERT_TRUE(second->getUserPresetHandler().loadPresetTree(juce::ValueTree("Preset"), {}, {}, false));
    // Loading a preset replaces the learn and MPE data instead of merging into it, so a missing
    // child means "none" and nothing of the previous preset survives.
    EXPECT_EQ(second->getMidiAutomationHandler()->getNumAssignments(), 0);
    EXPECT_FALSE(second->getMidiAutomationHandler()->getMPEData().isMpeEnabled());
    EXPECT_EQ(second->getMidiAutomationHandler()->getMPEData().getNumConnectedModulators(), 0);
}

TEST_F(AutomationState, UserPresetsNameCustomAutomationSlotsById)
{
    installSlots(*first, R"([{"ID":"Level","connections":[]},{"ID":"Pan","min":-1,"max":1,"connections":[]}])");
    first->getMacroSettings().setFrontEndMacrosEnabled(true);

    auto* chain = first->getMainSynthChain();
    first->getMidiAutomationHandler()->beginLearning(chain, 1, juce::NormalisableRange<double>(-1.0, 1.0), {}, -1);
    first->getMidiAutomationHandler()->assignController(3, juce::dontSendNotification);
    // The slot is named twice, by index 1 and by "Pan". In the second instance the two disagree,
    // because "Pan" is at index 0 there, and the name has to win.
    chain->getMacroControlData(4)->addConnection(chain, 1, "Pan", {}, juce::NormalisableRange<double>(-1.0, 1.0), true,
                                                 true, juce::dontSendNotification);
    chain->setMacroControl(4, 127.0f, juce::dontSendNotification);

    const auto preset = makePreset(*first);
    EXPECT_EQ(preset.getChildWithName("MidiAutomation").getChild(0)["Attribute"].toString(), "Pan");
    EXPECT_EQ(preset.getChildWithName("macro_controls").getChild(4).getChild(0)["parameter_name"].toString(), "Pan");

    auto slots = installSlots(*second, R"([{"ID":"Pan","min":-1,"max":1,"connections":[]},
                                           {"ID":"Level","connections":[]}])");
    second->getMacroSettings().setFrontEndMacrosEnabled(true);
    ASSERT_TRUE(second->getUserPresetHandler().loadPresetTree(preset, {}, {}, false));

    EXPECT_EQ(second->getMidiAutomationHandler()->getDataFromIndex(0).attribute, 0);
    EXPECT_EQ(second->getMainSynthChain()->findMacroForCustomAutomation("Pan"), 4);
    EXPECT_EQ(slots[0]->getLastValue(), 1.0f) << "the macro value reached the slot after the load";
    const auto again = makePreset(*second);
    // The learn rows hold the slot's ID and no index, so they come out identical in spite of the
    // other slot order. A macro connection also stores the index, which changes from 1 to 0, so
    // its properties are checked one by one below.
    EXPECT_TRUE(again.getChildWithName("MidiAutomation").isEquivalentTo(preset.getChildWithName("MidiAutomation")));

    // saved again under its id, with the index it has here
    const auto connection = again.getChildWithName("macro_controls").getChild(4).getChild(0);
    EXPECT_EQ(connection["parameter_name"].toString(), "Pan");
    EXPECT_EQ(static_cast<int>(connection["parameter"]), 0);
}

} // namespace
} // namespace runa
