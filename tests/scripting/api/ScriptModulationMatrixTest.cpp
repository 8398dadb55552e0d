/*
 * Drives a modulation matrix through compiled script code and checks the connections it reports,
 * the parameter values it produces and the events it sends back. The fixture builds the container
 * with its sources; compileMatrix then makes the matrix, the knob and a first target, which the
 * other helpers rely on. Source values run through cables into a folded parameter value, or
 * sources are assigned to slot modulators in processor chains. Edits also queue events that reach
 * the script through the message loop, so tests run that loop before reading them. The last two
 * tests render audio.
 */
#include "scripting/api/ScriptModulationMatrix.h"

#include "frontend/UserPresetHandler.h"
#include "modules/effects/EffectProcessorChain.h"
#include "modules/effects/PolyFilterEffect.h"
#include "modules/modulators/GlobalModulator.h"
#include "modules/synth/GlobalModulatorContainer.h"
#include "scripting/api/ParameterTargetData.h"
#include "tests/AllocationCounting.h"
#include "tests/core/threads/MessageLoopHelpers.h"
#include "tests/modules/modulators/TestModulators.h"
#include "tests/scripting/api/HandleScriptFixture.h"
#include "ui/frontend/MacroControlledObject.h"

#include <atomic>
#include <thread>

namespace runa
{
namespace test
{
namespace
{

using Matrix = ScriptingObjects::ScriptModulationMatrix;
using Cable = weavenet::routing::GlobalRoutingManager::Cable;

// A container "Globals" with a time-variant "LFO", a voice-start "Velocity",
// an envelope "Env" and a second time-variant "LFO2"; a knob "Knob" (0..1) and a parameter target "P" on
// the container's own gain. The script's connection events land in "events".
class ScriptModulationMatrixTest : public HandleScriptTest
{
protected:
    // The handlers take over the container and the modulators, so the raw pointers kept here own
    // nothing. lfo is kept because tests check its bypass state and change its ramp.
    ScriptModulationMatrixTest()
    {
        container = new GlobalModulatorContainer(&mc, "Globals", 16);
        mc.getChain().getHandler()->add(container, nullptr);
        auto* chain = container->getGlobalModulatorChain();
        lfo = new TestRampModulator(&mc, "LFO", Modulation::GlobalMode, 0.25f, 0.0f);
        chain->getHandler()->add(lfo, nullptr);
        chain->getHandler()->add(new TestVoiceStartModulator(&mc, "Velocity", 16, Modulation::GlobalMode), nullptr);
        chain->getHandler()->add(new TestEnvelope(&mc, "Env", 16, Modulation::GlobalMode, 0.5f), nullptr);
        chain->getHandler()->add(new TestRampModulator(&mc, "LFO2", Modulation::GlobalMode, 0.5f, 0.0f), nullptr);
    }

    // Compiles a script whose extra code runs after P is added and still inside onInit, where
    // targets have to be declared. A test may call it again to start over with a new matrix.
    // targetMode is the declared mode of P.
    void compileMatrix(const juce::String& targetMode = "Scale", const juce::String& extra = {})
    {
        compileOk("const var Knob = Content.addKnob(\"Knob\", 0, 0);\n"
                  "Knob.set(\"min\", 0); Knob.set(\"max\", 1);\n"
                  "var events = [];\n"
                  "const var mm = Engine.createModulationMatrix(\"Globals\");\n"
                  "mm.setConnectionCallback(function(s, t, e) { events.push(e + \":\" + s + \">\" + t); });\n"
                  "mm.addParameterTarget({\"ID\": \"P\", \"Target\": \"Globals\", \"Parameter\": \"Gain\", "
                  "\"Component\": \"Knob\", \"Mode\": \"" +
                  targetMode + "\"});\n" + extra);
        matrix = objectOf<Matrix>("mm");
        // An ASSERT in a helper leaves just the helper, so the calling test goes on with a null
        // matrix if this fails.
        ASSERT_NE(matrix, nullptr);
    }

    // source must be one of the matrix's sources, as the cable pointer is dereferenced without a
    // check.
    Cable& cableOf(const juce::String& source) { return *matrix->getSourceCable(matrix->indexOfSource(source)); }

    // Gives null for an unknown component or one whose popup data has another type. Several
    // callers use the result directly, so the component needs a target first.
    MacroControlledObject::ModulationPopupData* popupOf(const juce::String& component)
    {
        auto* c = processor->getScriptingContent()->getComponentWithName(juce::Identifier(component));
        return c != nullptr ? dynamic_cast<MacroControlledObject::ModulationPopupData*>(c->getModulationPopupData())
                            : nullptr;
    }

