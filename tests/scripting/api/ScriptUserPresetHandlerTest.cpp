// The preset handler of scripts through the real interpreter, and its preset
// object against the trees it comes from.

#include "scripting/api/ScriptUserPresetHandler.h"
#include "frontend/LockHelpers.h"
#include "frontend/UserPresetHandler.h"
#include "modules/plugin/CustomAutomationParameter.h"
#include "resources/presets/UserPresetHelpers.h"
#include "tests/scripting/api/ScriptCodeFixture.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <thread>

namespace runa
{
namespace
{

// Tests a script's user preset handler at two levels: static conversion between a preset tree and
// a script object, and handlers created by compiled scripts that listen to the controller's preset
// service. The conversion tests build trees, turn them into objects and back, and compare the
// results. The fixture tests compile a script, drive the service or the handler from C++, and read
// script variables back through eval. Callbacks that run later are awaited with loopUntil. Custom
// automation tests add slots on top, where a value travels from script or host to slot,
// connection, module and attached callbacks.
class ScriptUserPresetHandlerTest : public test::ScriptCodeTest
{
protected:
    // The preset file functions are static, so what one test installs would outlast its
    // controller. Setting empty functions here keeps a later test from loading presets through
    // them by accident.
    ~ScriptUserPresetHandlerTest() override { MainController::UserPresetHandler::setPresetFileFunctions({}, {}); }

    MainController::UserPresetHandler& service() { return mc.getUserPresetHandler(); }
};

/** Records the tree that reaches it after the script handlers. */
struct LastListener : public MainController::UserPresetHandler::Listener
{
    void onPresetLoaded(const juce::File&) override {}
    void onPresetListChanged() override {}

    // Returning the tree unchanged keeps this listener neutral, so it can sit at the end of the
    // chain without affecting the load.
    juce::ValueTree adjustPresetTree(const juce::ValueTree& v, const juce::File&) override
    {
        // A ValueTree is a handle to shared data. Without the copy, a later change to the tree
        // would also change what the test believes it saw.
        seen = v.createCopy();
        return v;
    }

