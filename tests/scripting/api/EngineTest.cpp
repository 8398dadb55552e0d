/*
 * Checks the script-facing Engine object in two ways: by calling its C++ methods directly and by
 * evaluating script expressions that reach them. The first group builds the object by hand around
 * the fixture's script processor and, where script syntax matters, registers it with a local
 * interpreter. The later groups compile code into script processors and evaluate expressions
 * there, so they also cover lookups that need a module tree, project files or a network. Tempo,
 * sample rate and meter values are set on the controller or the root chain before the expressions
 * run, because the expected numbers follow from them.
 */
#include "scripting/api/Engine.h"

#include "frontend/ProjectIdentity.h"
#include "frontend/SampleManager.h"
#include "modules/synth/ModulatorSynthChain.h"
#include "modules/synth/WavetableSynth.h"
#include "resources/files/FrontendHandler.h"
#include "scripting/interpreter/RunaJavascriptEngine.h"
#include "scripting/modules/JavascriptMasterEffect.h"
#include "scripting/objects/ScriptingObject.h"
#include "tests/ScopedConfigHome.h"
#include "tests/scripting/api/ScriptApiFixture.h"
#include "tests/scripting/modules/ScriptEffectFixture.h"
#include "tests/scripting/modules/ScriptModuleFixture.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

// One expression and the number it must give. The text is also printed on failure, since one loop
// runs many rows and the source line alone would not tell which row broke.
struct Case
{
    const char* expression;
    double expected;
};

// Binds an Engine to the fixture's script processor without compiling a script. The object is
// reference counted, so a test can also register it with an interpreter of its own, which goes out
// of scope before this reference does.
class EngineApiTest : public test::ScriptApiTest
{
protected:
    EngineApiTest() : engineApi(new ScriptingApi::Engine(script)) {}

    juce::ReferenceCountedObjectPtr<ScriptingApi::Engine> engineApi;
};

TEST_F(EngineApiTest, BufferSizeOfTheScriptsProcessor)
{
    // Until the processor is prepared there is no block size, and -1 says so. An Engine without a
    // processor gives the same answer below.
    EXPECT_EQ(engineApi->getBufferSize(), -1);

    // Only the script processor is prepared here, not the root chain, so the 256 must come from
    // the processor itself.
    script->prepareToPlay(44100.0, 256);
    EXPECT_EQ(engineApi->getBufferSize(), 256);

    juce::ReferenceCountedObjectPtr<ScriptingApi::Engine> noProcessor(new ScriptingApi::Engine(nullptr));
    EXPECT_EQ(noProcessor->getBufferSize(), -1);
}

TEST_F(EngineApiTest, MasterPeakLevelReadsTheRootsOutputMeters)
{
    root().setOutputDisplayValues(0.25f, 0.75f);

    // Channel 0 selects the first meter value. Both 1 and -3 give the second, so a negative
    // channel is neither an error nor a read outside the pair.
    EXPECT_FLOAT_EQ(engineApi->getMasterPeakLevel(0), 0.25f);
    EXPECT_FLOAT_EQ(engineApi->getMasterPeakLevel(1), 0.75f);
    EXPECT_FLOAT_EQ(engineApi->getMasterPeakLevel(-3), 0.75f);

    // the script's own generator is not the root
    synth->setOutputDisplayValues(1.0f, 1.0f);
    EXPECT_FLOAT_EQ(engineApi->getMasterPeakLevel(0), 0.25f);
}

TEST_F(EngineApiTest, CallsThroughTheInterpreter)
{
    RunaJavascriptEngine engine;
    engine.addApiClass(engineApi.get());

    script->prepareToPlay(48000.0, 128);
    root().setOutputDisplayValues(0.5f, 0.125f);

    EXPECT_EQ(static_cast<int>(engine.evaluateExpression("Engine.getBufferSize()")), 128);
    EXPECT_DOUBLE_EQ(static_cast<double>(engine.evaluateExpression("Engine.getMasterPeakLevel(1)")), 0.125);
    // The script number 0.7 is cut to channel 0 and gives 0.5. Rounding it would select channel 1
    // and give 0.125.
    EXPECT_DOUBLE_EQ(static_cast<double>(engine.evaluateExpression("Engine.getMasterPeakLevel(0.7)")), 0.5);
}