    float gain() const { return container->getAttribute(ModulatorSynth::Gain); }

    /** The events the script received, after the message loop delivered them. */
    juce::String takeEvents()
    {
        // Events wait for the message loop, so this gives them time to arrive. Emptying the list
        // afterwards makes each call report only what came since the last one.
        runMessageLoopFor(150);
        auto text = eval("events.join(\",\")");
        run("events = [];");
        return text;
    }

    GlobalModulatorContainer* container = nullptr;
    TestRampModulator* lfo = nullptr;
    juce::ReferenceCountedObjectPtr<Matrix> matrix;
};

TEST_F(ScriptModulationMatrixTest, TakesTheContainerModulatorsAsSources)
{
    compileMatrix();

    // Each row has setup code, an expression and its expected text. Rows share one script, so
    // later rows build on what earlier ones did. Unknown names are no script error here: they give
    // empty text, 0, or 1.0 as the modulation value.
    runCases({
        {"", "trace(mm.getSourceList())", "[\"LFO\",\"Velocity\",\"Env\",\"LFO2\"]"},
        {"", "trace(mm.getTargetList())", "[\"P\"]"},
        {"", "mm.getTargetId(\"Knob\") + \"|\" + mm.getComponentId(\"P\")", "P|Knob"},
        {"", "mm.getTargetId(\"None\") + \"|\" + mm.getComponentId(\"None\")", "|"},
        {"", "mm.getModValue(\"Nothing\")", "1.0"},
        {"", "mm.canConnect(\"LFO\", \"Nope\")", "0"},
        {"", "mm.connect(\"Nope\", \"P\", true)", "0"},
        {"",
         "trace([mm.Gain, mm.Pitch, mm.Frequency, mm.Scale, mm.Intensity, mm.Bipolar, mm.Unipolar, mm.Add, "
         "mm.Delete, mm.Update, mm.Rebuild])",
         "[1,2,0,\"Scale\",\"Intensity\",\"Bipolar\",\"Unipolar\",\"Add\",\"Delete\",\"Update\",\"Rebuild\"]"},
    });

    // every source sends into the cable named after it, and one no target
    // uses is bypassed
    EXPECT_EQ(cableOf("LFO").id, "LFO");
    EXPECT_TRUE(lfo->isBypassed());
    EXPECT_EQ(run("mm.connect(\"LFO\", \"P\", true);"), "");
    EXPECT_FALSE(lfo->isBypassed());
}

TEST_F(ScriptModulationMatrixTest, WithoutAContainerTheMatrixIsInert)
{
    clearLastObjectError();
    // No module is called Missing, yet the script must compile and calls on the matrix must answer
    // with empty lists and 0. The parameter is given by index here instead of by name.
    compileOk("const var Knob = Content.addKnob(\"Knob\", 0, 0);\n"
              "const var mm = Engine.createModulationMatrix(\"Missing\");\n"
              "mm.addParameterTarget({\"ID\": \"P\", \"Target\": \"Globals\", \"Parameter\": 3, "
              "\"Component\": \"Knob\", \"Mode\": \"Scale\"});");

    runCases({
        {"", "trace(mm.getSourceList())", "[]"},
        {"", "mm.connect(\"LFO\", \"P\", true)", "0"},
        {"", "trace(mm.getConnectionData(\"\"))", "[]"},
        {"", "mm.canConnect(\"LFO\", \"P\")", "0"},
    });
}

TEST_F(ScriptModulationMatrixTest, DescriptionsReportWhatIsMissing)
{
    struct Case
    {
        const char* call;
        const char* report;
    };
    // A target left out and a target that does not exist both end in the report about the
    // parameter. The last row describes a valid target, so it is the one that gets the report
    // about onInit.
    const Case cases[] = {
        {"mm.setNumModulationSlots([1, 2]);",
         "You must pass in an array with three numbers into setNumModulationSlots"},
        {"mm.addParameterTarget({\"ID\": \"Q\", \"Target\": \"Globals\", \"Component\": \"Knob\", \"Mode\": "
         "\"Scale\", \"Parameter\": \"NoSuch\"});",
         "Parameter does not exist"},
        {"mm.addParameterTarget({\"ID\": \"Q\", \"Target\": \"Globals\", \"Component\": \"Knob\", \"Parameter\": "
         "\"Gain\", \"Mode\": \"Odd\"});",
         "Mode does not exist"},
        {"mm.addParameterTarget({\"ID\": \"Q\", \"Target\": \"Nowhere\", \"Component\": \"Knob\", \"Parameter\": "
         "\"Gain\", \"Mode\": \"Scale\"});",
         "Parameter does not exist"},
        {"mm.addParameterTarget({\"ID\": \"Q\", \"Component\": \"Knob\", \"Parameter\": \"Gain\", \"Mode\": "
         "\"Scale\"});",
         "Parameter does not exist"},
        {"mm.updateValueMode(\"LFO\", \"P\", \"Sideways\");", "invalid value mode Sideways"},
        {"mm.updateConnectionData({\"Source\": \"LFO\"});", "missing target ID"},
        {"mm.setEditCallback(function(t) {});", "You must call this function before adding modulation targets"},
        {"mm.addParameterTarget({\"ID\": \"Q\", \"Target\": \"Globals\", \"Component\": \"Knob\", \"Parameter\": "
         "\"Gain\", \"Mode\": \"Scale\"});",
         "You must declare all modulation targets at onInit"},
    };

    // The table's five calls for Q run after onInit, and each adds a target even when it reports
    // something, so the list at the end has Q five times.
    compileMatrix();

    for (const auto& c : cases)
    {
        // Cleared per row so that a report left by the row before cannot pass for this one.
        clearLastObjectError();
        EXPECT_EQ(run(c.call), "") << c.call;
        EXPECT_EQ(getLastObjectError(), c.report) << c.call;
    }

    // a target added outside onInit is still added; an inert one answers empty
    runCases({{"", "trace(mm.getTargetList())", "[\"P\",\"Q\",\"Q\",\"Q\",\"Q\",\"Q\"]"},
              {"", "mm.connect(\"LFO\", \"Q\", true)", "1"}});
}

TEST_F(ScriptModulationMatrixTest, ParameterTargetsFoldTheirConnections)
{
    struct Case
    {
        const char* mode;
        double intensity;
        bool inverted;
        double base, sourceValue, expected;
    };
    // The rows fit these rules, with v as the source value, or 1 - v when inverted. Scale gives
    // base * (1 - intensity + intensity * v), so 0.8 * 0.5 = 0.4 in the third row. Unipolar gives
    // base + intensity * v, and Bipolar base + intensity * (2v - 1). The result stays within 0..1:
    // the sixth row adds 0.5 + 1.0 and expects 1.0.
    const Case cases[] = {
        {"Scale", 1.0, false, 0.5, 0.0, 0.0},   {"Scale", 1.0, false, 0.5, 1.0, 0.5},
        {"Scale", 0.5, false, 0.8, 0.0, 0.4},   {"Unipolar", 0.5, true, 0.5, 0.0, 1.0},
        {"Unipolar", 0.5, true, 0.5, 1.0, 0.5}, {"Unipolar", 1.0, true, 0.5, 0.0, 1.0},
        {"Bipolar", 1.0, false, 0.5, 0.5, 0.5}, {"Bipolar", 1.0, false, 0.5, 1.0, 1.0},
        {"Bipolar", 0.5, false, 0.5, 0.0, 0.0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.mode) + " " + juce::String(c.intensity) + " base " + juce::String(c.base) +
                     " value " + juce::String(c.sourceValue));
        // A new matrix per row leaves no connection or base value of the row before. P is declared
        // as Scale, and the row's own mode comes with updateConnectionData.
        compileMatrix("Scale");
        popupOf("Knob")->valueFunction(c.base);
        EXPECT_EQ(run(juce::String("mm.connect(\"LFO\", \"P\", true);") +
                      "mm.updateConnectionData({\"Source\": \"LFO\", \"Target\": \"P\", \"Mode\": \"" + c.mode +
                      "\", \"Intensity\": " + juce::String(c.intensity) +
                      ", \"Inverted\": " + (c.inverted ? "true" : "false") + "});"),
                  "");
        // No block is rendered: the value goes into the cable directly, and the gain must have
        // followed by the next line, without the message loop.
        cableOf("LFO").sendValue(nullptr, c.sourceValue);
        EXPECT_NEAR(gain(), c.expected, 1e-6);
    }
}

TEST_F(ScriptModulationMatrixTest, ComponentValueDrivesTheParameterOnlyWhenItChanges)
{
    compileMatrix();
    auto* popup = popupOf("Knob");
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->targetId, "P");
    EXPECT_EQ(popup->sourceNames.joinIntoString(","), "LFO,Velocity,Env,LFO2");
    EXPECT_FALSE(popup->editFunction) << "made before any edit callback";

