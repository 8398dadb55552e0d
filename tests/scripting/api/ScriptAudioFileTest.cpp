/*
 * Checks the script-side audio file object on a module's audio file slot. The fixture puts a
 * provider behind the slot that takes names such as '300' and delivers a ramp of that many
 * samples, each holding its own index, so an expected value shows both length and start position.
 * Range, load and content cases run as script code. The callback tests call the C++ object
 * directly, without the script lock, and then pump the message loop until the script has recorded
 * the event. The last test feeds SFZ text to the buffers behind two script objects.
 */
#include "scripting/api/ScriptAudioFile.h"

#include "tests/modules/data/TestDataModules.h"
#include "tests/scripting/api/ScriptCodeFixture.h"

#include "frontend/MainController.h"
#include "scripting/components/ComplexDataScriptComponent.h"
#include "scripting/objects/JavascriptThreadPool.h"
#include "tests/modules/sampler/TestSampleFiles.h"

#include <atomic>
#include <thread>

namespace runa
{
namespace
{

class AudioFileReferenceTest : public test::ScriptCodeTest
{
protected:
    // The script is compiled first so that the name af exists before the C++ side puts the object
    // there. The provider is in place before any test loads a file. The index -1 leaves unbound
    // without a slot to work on.
    AudioFileReferenceTest() : module(&mc, "Data")
    {
        compileOk("var af; var unbound = Engine.createAndRegisterAudioFile(-1);");
        module.getAudioFile(0)->setProvider(new data_test::CountingProvider());
        setRootValue("af", juce::var(new ScriptingObjects::ScriptAudioFile(processor, 0, &module)));
    }