    juce::ValueTree seen;
};

// Builds one saved component value. The value stays a var, so numbers keep their type until the
// code under test turns them into something else.
juce::ValueTree control(const juce::String& type, const juce::String& id, const juce::var& value)
{
    juce::ValueTree c("Control");
    c.setProperty("type", type, nullptr);
    c.setProperty("id", id, nullptr);
    c.setProperty("value", value, nullptr);
    return c;
}

// a list value as the handler writes it back
const juce::String listText = "JSON" + juce::JSON::toString(juce::Array<juce::var>{1, 2}, false, 15);

/** A preset with the module children before its interface values. */
juce::ValueTree makePreset()
{
    // A new tree on each call, so a test can change its own preset and still call this again for
    // an untouched one to compare with.
    juce::ValueTree preset("Preset");
    preset.setProperty("Version", "1.0.0", nullptr);

    juce::ValueTree modules("Modules");
    juce::ValueTree m("Processor");
    m.setProperty("ID", "Gain", nullptr);
    modules.appendChild(m, nullptr);
    preset.appendChild(modules, nullptr);

    juce::ValueTree midi("MidiAutomation");
    juce::ValueTree cc("Controller");
    cc.setProperty("Controller", 7, nullptr);
    midi.appendChild(cc, nullptr);
    preset.appendChild(midi, nullptr);
    preset.appendChild(juce::ValueTree("MPEData"), nullptr);

    // The tests address these children by position: 0 is the knob, 1 the button and 2 the list.
    // Keep that order when adding a control, and adjust the expected count of 3.
    juce::ValueTree content("Content");
    content.setProperty("Processor", "Interface", nullptr);
    content.appendChild(control("ScriptSlider", "Knob", 0.25), nullptr);
    content.appendChild(control("ScriptButton", "Button", 1), nullptr);
    content.appendChild(control("ScriptLabel", "List", listText), nullptr);
    preset.appendChild(content, nullptr);

    // This child stands after the content, so the comparisons also notice if the conversion drops
    // or moves something that is neither content nor module data.
    preset.appendChild(juce::ValueTree("CustomJSON"), nullptr);
    return preset;
}

/** The same tree with the three module children moved to the end. */
juce::ValueTree withModulesLast(const juce::ValueTree& preset)
{
    // Moving children in the passed tree would reorder the caller's preset too, since both handles
    // share the same data.
    auto copy = preset.createCopy();

    // The order of these names is the order at the end of the result. For makePreset() that gives
    // Content, CustomJSON, Modules, MidiAutomation, MPEData.
    for (const auto* id : {"Modules", "MidiAutomation", "MPEData"})
    {
        auto child = copy.getChildWithName(id);
        // The child has to leave the tree first: appending a child to the parent it already has
        // does nothing, and the order would stay as it was. The local handle keeps the child alive
        // in between.
        copy.removeChild(child, nullptr);
        copy.appendChild(child, nullptr);
    }

    return copy;
}

// The expected tree is not the input itself, because the conversion puts the module children last
// and isEquivalentTo compares children in order. The second round trip starts from a tree already
// in that order, so it has to come back exactly.
TEST(ScriptPresetObject, UntouchedObjectGivesTheSameTreeWithModulesLast)
{
    const auto preset = makePreset();

    for (const bool unpack : {false, true})
    {
        const auto obj = ScriptUserPresetHandler::createPresetObject(preset, unpack);
        EXPECT_EQ(obj["version"].toString(), "1.0.0");
        ASSERT_TRUE(obj["Content"].isArray());
        EXPECT_EQ(obj["Content"].size(), 3);

        const auto back = ScriptUserPresetHandler::applyPresetObject(preset, obj, unpack);
        EXPECT_TRUE(back.isEquivalentTo(withModulesLast(preset))) << unpack << "\n"
                                                                  << back.toXmlString() << "\n"
                                                                  << withModulesLast(preset).toXmlString();

        // the object of the result gives the result again
        const auto again = ScriptUserPresetHandler::applyPresetObject(
            back, ScriptUserPresetHandler::createPresetObject(back, unpack), unpack);
        EXPECT_TRUE(again.isEquivalentTo(back)) << unpack;
    }
}

TEST(ScriptPresetObject, JsonValuesUnpackOnlyWhenAskedAndListsAreAlwaysStoredAsJson)
{
    const auto preset = makePreset();

    const auto packed = ScriptUserPresetHandler::createPresetObject(preset, false);
    // Without unpacking, the script sees the stored text including its "JSON" prefix.
    EXPECT_EQ(packed["Content"][2]["value"].toString(), listText);

    const auto unpacked = ScriptUserPresetHandler::createPresetObject(preset, true);
    ASSERT_TRUE(unpacked["Content"][2]["value"].isArray());
    EXPECT_EQ(unpacked["Content"][2]["value"].size(), 2);

    // text nested deeper than any script value is not read
    auto deep = preset.createCopy();
    // The change goes into a copy because the loop below still needs the intact preset. A million
    // open brackets would take a recursive parser a million levels down, so the reader has to give
    // up early and leave the value void.
    deep.getChildWithName("Content").getChild(2).setProperty(
        "value", "JSON" + juce::String::repeatedString("[", 1000000), nullptr);
    EXPECT_TRUE(ScriptUserPresetHandler::createPresetObject(deep, true)["Content"][2]["value"].isVoid());

    // a list put into "value" comes back as JSON text either way
    for (const bool unpack : {false, true})
    {
        auto obj = ScriptUserPresetHandler::createPresetObject(preset, unpack);
        juce::Array<juce::var> list{3, 4};
        // This edits the object inside the list in place, as a script would. Entry 0 is the knob,
        // which held a plain number before, so the packing depends on the new value and not on
        // what was stored there.
        obj["Content"][0].getDynamicObject()->setProperty("value", list);

        const auto back = ScriptUserPresetHandler::applyPresetObject(preset, obj, unpack);
        const auto value = back.getChildWithName("Content").getChild(0).getProperty("value").toString();
        EXPECT_TRUE(value.startsWith("JSON")) << value;
        // The first four characters are the "JSON" prefix, which is not part of the JSON itself.
        // Parsing the rest has to give both entries, 3 and 4.
        EXPECT_EQ(juce::JSON::parse(value.substring(4)).size(), 2) << value;
    }
}

TEST(ScriptPresetObject, ContentAndRootVariants)
{
    const auto preset = makePreset();

    // no "Content" list in the object: no component values
    {
        auto obj = ScriptUserPresetHandler::createPresetObject(preset, false);
        // The number 5 stands in for any script mistake that replaces the list. The content child
        // survives with its own properties and loses its values, so the checks look at both.
        obj.getDynamicObject()->setProperty("Content", 5);
        const auto back = ScriptUserPresetHandler::applyPresetObject(preset, obj, false);
        EXPECT_EQ(back.getChildWithName("Content").getNumChildren(), 0);
        EXPECT_EQ(back.getChildWithName("Content").getProperty("Processor").toString(), "Interface");
    }

    // a value that is no object leaves the tree alone
    EXPECT_TRUE(ScriptUserPresetHandler::applyPresetObject(preset, juce::var(3), false).isEquivalentTo(preset));

    // a host state keeps its values below "InterfaceData"
    {
        juce::ValueTree state("ControlData");
        juce::ValueTree interfaceData("InterfaceData");
        // A tree node can have one parent, and this content already belongs to the preset.
        // Appending a copy leaves the preset whole.
        interfaceData.appendChild(preset.getChildWithName("Content").createCopy(), nullptr);
        state.appendChild(interfaceData, nullptr);

        const auto obj = ScriptUserPresetHandler::createPresetObject(state, false);
        EXPECT_EQ(obj["Content"].size(), 3);
        const auto back = ScriptUserPresetHandler::applyPresetObject(state, obj, false);
        // The whole wrapper is compared, so the values must return to the same depth and not end
        // up directly below the state.
        EXPECT_TRUE(back.getChildWithName("InterfaceData").isEquivalentTo(interfaceData));
    }

    // without "InterfaceData": an empty list, and the interface part stays
    {
        juce::ValueTree state("ControlData");
        state.setProperty("Version", "1.0.0", nullptr);
        // Reading a state with no interface part must still give a real list, so that a script can
        // ask for its length without checking first.
        const auto obj = ScriptUserPresetHandler::createPresetObject(state, false);
        EXPECT_EQ(obj["Content"].size(), 0);
        const auto back = ScriptUserPresetHandler::applyPresetObject(state, obj, false);
        EXPECT_FALSE(back.getChildWithName("InterfaceData").isValid());
        // The module children are written even when the source has none. They account for all
        // three children here, which also shows that no interface part was created.
        EXPECT_EQ(back.getNumChildren(), 3) << "the three module children, empty";
    }
}

TEST(ScriptPresetObject, ComplexDataUnpacksAndAnUntouchedWaveformTextSurvives)
{
    juce::ValueTree preset("Preset");
    juce::ValueTree content("Content");
    auto wave = control("ScriptAudioWaveform", "Wave", 0);
    // This text names a file and is not packed data. Unpacking has to hand it to the script as it
    // is, and packing must not encode it on the way back, or the reference to the file would be
    // lost.
    wave.setProperty("data", "{PROJECT_FOLDER}loop.wav", nullptr);
    content.appendChild(wave, nullptr);
    auto plain = control("ScriptSlider", "Knob", 0.5);
    plain.setProperty("data", "", nullptr);
    content.appendChild(plain, nullptr);
    preset.appendChild(content, nullptr);

    const auto obj = ScriptUserPresetHandler::createPresetObject(preset, true);
    EXPECT_EQ(obj["Content"][0]["data"].toString(), "{PROJECT_FOLDER}loop.wav");
    EXPECT_TRUE(obj["Content"][1]["data"].isVoid());

    const auto back = ScriptUserPresetHandler::applyPresetObject(preset, obj, true);
    const auto backContent = back.getChildWithName("Content");
    EXPECT_EQ(backContent.getChild(0).getProperty("data").toString(), "{PROJECT_FOLDER}loop.wav");
    EXPECT_EQ(backContent.getChild(1).getProperty("data").toString(), "");
}

TEST_F(ScriptUserPresetHandlerTest, ScriptCallsGiveTheirResults)
{
    compileOk("const var uph = Engine.createUserPresetHandler();"
              "const var k1 = Content.addKnob('K1', 0, 0);"
              "const var k2 = Content.addKnob('K2', 0, 50);");

    // Each row holds code to run, an expression and its expected text. Rows share one script, so
    // the order counts. '1.10.0' checks that version parts compare as numbers, since as text it
    // would sort before '1.2.0'. In the save row, "2K10.5K20.75void" reads as length 2, K1 at 0.5,
    // K2 at 0.75 and a type that is not set. The last row passes a single Control object where the
    // row before passes a list.
    const CodeCase cases[] = {
        {"", "uph.isOldVersion('1.1.9')", "1"},
        {"", "uph.isOldVersion('v1.1.9')", "1"},
        {"", "uph.isOldVersion('V1.1.9')", "1"},
        {"", "uph.isOldVersion('1.2.0')", "0"},
        {"", "uph.isOldVersion('1.10.0')", "0"},
        {"", "uph.isOldVersion('2.0')", "1"},
        {"", "uph.isInternalPresetLoad()", "0"},
        {"", "uph.isCurrentlyLoadingPreset()", "0"},
        {"", "uph.getSecondsSinceLastPresetLoad() >= 0", "1"},
        {"uph.setUseCustomUserPresetModel(1, 2, false);", "uph.isOldVersion('0.0.1')", "1"},
        {"uph.resetToDefaultUserPreset();", "typeof uph", "object"},
        {"k1.setValue(0.5); k2.setValue(0.75); var o = uph.createObjectForSaveInPresetComponents();",
         "o.length + o[0].id + o[0].value + o[1].id + o[1].value + typeof o[0].type", "2K10.5K20.75void"},
        {"uph.updateSaveInPresetComponents([{id: 'K1', value: 0.125}, {id: 'K2', value: 0.375}]);",
         "k1.getValue() + k2.getValue()", "0.5"},
        {"uph.updateSaveInPresetComponents({Control: {id: 'K2', value: 0.25}});", "k2.getValue()", "0.25"},
    };

    runCases([] {}, cases);

    EXPECT_FALSE(service().isUsingCustomUserPresetModel()) << "non-functions do not switch the model on";
    // One handler was created, so one listener is expected: none of the calls above may register
    // it a second time.
    EXPECT_EQ(service().getNumListeners(), 1);
}

TEST_F(ScriptUserPresetHandlerTest, HandlersListenWhileTheyLive)
{
    // The count is compared with a starting value, so the test does not depend on what else
    // listens to the service.
    const int before = service().getNumListeners();
    compileOk("var a = Engine.createUserPresetHandler(); var b = Engine.createUserPresetHandler();");
    EXPECT_EQ(service().getNumListeners(), before + 2);

    // The variables are declared with var so they can be overwritten here. Dropping the last
    // reference destroys the handler, which has to unregister itself. If the service kept it
    // alive, or kept a pointer to it, the count would stay up.
    EXPECT_TRUE(run("a = 0; b = 0;").isEmpty());
    EXPECT_EQ(service().getNumListeners(), before);
}

TEST_F(ScriptUserPresetHandlerTest, PreCallbacksRunInOrderOnTheLoadingCallerAndUnchangedObjectsLoadTheSame)
{
    // The two handlers use different unpack settings on purpose, so the result of the first has to
    // survive being written to a tree and read again for the second.
    compileOk("const var first = Engine.createUserPresetHandler();"
              "const var second = Engine.createUserPresetHandler();"
              "var order = '';"
              "var fileName = '';"
              "first.setEnableUserPresetPreprocessing(true, false);"
              "first.setPreCallback(function(p) { order += 'a' + p.Content.length; p.Content[0].value = 0.75; });"
              "second.setEnableUserPresetPreprocessing(true, true);"
              "second.setPreCallback(function(p) { order += 'b' + p.Content[0].value; });");

    LastListener last;
    // Added after the script has compiled, and so behind both handlers. Added earlier, it would
    // record the tree before the callbacks had changed it.
    service().addListener(&last);

    juce::ValueTree preset = makePreset();
    service().preprocessPresetTree(preset);

    // No message loop runs between the call and this line. "a3" is the first handler seeing three
    // values, and "b0.75" is the second reading what the first wrote over 0.25.
    EXPECT_EQ(eval("order"), "a3b0.75") << "the second sees the first's result, synchronously";
    auto expected = withModulesLast(makePreset());
    expected.getChildWithName("Content").getChild(0).setProperty("value", 0.75, nullptr);
    EXPECT_TRUE(last.seen.isEquivalentTo(expected)) << last.seen.toXmlString();

    // switched off, and a file object without preprocessing
    EXPECT_TRUE(run("first.setPreCallback(0);"
                    "second.setEnableUserPresetPreprocessing(false, false);"
                    "second.setPreCallback(function(f) { fileName = f.toString(1); });")
                    .isEmpty());

    preset = makePreset();
    service().preprocessPresetTree(preset);
    // The comparison uses the original child order, not withModulesLast. A tree that went through
    // a preset object would have its modules moved, so this also shows that the conversion was
    // skipped.
    EXPECT_TRUE(last.seen.isEquivalentTo(makePreset())) << "a file callback changes nothing";
    EXPECT_EQ(eval("order"), "a3b0.75");

    // The listener lives on the stack and the service outlives it, so it has to be removed before
    // the test returns.
    service().removeListener(&last);
}

TEST_F(ScriptUserPresetHandlerTest, PostCallbacksRunAsScriptJobs)
{
    // createTempFile only picks an unused name. The directory has to be created before a file can
    // go into it.
    const auto dir = juce::File::createTempFile("presets");
    ASSERT_TRUE(dir.createDirectory());
    const auto file = dir.getChildFile("A.preset");
    ASSERT_TRUE(file.replaceWithText("<Preset/>"));

    compileOk("var uph = Engine.createUserPresetHandler();"
              "var loaded = 'none'; var saved = 'none';"
              "uph.setPostCallback(function(f) { loaded = typeof f == 'object' ? f.toString(3) : 'undefined'; });"
              "uph.setPostSaveCallback(function(f) { saved = f.toString(3); });");

    {
        auto* h = dynamic_cast<ScriptUserPresetHandler*>(rootValue("uph").getObject());
        ASSERT_NE(h, nullptr);

        // The listener methods are called directly, so the test needs no real load or save. The
        // pointer stays valid because the script variable uph holds the handler.
        h->onPresetLoaded(file);
        h->onPresetSaved(file);
        // The callbacks are queued and not run inside the calls above, so the test waits until
        // both variables have left 'none'.
        EXPECT_TRUE(loopUntil([&] { return eval("loaded") != "none" && eval("saved") != "none"; }));
        EXPECT_EQ(eval("loaded"), "A.preset");
        EXPECT_EQ(eval("saved"), "A.preset");

        h->onPresetLoaded(dir.getChildFile("missing.preset"));
        // For a file that does not exist the callback still runs, but gets undefined in place of a
        // file object. The script checks typeof for that reason, as calling toString on it would
        // fail.
        EXPECT_TRUE(loopUntil([&] { return eval("loaded") == "undefined"; }));
    }

    dir.deleteRecursively();
}

TEST_F(ScriptUserPresetHandlerTest, CustomModelSavesAndLoadsThroughTheScript)
{
    compileOk("var uph = Engine.createUserPresetHandler();"
              "var state = {gain: 0.5, names: ['a', 'b']};"
              "var calls = '';"
              "uph.setUseCustomUserPresetModel(function(obj) { calls += 'l'; state = obj; },"
              "                                function(name) { calls += 's'; return state; }, false);");

    EXPECT_TRUE(service().isUsingCustomUserPresetModel());

    auto* h = dynamic_cast<ScriptUserPresetHandler*>(rootValue("uph").getObject());
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(h->runTest());
    // The self test saves, loads the result and saves again. Exactly three calls also show that
    // setting the model ran neither function.
    EXPECT_EQ(eval("calls"), "sls");

    const auto saved = h->saveCustomState("Unused");
    EXPECT_EQ(saved["gain"].toString(), "0.5");

    // The var made from this pointer takes shared ownership, so the object must not be deleted
    // here. The script's load function keeps it as its new state.
    auto* replacement = new juce::DynamicObject();
    replacement->setProperty("gain", 0.25);
    h->loadCustomState(juce::var(replacement));
    EXPECT_EQ(eval("state.gain"), "0.25");

    // a failing save gives undefined and the caller goes on
    const auto error =
        run("uph.setUseCustomUserPresetModel(function(o) {}, function(n) { var f = 3; return f(n); }, false);");
    EXPECT_TRUE(error.isEmpty()) << error;
    EXPECT_TRUE(h->saveCustomState("Unused").isVoid());
}

// The ids have to match the knobs that the loading script declares, because values find their
// component by id.
juce::ValueTree presetWithKnobs(double a, double b)
{
    juce::ValueTree preset("Preset");
    juce::ValueTree content("Content");
    content.setProperty("Processor", "Interface", nullptr);
    content.appendChild(control("ScriptSlider", "K1", a), nullptr);
    content.appendChild(control("ScriptSlider", "K2", b), nullptr);
    preset.appendChild(content, nullptr);
    return preset;
}

TEST_F(ScriptUserPresetHandlerTest, ARealLoadThroughAnIdleCallbackSetsTheSameValuesAndUndoes)
{
    compileOk("Synth.addToFront(true);"
              "var uph = Engine.createUserPresetHandler();"
              "const var k1 = Content.addKnob('K1', 0, 0);"
              "const var k2 = Content.addKnob('K2', 0, 50);"
              "var during = -1; var calls = 0;"
              "uph.setEnableUserPresetPreprocessing(true, true);"
              "uph.setPreCallback(function(p) { calls++; during = uph.isCurrentlyLoadingPreset(); });"
              "uph.setUseUndoForPresetLoading(true);");

    ASSERT_TRUE(service().isUsingUndoForPresetLoading());
    // This changes static state shared by all controllers, which the fixture's destructor clears
    // again.
    UserPresetHelpers::installPresetFileFunctions();

    service().loadPresetTree(presetWithKnobs(0.25, 0.5), {}, juce::File("/presets/A.preset"), false);
    // Read without waiting, unlike the knob values below, which arrive later and need loopUntil.
    EXPECT_EQ(eval("calls"), "1") << "the pre-load callback ran before the load returned";
    EXPECT_EQ(eval("during"), "0") << "it runs before the internal load step";
    EXPECT_TRUE(loopUntil([&] { return eval("k1.getValue()") == "0.25"; }));
    // This read has no wait of its own. It relies on both values having been set by the time K1
    // shows its new one.
    EXPECT_EQ(eval("k2.getValue()"), "0.5");

    // The second load differs in both values and passes true as its last argument. A single undo
    // then has to lead from 0.75 and 1.0 back to the 0.25 and 0.5 of the first load, and not to
    // the knobs' initial values.
    service().loadPresetTree(presetWithKnobs(0.75, 1.0), service().getCurrentlyLoadedFile(),
                             juce::File("/presets/B.preset"), true);
    EXPECT_TRUE(loopUntil([&] { return eval("k1.getValue()") == "0.75"; }));
    EXPECT_EQ(eval("k2.getValue()"), "1.0");
    EXPECT_EQ(eval("calls"), "2");

    ASSERT_TRUE(mc.getControlUndoManager()->undo());
    // Undoing a load also takes effect later, so the values are awaited just as after a normal
    // load.
    EXPECT_TRUE(loopUntil([&] { return eval("k1.getValue()") == "0.25"; }));
    EXPECT_EQ(eval("k2.getValue()"), "0.5");
}

TEST_F(ScriptUserPresetHandlerTest, CustomModelStateRoundTripsThroughAPresetAndLoadsInsideTheLoadStep)
{
    compileOk("Synth.addToFront(true);"
              "var uph = Engine.createUserPresetHandler();"
              "var state = {gain: 0.5, name: 'warm', list: [1, 2, 3]};"
              "var loadingInside = -1;"
              "uph.setUseCustomUserPresetModel(function(obj) {"
              "    loadingInside = uph.isCurrentlyLoadingPreset(); state = obj; },"
              "    function(name) { return state; }, false);");

    juce::ValueTree preset("Preset");
    ASSERT_TRUE(service().saveStateManager(preset, MainController::UserPresetHandler::idCustomJSON));
    ASSERT_TRUE(preset.getChildWithName("CustomJSON").isValid());

    // Emptying the state first makes sure that whatever is found after the load came out of the
    // preset and was not simply left over.
    EXPECT_TRUE(run("state = {};").isEmpty());
    service().loadPresetTree(preset, {}, juce::File("/presets/C.preset"), false);

    // The callback sets loadingInside before it replaces state, both within one call. Waiting for
    // the first is therefore enough to read the second.
    EXPECT_TRUE(loopUntil([&] { return eval("loadingInside") != "-1"; }));
    EXPECT_EQ(eval("loadingInside"), "1") << "the load callback runs inside the load step";
    // The text is made of gain 0.5, name "warm", list length 3 and the last entry 3, so a number,
    // a string and a nested list are all checked.
    EXPECT_EQ(eval("state.gain + state.name + state.list.length + state.list[2]"), "0.5warm33");
}

TEST_F(ScriptUserPresetHandlerTest, DebuggerShowsBothLoadCallbacks)
{
    compileOk("var uph = Engine.createUserPresetHandler();"
              "uph.setPreCallback(function(p) {});");

    auto* h = dynamic_cast<ScriptUserPresetHandler*>(rootValue("uph").getObject());
    ASSERT_NE(h, nullptr);
    // The number of rows is fixed and does not depend on which callbacks are set. This script sets
    // one of the two.
    ASSERT_EQ(h->debugChildCount(), 2);

    const auto pre = h->debugChildAt(0);
    ASSERT_NE(pre, nullptr);
    EXPECT_TRUE(pre->nameText().contains("preCallback")) << pre->nameText();
    EXPECT_NE(h->debugChildAt(1), nullptr) << "an unset callback still has its row";

    // An index just past the end gives null, so a caller may probe without checking the count.
    EXPECT_EQ(h->debugChildAt(2), nullptr);
}

//==============================================================================
// Custom automation

class ScriptCustomAutomationTest : public ScriptUserPresetHandlerTest
{
protected:
    void SetUp() override
    {
        gainIndex = ModulatorSynth::Gain;
        ASSERT_GE(gainIndex, 0);
        // A known starting gain lets tests tell a slot that read its value from the module from
        // one that kept a default. No notification is sent, as nothing needs to react yet.
        mc.getChain().setAttribute(gainIndex, 0.5f, dispatch::DispatchType::dontSendNotification);
    }