    popup->valueFunction(0.25);
    EXPECT_FLOAT_EQ(gain(), 0.25f);

    // Changes the gain without going through the popup. If 0.25 were applied again, the gain would
    // fall back to it. getModValue then reports the parameter's 0.5, not the popup's last value.
    container->setAttribute(ModulatorSynth::Gain, 0.5f, dispatch::DispatchType::dontSendNotification);
    popup->valueFunction(0.25);
    EXPECT_FLOAT_EQ(gain(), 0.5f) << "the same value again sets nothing";
    EXPECT_NEAR(static_cast<double>(value("mm.getModValue(\"Knob\")")), 0.5, 1e-6);

    // the popup's toggle and query go through the matrix
    popup->toggleFunction(1, true);
    // Index 1 is Velocity in sourceNames. With true as the second argument the query asks whether
    // the source is connected, with false whether it could be.
    EXPECT_TRUE(popup->queryFunction(1, true));
    EXPECT_FALSE(popup->queryFunction(0, true));
    EXPECT_TRUE(popup->queryFunction(0, false)) << "a parameter target takes any number of sources";
}

TEST_F(ScriptModulationMatrixTest, TheRangeComesFromTheComponent)
{
    struct Case
    {
        const char* setup;
        float attribute;
        double expected;
    };
    // In the second row the middle position lies outside the range and has no effect: the range
    // stays linear and (10010 - 20) / 19980 is 0.5. The third is plain 2.5 / 10.
    const Case cases[] = {
        // skew ln 0.5 / ln(980 / 19980) puts 1000 in the middle
        {"K2.set(\"min\", 20); K2.set(\"max\", 20000); K2.set(\"middlePosition\", 1000);", 1000.0f, 0.5},
        {"K2.set(\"min\", 20); K2.set(\"max\", 20000); K2.set(\"middlePosition\", 30000);", 10010.0f, 0.5},
        {"K2.set(\"min\", 0); K2.set(\"max\", 10);", 2.5f, 0.25},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.setup);
        compileMatrix("Scale", juce::String("const var K2 = Content.addKnob(\"K2\", 0, 0); K2.set(\"stepSize\", 0);") +
                                   c.setup +
                                   "mm.addParameterTarget({\"ID\": \"R\", \"Target\": \"Globals\", "
                                   "\"Parameter\": \"Gain\", \"Component\": \"K2\", \"Mode\": \"Scale\"});");
        container->setAttribute(ModulatorSynth::Gain, c.attribute, dispatch::DispatchType::dontSendNotification);
        EXPECT_NEAR(static_cast<double>(value("mm.getModValue(\"K2\")")), c.expected, 1e-4);
    }
}