TEST_F(EngineApiTest, TempoAndDeviceFunctionsThroughTheInterpreter)
{
    RunaJavascriptEngine engine;
    engine.addApiClass(engineApi.get());
    // The calls below that take a tempo but no sample rate use this 48000 Hz: two beats at 120 BPM
    // last one second, hence 48000 samples.
    root().prepareToPlay(48000.0, 512);

    const auto number = [&](const char* expression)
    { return static_cast<double>(engine.evaluateExpression(expression)); };

    EXPECT_EQ(engine.evaluateExpression("Engine.getTempoName(12)").toString(), "1/16T");
    // An index that has no tempo yields a readable text instead of a script error.
    EXPECT_EQ(engine.evaluateExpression("Engine.getTempoName(19)").toString(), "Invalid");

    // the controller knows no tempo yet: 120
    mc->setBpm(0.0);
    // Index 5 is a quarter note: 60000 / 120 = 500 ms.
    EXPECT_FLOAT_EQ(static_cast<float>(number("Engine.getMilliSecondsForTempo(5)")), 500.0f);
    mc->setBpm(60.0);
    // Index 0 is a whole note: four beats of 1000 ms at 60 BPM.
    EXPECT_FLOAT_EQ(static_cast<float>(number("Engine.getMilliSecondsForTempo(0)")), 4000.0f);

    // The controller still stands at 60 BPM here, so these rows also prove that the tempo argument
    // wins. With a tempo of 0 one beat is 24000 samples, which is 120 BPM; falling back to the
    // controller's 60 would give 48000.
    const Case cases[] = {
        {"Engine.getSamplesForQuarterBeatsWithTempo(2, 120)", 48000.0},
        {"Engine.getSamplesForQuarterBeatsWithTempo(1, 0)", 24000.0},
        {"Engine.getQuarterBeatsForSamplesWithTempo(48000, 60)", 1.0},
        {"Engine.getQuarterBeatsForMilliSecondsWithTempo(1500, 120)", 3.0},
        {"Engine.getMilliSecondsForQuarterBeatsWithTempo(3, 120)", 1500.0},
    };

    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(number(c.expression), c.expected) << c.expression;

    // The device type is set through a static function and so is shared by the tests of this
    // process. Resetting it keeps an earlier change from altering the values below.
    MainController::resetDeviceType();
    EXPECT_EQ(engine.evaluateExpression("Engine.getDeviceType()").toString(), "Desktop");
    EXPECT_EQ(engine.evaluateExpression("Engine.getDeviceResolution()[2]").toString(), "1024");
    EXPECT_EQ(static_cast<int>(engine.evaluateExpression("Engine.getDeviceResolution().length")), 4);
}

