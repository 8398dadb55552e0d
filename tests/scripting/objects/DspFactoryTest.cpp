/*
 * Tests the core DSP library and its modules as scripts see them, and the lifetime of the objects
 * behind them. In the fixture, run executes a script in an engine of its own, where Libraries is a
 * LibraryLoader, and gives back either the text of the script's result or the error message.
 * Loaders share one DspFactory::Handler, which exists while one of its owners lives; the later
 * tests create and release loaders to check that, also on several threads. A loaded library can
 * outlast the processor it was loaded for.
 */
#include "scripting/objects/DspFactory.h"
#include "modules/dsp/VariantBuffer.h"
#include "scripting/objects/DspInstance.h"
#include "tests/scripting/modules/ScriptModuleFixture.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace runa
{
namespace
{

/** Scripts run in a fresh engine with "Libraries" and makeBuffer(n). */
class DspLibraryTest : public test::ScriptModuleTest
{
protected:
    /** The value of "result" after the script, or the error message. */
    juce::String run(const juce::String& script)
    {
        // A new engine for each call keeps the script variables of one case out of the next.
        RunaJavascriptEngine engine;
        engine.getRoot()->setProperty("Libraries", juce::var(new DspFactory::LibraryLoader(processor)));
        engine.getRoot()->setProperty(
            "makeBuffer", juce::var(juce::var::NativeFunction(
                              [](const juce::var::NativeFunctionArgs& a)
                              { return juce::var(new juce::VariantBuffer(static_cast<int>(a.arguments[0]))); })));

        // Each script can use lib without loading it, and has to leave its outcome in a variable
        // called result unless it is meant to fail.
        const auto r = engine.runCode("var lib = Libraries.load(\"core\");\n" + script);

        if (r.failed())
            return "error: " + r.getErrorMessage();

        return engine.evaluateExpression("result").toString();
    }
};

// The signals are small enough to work out by hand. Width 0 of ms_encoder averages the channels:
// (0.5 - 0.25) / 2 is 0.125 on both. The meter falls from 0.8 to 0.24 after one silent block, a
// factor of 0.3, shown as 240. The allpass answers an impulse of 1 with minus its coefficient, so
// a limit of 0.999 shows as -999. In the four-sample bypass fade the dry signal rises by 1/4 per
// sample, from 0 at the first to 0.75 at the last, and the next block is fully dry.
TEST_F(DspLibraryTest, CoreModulesBehaveThroughTheInterpreter)
{
    // One script with the text it should give. Some delay scripts first send silence, so that the
    // fade started by setParameter has ended before the impulse is measured.
    struct Case
    {
        const char* what;
        // The glitch script tests with a bound just above the largest float, which only infinity
        // exceeds, and with b[i] != b[i], which is true only for NaN.
        const char* script;
        // The text form of the result: a true boolean gives 1, a double keeps its decimals as in
        // 1.0, and an error starts with the prefix added by run.
        const char* expected;
    };

    // A delay change blends the old and the new time over 1024 samples. In the change from 100 to
    // 200, the old tap at sample 100 still has 1 - 100 / 1024 = 0.90234375, and the new tap at
    // sample 200 has 200 / 1024 = 0.1953125. The 40 blocks of 64 samples in the slice case make
    // 2560 samples, more than the fade needs. The 300 samples that follow exceed the prepared 64,
    // and the impulse must still come out exactly 100 samples later.
    const Case cases[] = {
        {"the twelve in order", "var result = lib.getModuleList().join(\",\");",
         "delay,smoother,smoothed_gainer,stereo,sine,noise,allpass,ms_encoder,peak_meter,additive_synth,glitch_creator,"
         "biquad"},
        {"a static library has no error", "var result = lib.getErrorCode();", "0"},
        {"names match exactly", "var result = lib.createModule(\"Delay\") == undefined ? \"none\" : \"some\";", "none"},
        {"delay 100 after its fade",
         "var d = lib.createModule(\"delay\"); d.prepareToPlay(44100, 2048); d.setParameter(0, 100);"
         "d.processBlock(makeBuffer(2048)); var c = makeBuffer(512); c[0] = 1.0; d.processBlock(c);"
         "var result = c[100] + \",\" + c[99] + \",\" + c[0];",
         "1.0,0.0,0.0"},
        {"a change while audio runs fades over 1024 samples",
         "var d = lib.createModule(\"delay\"); d.prepareToPlay(44100, 2048); d.setParameter(0, 100);"
         "d.processBlock(makeBuffer(2048)); d.setParameter(0, 200); var c = makeBuffer(512); c[0] = 1.0;"
         "d.processBlock(c); var result = c[100] + \",\" + c[200];",
         "0.90234375,0.1953125"},
        {"a block longer than prepared goes in prepared-size slices",
         "var d = lib.createModule(\"delay\"); d.prepareToPlay(44100, 64); d.setParameter(0, 100);"
         "for (i = 0; i < 40; i++) d.processBlock(makeBuffer(64)); var c = makeBuffer(300); c[0] = 1.0;"
         "d.processBlock(c); var result = c[100] + \",\" + c[99] + \",\" + c[101];",
         "1.0,0.0,0.0"},
        {"sine copies channel 0 to channel 1",
         "var s = lib.createModule(\"sine\"); s.prepareToPlay(44100, 64); var l = makeBuffer(64);"
         "var r = makeBuffer(64); r[5] = 7; s.processBlock([l, r]);"
         "var result = (l[5] == r[5] && l[5] != 0) ? \"same\" : \"differs\";",
         "same"},
        {"noise replaces a single channel",
         "var n = lib.createModule(\"noise\"); n.prepareToPlay(44100, 64); n.processBlock(makeBuffer(8820));"
         "var b = makeBuffer(64); for (i = 0; i < 64; i++) b[i] = 5.0; n.processBlock(b);"
         "var m = 0; for (i = 0; i < 64; i++) m = Math.max(m, Math.abs(b[i])); var result = m <= 1.0;",
         "1"},
        {"ms_encoder with width 1 leaves the signal",
         "var e = lib.createModule(\"ms_encoder\"); e.prepareToPlay(44100, 8); var l = makeBuffer(8);"
         "var r = makeBuffer(8); l[1] = 0.5; r[1] = -0.25; e.processBlock([l, r]);"
         "var result = l[1] + \",\" + r[1];",
         "0.5,-0.25"},
        {"ms_encoder with width 0 makes mono",
         "var e = lib.createModule(\"ms_encoder\"); e.prepareToPlay(44100, 8); e.setParameter(e.Width, 0);"
         "var l = makeBuffer(8); var r = makeBuffer(8); l[1] = 0.5; r[1] = -0.25; e.processBlock([l, r]);"
         "var result = l[1] + \",\" + r[1];",
         "0.125,0.125"},
        {"ms_encoder leaves a single channel alone",
         "var e = lib.createModule(\"ms_encoder\"); e.prepareToPlay(44100, 8); e.setParameter(0, 0);"
         "var b = makeBuffer(8); b[1] = 0.5; e.processBlock(b); var result = b[1];",
         "0.5"},
        {"peak_meter rises to the block peak and decays per block",
         "var p = lib.createModule(\"peak_meter\"); p.prepareToPlay(44100, 512); var b = makeBuffer(512);"
         "b[3] = -0.8; p.processBlock([b, makeBuffer(512)]); var first = p.getParameter(p.PeakLevelLeft);"
         "p.processBlock([makeBuffer(512), makeBuffer(512)]); var second = p.getParameter(5);"
         "p.setParameter(p.EnablePeak, 0); var result = first + \",\" + Math.round(second * 1000) + \",\" + "
         "p.getParameter(5);",
         "0.800000011920929,240,0.0"},
        {"allpass with coefficient 1 works with 0.999",
         "var a = lib.createModule(\"allpass\"); a.prepareToPlay(44100, 8); a.setParameter(a.DelayLeft, 1.0);"
         "var b = makeBuffer(8); b[0] = 1; a.processBlock(b); var result = Math.round(b[0] * 1000);",
         "-999"},
        {"biquad mode 7 keeps its coefficients",
         "var f = lib.createModule(\"biquad\"); f.prepareToPlay(44100, 8); f.setParameter(f.Frequency, 1000);"
         "f.setParameter(f.Mode, 7); var b = makeBuffer(8); b[0] = 1; f.processBlock(b);"
         "var g = lib.createModule(\"biquad\"); g.prepareToPlay(44100, 8); g.setParameter(g.Frequency, 1000);"
         "var c = makeBuffer(8); c[0] = 1; g.processBlock(c); var result = (b[0] == c[0] && b[3] == c[3]);",
         "1"},
        {"stereo with no pseudo-stereo delays by three samples",
         "var s = lib.createModule(\"stereo\"); s.prepareToPlay(44100, 16); var l = makeBuffer(16);"
         "var r = makeBuffer(16); l[0] = 1; r[0] = 0.5; s.processBlock([l, r]);"
         "var result = l[3] + \",\" + r[3] + \",\" + l[2];",
         "1.0,0.5,0.0"},
        {"glitches leave no infinity or NaN behind the handle",
         "var g = lib.createModule(\"glitch_creator\"); g.prepareToPlay(44100, 16); var bad = 0;"
         "for (k = 0; k < 3000; k++) { var b = makeBuffer(16); g.processBlock(b);"
         "for (i = 0; i < 16; i++) if (Math.abs(b[i]) > 3.5e38 || b[i] != b[i]) bad++; } var result = bad;",
         "0"},
        {"indices outside the list",
         "var s = lib.createModule(\"sine\"); var e = lib.createModule(\"ms_encoder\");"
         "var n = lib.createModule(\"noise\"); n.setParameter(0, 0.25); n.setParameter(4, 0.75);"
         "var result = s.getParameter(9) + \",\" + e.getParameter(9) + \",\" + n.getParameter(3);",
         "-1.0,0.0,0.25"},
        {"constants name the parameters",
         "var f = lib.createModule(\"biquad\"); var result = f.getNumConstants() + \",\" + f.getConstantId(3) + "
         "\",\" + f.getConstant(3) + \",\" + f.Q;",
         "4,Mode,3,1"},
        {"unnamed modules have no constants",
         "var d = lib.createModule(\"delay\"); var result = d.getNumConstants() + \",\" + d.getNumParameters();",
         "0,1"},
        {"parameters by index", "var f = lib.createModule(\"biquad\"); f[1] = 3.5; var result = f[1];", "3.5"},
        {"processing before preparing",
         "var d = lib.createModule(\"delay\"); d.processBlock(makeBuffer(8)); var result = 1;",
         "error: delay: prepareToPlay must be called before processing buffers."},
        {"an array of something else",
         "var d = lib.createModule(\"delay\"); d.prepareToPlay(44100, 8); d.processBlock([makeBuffer(8), 5]);",
         "error: processBlock must be called on array of buffers"},
        {"buffers of different sizes",
         "var d = lib.createModule(\"delay\"); d.prepareToPlay(44100, 8);"
         "d.processBlock([makeBuffer(8), makeBuffer(4)]);",
         "error: Buffer size mismatch"},
        {"not a buffer", "var d = lib.createModule(\"delay\"); d.prepareToPlay(44100, 8); d.processBlock(5);",
         "error: Data Buffer is not valid"},
        {"a bypass change fades on the next stereo block",
         "var g = lib.createModule(\"smoothed_gainer\"); g.prepareToPlay(44100, 4); g.setParameter(g.Gain, 0);"
         "g.setParameter(g.FastMode, 0); g.setParameter(g.SmoothingTime, 0); g.setBypassed(true);"
         "var l = makeBuffer(4); var r = makeBuffer(4); for (i = 0; i < 4; i++) { l[i] = 1; r[i] = 1; }"
         "g.processBlock([l, r]); var first = l[0] + \"/\" + l[3];"
         "for (i = 0; i < 4; i++) l[i] = 1; g.processBlock([l, r]);"
         "var result = first + \",\" + l[0] + \",\" + g.isBypassed();",
         "0.0/0.75,1.0,1"},
        {"an unknown library loads with status 2",
         "var x = Libraries.load(\"nothing_here\"); var result = x.getErrorCode() + \",\" + "
         "(x.createModule(\"delay\") == undefined) + \",\" + (x.getModuleList() == undefined) + \",\" + "
         "x.MissingLibrary;",
         "2,1,1,2"},
        {"a library name that is a path loads nothing",
         "var x = Libraries.load(\"../../escape\"); var result = x.getErrorCode();", "2"},
        {"an empty name is a library without a file",
         "var x = Libraries.load(\"\"); var result = x.getErrorCode() + \",\" + (Libraries.load(\"\") == x);", "2,1"},
    };

    // EXPECT lets the remaining cases run after a failure, and the printed text tells which case
    // it was.
    for (const auto& c : cases)
        EXPECT_EQ(run(c.script), c.expected) << c.what;
}

TEST_F(DspLibraryTest, ListAndInfoTexts)
{
    // A library that could not be loaded still gets an entry in the dynamic list, and static ones
    // are listed apart from it.
    EXPECT_EQ(run("Libraries.load(\"missing_one\"); var result = Libraries.list();"),
              "Available static libraries: \ncore\nAvailable dynamic libraries: \nmissing_one");

    EXPECT_EQ(
        run("var m = lib.createModule(\"ms_encoder\"); var result = m.getInfo();"),
        "Name: ms_encoder\nParameters: 1\nParameter #0: current value: 1.0\n\nConstants: 1\nConstant #0: Width = 0\n");
}

TEST_F(DspLibraryTest, ScriptProcessorsOfferTheLibraries)
{
    const auto r = compile("const var lib = Libraries.load(\"core\");");
    ASSERT_TRUE(r.r.wasOk()) << r.r.getErrorMessage();
    EXPECT_EQ(eval("lib.getModuleList().length"), "12");
    EXPECT_EQ(eval("lib.createModule(\"glitch_creator\").getNumParameters()"), "2");
}

TEST_F(DspLibraryTest, LoadedLibrariesOutliveARecompileOfTheOnlyScript)
{
    ASSERT_TRUE(compile("const var kept = Libraries.load(\"kept_one\");").r.wasOk());
    // This script does not mention the library, so its entry in the list below shows that it was
    // kept across the recompile.
    ASSERT_TRUE(compile("var nothing = 0;").r.wasOk());
    EXPECT_EQ(eval("Libraries.list()"), "Available static libraries: \ncore\nAvailable dynamic libraries: \nkept_one");
}

TEST_F(DspLibraryTest, ALibraryOutlivesTheProcessorThatLoadedIt)
{
    // Keeps the shared handler alive when the loader in the block below is gone.
    DspFactory::LibraryLoader keeper(nullptr);
    juce::var library;

    {
        auto other = std::make_unique<JavascriptMidiProcessor>(&mc, "Other");
        // Declared after other, so the loader goes first and the processor second when the block
        // ends, while library still refers to the factory.
        DspFactory::LibraryLoader loader(other.get());
        library = loader.load("core", {});
        ASSERT_EQ(dynamic_cast<DspFactory*>(library.getObject())->getProcessor(), other.get());
    }

    auto* core = dynamic_cast<DspFactory*>(library.getObject());
    // The factory must notice the end of its processor and give null instead of a dangling
    // pointer, and it must still be able to make modules.
    EXPECT_EQ(core->getProcessor(), nullptr);
    EXPECT_NE(dynamic_cast<DspInstance*>(core->createModule("delay").getObject()), nullptr);
}

TEST(DspFactoryHandler, OneSharedHandlerWhileLoadersLive)
{
    auto first = std::make_unique<DspFactory::LibraryLoader>(nullptr);
    // This is an owner as well, so it has to be released below before the handler can expire.
    auto shared = DspFactory::Handler::getShared();
    auto second = std::make_unique<DspFactory::LibraryLoader>(nullptr);
    EXPECT_EQ(DspFactory::Handler::getShared(), shared);
    ASSERT_EQ(shared->getNumStaticFactories(), 1);
    EXPECT_EQ(shared->getStaticFactory(0)->getId().toString(), "core");

    // a loader without a processor has no script methods
    EXPECT_FALSE(first->hasMethod("load"));

    // Watches the handler without owning it. The handler goes with the last of its three owners
    // here; the test uses no fixture, so it makes no script processor that could hold on to it.
    std::weak_ptr<DspFactory::Handler> weak = shared;
    shared.reset();
    first.reset();
    second.reset();
    EXPECT_TRUE(weak.expired());
}

TEST(DspFactoryHandler, LoadersComeAndGoOnSeveralThreads)
{
    // the handler is made and destroyed over and over while other threads use it
    std::vector<std::thread> threads;

    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back(
            []
            {
                for (int i = 0; i < 200; ++i)
                {
                    // Both this loader and the handler reference go at the end of each round, so
                    // the handler can lose its last owner in one thread just as another asks for
                    // it.
                    DspFactory::LibraryLoader loader(nullptr);
                    auto handler = DspFactory::Handler::getShared();
                    juce::StringArray names;
                    handler->collectStaticLibraryNames(names);
                    EXPECT_EQ(names, juce::StringArray("core"));
                    EXPECT_NE(handler->findOrLoadFactory("core", {}), nullptr);
                }
            });
    }

    // A std::thread must be joined before it is destroyed, or the program terminates.
    for (auto& t : threads)
        t.join();
}

} // namespace
} // namespace runa