TEST_F(ScriptModulationMatrixTest, ConnectionsAreKeptPerSourceInOrder)
{
    // Unipolar makes the connections add up, which the sum at the end relies on.
    compileMatrix("Unipolar");

    // Connecting twice answers 1 but keeps a single entry, while canConnect turns 0 once the
    // connection exists. Setting a mode the connection already has answers 0, as does an edit for
    // an unknown source. The list keeps the order of connecting, and taking Velocity out leaves
    // LFO and Env in place.
    runCases({
        {"", "mm.connect(\"LFO\", \"P\", true)", "1"},
        {"", "mm.connect(\"LFO\", \"P\", true)", "1"},
        {"", "mm.canConnect(\"LFO\", \"P\")", "0"},
        {"", "mm.canConnect(\"Env\", \"P\")", "1"},
        {"mm.connect(\"Velocity\", \"P\", true); mm.connect(\"Env\", \"P\", true);",
         "mm.getConnectionData(\"Knob\").map(function(e) { return e.Source; }).join(\",\")", "LFO,Velocity,Env"},
        {"", "mm.updateValueMode(\"LFO\", \"P\", \"Unipolar\")", "1"},
        {"", "mm.updateValueMode(\"LFO\", \"P\", \"Unipolar\")", "0"},
        {"", "mm.updateIntensity(\"Nope\", \"P\", 0.5)", "0"},
        {"", "mm.connect(\"Velocity\", \"P\", false)", "1"},
        {"", "mm.getConnectionData(\"\").map(function(e) { return e.Source; }).join(\",\")", "LFO,Env"},
        {"", "trace([mm.getConnectionData(\"\")[0]])",
         "[{\"Source\":\"LFO\",\"Target\":\"P\",\"Intensity\":1.0,\"Inverted\":false,\"Mode\":\"Unipolar\"}]"},
        {"", "mm.getIntensitySliderData(\"Velocity\", \"P\").MinValue", "0.0"},
        {"", "mm.getIntensitySliderData(\"LFO\", \"P\").MinValue", "-1.0"},
        {"", "mm.getValueModeData(\"LFO\", \"P\").Value", "Unipolar"},
    });

    EXPECT_EQ(takeEvents(), "Delete:Velocity>P") << "the events delivered once, the last of them";

    // the first and third still modulate: 0 + 0.2 + 0.3
    popupOf("Knob")->valueFunction(0.0);
    // Velocity was disconnected above. If it still counted, the sum would be 1.4 and the gain
    // would not be 0.5.
    cableOf("Velocity").sendValue(nullptr, 0.9);
    cableOf("LFO").sendValue(nullptr, 0.2);
    cableOf("Env").sendValue(nullptr, 0.3);
    EXPECT_NEAR(gain(), 0.5, 1e-6);
}

