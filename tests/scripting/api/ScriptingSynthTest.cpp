// Synth and MIDI-processor handles as scripts use them: children by index
// only during onInit, component attributes of a script processor, element
// access and the answers of removed modules.

#include "scripting/api/ScriptingSynth.h"
#include "scripting/api/ScriptingMidiProcessor.h"

#include "modules/midi/MidiProcessorChain.h"
#include "modules/midi/MidiProcessorFactoryType.h"
#include "modules/synth/ModulatorSynthChain.h"
#include "tests/modules/synth/TestSynths.h"
#include "tests/scripting/api/HandleScriptFixture.h"

namespace runa
{
namespace
{

// Checks script handles to synths and MIDI processors, including handles whose module has gone.
// SetUp adds a child synth and a transposer to the main chain and compiles a script that looks
// them up while onInit runs, along with indices that do not exist. The tests then query these
// handles, write attributes through them and finally remove both modules while the script still
// holds its handles.
class ScriptingSynthTest : public test::HandleScriptTest
{
protected:
    void SetUp() override
    {
        // Both modules are handed over to the chain; the members are plain pointers that become
        // invalid when a test removes the modules.
        child = new test::TestSynth(&mc, "Child", 2, false);
        mc.getChain().getHandler()->add(child, nullptr);

        MidiProcessorFactoryType factory(&mc.getChain());
        transposer = factory.createProcessor(juce::Identifier("Transposer"), "Tr");
        ASSERT_NE(transposer, nullptr);
        mc.getChain().getMidiProcessorChain()->getHandler()->add(transposer, nullptr);

        // The master chain has one child, so index 0 is valid while -1 and 1 are not. The function
        // later makes the same call as the line for child, but the tests run it after onInit has
        // finished.
        compileOk("const var knobs = [Content.addKnob('A', 0, 0), Content.addKnob('B', 0, 0),"
                  "                   Content.addKnob('C', 0, 0)];"
                  "const var master = Synth.getChildSynth('Master Chain');"
                  "const var child = master.getChildSynthByIndex(0);"
                  "const var negative = master.getChildSynthByIndex(-1);"
                  "const var past = master.getChildSynthByIndex(1);"
                  "const var leaf = child.getChildSynthByIndex(0);"
                  "const var iface = Synth.getMidiProcessor('Interface');"
                  "const var tr = Synth.getMidiProcessor('Tr');"
                  "function later() { return master.getChildSynthByIndex(0); }");
    }

    test::TestSynth* child = nullptr;
    Processor* transposer = nullptr;
};

TEST_F(ScriptingSynthTest, ChildrenByIndexOnlyDuringOnInit)
{
    // A lookup that fails still returns an object with an empty id, so scripts need no check
    // before calling a method. The casts work differently: asSampler and asMidiPlayer return
    // undefined for a living module of another type.
    runCases({
        {"", "child.getId()", "Child"},
        {"", "negative.getId()", ""},
        {"", "past.getId()", ""},
        {"", "leaf.getId()", ""},
        {"", "later().getId()", ""},
        {"", "typeof later()", "object"},
        {"", "typeof child.asSampler()", "undefined"},
        {"", "typeof tr.asMidiPlayer()", "undefined"},
        {"", "child.getCurrentLevel(true)", "0.0"},
        {"", "master.getRoutingMatrix().NumInputs", "2"},
        {"", "master.getModulatorChain(1).getId() != ''", "1"},
    });

    auto invalid = objectOf<ScriptingObjects::ScriptingSynth>("later()");
    ASSERT_NE(invalid, nullptr);
    EXPECT_EQ(invalid->getModule(), nullptr);
}

TEST_F(ScriptingSynthTest, AScriptProcessorsAttributesAreItsComponents)
{
    // The attribute index is the position of the component, so 2 is knob C, and a component name
    // works as well; an unknown name is ignored and knob A keeps 0.25. Brackets write an attribute
    // but do not read it back: iface[1] and tr[0] give 1.0 although 0.5 and 12 were written.
    // Reading takes getAttribute.
    runCases({
        {"", "iface.getNumAttributes()", "3"},
        {"iface.setAttribute(2, 1)", "knobs[2].getValue()", "1.0"},
        {"iface[1] = 0.5", "knobs[1].getValue()", "0.5"},
        {"", "iface[1]", "1.0"},
        {"iface['A'] = 0.25", "knobs[0].getValue()", "0.25"},
        {"iface['NoSuchKnob'] = 0.75", "knobs[0].getValue()", "0.25"},
        {"tr[0] = 12", "tr.getAttribute(0)", "12.0"},
        {"", "tr[0]", "1.0"},
    });
}

TEST_F(ScriptingSynthTest, RemovedModulesAnswerNeutrally)
{
    // After these calls the tests may use the script handles but not the two member pointers.
    mc.getChain().getHandler()->remove(child, true);
    mc.getChain().getMidiProcessorChain()->getHandler()->remove(transposer, true);
    runMessageLoop(50);

    // Writing to a removed module is ignored without an error, and its attribute then reads 0.0.
    // asSampler now returns an object, unlike for the living child, and that object reports no mic
    // positions.
    runCases({
        {"", "child.getId()", ""},
        {"", "child.getCurrentLevel(false)", "0.0"},
        {"", "typeof child.asSampler()", "object"},
        {"", "child.asSampler().getNumMicPositions()", "0"},
        {"", "child.getRoutingMatrix().NumInputs", "-1"},
        {"", "child.getRoutingMatrix().NumOutputs", "-1"},
        {"tr[0] = 12", "tr.getAttribute(0)", "0.0"},
        {"var k = tr['TransposeAmount'];", "k", "1.0"},
        {"", "typeof tr.asMidiPlayer()", "undefined"},
    });

    auto gone = objectOf<ScriptingObjects::ScriptingMidiProcessor>("tr");
    ASSERT_NE(gone, nullptr);
    // Names are resolved through the module, so even a valid parameter name gives -1 once it is
    // gone.
    EXPECT_EQ(gone->resolveIndex("TransposeAmount"), -1);
}

} // namespace
} // namespace runa