TEST_F(EngineApiTest, ConversionsAt120BpmAnd44100Hz)
{
    RunaJavascriptEngine engine;
    engine.addApiClass(engineApi.get());
    root().prepareToPlay(44100.0, 512);
    mc->setBpm(120.0);

    // One beat lasts 500 ms or 22050 samples here, so 44100 samples are 2 beats and 441 samples
    // are 10 ms. A gain of 0.000001 would be -120 dB but stops at the floor of -100. G8 as note
    // 127 fixes the octave numbering: note 60 is then C3.
    const Case cases[] = {
        {"Engine.getSampleRate()", 44100.0},
        {"Engine.getHostBpm()", 120.0},
        {"Engine.getSamplesForQuarterBeats(1)", 22050.0},
        {"Engine.getQuarterBeatsForSamples(44100)", 2.0},
        {"Engine.getQuarterBeatsForMilliSeconds(1000)", 2.0},
        {"Engine.getMilliSecondsForQuarterBeats(4)", 2000.0},
        {"Engine.getSamplesForMilliSeconds(500)", 22050.0},
        {"Engine.getMilliSecondsForSamples(441)", 10.0},
        {"Engine.getMilliSecondsForTempo(5)", 500.0},
        {"Engine.getMilliSecondsForTempo(0)", 2000.0},
        // a tempo of 0 counts as 120
        {"Engine.getQuarterBeatsForSamplesWithTempo(44100, 0)", 2.0},
        {"Engine.getGainFactorForDecibels(-100)", 0.0},
        {"Engine.getDecibelsForGainFactor(0.000001)", -100.0},
        {"Engine.getMidiNoteFromName('G8')", 127.0},
    };

    for (const auto& c : cases)
        EXPECT_NEAR(static_cast<double>(engine.evaluateExpression(c.expression)), c.expected, 1e-3) << c.expression;

    // 20 * log10(2) is about 6.0206, so a doubled gain is checked more tightly than the rows
    // above.
    EXPECT_NEAR(static_cast<double>(engine.evaluateExpression("Engine.getDecibelsForGainFactor(2)")), 6.0206, 1e-4);
    EXPECT_EQ(engine.evaluateExpression("Engine.getTempoName(4)").toString(), "1/4D");
    EXPECT_EQ(engine.evaluateExpression("Engine.getMidiNoteName(128)").toString(), "");

    // host tempo 0 also counts as 120
    mc->setBpm(0.0);
    EXPECT_DOUBLE_EQ(static_cast<double>(engine.evaluateExpression("Engine.getSamplesForQuarterBeats(1)")), 22050.0);
}

TEST_F(EngineApiTest, BlockSizeAndMinimumSampleRateLimits)
{
    RunaJavascriptEngine engine;
    engine.addApiClass(engineApi.get());

    // Hides the outer Case inside this test, because the block sizes are compared as whole
    // numbers.
    struct Case
    {
        const char* expression;
        int maximumBlockSize;
    };

    // Requests are moved into the range 16 to 512 instead of being refused: 8 is raised to 16 and
    // 4096 is lowered to 512.
    for (const Case c : {Case{"Engine.setMaximumBlockSize(8)", 16}, Case{"Engine.setMaximumBlockSize(4096)", 512}})
    {
        engine.evaluateExpression(c.expression);
        EXPECT_EQ(mc->getMaximumBlockSize(), c.maximumBlockSize) << c.expression;
    }

    // The minimum rate has a lower limit of 1, so 0 can't be stored and later used as a divisor.
    // 96000 is kept as given.
    engine.evaluateExpression("Engine.setMinimumSampleRate(0)");
    EXPECT_DOUBLE_EQ(mc->getMinimumSampleRate(), 1.0);
    engine.evaluateExpression("Engine.setMinimumSampleRate(96000)");
    EXPECT_DOUBLE_EQ(mc->getMinimumSampleRate(), 96000.0);
}

TEST_F(EngineApiTest, ObjectsForgetTheirDeletedProcessor)
{
    // Passing false takes the processor out of the chain without deleting it, so the test decides
    // when it dies. The pointer is cleared afterwards so that nothing in the fixture uses the
    // freed object.
    synth->getMidiProcessorChain()->getHandler()->remove(script, false);
    delete script;
    script = nullptr;

    // The Engine outlives its processor and must notice the deletion. It then answers like one
    // built without a processor, with null and -1, instead of following a stale pointer.
    EXPECT_EQ(engineApi->getScriptProcessor(), nullptr);
    EXPECT_EQ(engineApi->getProcessor(), nullptr);
    EXPECT_EQ(engineApi->getBufferSize(), -1);
    EXPECT_EQ(engineApi->getMasterPeakLevel(0), 0.0f);
}

// In this fixture eval returns text, so results are compared in printed form: true reads "1" and a
// floating-point zero reads "0.0".
class EngineScriptTest : public test::ScriptModuleTest
{
};