TEST_F(ScriptModulationMatrixTest, EventsReachTheCallbackCoalesced)
{
    compileMatrix();

    EXPECT_EQ(run("mm.connect(\"LFO\", \"P\", true); mm.updateIntensity(\"LFO\", \"P\", 0.5);"), "");
    // The Add from connect gives way to the intensity change that follows it in the same run: two
    // edits, one event.
    EXPECT_EQ(takeEvents(), "Intensity:LFO>P");

    EXPECT_EQ(run("mm.clearAllConnections();"), "");
    EXPECT_EQ(takeEvents(), "Rebuild:>");
    EXPECT_TRUE(lfo->isBypassed());
}

TEST_F(ScriptModulationMatrixTest, StateTextRoundTripsWithOneRebuild)
{
    compileMatrix();
    // The update takes an array as well as a single object, and the intensity as an object with a
    // Value as well as a number. before keeps the expected list as text for both comparisons
    // below.
    ASSERT_EQ(run("mm.connect(\"LFO\", \"P\", true); mm.connect(\"Env\", \"P\", true);"
                  "mm.updateConnectionData([{\"Source\": \"LFO\", \"Target\": \"P\", \"Intensity\": "
                  "{\"Value\": 0.25}, \"Inverted\": true, \"Mode\": \"Bipolar\"}]);"
                  "var saved = mm.toBase64(); var before = trace(mm.getConnectionData(\"\"));"),
              "");
    takeEvents();

    runCases({
        {"mm.clearAllConnections();", "mm.getConnectionData(\"\").length", "0"},
        {"mm.fromBase64(saved);", "trace(mm.getConnectionData(\"\")) == before", "1"},
    });
    EXPECT_EQ(takeEvents(), "Rebuild:>");
    EXPECT_EQ(eval("mm.getConnectionData(\"\")[0].Intensity"), "0.25");

    // a user preset stores the same tree and loads it with one rebuild
    juce::ValueTree preset("Preset");
    auto& handler = mc.getUserPresetHandler();
    ASSERT_TRUE(handler.saveStateManager(preset, "ModulationMatrix"));
    EXPECT_EQ(preset.getChildWithName("ModulationMatrix").getNumChildren(), 2);
    EXPECT_EQ(run("mm.clearAllConnections();"), "");
    // Drops the event of the clear, so that the Rebuild read next belongs to the restore.
    takeEvents();
    handler.restoreStateManager(preset, "ModulationMatrix");
    EXPECT_EQ(eval("trace(mm.getConnectionData(\"\")) == before"), "1");
    EXPECT_EQ(takeEvents(), "Rebuild:>");

    // text that is no state clears; an unknown target or source is skipped
    runCases({
        {"mm.fromBase64(\"garbage\");", "mm.getConnectionData(\"\").length", "0"},
    });

    // Built by hand with names this matrix does not know. Of the three connections, Env to P is
    // the only one with both ends known, and it loads without an intensity or mode given.
    juce::ValueTree other("ModulationMatrix");
    for (const auto* target : {"Elsewhere", "P"})
        other.appendChild(juce::ValueTree("Connection", {{"Source", "Env"}, {"Target", target}}), nullptr);
    other.appendChild(juce::ValueTree("Connection", {{"Source", "Ghost"}, {"Target", "P"}}), nullptr);
    matrix->restoreFromValueTree(other);
    EXPECT_EQ(eval("mm.getConnectionData(\"\").map(function(e) { return e.Source; }).join(\",\")"), "Env");
}