    /** A handler with the custom model on, and A (driving the master chain's
        gain), B (driving A) and C (0..10 in steps of 1). */
    void declareSlots()
    {
        // The model has to be switched on before the slots are set, or they are dropped. A stands
        // before B because a connection to another slot is looked up among those already added. C
        // goes to a cable, so changing it leaves the gain alone.
        compileOk("var uph = Engine.createUserPresetHandler();"
                  "uph.setUseCustomUserPresetModel(function(o) {}, function(n) { return {}; }, false);"
                  "var calls = []; var callThreads = '';"
                  "uph.setCustomAutomation(["
                  "  {ID: 'A', connections: [{processorId: 'Master Chain', parameterId: 'Gain'}]},"
                  "  {ID: 'B', connections: [{automationId: 'A'}]},"
                  "  {ID: 'C', min: 0, max: 10, stepSize: 1, connections: [{cableId: 'cable'}]}]);");
    }

    float gain() { return mc.getChain().getAttribute(gainIndex); }

    MainController::UserPresetHandler::CustomAutomationDataPtr slot(const juce::String& id)
    {
        return service().getCustomAutomationData(id);
    }

    // Gives null once uph holds anything but a handler. The script variable owns the object, so
    // the pointer must not be used after the script has let go of it.
    ScriptUserPresetHandler* handler() { return dynamic_cast<ScriptUserPresetHandler*>(rootValue("uph").getObject()); }