TEST_F(EngineScriptTest, WavetableListOfTheFirstWavetableSynth)
{
    test::ScopedConfigHome home;
    ASSERT_TRUE(compile("").r.wasOk());
    // Without a wavetable synth in the tree the result is undefined, not an empty array, so
    // scripts have to test for it before using the list.
    EXPECT_EQ(eval("typeof Engine.getWavetableList()"), "undefined");

    const auto folder = mc.getSampleManager().getProjectHandler().getSubDirectory(FileHandlerBase::AudioFiles);

    // The files are written as Soft, then Bright, but expected as Bright, then Soft: the list is
    // sorted and leaves out the extension.
    for (auto name : {"Soft", "Bright"})
    {
        // The stream lives for one pass of the loop. Its destructor flushes the data, so each file
        // is complete before the list is read.
        juce::FileOutputStream out(folder.getChildFile(juce::String(name) + ".rwt"));
        juce::ValueTree("bank").writeToStream(out);
    }

    // The script isn't compiled again after this, so the synth has to be searched for at the time
    // of the call.
    mc.getChain().getHandler()->add(new WavetableSynth(&mc, "Wavetable", 4), nullptr);
    EXPECT_EQ(eval("Engine.getWavetableList().join(',')"), "Bright,Soft");
}

TEST_F(EngineScriptTest, IdentityFontsAndVoices)
{
    // Kept in a global so that a row below can compare it with the result of a second call, which
    // must return the same object.
    ASSERT_TRUE(compile("var laf = Engine.createGlobalScriptLookAndFeel();").r.wasOk());

    // In the spacing row the widths of the letters cancel out, so the result doesn't depend on the
    // font: 3 characters * 0.1 * size 10 = 3, and times 100 that is 300.
    const struct
    {
        const char* expression;
        juce::String expected;
    } cases[] = {
        {"Engine.getName()", getProductName()},
        {"Engine.getVersion()", "1.2.0"},
        {"Engine.getProjectInfo().ProjectName", getProductName()},
        {"Engine.getProjectInfo().RUNABuild", "4.1.0"},
        {"Engine.getProjectInfo().EncryptionKey", ""},
        {"Engine.getProjectInfo().BuildDate.length > 0", "1"},
        {"Engine.getMemoryUsage()", "0.0"},
        {"Engine.getNumVoices()", "0"},
        {"Engine.getStringWidth('', 'Default', 14, 0)", "0.0"},
        {"Engine.getStringWidth('abc', 'Default', 14, 0) > 0", "1"},
        // a spacing of 0.1 adds 0.1 of the size per character
        {"Math.round(100 * (Engine.getStringWidth('abc', 'Default', 10, 0.1) - "
         "Engine.getStringWidth('abc', 'Default', 10, 0)))",
         "300"},
        {"laf == Engine.createGlobalScriptLookAndFeel()", "1"},
        {"typeof Engine.setGlobalFont('Default')", "undefined"},
    };

    for (const auto& c : cases)
        EXPECT_EQ(eval(c.expression), c.expected) << c.expression;

    // The interpreter is called directly here because the object itself is needed, not its text.
    // The script lock is therefore taken by the test and held while the object is read.
    const LockHelpers::SafeLock sl(&mc, LockHelpers::Type::ScriptLock);
    const auto object = processor->getScriptEngine()->evaluateExpression("Engine.getProjectInfo()");
    juce::StringArray keys;

    for (const auto& p : object.getDynamicObject()->getProperties())
        keys.add(p.name.toString());

    // The property set keeps the order of insertion, so this fails when a property is moved as
    // well as when one is added, removed or renamed.
    EXPECT_EQ(keys.joinIntoString(" "),
              "Company CompanyURL CompanyCopyright ProjectName ProjectVersion EncryptionKey RUNABuild BuildDate");
}

// Here eval takes the processor to run in and returns the raw value, so object identity and
// undefined can be tested directly.
class EngineNetworkTest : public test::ScriptEffectTest
{
};