TEST_F(ScriptModulationMatrixTest, EditsUndoOnTheControlUndoManager)
{
    compileMatrix();
    auto* um = mc.getControlUndoManager();
    ASSERT_EQ(run("mm.setUseUndoManager(true);"), "");

    // JUCE's UndoManager takes back a whole transaction at once, so each edit that must be undone
    // on its own starts a new one.
    um->beginNewTransaction();
    EXPECT_EQ(eval("mm.connect(\"LFO\", \"P\", true)"), "1");
    takeEvents();
    um->undo();
    // Undo reports the reverse edit: taking back a connect arrives as Delete, and the redo as Add.
    EXPECT_EQ(takeEvents(), "Delete:LFO>P");
    um->redo();
    EXPECT_EQ(takeEvents(), "Add:LFO>P");

    um->beginNewTransaction();
    EXPECT_EQ(run("mm.updateIntensity(\"LFO\", \"P\", 0.5);"), "");
    um->beginNewTransaction();
    EXPECT_EQ(run("mm.updateIntensity(\"LFO\", \"P\", 0.8);"), "");
    takeEvents();
    // Takes back only the step from 0.5 to 0.8, so the earlier intensity returns and the
    // connection stays.
    um->undo();
    EXPECT_EQ(eval("mm.getIntensitySliderData(\"LFO\", \"P\").Value"), "0.5");
    EXPECT_EQ(takeEvents(), "Intensity:LFO>P");

    um->beginNewTransaction();
    EXPECT_EQ(run("mm.clearAllConnections();"), "");
    takeEvents();
    um->undo();
    EXPECT_EQ(eval("mm.getConnectionData(\"\").length"), "1");
    EXPECT_EQ(takeEvents(), "Rebuild:>");

    // a toggle from the popup makes one undo action too
    um->beginNewTransaction();
    // Index 2 is Env, so this adds a second connection next to LFO.
    popupOf("Knob")->toggleFunction(2, true);
    EXPECT_EQ(eval("mm.getConnectionData(\"\").length"), "2");
    um->undo();
    EXPECT_EQ(eval("mm.getConnectionData(\"\").length"), "1");
}

TEST_F(ScriptModulationMatrixTest, ModulatorTargetsConnectThroughSlotModulators)
{
    // Slots lists the numbers of voice-start, time-variant and envelope slots, so G gets two, one
    // and none.
    const juce::String targets =
        "const var Pitch = Content.addKnob(\"Pitch\", 0, 0); Pitch.set(\"stepSize\", 0.5);\n"
        "mm.addModulatorTarget({\"ID\": \"G\", \"Target\": \"Master Chain\", \"Chain\": mm.Gain, "
        "\"Component\": \"Knob\", \"Slots\": [2, 1, 0]});\n"
        "mm.addModulatorTarget({\"ID\": \"T\", \"Target\": \"Master Chain\", \"Chain\": mm.Pitch, "
        "\"Component\": \"Pitch\", \"Slots\": [0, 1]});\n";
    compileMatrix("Scale", targets);

    auto slotIds = [this](int chainIndex)
    {
        juce::StringArray ids;
        auto* chain = mc.getChain().getChild(chainIndex);

        for (int i = 0; i < chain->getNumChildren(); ++i)
            ids.add(chain->getChild(i)->getId());

        return ids.joinIntoString(",");
    };

    EXPECT_EQ(slotIds(ModulatorSynth::GainChain), "G VS0,G VS1,G TV0");
    EXPECT_EQ(slotIds(ModulatorSynth::PitchChain), "T TV0") << "a short Slots array counts the missing family as 0";

    // A source needs a free slot of its own family: Env has none in G, LFO takes the one
    // time-variant slot, and LFO2 is then refused. The data lists the slots in chain order, so
    // Velocity comes before LFO though it connected later. Disconnecting twice answers 0 the
    // second time.
    runCases({
        {"", "mm.canConnect(\"Env\", \"G\")", "0"},
        {"", "mm.canConnect(\"LFO\", \"G\")", "1"},
        {"", "mm.connect(\"LFO\", \"G\", true)", "1"},
        {"", "mm.connect(\"LFO\", \"G\", true)", "1"},
        {"", "mm.canConnect(\"LFO\", \"G\")", "0"},
        {"", "mm.connect(\"LFO2\", \"G\", true)", "0"},
        {"", "mm.connect(\"Velocity\", \"G\", true)", "1"},
        {"mm.updateIntensity(\"LFO\", \"G\", 0.5);",
         "trace(mm.getConnectionData(\"Knob\").filter(function(e) { return e.Target == \"G\"; }))",
         "[{\"Source\":\"Velocity\",\"Target\":\"G\",\"Mode\":\"Scale\",\"Intensity\":1.0,\"Inverted\":0},"
         "{\"Source\":\"LFO\",\"Target\":\"G\",\"Mode\":\"Scale\",\"Intensity\":0.5,\"Inverted\":0}]"},
        {"", "trace(mm.getValueModeData(\"LFO\", \"G\").items)", "[\"Scale\"]"},
        {"", "mm.getIntensitySliderData(\"LFO2\", \"T\").MinValue", "-12.0"},
        {"", "mm.getIntensitySliderData(\"LFO2\", \"T\").StepSize", "0.5"},
        {"", "mm.connect(\"LFO2\", \"T\", true)", "1"},
        {"", "mm.updateValueMode(\"LFO2\", \"T\", \"Unipolar\")", "1"},
        {"", "mm.updateValueMode(\"LFO2\", \"T\", \"Unipolar\")", "0"},
        {"", "mm.getValueModeData(\"LFO2\", \"T\").Value", "Unipolar"},
        {"", "mm.connect(\"LFO\", \"G\", false)", "1"},
        {"", "mm.connect(\"LFO\", \"G\", false)", "0"},
    });

    // a saved state brings the slots' sources, intensity and inversion back
    ASSERT_EQ(run("mm.updateConnectionData({\"Source\": \"Velocity\", \"Target\": \"G\", \"Mode\": \"Scale\", "
                  "\"Intensity\": 0.25, \"Inverted\": 1}); var saved = mm.toBase64(); "
                  "var before = trace(mm.getConnectionData(\"\"));"),
              "");
    // At this point Velocity feeds G and LFO2 feeds T, so the saved text has to restore both
    // targets.
    runCases({{"mm.clearAllConnections();", "mm.getConnectionData(\"\").length", "0"},
              {"mm.fromBase64(saved);", "trace(mm.getConnectionData(\"\")) == before", "1"}});

    // a recompiled script finds its slot modulators again
    compileMatrix("Scale", targets);
    // Still three names: slots added anew on each compile would make six.
    EXPECT_EQ(slotIds(ModulatorSynth::GainChain), "G VS0,G VS1,G TV0");
}