    int gainIndex = -1;
};

TEST_F(ScriptCustomAutomationTest, SlotsNeedTheCustomModelAndKeepTheirFailures)
{
    compileOk("var uph = Engine.createUserPresetHandler();"
              "uph.setCustomAutomation([{ID: 'A', connections: []}]);");
    EXPECT_EQ(service().getNumCustomAutomationData(), 0) << "dropped without the custom model";
    EXPECT_EQ(eval("uph.getAutomationIndex('A')"), "-1");

    // Compiling again replaces the first script. The call with 5 comes before the real list to
    // show that a wrong argument neither throws nor blocks the next call.
    compileOk("var uph = Engine.createUserPresetHandler();"
              "uph.setUseCustomUserPresetModel(function(o) {}, function(n) { return {}; }, false);"
              "uph.setCustomAutomation(5);"
              "uph.setCustomAutomation(["
              "  {ID: 'A', connections: [{processorId: 'Master Chain', parameterId: 'Gain'}]},"
              "  {ID: 'Early', connections: [{automationId: 'Late'}]},"
              "  {ID: 'Late', connections: [{processorId: 'Nowhere', parameterId: 'Gain'}]},"
              "  {ID: 'Odd', connections: [{what: 1}]},"
              "  {ID: 'None', connections: 3}]);");

    ASSERT_EQ(service().getNumCustomAutomationData(), 5) << "failing slots are added all the same";
    EXPECT_FLOAT_EQ(slot("A")->getLastValue(), 0.5f) << "taken from the module";
    EXPECT_TRUE(slot("A")->getResult().wasOk());
    // Late does exist in the same list, but only after Early. Slots are resolved in list order, so
    // a forward reference fails.
    EXPECT_EQ(slot("Early")->getResult().getErrorMessage(), "Can't find automation ID for meta automation: Late");
    EXPECT_EQ(slot("Late")->getResult().getErrorMessage(), "Can't find processor / parameter with ID Nowhere.Gain");
    EXPECT_TRUE(slot("Odd")->getResult().getErrorMessage().startsWith("unknown target type: "));
    EXPECT_EQ(slot("None")->getResult().getErrorMessage(), "No connections");

    // Failing slots keep their place, which is why Late is still index 2. With five slots, -1 and
    // 5 are the nearest indexes outside the range. The fifth row sets slot 0 to 0.25, and the last
    // row reads that value back.
    const CodeCase cases[] = {
        {"", "uph.getAutomationIndex('Late')", "2"},
        {"", "uph.getAutomationIndex('Missing')", "-1"},
        {"", "uph.setAutomationValue(-1, 0.5)", "0"},
        {"", "uph.setAutomationValue(5, 0.5)", "0"},
        {"var ok = uph.setAutomationValue(0, 0.25);", "ok", "1"},
        {"var o = uph.createObjectForAutomationValues();", "o.length + o[0].id + o[0].value + o[4].id", "5A0.25None"},
    };

    runCases([] {}, cases);
    EXPECT_FLOAT_EQ(gain(), 0.25f) << "the value reached the module";
}

TEST_F(ScriptCustomAutomationTest, AttachedCallbacksFollowTheirSlotsAndReplaceEachOther)
{
    declareSlots();
    ASSERT_EQ(service().getNumCustomAutomationData(), 3);

    // The rows share the calls list, so each expectation includes what came before. Setting B
    // reaches A's callback as s0:0.75. Attaching to an unknown id leaves that callback working,
    // which adds s0:0.5. Passing 0 in place of a function detaches it, and clearing removes C's
    // callback before it can run, so the length stays at 2.
    const CodeCase cases[] = {
        {"uph.attachAutomationCallback('A', function(i, v) { calls.push('s' + i + ':' + v); }, true);"
         "uph.setAutomationValue(1, 0.75);",
         "calls.join(',')", "s0:0.75"},
        {"uph.attachAutomationCallback('Missing', function(i, v) { calls.push('x'); }, true);"
         "uph.setAutomationValue(0, 0.5);",
         "calls.join(',')", "s0:0.75,s0:0.5"},
        {"uph.attachAutomationCallback('A', 0, true); uph.setAutomationValue(0, 0.25);", "calls.length", "2"},
        {"uph.attachAutomationCallback('C', function(i, v) { calls.push('h' + i + ':' + v); }, 913);"
         "uph.clearAttachedCallbacks(); uph.setAutomationValue(2, 3);",
         "calls.length", "2"},
    };

    runCases([] {}, cases);

    auto* h = handler();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->getNumAttachedCallbacks(), 0);