TEST_F(EngineNetworkTest, NetworksOfOtherProcessorsByTheirIds)
{
    auto* synth = new test::TestSynth(mc.get(), "Synth", 8);
    mc->getChain().getHandler()->add(synth, nullptr);
    auto* fx = createEffect<JavascriptMasterEffect>("ScriptFX", "Script FX1", synth);
    ASSERT_NE(fx, nullptr);
    synth->getEffectChain()->getHandler()->add(fx, nullptr);
    // Running the script creates the network, which must exist before another processor can look
    // it up.
    ASSERT_TRUE(compile(*fx, {{0, "const var n = Engine.createDspNetwork(\"net\");"}}).wasOk());

    auto* ui = new JavascriptMidiProcessor(mc.get(), "Interface");
    mc->getChain().getMidiProcessorChain()->getHandler()->add(ui, nullptr);
    ASSERT_TRUE(compile(*ui, {{0, "var x;"}}).wasOk());

    // Drops a message left by the setup, so the checks below see only what the lookups report.
    clearLastObjectError();
    // Compares addresses: the script gets the effect's own active network, not a copy or a second
    // instance.
    EXPECT_EQ(eval(*ui, "Engine.getDspNetworkReference('Script FX1', 'net')").getObject(), fx->getActiveNetwork());
    EXPECT_EQ(getLastObjectError(), "");

    EXPECT_TRUE(eval(*ui, "Engine.getDspNetworkReference('Nothing', 'net')").isUndefined());
    EXPECT_EQ(getLastObjectError(), "");

    // The processor is found this time but the network isn't, and this case reports an error
    // besides returning undefined.
    EXPECT_TRUE(eval(*ui, "Engine.getDspNetworkReference('Script FX1', 'other')").isUndefined());
    EXPECT_EQ(getLastObjectError(), "Can't find DSP network with given ID");
    EXPECT_EQ(fx->getIdList().size(), 1) << "the lookup creates no network";
}

TEST_F(EngineScriptTest, SortWithFunction)
{
    struct Case
    {
        const char* call;
        const char* expected; // result (1 or 0), then the array
    };

    // Only a negative whole number puts x before y. -0.5 is cut to 0, and true becomes 1, so those
    // rows leave the order as it was. By tens, 11 and 10 share key 1 and 22 and 21 share key 2,
    // giving 11,10,22,21. A first argument that is no array, or a second that is no function,
    // returns 0 and sorts nothing.
    const Case cases[] = {
        {"Engine.sortWithFunction(a, function(x, y) { return x - y; })", "1:10,11,21,22"},
        // stable: equal tens keep their order
        {"Engine.sortWithFunction(a, function(x, y) { return Math.floor(x / 10) - Math.floor(y / 10); })",
         "1:11,10,22,21"},
        {"Engine.sortWithFunction(a, function(x, y) { return y - x; })", "1:22,21,11,10"},
        {"Engine.sortWithFunction(5, function(x, y) { return x - y; })", "0:22,11,21,10"},
        {"Engine.sortWithFunction(a, 5)", "0:22,11,21,10"},
        {"Engine.sortWithFunction(a, {})", "0:22,11,21,10"},
        // the result counts as an int: -0.5 and booleans never order first
        {"Engine.sortWithFunction(a, function(x, y) { return -0.5; })", "1:22,11,21,10"},
        {"Engine.sortWithFunction(a, function(x, y) { return x < y; })", "1:22,11,21,10"},
        {"Engine.sortWithFunction(a, function(x, y) { return x > y; })", "1:22,11,21,10"},
        // the array is the function's this-object
        {"Engine.sortWithFunction(a, function(x, y) { return this.length == 4 ? x - y : 0; })", "1:10,11,21,22"},
    };

    for (const auto& c : cases)
    {
        // Compiling anew for each row restores the unsorted array, so no row depends on the one
        // before.
        const auto r = compile(juce::String("var a = [22, 11, 21, 10];\nconst var r = ") + c.call + ";");
        ASSERT_TRUE(r.r.wasOk()) << c.call << ": " << r.r.getErrorMessage();
        EXPECT_EQ(eval("r + \":\" + a.join(\",\")"), c.expected) << c.call;
    }

    // records with equal keys keep their order
    auto r0 = compile("var x = {k: 1, n: 'x'}; var y = {k: 0, n: 'y'}; var z = {k: 1, n: 'z'}; var a = [x, y, z];"
                      "const var r = Engine.sortWithFunction(a, function(p, q) { return p.k - q.k; });");
    ASSERT_TRUE(r0.r.wasOk()) << r0.r.getErrorMessage();
    // Only y has key 0 and moves to the front; x and z share key 1, so x stays ahead of z.
    EXPECT_EQ(eval("r + ':' + a[0].n + a[1].n + a[2].n"), "1:yxz");

    // an error of the function reaches the call and leaves the array alone
    r0 = compile("var a = [22, 11, 21, 10];\n"
                 "function f() { Engine.sortWithFunction(a, function(x, y) { return x.missing.call(); }); }\n"
                 "var r = 0; f();");
    // The call to f() runs as part of compiling, so the error raised inside the comparison shows
    // up as a failed compile result.
    EXPECT_TRUE(r0.r.failed());
    EXPECT_EQ(eval("a.join(\",\")"), "22,11,21,10");

    // a contradicting comparison loses no element
    const auto r =
        compile("var a = [22, 11, 21, 10];\nconst var r = Engine.sortWithFunction(a, function(x, y) { return -1; });");
    ASSERT_TRUE(r.r.wasOk()) << r.r.getErrorMessage();
    EXPECT_EQ(eval("r"), "1");
    // Answering -1 for each pair puts x before y and y before x, so no order is right. Sorting
    // again with the array's own sort checks only that the four elements survived.
    EXPECT_EQ(eval("a.sort().join(\",\")"), "10,11,21,22");
}