    data_test::DynamicModule module;
};

TEST_F(AudioFileReferenceTest, RangesLoadsAndContent)
{
    // Each case is code to run, an expression and its expected text. A new range is cut to the
    // current length but counts from the file's start: after 1000 to 2000 the length is 1000, so 0
    // to 44100 becomes 0 to 1000 and index 999 holds 999, not 1999. A negative start becomes 0,
    // and an empty or reversed range leaves no samples. Loading the name that is already loaded
    // keeps the range, while another name brings its whole length.
    const CodeCase cases[] = {
        {"", "af.getNumSamples() + ':' + af.getSampleRate() + ':' + af.getCurrentlyLoadedFile()",
         "44100:44100.0:44100"},
        {"af.setRange(100, 100);",
         "af.getNumSamples() + ':' + af.getCurrentlyLoadedFile() + ':' + af.getContent().length", "0::0"},
        {"af.setRange(1000, 2000); af.setRange(0, 44100);", "af.getNumSamples() + ':' + af.getContent()[0][999]",
         "1000:999.0"},
        {"af.setRange(-50, 500);", "af.getNumSamples() + ':' + af.getContent()[0][0] + ':' + af.getContent()[0][499]",
         "500:0.0:499.0"},
        {"af.setRange(500, 100);", "af.getNumSamples()", "0"},
        {"af.loadFile(''); af.setRange(10, 20);", "af.getNumSamples() + ':' + af.getCurrentlyLoadedFile()", "0:"},
        {"af.setRange(0, 10); af.loadFile('44100');", "af.getNumSamples()", "10"},
        {"af.loadFile('300');", "af.getNumSamples() + ':' + af.getContent()[0][299]", "300:299.0"},
        {"af.loadFile('missing');", "af.getNumSamples()", "0"},
        {"",
         "typeof unbound + ':' + unbound.getNumSamples() + ':' + unbound.getSampleRate() + ':' + "
         "unbound.getContent().length + ':' + unbound.getCurrentlyLoadedFile() + ':' + "
         "unbound.getCurrentlyDisplayedIndex()",
         "object:0:0.0:0::0.0"},
        {"unbound.setRange(1, 2); unbound.loadFile('44100'); unbound.update();", "unbound.getNumSamples()", "0"},
    };

    // Loading '44100' again would keep the range of the previous case, so the empty name unloads
    // the file first and each case starts with the full 44100 samples.
    runCases([this] { run("af.loadFile(''); af.loadFile('44100');"); }, cases);
}

TEST_F(AudioFileReferenceTest, ContentKeptAcrossRangeAndFileChangesStaysReadable)
{
    // The kept channel covers samples 100 to 1099, so its first value is 100 and its last 1099,
    // whatever happens to the file afterwards.
    run("af.loadFile('44100'); af.setRange(100, 1100); var kept = af.getContent()[0];"
        "af.setRange(0, 10); af.loadFile('20'); af.loadFile('');");

    EXPECT_EQ(eval("kept.length + ':' + kept[0] + ':' + kept[999]"), "1000:100.0:1099.0");
    EXPECT_EQ(eval("af.getNumSamples()"), "0");
}

TEST_F(AudioFileReferenceTest, UpdateAndRangeChangesReachTheContentCallback)
{
    run("var events = []; af.setContentCallback(function(i) { events.push(i); });");

    // from here without the script lock, as a control or a pool would change the file
    auto* ref = dynamic_cast<ScriptingObjects::ScriptAudioFile*>(rootValue("af").getObject());
    ref->loadFile("44100");
    ref->setRange(0, 100);
    ref->update();

    // The callback runs later than the calls above, so this polls for up to about a second. The
    // wait is for -1 because update() was called last.
    for (int i = 0; i < 100 && eval("events.indexOf(-1) >= 0") != "1"; ++i)
        runMessageLoop(10);

    EXPECT_EQ(eval("events.indexOf(-1) >= 0"), "1") << "update() sends index -1: " << eval("events.join(',')");
    EXPECT_EQ(eval("events.length >= 3"), "1") << "the load and the range change come first";
}

TEST_F(AudioFileReferenceTest, ChangesOutsideTheScriptLockNeverWaitForIt)
{
    // a change sent under the script lock, then one without it
    run("var events = []; af.setContentCallback(function(i) { events.push(i); }); af.loadFile('20');");
    auto* ref = dynamic_cast<ScriptingObjects::ScriptAudioFile*>(rootValue("af").getObject());

    // The other thread holds the script lock as a running script would; it
    // would next send a change itself, so a change here must not wait for it.
    juce::WaitableEvent locked, changed;
    std::atomic<bool> changedInTime{false};
    std::thread scriptThread(
        [&]
        {
            const juce::ScopedLock sl(mc.getJavascriptThreadPool().getScriptLock());
            locked.signal();
            // If loadFile() waited for the script lock, the signal could not arrive while this
            // thread holds it; the wait would run out after five seconds and store false.
            changedInTime = changed.wait(5000);
        });

    // The change must not start before the other thread owns the lock, or the test would prove
    // nothing.
    locked.wait();
    ref->loadFile("300");
    changed.signal();
    scriptThread.join();

    EXPECT_TRUE(changedInTime.load());

    for (int i = 0; i < 100 && eval("events.length > 0") != "1"; ++i)
        runMessageLoop(10);

    EXPECT_EQ(eval("events.length > 0"), "1") << "the callback still runs, later on the script thread";
}

// The audio file a script registers and an audio waveform's own buffer take
// SFZ references.
TEST_F(AudioFileReferenceTest, ScriptBuffersTakeSfzReferences)
{
    test::SampleFolder folder("ScriptSfz");
    folder.write("tone.wav", 200, [](int, int) { return 0.5f; });
    const auto sfz = folder.dir.getChildFile("tone.sfz");
    ASSERT_TRUE(sfz.replaceWithText("<region> sample=tone.wav lokey=40 hikey=50\n"));
    const auto reference = "{XYZ::SFZ}" + sfz.getFullPathName();

    compileOk("var registered = Engine.createAndRegisterAudioFile(0); Content.addAudioWaveform('W', 0, 0);");
    auto* registered = dynamic_cast<ScriptingObjects::ScriptAudioFile*>(rootValue("registered").getObject());
    auto* waveform = dynamic_cast<ScriptingApi::Content::ComplexDataScriptComponent*>(
        processor->getScriptingContent()->getComponentWithName("W"));
    ASSERT_NE(registered, nullptr);
    ASSERT_NE(waveform, nullptr);

    MultiChannelAudioBuffer* buffers[] = {registered->getBuffer(),
                                          dynamic_cast<MultiChannelAudioBuffer*>(waveform->getOwnDataObject())};

    for (auto* b : buffers)
    {
        ASSERT_NE(b, nullptr);
        EXPECT_TRUE(b->fromBase64String(reference));
        ASSERT_EQ(b->getXYZItems().size(), 1);
        // The SFZ key limits include both ends, while the end of a juce::Range lies outside it, so
        // hikey=50 becomes 51.
        EXPECT_EQ(b->getXYZItems().getReference(0).keyRange, juce::Range<int>(40, 51));
        EXPECT_EQ(b->getXYZItems().getReference(0).data->buffer.getNumSamples(), 200);
    }
}

} // namespace
} // namespace runa