    // asynchronous callbacks run later on the script thread
    runMessageLoop(100); // what earlier cases left pending
    EXPECT_TRUE(run("calls = [];"
                    "uph.attachAutomationCallback('C', function(i, v) { calls.push('a' + i + ':' + v); }, false);"
                    "uph.attachAutomationCallback('B', function(i, v) { calls.push('b' + i + ':' + v); }, 913);")
                    .isEmpty());
    EXPECT_EQ(h->getNumAttachedCallbacks(), 2);

    // The slot rounds 4.4 to its step of 1 before anyone hears of it, so the callback below
    // reports 4.0.
    slot("C")->call(4.4f, juce::sendNotificationSync);
    // The slot itself was told to notify synchronously. The delay comes from how the callback was
    // attached, not from how the value was sent.
    EXPECT_EQ(eval("calls.length"), "0") << "not on the changing thread";
    EXPECT_TRUE(loopUntil([&] { return eval("calls.length") == "1"; }));
    EXPECT_EQ(eval("calls[0]"), "a2:4.0");

    // 0.125 has an exact binary form, so it turns into the same text after passing through float.
    slot("B")->call(0.125f, juce::sendNotificationSync);
    EXPECT_TRUE(loopUntil([&] { return eval("calls.length") == "2"; }));
    EXPECT_EQ(eval("calls[1]"), "b1:0.125");
    EXPECT_FLOAT_EQ(gain(), 0.125f) << "B drives A, which drives the gain";
}

TEST_F(ScriptCustomAutomationTest, ListUpdatesSortInPlaceAndSetQuietlyWithoutNotification)
{
    declareSlots();
    ASSERT_TRUE(run("uph.attachAutomationCallback('A', function(i, v) { calls.push(i); }, true);"
                    "uph.attachAutomationCallback('C', function(i, v) { calls.push(i); }, true);"
                    "var list = [{id: 'C', value: 7.6}, {id: 'Nope', value: 1}, {id: 'A', value: 0.25}];"
                    "uph.updateAutomationValues(list, false, false);")
                    .isEmpty());

    // The caller's own list is reordered. Nope has no slot and counts as -1, A is 0 and C is 2,
    // which gives Nope, A, C.
    EXPECT_EQ(eval("list[0].id + list[1].id + list[2].id"), "NopeAC") << "sorted by slot index, unknown ids first";
    EXPECT_FLOAT_EQ(slot("A")->getLastValue(), 0.25f);
    // The value 7.6 is rounded to the step of 1 even on a quiet update, so a slot cannot hold a
    // value off its grid.
    EXPECT_FLOAT_EQ(slot("C")->getLastValue(), 8.0f) << "snapped to the step";
    EXPECT_EQ(eval("calls.length"), "0") << "no listener heard of it";
    EXPECT_FLOAT_EQ(gain(), 0.5f) << "no connection was called";

    EXPECT_TRUE(run("uph.updateAutomationValues([{id: 'A', value: 0.75}], 911, false);").isEmpty());
    // Only A's index appears. Nothing from the quiet update was kept back and delivered late.
    EXPECT_EQ(eval("calls.join(',')"), "0");
    EXPECT_FLOAT_EQ(gain(), 0.75f);

    // an object is refused
    EXPECT_TRUE(run("uph.updateAutomationValues({A: 0.1}, true, false);").isEmpty());
    EXPECT_FLOAT_EQ(slot("A")->getLastValue(), 0.75f);

    // an integer re-reads every slot from its connection
    mc.getChain().setAttribute(gainIndex, 0.3f, dispatch::DispatchType::dontSendNotification);
    const int undoSteps = mc.getControlUndoManager()->getNumActionsInCurrentTransaction();
    EXPECT_TRUE(run("uph.updateAutomationValues(1, true, true);").isEmpty());
    // The module was changed without notification, so the slot still held 0.75 until this call
    // read it again.
    EXPECT_FLOAT_EQ(slot("A")->getLastValue(), 0.3f);
    // The script did ask for undo with its last argument. Re-reading ignores that, since the slots
    // only catch up with values their targets already have.
    EXPECT_EQ(mc.getControlUndoManager()->getNumActionsInCurrentTransaction(), undoSteps) << "no undo step";
}

TEST_F(ScriptCustomAutomationTest, UndoableUpdatesBringBackThePreviousValues)
{
    declareSlots();
    // These values are what undo has to restore. They differ from the fixture's 0.5 and from C's
    // minimum, so falling back to a default would not pass.
    ASSERT_TRUE(run("uph.setAutomationValue(0, 0.2); uph.setAutomationValue(2, 3);").isEmpty());
    auto* um = mc.getControlUndoManager();

    EXPECT_TRUE(run("uph.updateAutomationValues([{id: 'A', value: 0.9}, {id: 'C', value: 6}], true, true);").isEmpty());
    EXPECT_FLOAT_EQ(slot("A")->getLastValue(), 0.9f);
    EXPECT_FLOAT_EQ(slot("C")->getLastValue(), 6.0f);
    EXPECT_FLOAT_EQ(gain(), 0.9f);

    // One undo has to restore both slots, so the whole list forms a single step.
    ASSERT_TRUE(um->undo());
    EXPECT_FLOAT_EQ(slot("A")->getLastValue(), 0.2f);
    EXPECT_FLOAT_EQ(slot("C")->getLastValue(), 3.0f);
    EXPECT_FLOAT_EQ(gain(), 0.2f) << "undo notifies as the update did";

    ASSERT_TRUE(um->redo());
    EXPECT_FLOAT_EQ(slot("A")->getLastValue(), 0.9f);

    // the handler gone, the steps do nothing
    const int listenersBefore = service().getNumListeners();
    EXPECT_TRUE(run("uph = 0;").isEmpty());
    // If the undo step owned the handler, it would still be registered here, and the checks below
    // would test nothing. The test stops in that case.
    ASSERT_EQ(service().getNumListeners(), listenersBefore - 1) << "the handler is gone";
    um->undo();
    // The slots belong to the service and not to the handler, so A can still be read and keeps the
    // value from the redo.
    EXPECT_FLOAT_EQ(slot("A")->getLastValue(), 0.9f);
    EXPECT_FALSE(um->canUndo()) << "a failing step clears the history";
}

TEST_F(ScriptCustomAutomationTest, HostParameterReachesTheSlotOnceWithoutEcho)
{
    declareSlots();
    ASSERT_TRUE(run("uph.attachAutomationCallback('C', function(i, v) { calls.push(v); }, true);").isEmpty());

    CustomAutomationParameter parameter(slot("C"));

    struct Counter : public juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged(int, float) override { ++count; }
        void parameterGestureChanged(int, bool) override {}
        int count = 0;
    } hostSide;

