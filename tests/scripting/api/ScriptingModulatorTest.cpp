// The modulator handle as scripts use it: intensity by mode, the bipolar
// flag, element access, the table-processor view and a removed modulator.

#include "scripting/api/ScriptingModulator.h"
#include "scripting/api/ScriptingTableProcessor.h"

#include "modules/doc/ProcessorHelpers.h"
#include "modules/modulators/Modulation.h"
#include "modules/modulators/Modulator.h"
#include "modules/modulators/ModulatorChain.h"
#include "modules/synth/ModulatorSynthChain.h"
#include "tests/scripting/api/HandleScriptFixture.h"

namespace runa
{
namespace
{

class ScriptingModulatorTest : public test::HandleScriptTest
{
protected:
    void SetUp() override
    {
        compileOk("const var g = Synth.addModulator(1, 'Velocity', 'Vel');"
                  "const var p = Synth.addModulator(2, 'Constant', 'Pitch');"
                  "const var pan = Synth.addModulator(1, 'Constant', 'Pan');"
                  "const var arr = Synth.addModulator(1, 'ArrayModulator', 'Arr');"
                  "const var found = Synth.getModulator('Vel');"
                  "const var chain = found.getModulatorChain(99);");

        modulation("Pan")->setMode(Modulation::PanMode);
    }

    Modulation* modulation(const juce::String& id)
    {
        return dynamic_cast<Modulation*>(ProcessorHelpers::findProcessorById(&mc.getChain(), id));
    }
};

TEST_F(ScriptingModulatorTest, IntensityIsLimitedByMode)
{
    struct IntensityCase
    {
        const char* handle;
        const char* id;
        float value;
        float stored;
        const char* read;
    };

    const IntensityCase cases[] = {
        {"g", "Vel", 1.5f, 1.0f, "1.0"},      {"g", "Vel", -0.2f, 0.0f, "0.0"},
        {"g", "Vel", 0.25f, 0.25f, "0.25"},   {"p", "Pitch", 24.0f, 1.0f, "12.0"},
        {"p", "Pitch", -6.0f, -0.5f, "-6.0"}, {"p", "Pitch", 7.0f, 7.0f / 12.0f, "7.0"},
        {"pan", "Pan", -3.0f, -1.0f, "-1.0"}, {"pan", "Pan", 0.5f, 0.5f, "0.5"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.handle) + " " + juce::String(c.value));
        EXPECT_EQ(run(juce::String(c.handle) + ".setIntensity(" + juce::String(c.value) + ");"), "");
        EXPECT_FLOAT_EQ(modulation(c.id)->getIntensity(), c.stored);
        EXPECT_EQ(eval(juce::String(c.handle) + ".getIntensity()"), c.read);
    }
}

TEST_F(ScriptingModulatorTest, ScriptCallsOnALiveModulator)
{
    auto* vel = ProcessorHelpers::findProcessorById(&mc.getChain(), "Vel");
    ASSERT_NE(vel, nullptr);
    vel->setOutputValue(0.75f);

    runCases({
        {"", "g.getType()", "Velocity"},
        {"", "found.getId()", "Vel"},
        {"", "g.isBipolar()", "0"},
        {"g.setIsBipolar(true)", "g.isBipolar()", "1"},
        {"", "g.getCurrentLevel()", "0.75"},
        {"", "g[2]", "1.0"},
        {"g[1] = 1", "g.getAttribute(1)", "1.0"},
        {"g['DecibelMode'] = 1", "g.getAttribute(2)", "1.0"},
        {"g['NoSuchAttribute'] = 1", "g.getAttribute(0)", "0.0"},
        {"", "g.getAttributeIndex('UseTable')", "1"},
        {"", "typeof arr.asTableProcessor()", "undefined"},
        {"", "g.asTableProcessor().exportAsBase64(0)", ""},
        {"", "g.connectToGlobalModulator('Global Modulator Container', 'LFO')", "0"},
        {"", "g.getGlobalModulatorId()", ""},
        {"", "chain.getId()", ""},
    });

    EXPECT_FLOAT_EQ(vel->getAttribute(1), 1.0f);
    auto handle = objectOf<ScriptingObjects::ScriptingModulator>("g");
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle->debugValueText(), "0.75");

    auto tables = objectOf<ScriptingObjects::ScriptingTableProcessor>("g.asTableProcessor()");
    ASSERT_NE(tables, nullptr);
    EXPECT_EQ(tables->instanceId().toString(), "Vel");
}

TEST_F(ScriptingModulatorTest, ARemovedModulatorAnswersNeutrallyButItsKeysThrow)
{
    auto* vel = ProcessorHelpers::findProcessorById(&mc.getChain(), "Vel");
    mc.getChain().getGainChain()->getHandler()->remove(vel, true);
    runMessageLoop(50);

    runCases({
        {"g.setIntensity(0.5)", "g.getIntensity()", "0.0"},
        {"g.setIsBipolar(true)", "g.isBipolar()", "0"},
        {"", "g.getType()", ""},
        {"", "g.getCurrentLevel()", "0.0"},
        {"g[0] = 1", "g[0]", "1.0"},
        {"", "g.getGlobalModulatorId()", ""},
        {"", "g.connectToGlobalModulator('a', 'b')", "0"},
    });

    auto tables = objectOf<ScriptingObjects::ScriptingTableProcessor>("g.asTableProcessor()");
    ASSERT_NE(tables, nullptr);
    EXPECT_EQ(tables->getModule(), nullptr);
    EXPECT_EQ(tables->objectTypeId().toString(), "TableProcessor");
    EXPECT_EQ(objectOf<ScriptingObjects::ScriptingModulator>("g")->debugValueText(), "0.0");

    EXPECT_TRUE(run("g['UseTable'] = 1;").contains("Modulator does not exist"));
    EXPECT_TRUE(run("var x = g['UseTable'];").contains("Modulator does not exist"));
}

} // namespace
} // namespace runa