TEST_F(ScriptModulationMatrixTest, FrequencyTargetsMoveConnectionsBetweenTheFilterChains)
{
    auto* filter = new PolyFilterEffect(&mc, "Filter", 16);
    mc.getChain().getEffectChain()->getHandler()->add(filter, nullptr);

    compileMatrix("Scale", "mm.addModulatorTarget({\"ID\": \"F\", \"Target\": \"Filter\", \"Chain\": "
                           "mm.Frequency, \"Component\": \"Knob\", \"Slots\": [1, 1, 0]});\n");

    const auto idsOf = [filter](int chainIndex)
    {
        juce::StringArray ids;
        auto* chain = filter->getChild(chainIndex);

        for (int i = 0; i < chain->getNumChildren(); ++i)
            ids.add(chain->getChild(i)->getId());

        return ids.joinIntoString(",");
    };

    // Each slot has a partner in the bipolar chain, marked Add in its name, which takes the source
    // in the additive modes.
    EXPECT_EQ(idsOf(PolyFilterEffect::FrequencyChain), "F VS0,F TV0");
    EXPECT_EQ(idsOf(PolyFilterEffect::BipolarFrequencyChain), "F VSAdd0,F TVAdd0");
    EXPECT_EQ(filter->getAttribute(PolyFilterEffect::BipolarIntensity), 1.0f);

    // The second child of each chain is the time-variant slot, the family of LFO: F TV0 and its
    // partner F TVAdd0.
    auto* scaleSlot = dynamic_cast<GlobalModulator*>(filter->getChild(0)->getChild(1));
    auto* partner = dynamic_cast<GlobalModulator*>(filter->getChild(2)->getChild(1));
    ASSERT_NE(scaleSlot, nullptr);
    ASSERT_NE(partner, nullptr);

    // Scale connections live in the frequency chain, Unipolar and Bipolar ones in the bipolar
    // chain, so changing from Scale to Bipolar hands the source to the partner slot.
    runCases({
        {"", "trace(mm.getValueModeData(\"LFO\", \"F\").items)", "[\"Scale\",\"Unipolar\",\"Bipolar\"]"},
        {"", "mm.connect(\"LFO\", \"F\", true)", "1"},
        {"", "mm.getValueModeData(\"LFO\", \"F\").Value", "Scale"},
        {"", "mm.updateValueMode(\"LFO\", \"F\", \"Bipolar\")", "1"},
        {"", "mm.getValueModeData(\"LFO\", \"F\").Value", "Bipolar"},
        {"", "mm.getIntensitySliderData(\"LFO\", \"F\").MinValue", "-1"},
    });

    EXPECT_EQ(scaleSlot->getSourceModulator(), nullptr) << "the frequency-chain slot lets go";
    EXPECT_TRUE(dynamic_cast<Processor*>(scaleSlot)->isBypassed());
    EXPECT_EQ(partner->getSourceModulator(), lfo);
    EXPECT_TRUE(dynamic_cast<Modulation*>(partner)->isBipolar());

    ASSERT_EQ(run("mm.updateValueMode(\"LFO\", \"F\", \"Unipolar\");"), "");
    EXPECT_EQ(partner->getSourceModulator(), lfo) << "between additive modes nothing moves";
    EXPECT_FALSE(dynamic_cast<Modulation*>(partner)->isBipolar());

    // a restored entry that moves the connection back inverts the modulator that holds it
    ASSERT_EQ(run("mm.updateConnectionData({\"Source\": \"LFO\", \"Target\": \"F\", \"Mode\": \"Scale\", "
                  "\"Intensity\": 0.5, \"Inverted\": 1});"),
              "");
    EXPECT_EQ(scaleSlot->getSourceModulator(), lfo);
    EXPECT_EQ(partner->getSourceModulator(), nullptr);
    // The inversion has to land on the slot that holds the source after the move; on the partner,
    // which has just lost it, it would have no effect.
    EXPECT_EQ(dynamic_cast<Processor*>(scaleSlot)->getAttribute(GlobalModulator::Inverted), 1.0f);
    runCases({{"", "trace(mm.getConnectionData(\"\"))",
               "[{\"Source\":\"LFO\",\"Target\":\"F\",\"Mode\":\"Scale\",\"Intensity\":0.5,\"Inverted\":1}]"}});
}