    parameter.addListener(&hostSide);
    // The host works in 0..1 and the slot in its own range, so 0.5 becomes 5.0 on 0..10.
    parameter.setValue(0.5f);
    EXPECT_FLOAT_EQ(slot("C")->getLastValue(), 5.0f);
    EXPECT_EQ(eval("calls.join(',')"), "5.0") << "the slot took the host's value once";
    // The slot informs the parameter of its new value, and the parameter must not treat that as
    // another change. A second count here would be such an echo.
    EXPECT_EQ(hostSide.count, 1);

    EXPECT_TRUE(run("uph.setAutomationValue(2, 2);").isEmpty());
    EXPECT_EQ(hostSide.count, 2);
    EXPECT_EQ(eval("calls.join(',')"), "5.0,2.0");
    // The way back divides by the range again: 2 on 0..10 is 0.2 for the host.
    EXPECT_FLOAT_EQ(parameter.getValue(), 0.2f);
    // hostSide is declared after the parameter and so is destroyed before it. Without this line
    // the parameter would be left with a pointer to a dead listener.
    parameter.removeListener(&hostSide);
}

TEST_F(ScriptCustomAutomationTest, HostThreadsAndTheScriptSetSlotsTogether)
{
    declareSlots();
    // The callback is attached as synchronous, so it enters the interpreter from the host thread
    // while the test thread runs its own code there. A count that is not protected between the two
    // would lose steps.
    ASSERT_TRUE(run("var heard = 0;"
                    "uph.attachAutomationCallback('C', function(i, v) { heard++; }, true);")
                    .isEmpty());

    CustomAutomationParameter parameter(slot("C"));
    constexpr int numHostChanges = 200;

    // The values run through 0.0 to 0.9 and start over, so neighbouring changes always differ and
    // none can be skipped as a repeat.
    std::thread host(
        [&]
        {
            for (int i = 0; i < numHostChanges; ++i)
                parameter.setValue(static_cast<float>(i % 10) / 10.0f);
        });

    // This loop switches slot 0 between 0 and 1 and reads all slots while the other thread writes
    // C. The checks use EXPECT because an ASSERT would leave the test before the join, and
    // destroying a running std::thread ends the program.
    for (int i = 0; i < 50; ++i)
        EXPECT_TRUE(run("uph.setAutomationValue(0, " + juce::String(i % 2) +
                        "); var o = uph.createObjectForAutomationValues();")
                        .isEmpty());

    host.join();
    // No waiting is needed after the join: synchronous callbacks have finished by the time
    // setValue returns, so all 200 are counted.
    EXPECT_EQ(eval("heard"), juce::String(numHostChanges)) << "every host change called back once";
}

} // namespace
} // namespace runa
