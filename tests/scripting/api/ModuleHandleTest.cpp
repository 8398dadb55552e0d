/*
 * Checks the C++ handles through which scripts reach effects, modulators, synths and MIDI
 * processors. The usual path is to build a module, wrap it in a handle together with a script
 * processor, call the handle and read the module itself to see the result. A handle does not own
 * its module: some tests delete or remove the module while the handle lives and expect neutral
 * answers and the name Invalid. State travels as text between modules and has to leave the
 * receiver's ID alone. The last tests call handles from script code, in an engine that gets them
 * as root properties.
 */
#include "scripting/api/ScriptingEffect.h"
#include "scripting/api/ScriptingMidiProcessor.h"
#include "scripting/api/ScriptingModulator.h"
#include "scripting/api/ScriptingSynth.h"

#include "modules/doc/ProcessorHelpers.h"
#include "modules/effects/EffectProcessorChain.h"
#include "modules/modulators/Modulation.h"
#include "modules/modulators/Modulator.h"
#include "scripting/interpreter/RunaJavascriptEngine.h"
#include "scripting/modules/JavascriptMidiProcessor.h"
#include "tests/modules/effects/TestEffects.h"
#include "tests/scripting/api/ScriptApiFixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace runa
{
namespace
{

using HandlePtr = juce::ReferenceCountedObjectPtr<ConstScriptingObject>;

class ModuleHandleTest : public test::ScriptApiTest
{
protected:
    /** Counts the attribute changes of one module as they are delivered. */
    struct AttributeCounter : public Processor::AttributeListener
    {
        AttributeCounter(Processor* p, std::uint16_t index) : Processor::AttributeListener(p)
        {
            // One attribute is watched, hence the pointer to a single index with a count of 1.
            // Asynchronous delivery keeps numCalls unchanged during the call that sets the
            // attribute.
            p->addAttributeListener(this, &index, 1, dispatch::DispatchType::sendNotificationAsync);
        }

        void onAttributeUpdate(Processor*, std::uint16_t) override { ++numCalls; }

        int numCalls = 0;
    };
};

// Slot 0 holds the ScriptParameters object and the attributes follow, so an effect with 3
// attributes has 4 constants.
TEST_F(ModuleHandleTest, ConstantsNameTheAttributes)
{
    auto* effect = make<test::TestMasterGainEffect>("Gain FX");
    HandlePtr handle(new ScriptingObjects::ScriptingEffect(script, effect));

    EXPECT_EQ(handle->objectTypeId(), juce::Identifier("Effect"));
    EXPECT_EQ(handle->instanceId(), juce::Identifier("Gain FX"));
    EXPECT_TRUE(handle->checkValidObject());

    ASSERT_EQ(handle->getNumConstants(), effect->getNumAttributes() + 1);
    EXPECT_EQ(handle->constantNameAt(0), juce::Identifier("ScriptParameters"));
    EXPECT_NE(handle->constantValueAt(0).getDynamicObject(), nullptr);

    for (int i = 0; i < effect->getNumAttributes(); ++i)
    {
        // The slot is looked up by name; the value in it is the attribute index, not the slot
        // number.
        const int slot = handle->findConstant(effect->getParameterId(i));
        ASSERT_GE(slot, 1);
        EXPECT_EQ(static_cast<int>(handle->constantValueAt(slot)), i);
    }
}

// A null module is allowed at construction. Such a handle keeps its type name, reports Invalid as
// its instance name and fails the validity check. The filter mode object is built without a module
// argument, so it is named after its type, but it fails the check too.
TEST_F(ModuleHandleTest, HandlesWithoutAModuleAreNamedInvalid)
{
    struct Case
    {
        HandlePtr handle;
        const char* type;
        const char* name;
    };

    const Case cases[] = {
        {new ScriptingObjects::ScriptingEffect(script, nullptr), "Effect", "Invalid"},
        {new ScriptingObjects::ScriptingModulator(script, nullptr), "Modulator", "Invalid"},
        {new ScriptingObjects::ScriptingSynth(script, nullptr), "ChildSynth", "Invalid"},
        {new ScriptingObjects::ScriptingMidiProcessor(script, nullptr), "MidiProcessor", "Invalid"},
        {new ScriptingObjects::ScriptingEffect::FilterModeObject(script), "FilterModes", "FilterModes"},
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ(c.handle->objectTypeId(), juce::Identifier(c.type));
        EXPECT_EQ(c.handle->instanceId(), juce::Identifier(c.name));
        EXPECT_FALSE(c.handle->checkValidObject());
    }
}

TEST_F(ModuleHandleTest, SetAttributeAppliesAtOnceAndNotifiesLater)
{
    auto* velocity = dynamic_cast<Modulator*>(add(synth, "Velocity", ModulatorSynth::GainChain, "Vel"));
    ASSERT_NE(velocity, nullptr);
    auto* transposer = dynamic_cast<MidiProcessor*>(add(synth, "Transposer", ModulatorSynth::MidiChain, "Tr"));
    ASSERT_NE(transposer, nullptr);
    auto* effect = make<test::TestMasterGainEffect>("Gain FX");

    juce::ReferenceCountedObjectPtr<ScriptingObjects::ScriptingSynth> synthHandle(
        new ScriptingObjects::ScriptingSynth(script, synth));
    synthHandle->setAttribute(ModulatorSynth::Balance, -20.0f);
    EXPECT_FLOAT_EQ(synth->getAttribute(ModulatorSynth::Balance), -20.0f);

    juce::ReferenceCountedObjectPtr<ScriptingObjects::ScriptingModulator> modHandle(
        new ScriptingObjects::ScriptingModulator(script, velocity));
    modHandle->setAttribute(0, 1.0f);
    EXPECT_FLOAT_EQ(velocity->getAttribute(0), 1.0f);

    juce::ReferenceCountedObjectPtr<ScriptingObjects::ScriptingMidiProcessor> midiHandle(
        new ScriptingObjects::ScriptingMidiProcessor(script, transposer));
    midiHandle->setAttribute(0, 12.0f);
    EXPECT_FLOAT_EQ(transposer->getAttribute(0), 12.0f);

    // the listeners of the module hear of the change on the next tick
    juce::ReferenceCountedObjectPtr<ScriptingObjects::ScriptingEffect> fxHandle(
        new ScriptingObjects::ScriptingEffect(script, effect));
    // The counter has to be registered before the change, or it would have nothing to count.
    AttributeCounter counter(effect, 0);
    fxHandle->setAttribute(0, 0.5f);
    EXPECT_FLOAT_EQ(effect->getAttribute(0), 0.5f);
    // Still 0 here shows that the setter did not call the listener itself; the count reaches 1
    // once the pending notifications are delivered.
    EXPECT_EQ(counter.numCalls, 0);
    EXPECT_TRUE(runUntil([&] { return counter.numCalls == 1; }));
}

// The last calls have no check after them: the point is that they return without touching the
// deleted synth.
TEST_F(ModuleHandleTest, CallsOnADeletedModuleDoNothing)
{
    // This effect is never added to a chain, so the test owns it and can delete it while the
    // handle still refers to it.
    auto* effect = new test::TestMasterGainEffect(mc.get(), "Gone");
    juce::ReferenceCountedObjectPtr<ScriptingObjects::ScriptingEffect> handle(
        new ScriptingObjects::ScriptingEffect(script, effect));
    EXPECT_TRUE(handle->checkValidObject());

    delete effect;

    EXPECT_FALSE(handle->checkValidObject());
    EXPECT_EQ(handle->getModule(), nullptr);
    // Drops any earlier report, so the text read below can come from setAttribute alone.
    clearLastObjectError();
    handle->setAttribute(0, 0.5f);
    // the soft report stays readable though nothing shows it
    EXPECT_EQ(getLastObjectError(), "Effect Invalid does not exist.");

    // the constants taken at construction stay
    EXPECT_EQ(handle->constantNameAt(0), juce::Identifier("ScriptParameters"));
    // The instance name is read from the module on request, unlike the constants, so it changes to
    // Invalid with the deletion.
    EXPECT_EQ(handle->instanceId(), juce::Identifier("Invalid"));

    auto* other = new test::TestSynth(mc.get(), "Gone Synth", 2, false);
    juce::ReferenceCountedObjectPtr<ScriptingObjects::ScriptingSynth> synthHandle(
        new ScriptingObjects::ScriptingSynth(script, other));
    // A valid state from a living synth, so that the missing target is the only reason for the
    // restore to do nothing.
    const auto state = getStateAsBase64(synth, false, false);
    delete other;
    synthHandle->restoreState(state);
    synthHandle->setAttribute(0, 1.0f);
}

TEST_F(ModuleHandleTest, RestoreStateTakesAnotherModulesStateAndKeepsTheId)
{
    auto* source = addTestSynth(root(), "Source", "Source Env");
    source->setAttribute(ModulatorSynth::Gain, 0.125f, dispatch::DispatchType::dontSendNotification);
    source->setAttribute(ModulatorSynth::Balance, 30.0f, dispatch::DispatchType::dontSendNotification);
    const auto state = getStateAsBase64(source, false, false);

    juce::ReferenceCountedObjectPtr<ScriptingObjects::ScriptingSynth> handle(
        new ScriptingObjects::ScriptingSynth(script, synth));
    handle->restoreState(state);

    EXPECT_EQ(synth->getId(), "Synth");
    EXPECT_FLOAT_EQ(synth->getAttribute(ModulatorSynth::Gain), 0.125f);
    EXPECT_FLOAT_EQ(synth->getAttribute(ModulatorSynth::Balance), 30.0f);
}

// Feeds unusable texts to three kinds of handles and compares the whole tree of the synth before
// and after.
TEST_F(ModuleHandleTest, RestoreStateWithBrokenTextChangesNothing)
{
    auto* velocity = dynamic_cast<Modulator*>(add(synth, "Velocity", ModulatorSynth::GainChain, "Vel"));
    ASSERT_NE(velocity, nullptr);

    // Bypass and gain get recognisable values, so a restore that reset the synth before reading
    // the text would show up in the comparison.
    synth->setBypassed(true, dispatch::DispatchType::dontSendNotification);
    synth->setAttribute(ModulatorSynth::Gain, 0.3f, dispatch::DispatchType::dontSendNotification);
    const auto before = synth->saveToValueTree();

    juce::ReferenceCountedObjectPtr<ScriptingObjects::ScriptingSynth> synthHandle(
        new ScriptingObjects::ScriptingSynth(script, synth));
    juce::ReferenceCountedObjectPtr<ScriptingObjects::ScriptingModulator> modHandle(
        new ScriptingObjects::ScriptingModulator(script, velocity));
    juce::ReferenceCountedObjectPtr<ScriptingObjects::ScriptingMidiProcessor> midiHandle(
        new ScriptingObjects::ScriptingMidiProcessor(script, script));

    for (const auto* text : {"", "not a state", "12.abc", "999999999.AAAA"})
    {
        synthHandle->restoreState(text);
        modHandle->restoreState(text);
        midiHandle->restoreState(text);
    }

    EXPECT_TRUE(synth->isBypassed());
    EXPECT_TRUE(synth->saveToValueTree().isEquivalentTo(before));
    // One processor was in the gain chain already and Vel is the second. A count of 2 shows that
    // the children were neither dropped nor doubled.
    EXPECT_EQ(synth->getGainChain()->getHandler()->getNumProcessors(), 2);
}

// The checks cover identity, not values: the IDs stay, and the tree still holds the very same
// modulator object.
TEST_F(ModuleHandleTest, RestoreStateOfAnotherModuleKindKeepsTheTreeWhole)
{
    auto* velocity = dynamic_cast<Modulator*>(add(synth, "Velocity", ModulatorSynth::GainChain, "Vel"));
    auto* transposer = dynamic_cast<MidiProcessor*>(add(synth, "Transposer", ModulatorSynth::MidiChain, "Tr"));
    ASSERT_NE(velocity, nullptr);
    ASSERT_NE(transposer, nullptr);

    // Both texts are taken before the first restore, because that restore writes into the
    // modulator whose state is used last.
    const auto synthState = getStateAsBase64(synth, false, false);
    const auto modulatorState = getStateAsBase64(velocity, false, false);

    juce::ReferenceCountedObjectPtr<ScriptingObjects::ScriptingModulator> modHandle(
        new ScriptingObjects::ScriptingModulator(script, velocity));
    juce::ReferenceCountedObjectPtr<ScriptingObjects::ScriptingMidiProcessor> midiHandle(
        new ScriptingObjects::ScriptingMidiProcessor(script, transposer));
    juce::ReferenceCountedObjectPtr<ScriptingObjects::ScriptingSynth> synthHandle(
        new ScriptingObjects::ScriptingSynth(script, synth));

    // a valid text of a module of another kind is loaded as far as it fits
    modHandle->restoreState(synthState);
    midiHandle->restoreState(synthState);
    synthHandle->restoreState(modulatorState);

    EXPECT_EQ(velocity->getId(), "Vel");
    EXPECT_EQ(transposer->getId(), "Tr");
    EXPECT_EQ(synth->getId(), "Synth");
    EXPECT_EQ(ProcessorHelpers::findProcessorById(&root(), "Vel"), velocity);
}

// Runs each handle kind through the same life: module present, renamed, removed. The common
// methods are called through the shared base type ModuleHandleFrame.
TEST_F(ModuleHandleTest, ARemovedModuleLeavesAnInvalidHandle)
{
    using FramePtr = juce::ReferenceCountedObjectPtr<ScriptingObjects::ModuleHandleFrame>;

    struct Case
    {
        const char* type;
        // Builds module and handle inside the loop, so each case starts with its own module in
        // place and the earlier one removed.
        std::function<std::pair<Processor*, FramePtr>()> make;
    };

    const Case cases[] = {
        {"Effect",
         [&]() -> std::pair<Processor*, FramePtr>
         {
             auto* fx = new test::TestMasterGainEffect(mc.get(), "Fx");
             synth->getEffectChain()->getHandler()->add(fx, nullptr);
             return {fx, new ScriptingObjects::ScriptingEffect(script, fx)};
         }},
        {"Modulator",
         [&]() -> std::pair<Processor*, FramePtr>
         {
             auto* m = dynamic_cast<Modulator*>(add(synth, "Velocity", ModulatorSynth::GainChain, "Vel"));
             return {m, new ScriptingObjects::ScriptingModulator(script, m)};
         }},
        {"ChildSynth",
         [&]() -> std::pair<Processor*, FramePtr>
         {
             auto* s = addTestSynth(root(), "Child", "Child Env");
             return {s, new ScriptingObjects::ScriptingSynth(script, s)};
         }},
        {"MidiProcessor",
         [&]() -> std::pair<Processor*, FramePtr>
         {
             auto* t = dynamic_cast<MidiProcessor*>(add(synth, "Transposer", ModulatorSynth::MidiChain, "Tr"));
             return {t, new ScriptingObjects::ScriptingMidiProcessor(script, t)};
         }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.type);
        auto [module, handle] = c.make();
        ASSERT_NE(module, nullptr);
        const auto id = module->getId();

        EXPECT_TRUE(handle->wrappedObjectExists());
        EXPECT_FALSE(handle->wrappedObjectDeleted());
        EXPECT_EQ(handle->objectTypeId(), juce::Identifier(c.type));
        EXPECT_EQ(handle->instanceId().toString(), id);

        // the name follows the module
        module->setId(id + "2");
        EXPECT_EQ(handle->instanceId().toString(), id + "2");

        auto* parent = dynamic_cast<Chain*>(module->findParentProcessor(false));
        ASSERT_NE(parent, nullptr);
        parent->getHandler()->remove(module);
        // Pending jobs must finish first, as the checks below expect the module to be deleted, not
        // just detached.
        flushDeferredJobs();

        EXPECT_FALSE(handle->wrappedObjectExists());
        EXPECT_TRUE(handle->wrappedObjectDeleted());
        EXPECT_FALSE(handle->checkValidObject());
        EXPECT_EQ(handle->objectTypeId(), juce::Identifier(c.type));
        EXPECT_EQ(handle->instanceId().toString(), "Invalid");

        // Setters are silent no-ops on a missing module, and the getters return an empty string, 0
        // or a void var.
        handle->setAttribute(0, 0.5f);
        handle->setBypassed(true);
        EXPECT_EQ(handle->getId(), juce::String());
        EXPECT_EQ(handle->getNumAttributes(), 0);
        EXPECT_TRUE(handle->addModulator(0, "Velocity", "New").isVoid());
    }
}

// A modulator shows its output value with two decimals and a synth its number of voices. Without a
// module these two fall back to fixed texts, and an effect without one shows nothing.
TEST_F(ModuleHandleTest, DebugValueTexts)
{
    auto* velocity = dynamic_cast<Modulator*>(add(synth, "Velocity", ModulatorSynth::GainChain, "Vel"));
    ASSERT_NE(velocity, nullptr);
    velocity->setOutputValue(0.5f);

    HandlePtr modHandle(new ScriptingObjects::ScriptingModulator(script, velocity));
    HandlePtr synthHandle(new ScriptingObjects::ScriptingSynth(script, synth));
    HandlePtr effectHandle(new ScriptingObjects::ScriptingEffect(script, nullptr));

    EXPECT_EQ(modHandle->debugValueText(), "0.50");
    EXPECT_EQ(synthHandle->debugValueText(), "0 voices");
    EXPECT_EQ(effectHandle->debugValueText(), juce::String());

    HandlePtr goneMod(new ScriptingObjects::ScriptingModulator(script, nullptr));
    HandlePtr goneSynth(new ScriptingObjects::ScriptingSynth(script, nullptr));
    EXPECT_EQ(goneMod->debugValueText(), "0.0");
    EXPECT_EQ(goneSynth->debugValueText(), "0 voices");
}

// The first argument is the index of a child of the synth, and that child must be a modulator
// chain. The result is a new handle, not the module itself.
TEST_F(ModuleHandleTest, AddModulatorTakesTheChainByChildIndex)
{
    juce::ReferenceCountedObjectPtr<ScriptingObjects::ScriptingSynth> handle(
        new ScriptingObjects::ScriptingSynth(script, synth));

    const auto added = handle->addModulator(ModulatorSynth::GainChain, "Velocity", "Vel");
    auto* modHandle = dynamic_cast<ScriptingObjects::ScriptingModulator*>(added.getObject());
    ASSERT_NE(modHandle, nullptr);
    EXPECT_EQ(modHandle->getId(), "Vel");

    // an ID already in the chain is taken again, each call makes a new handle
    const auto again = handle->addModulator(ModulatorSynth::GainChain, "Velocity", "Vel");
    auto* againHandle = dynamic_cast<ScriptingObjects::ScriptingModulator*>(again.getObject());
    ASSERT_NE(againHandle, nullptr);
    EXPECT_NE(againHandle, modHandle);
    EXPECT_EQ(againHandle->getModule(), modHandle->getModule());
    // The processor that was there before plus a single Vel; a second module would make it 3.
    EXPECT_EQ(synth->getGainChain()->getHandler()->getNumProcessors(), 2);

    // no modulator chain at that index: no module, no handle
    for (const int index : {static_cast<int>(ModulatorSynth::MidiChain), -1, 99})
        EXPECT_TRUE(handle->addModulator(index, "Velocity", "Other").isVoid()) << index;
}

// Checks that the child lookup finds its module during initialisation but not after it, and that
// it answers with a handle even when it finds none.
TEST_F(ModuleHandleTest, ChildSynthByIndexAndMidiPlayerThroughTheInterpreter)
{
    auto* container = dynamic_cast<Chain*>(&root());
    ASSERT_NE(container, nullptr);
    auto* child = addTestSynth(root(), "Second", "Second Env");
    // The new synth is the last entry, so its index is the count minus 1: with 2 processors it is
    // 1.
    const int childIndex = container->getHandler()->getNumProcessors() - 1;

    // A script processor of its own, so the test can open and close its initialisation phase by
    // hand without touching the fixture's script.
    auto* ui = new JavascriptMidiProcessor(mc.get(), "Interface");
    synth->getMidiProcessorChain()->getHandler()->add(ui, nullptr);
    auto* content = ui->getScriptingContent();
    ASSERT_NE(content, nullptr);

    // The handle is tied to ui, and so the phase of that processor's content decides whether the
    // lookup finds the child.
    HandlePtr rootHandle(new ScriptingObjects::ScriptingSynth(ui, dynamic_cast<ModulatorSynth*>(&root())));
    HandlePtr midiHandle(new ScriptingObjects::ScriptingMidiProcessor(ui, script));

    RunaJavascriptEngine engine;
    engine.getRoot()->setProperty("chain", juce::var(rootHandle.get()));
    engine.getRoot()->setProperty("mp", juce::var(midiHandle.get()));
    engine.getRoot()->setProperty("index", childIndex);

    // A script error fails the test with the code in the message but does not stop it; the result
    // is returned in either case.
    const auto evaluate = [&](const char* code)
    {
        auto r = juce::Result::ok();
        const auto result = engine.evaluateExpression(code, &r);
        EXPECT_TRUE(r.wasOk()) << code << ": " << r.getErrorMessage();
        return result;
    };

    content->beginInitialization();
    const auto found = evaluate("chain.getChildSynthByIndex(index)");
    const auto outOfRange = evaluate("chain.getChildSynthByIndex(99)");
    content->endInitialization();

    // outside onInit the handle comes back empty
    const auto outside = evaluate("chain.getChildSynthByIndex(index)");

    // A miss still yields a synth handle rather than undefined. moduleOf below relies on this
    // check, because it uses static_cast.
    for (const auto* v : {&found, &outOfRange, &outside})
        ASSERT_NE(dynamic_cast<ScriptingObjects::ScriptingSynth*>(v->getObject()), nullptr);

    const auto moduleOf = [](const juce::var& v)
    { return static_cast<ScriptingObjects::ScriptingSynth*>(v.getObject())->getModule(); };

    EXPECT_EQ(moduleOf(found), child);
    EXPECT_EQ(moduleOf(outOfRange), nullptr);
    EXPECT_EQ(moduleOf(outside), nullptr);
    // found keeps its object alive, so the new object cannot reuse its address and the comparison
    // is meaningful.
    EXPECT_NE(found.getObject(), evaluate("chain.getChildSynthByIndex(index)").getObject());

    // The wrapped module is an ordinary script processor, not a MIDI player. The conversion gives
    // undefined without a script error, which evaluate would report.
    EXPECT_TRUE(evaluate("mp.asMidiPlayer()").isUndefined());
}

TEST_F(ModuleHandleTest, CallsThroughTheInterpreter)
{
    auto* effect = make<test::TestMasterGainEffect>("QO Engine");
    HandlePtr handle(new ScriptingObjects::ScriptingEffect(script, effect));

    RunaJavascriptEngine engine;
    engine.getRoot()->setProperty("fx", juce::var(handle.get()));

    const auto r = engine.runCode("fx.setAttribute(0, 0.75);");
    ASSERT_TRUE(r.wasOk()) << r.getErrorMessage();
    EXPECT_FLOAT_EQ(effect->getAttribute(0), 0.75f);

    // The state is saved before the gain becomes 0.9, so restoring it has to move the gain away
    // from that value.
    const auto state = getStateAsBase64(synth, false, false);
    HandlePtr synthHandle(new ScriptingObjects::ScriptingSynth(script, synth));
    engine.getRoot()->setProperty("s", juce::var(synthHandle.get()));
    engine.getRoot()->setProperty("state", state);

    synth->setAttribute(ModulatorSynth::Gain, 0.9f, dispatch::DispatchType::dontSendNotification);
    // The second call gets unusable text, and the run still has to end without a script error.
    const auto restored = engine.runCode("s.restoreState(state); s.restoreState(\"broken\");");
    ASSERT_TRUE(restored.wasOk()) << restored.getErrorMessage();
    EXPECT_NE(synth->getAttribute(ModulatorSynth::Gain), 0.9f);
}

} // namespace
} // namespace runa