TEST_F(ScriptModulationMatrixTest, RenderedSourceReachesTheParameterWithoutAllocating)
{
    compileMatrix();
    ASSERT_EQ(run("mm.connect(\"LFO\", \"P\", true);"), "");
    popupOf("Knob")->valueFunction(0.8);
    mc.prepareToPlay(48000.0, 256);
    runMessageLoopFor(50);

    juce::AudioBuffer<float> out(2, 256);
    RunaEventBuffer events;
    // Rendered once before counting, so that whatever is allocated on first use is not counted.
    container->renderBlock(out, events);

    long numAllocations = -1;
    {
        // Covers the render loop alone. The count is read before the scope ends, and the test
        // macros, which may allocate, come after it.
        const ScopedAllocationCounter counter;

        for (int i = 0; i < 8; ++i)
        {
            // The start value climbs from 0.25 to 0.6 over the eight blocks. With the same value
            // each time, the parameter might not be set again, and that path would go uncounted.
            lfo->start = 0.25f + 0.05f * static_cast<float>(i);
            out.clear();
            container->renderBlock(out, events);
        }

        numAllocations = counter.getNumAllocations();
    }

    EXPECT_EQ(numAllocations, 0);
    // Scale: the knob's 0.8 times what the ramp sent last, on the knob's 0.01 steps
    EXPECT_GT(cableOf("LFO").getValue(), 0.5);
    EXPECT_NEAR(gain(), 0.8 * cableOf("LFO").getValue(), 0.01);
}

TEST_F(ScriptModulationMatrixTest, ScriptThreadEditsWhileRendering)
{
    compileMatrix();
    mc.prepareToPlay(48000.0, 256);
    runMessageLoopFor(50);

    std::atomic<bool> done{false};
    // Renders without pause until done is set and also sends into the Env cable directly, so
    // values arrive while the connections change. The buffers belong to this thread alone.
    std::thread audio(
        [&]
        {
            juce::AudioBuffer<float> out(2, 256);
            RunaEventBuffer events;

            while (!done.load())
            {
                out.clear();
                container->renderBlock(out, events);
                cableOf("Env").sendValue(nullptr, 0.5);
            }
        });

    const char* const sources[] = {"LFO", "Velocity", "Env"};

    // Three sources against four cases repeat after 12 rounds, so each source meets each case.
    // Round 2 already changes the intensity of Env before it was ever connected, which has to be
    // tolerated too.
    for (int i = 0; i < 1000; ++i)
    {
        const juce::String s = sources[i % 3];

        switch (i % 4)
        {
        case 0:
        case 1:
            matrix->connect(s, "P", true);
            break;
        case 2:
            matrix->updateIntensity(s, "P", static_cast<float>(i % 10) / 10.0f);
            break;
        default:
            matrix->connect(s, "P", false);
            break;
        }
    }

    done.store(true);
    // The thread uses this test's locals by reference, and destroying a std::thread that was not
    // joined ends the program, so nothing between its start and this line may return early.
    audio.join();
    // No value is checked. Bad sharing between the threads would show as a crash, a hang or a
    // thread sanitizer report.
    SUCCEED();
}

} // namespace
} // namespace test
} // namespace runa