TEST_F(EngineScriptTest, DumpAsJSONWritesObjectsOnly)
{
    const juce::TemporaryFile temp(".json");
    const auto path = temp.getFile().getFullPathName();
    // The old text is longer than the JSON written later, so a write that didn't shorten the file
    // would leave a visible tail.
    ASSERT_TRUE(temp.getFile().replaceWithText("old text that is longer than the new one"));

    struct Case
    {
        const char* value;
        const char* expected; // the file afterwards
    };

    // The row with 5 must come first: a plain number writes nothing, which shows only while the
    // old text is still there. The second row shows numbers rounded to eight decimals.
    const Case cases[] = {
        {"5", "old text that is longer than the new one"},
        {"{\"a\": 0.123456789}", "{\n  \"a\": 0.12345679\n}"},
        {"[1, 2.5]", "[\n  1,\n  2.5\n]"},
    };

    for (const auto& c : cases)
    {
        const auto r = compile(juce::String("const var r = Engine.dumpAsJSON(") + c.value + ", \"" + path + "\");");
        ASSERT_TRUE(r.r.wasOk()) << c.value << ": " << r.r.getErrorMessage();
        // The call returns nothing even when it has written the file, so a script can't tell from
        // the result whether it did.
        EXPECT_EQ(eval("typeof r"), "undefined") << c.value;

        juce::MemoryBlock bytes;
        ASSERT_TRUE(temp.getFile().loadFileAsData(bytes));
        EXPECT_EQ(bytes.toString(), c.expected) << c.value;
    }

    // an object that holds itself is written, not followed for ever
    const auto r = compile("var o = {};\no.self = o;\nEngine.dumpAsJSON(o, \"" + path + "\");");
    ASSERT_TRUE(r.r.wasOk()) << r.r.getErrorMessage();
    EXPECT_TRUE(temp.getFile().loadFileAsString().contains("null"));

    // held twice on each level, it must not be followed to the depth limit
    const auto twice =
        compile("var p = {};\np.a = p;\np.b = p;\nEngine.dumpAsJSON(p, \"" + path + "\");\np.a = 0;\np.b = 0;");
    ASSERT_TRUE(twice.r.wasOk()) << twice.r.getErrorMessage();
    // With two references to itself on each level, following them would double the work at each
    // step down. Both end as null on the first level instead. The zeros are assigned after the
    // dump and so don't appear.
    EXPECT_EQ(temp.getFile().loadFileAsString(), "{\n  \"a\": null,\n  \"b\": null\n}");
}

} // namespace
} // namespace runa
