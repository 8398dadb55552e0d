// The interface script's road to the engine in the product's own module
// tree: the effect handle of "QO Engine", the display values through the
// slider pack's shared buffer, a script timer and the presets file.

#include "frontend/LockHelpers.h"
#include "frontend/SampleManager.h"
#include "frontend/plugin/FrontendFactory.h"
#include "frontend/plugin/FrontendProcessor.h"
#include "modules/effects/EffectProcessorChain.h"
#include "modules/modulators/ModulatorChain.h"
#include "modules/synth/ModulatorSynthChain.h"
#include "resources/files/FrontendHandler.h"
#include "resources/settings/GlobalSettingManager.h"
#include "scripting/components/ScriptSliderPack.h"
#include "scripting/interpreter/RunaJavascriptEngine.h"
#include "scripting/modules/JavascriptMidiProcessor.h"
#include "scripting/objects/ScriptingObject.h"
#include "scripting/wrappers/ScriptContentComponent.h"
#include "tests/AllocationCounting.h"
#include "tests/ScopedConfigHome.h"
#include "ui/data/SliderPack.h"
#include "ui/data/SliderPackData.h"
#include "weavenet/hardcoded/HardcodedMasterFX.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>

namespace runa
{
namespace
{

// The attribute is 5 * 16384 + 220 = 82140, a whole number that a float holds exactly. The order
// matters in two places: the pack gets its 14 sliders before its buffer is taken, and
// existedBefore is read before the file is written. The timer copies the display into shown, so a
// test can compare what the script saw with the engine's own values.
const char* const roadScript = R"(
const var fx = Synth.getEffect("QO Engine");
fx.setAttribute(0, 5 * 16384 + 220);
const var numAttributes = fx.getNumAttributes();

const var pack = Engine.getComplexDataReference("SliderPack", "QO Engine", 0);
pack.setNumSliders(14);
const var display = pack.getDataAsBuffer();

var ticks = 0;
var shown = [];
const var t = Engine.createTimerObject();
t.setTimerCallback(function()
{
    ticks++;

    for (i = 0; i < 14; i++)
        shown[i] = display[i];
});
t.startTimer(40);

const var presets = FileSystem.getFolder(FileSystem.AppData).getChildFile("my_presets.json");
const var existedBefore = presets.isFile();
const var wrote = presets.writeObject([{"name": "Warm", "values": [1, 2.5]}, {"name": "Dark", "tags": {}}]);
const var loaded = presets.loadAsObject();
)";

// Hosts a complete plug-in instance with three parties: the test thread, which also runs the
// message loop through runLoop(), the script engine behind the script lock, and an optional audio
// thread. A test checks fp, calls compileRoad() to set ui, and only then uses eval() or run().
// startAudio() is called at most once before stopAudio(), since assigning to a thread that is
// still joinable terminates the program.
class ScriptRoad : public ::testing::Test
{
protected:
    ScriptRoad()
    {
        auto* p = createFrontendProcessor(nullptr, nullptr);
        fp.reset(dynamic_cast<FrontendProcessor*>(p));

        // A processor of another type is deleted here and fp stays null. A constructor can't
        // report a fatal failure to the test body, so each test asserts on fp first.
        if (fp == nullptr)
            delete p;
        else
            fp->compileDeferredScripts(); // a host's first use: the road scripts replace a compiled interface
    }

    ~ScriptRoad() override
    {
        // A failed ASSERT leaves the test body early with the audio thread still running. It has
        // to be joined before the processor it renders goes away.
        stopAudio();
        fp = nullptr;
    }

    // Gives null unless the effect chain holds exactly one processor of the expected type, so a
    // changed module tree fails at the caller's assertion.
    HardcodedMasterFX* engineEffect() const
    {
        auto* h = fp->getMainSynthChain()->getEffectChain()->getHandler();
        return h->getNumProcessors() == 1 ? dynamic_cast<HardcodedMasterFX*>(h->getProcessor(0)) : nullptr;
    }

    juce::var eval(const juce::String& expression)
    {
        // The script lock keeps this apart from other script calls, such as those of the reader
        // thread in the resize test.
        const LockHelpers::SafeLock sl(fp.get(), LockHelpers::Type::ScriptLock);
        return ui->getScriptEngine()->evaluateExpression(expression);
    }

    // Runs statements and reports success or failure, where eval() gives back a value. Takes the
    // same lock, so it may be called from a second thread.
    juce::Result run(const juce::String& code)
    {
        const LockHelpers::SafeLock sl(fp.get(), LockHelpers::Type::ScriptLock);
        return ui->getScriptEngine()->runCode(code);
    }

    // Replaces the whole interface script and waits for the compile result. Returns false if there
    // is no front interface, on a script error and on a timeout. In the first case ui is null.
    bool compileRoad(const juce::String& script = roadScript)
    {
        ui = JavascriptMidiProcessor::findFrontInterfaceProcessor(fp.get());

        if (ui == nullptr)
            return false;

        // Snippet 0 takes the new script. The others are emptied, so no callback of the compiled
        // interface refers to variables that are gone.
        for (int i = 1; i < JavascriptMidiProcessor::numCallbacks; ++i)
            ui->getSnippet(i)->replaceText({});

        ui->getSnippet(0)->replaceText(script);

        // 0 means pending, 1 compiled, 2 failed. It is atomic because the result may be set from
        // another thread while this one polls.
        std::atomic<int> state{0};
        ui->compileScript([&](const JavascriptProcessor::SnippetResult& r) { state = r.r.wasOk() ? 1 : 2; });

        // The message loop keeps running during the wait, in case the compile result depends on
        // it. The limit is 300 * 10 ms, about three seconds.
        for (int i = 0; i < 300 && state.load() == 0; ++i)
            runLoop(10);

        return state.load() == 1;
    }

    /** A plucked string on the input: a decaying saw-like tone at 196 Hz. */
    void startAudio()
    {
        // Has to come before the thread starts, so the first block already meets a prepared
        // processor.
        fp->prepareToPlay(48000.0, 512);
        running = true;

        audio = std::thread(
            [this]
            {
                juce::AudioBuffer<float> buffer(2, 512);
                juce::MidiBuffer midi;
                double phase = 0.0;
                int sample = 0;

                for (int block = 0; running.load(); ++block)
                {
                    for (int i = 0; i < 512; ++i, ++sample)
                    {
                        // The envelope restarts every 48000 samples, one second at this rate, as
                        // if the string were plucked again. It falls by a factor of e each 12000
                        // samples, to e^-4 or about 0.018 just before the next pluck.
                        const auto env = std::exp(-static_cast<double>(sample % 48000) / 12000.0);
                        const auto x =
                            static_cast<float>(0.4 * env * std::sin(phase) + 0.1 * env * std::sin(2 * phase));
                        phase += 2.0 * juce::MathConstants<double>::pi * 196.0 / 48000.0;
                        // Both channels are written afresh for each block, because processBlock()
                        // renders in place and leaves its output in the same buffer.
                        buffer.setSample(0, i, x);
                        buffer.setSample(1, i, x);
                    }

                    {
                        // after the first blocks, which may still settle
                        test::ScopedAllocationCounter counter;
                        fp->processBlock(buffer, midi);

                        // The counter is created right before processBlock(), so filling the
                        // buffer isn't counted. The first eight blocks are left out.
                        if (block >= 8)
                            audioAllocations += counter.getNumAllocations();
                    }

                    // Lets a test wait until a number of further blocks has been rendered instead
                    // of guessing a time.
                    ++numBlocks;
                    // A block is 512 / 48000 = 10.7 ms of audio, so a 5 ms pause renders up to
                    // about twice as fast as real time and still leaves the processor time for the
                    // other threads.
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                }
            });
    }

    // May be called repeatedly: after the first join the thread is no longer joinable. Tests stop
    // early to compare settled values, and the destructor calls it again.
    void stopAudio()
    {
        running = false;

        if (audio.joinable())
            audio.join();
    }

    // Dispatches messages on the calling thread for about the given time. Script timers and
    // interface updates make no progress in a test unless this runs.
    static void runLoop(int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil(ms); }

    // Declared before fp and so destroyed after it. The processor lives entirely within the
    // lifetime of this object.
    test::ScopedConfigHome home;
    std::unique_ptr<FrontendProcessor> fp;
    JavascriptMidiProcessor* ui = nullptr;
    std::atomic<bool> running{false};
    std::atomic<long> audioAllocations{0};
    std::atomic<int> numBlocks{0};
    std::thread audio;
};

TEST_F(ScriptRoad, TheInterfaceScriptDrivesAndReadsTheEngine)
{
    ASSERT_NE(fp, nullptr);
    auto* fx = engineEffect();
    ASSERT_NE(fx, nullptr);
    ASSERT_TRUE(compileRoad()) << ui->getLastResult().getErrorMessage();

    // the packed setting reached the node unchanged
    EXPECT_EQ(fx->getAttribute(0), 82140.0f);
    EXPECT_EQ(static_cast<int>(eval("numAttributes")), 1);

    // the script's buffer is the slider pack's own
    auto* pack = fx->getSliderPack(0);
    ASSERT_NE(pack, nullptr);
    EXPECT_EQ(pack->getNumSliders(), 14);
    auto* buffer = dynamic_cast<juce::VariantBuffer*>(eval("display").getObject());
    ASSERT_NE(buffer, nullptr);
    // Equal pointers prove shared memory, which equal values alone would not.
    EXPECT_EQ(buffer->getReadPointer(), pack->getDataArray());

    // the presets file, written before audio ran
    EXPECT_FALSE(static_cast<bool>(eval("existedBefore")));
    EXPECT_TRUE(static_cast<bool>(eval("wrote")));
    const auto file = FrontendHandler::getAppDataDirectory().getChildFile("my_presets.json");
    juce::MemoryBlock bytes;
    ASSERT_TRUE(file.loadFileAsData(bytes));
    EXPECT_EQ(bytes.toString(), "[\n  {\n    \"name\": \"Warm\",\n    \"values\": [\n      1,\n      2.5\n    ]\n  },\n"
                                "  {\n    \"name\": \"Dark\",\n    \"tags\": {\n    }\n  }\n]");
    // Reads the presets back through the object that loadAsObject() returned, so writing and
    // parsing are both covered.
    EXPECT_EQ(eval("loaded[0].values[1]").toString(), "2.5");
    EXPECT_EQ(eval("loaded.length").toString(), "2");

    const auto start = juce::Time::getMillisecondCounter();
    startAudio();

    // Runs the loop for one second, which at 40 ms a tick allows about 1000 / 40 = 25 ticks. The
    // checks below leave room on both sides for a busy machine.
    while (juce::Time::getMillisecondCounter() - start < 1000)
        runLoop(10);

    stopAudio();
    // Read before the loop runs again further down, since the timer is still active and later
    // ticks would spoil the upper bound.
    const int ticks = static_cast<int>(eval("ticks"));
    EXPECT_GE(ticks, 15) << "about 25 ticks a second";
    EXPECT_LE(ticks, 30);

    // the display values the node wrote show in the timer's copy
    runLoop(200);
    bool anyShown = false;

    for (int i = 0; i < 14; ++i)
    {
        const auto shown = static_cast<float>(static_cast<double>(eval("shown[" + juce::String(i) + "]")));
        // Exact equality is justified here: audio has stopped, the 200 ms above leave time for
        // about five more timer copies, and a float survives the way through a script's double
        // unchanged.
        EXPECT_EQ(shown, pack->getValue(i)) << "display value " << i;
        anyShown = anyShown || shown != 0.0f;
    }

    EXPECT_TRUE(anyShown) << "the node wrote its display values";
}

TEST_F(ScriptRoad, DisplayValuesArriveWhileThePackIsResized)
{
    ASSERT_NE(fp, nullptr);
    auto* fx = engineEffect();
    ASSERT_NE(fx, nullptr);
    ASSERT_TRUE(compileRoad(juce::String(roadScript) + "var current = display; const var meters = Buffer.create(14);"))
        << ui->getLastResult().getErrorMessage();
    // Held by a counted pointer, so the pack stays alive for the worker threads below for as long
    // as the test needs it.
    SliderPackData::Ptr pack = fx->getSliderPack(0);
    ASSERT_NE(pack, nullptr);

    // Sorts events into three counts. They are atomic because changes are made on the resizer
    // thread as well as on the test thread.
    struct EventCounter : public ComplexDataUIUpdaterBase::EventListener
    {
        void onComplexDataEvent(ComplexDataUIUpdaterBase::EventType t, juce::var) override
        {
            if (t == ComplexDataUIUpdaterBase::EventType::ContentChange)
                ++contentEvents;
            else if (t == ComplexDataUIUpdaterBase::EventType::DisplayValue)
                ++displayEvents;
            else
                ++indexEvents;
        }

        std::atomic<int> contentEvents{0};
        std::atomic<int> displayEvents{0};
        std::atomic<int> indexEvents{0};
    } events;

    pack->getUpdater().addEventListener(&events);

    startAudio();
    std::atomic<bool> done{false};
    std::atomic<int> reads{0};

    // the script reads the buffer it keeps
    std::thread reader(
        [&]
        {
            while (!done.load())
            {
                // Only successful runs are counted, so a script error while the pack is resized
                // shows as too few reads. The script keeps using the buffer in current, even after
                // a resize has replaced the pack's own.
                if (run("for (i = 0; i < 14; i++) meters[i] = current[i];").wasOk())
                    ++reads;
            }
        });

    // sizes and same-size restores, as an editor or a preset load makes them
    int numChanges = 0;
    std::thread resizer(
        [&]
        {
            // Each round makes three changes: to 16 sliders, back to 14, and a restore at the same
            // size. 60 rounds give 180. numChanges is a plain int, so the test thread touches it
            // only after the join.
            for (int i = 0; i < 60; ++i, numChanges += 3)
            {
                pack->setNumSliders(16);
                pack->setNumSliders(14);
                pack->fromBase64(pack->toBase64());
                std::this_thread::sleep_for(std::chrono::milliseconds(3));
            }
        });

    resizer.join();

    // the script takes the current buffer and keeps it from now on
    eval("current = pack.getDataAsBuffer()");
    // Waits for ten more blocks, for at most about a second, so that the node has rendered with
    // the buffer the script has just taken.
    const auto blocksBefore = numBlocks.load();

    for (int i = 0; i < 100 && numBlocks.load() < blocksBefore + 10; ++i)
        runLoop(10);

    // One more restore at the same size, bringing the total to 181. The script doesn't fetch the
    // buffer again, so the pointer check below shows that such a restore keeps the memory in
    // place.
    pack->fromBase64(pack->toBase64());
    ++numChanges;
    const auto blocksAfterRestore = numBlocks.load();

    for (int i = 0; i < 100 && numBlocks.load() < blocksAfterRestore + 10; ++i)
        runLoop(10);

    // The reader is stopped before the audio, and the loop then runs on to let late events arrive.
    // The listener is removed last, because events is a local object and must not be notified
    // after the test ends.
    done = true;
    reader.join();
    stopAudio();
    runLoop(100);
    pack->getUpdater().removeEventListener(&events);

    EXPECT_GT(reads.load(), 10);
    EXPECT_EQ(events.contentEvents.load(), numChanges) << "one content event per change";
    // the bus follows each event with the display value; the node sends none
    EXPECT_EQ(events.indexEvents.load(), 0);
    EXPECT_EQ(events.displayEvents.load(), numChanges);
    // Covers the blocks rendered during the resizes too, so re-pointing the node must not allocate
    // inside processBlock().
    EXPECT_EQ(audioAllocations.load(), 0);
    EXPECT_EQ(pack->getNumSliders(), 14);

    // the node was re-pointed: its input level (in dB) reached the buffer the
    // script holds, through every change
    auto* buffer = dynamic_cast<juce::VariantBuffer*>(eval("current").getObject());
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->getReadPointer(), pack->getDataArray());
    // The input peaks at no more than 0.4 + 0.1 = 0.5, about -6 dB, so a working level lies below
    // 0. An untouched slot would hold 0 and fail the first check.
    const auto inputDb = static_cast<double>(eval("current[0]"));
    EXPECT_LT(inputDb, 0.0);
    EXPECT_GT(inputDb, -60.0);

    // the global "Buffer" of the interface script made the copy it kept
    EXPECT_EQ(static_cast<int>(eval("meters.length")), 14);
    // The buffer starts with zeros, so a negative minimum can only come from levels the reader
    // copied.
    EXPECT_LT(static_cast<double>(eval("meters.getPeakRange()[0]")), 0.0);
}

TEST_F(ScriptRoad, ModulesAddedFromTheMessageThreadWhileAudioRenders)
{
    ASSERT_NE(fp, nullptr);
    ASSERT_TRUE(compileRoad("var n = 0;")) << ui->getLastResult().getErrorMessage();
    startAudio();

    for (int i = 0; i < 4; ++i)
    {
        eval("Synth.addModulator(1, 'Constant', 'Added " + juce::String(i) + "')");
        runLoop(30);
    }

    // The name 'Added 0' exists already, so the call finds that modulator rather than making a
    // fifth, and it is then removed. That leaves 4 - 1 = 3.
    EXPECT_TRUE(static_cast<bool>(eval("Synth.removeModulator(Synth.addModulator(1, 'Constant', 'Added 0'))")));

    // the chain changes on the sample-loading thread under the iterator lock
    const auto numModulators = [this]
    {
        const LockHelpers::SafeLock sl(fp.get(), LockHelpers::Type::IteratorLock);
        return fp->getMainSynthChain()->getGainChain()->getHandler()->getNumProcessors();
    };

    // The count is polled for up to about a second because the removal finishes on another thread,
    // after the script call has returned.
    for (int i = 0; i < 50 && numModulators() != 3; ++i)
        runLoop(20);

    stopAudio();
    EXPECT_EQ(numModulators(), 3);
}

TEST_F(ScriptRoad, ZoomIsClampedAndNotifiedOnlyOnChange)
{
    ASSERT_NE(fp, nullptr);
    ASSERT_TRUE(compileRoad("var z = 0;")) << ui->getLastResult().getErrorMessage();

    struct Listener : public GlobalSettingManager::ScaleFactorListener
    {
        void scaleFactorChanged(float) override { ++calls; }
        int calls = 0;
    } listener;

    fp->addScaleFactorListener(&listener);

    struct Case
    {
        const char* level;
        float expected;
        int calls;
    };

    // The call counts add up over the cases. 3 is clamped to 2 and notifies once, asking for 2
    // then changes nothing, 0.1 is raised to 0.25 for the second call, and 0.75 makes the third.
    const Case cases[] = {{"3", 2.0f, 1}, {"2", 2.0f, 1}, {"0.1", 0.25f, 2}, {"0.75", 0.75f, 3}};

    for (const auto& c : cases)
    {
        eval("Settings.setZoomLevel(" + juce::String(c.level) + ")");
        runLoop(50);
        EXPECT_FLOAT_EQ(fp->getGlobalScaleFactor(), c.expected) << c.level;
        EXPECT_FLOAT_EQ(static_cast<float>(static_cast<double>(eval("Settings.getZoomLevel()"))), c.expected);
        EXPECT_EQ(listener.calls, c.calls) << c.level;
    }

    // The listener is a local object, so it has to be taken off while the processor is still able
    // to reach it.
    fp->removeScaleFactorListener(&listener);

    // the plug-in has no device manager
    EXPECT_EQ(eval("Settings.getCurrentSampleRate()").toString(), "-1.0");
    EXPECT_EQ(eval("Settings.getAvailableDeviceNames().length").toString(), "0");
}

TEST_F(ScriptRoad, SettingsReachTheControllersSettings)
{
    ASSERT_NE(fp, nullptr);
    ASSERT_TRUE(compileRoad("var z = 0;")) << ui->getLastResult().getErrorMessage();

    eval("Settings.setDiskMode(1)");
    EXPECT_EQ(static_cast<int>(eval("Settings.getDiskMode()")), 1);
    // Checks the sample manager as well as the script getter, so a value that is merely stored on
    // the script side would not pass.
    EXPECT_TRUE(fp->getSampleManager().isUsingDiskMode());
    eval("Settings.setDiskMode(0)");
    EXPECT_FALSE(fp->getSampleManager().isUsingDiskMode());

    eval("Settings.setVoiceMultiplier(4)");
    EXPECT_EQ(static_cast<int>(eval("Settings.getCurrentVoiceMultiplier()")), 4);

    // only a file object of an existing folder becomes the sample folder
    const auto folder = FrontendHandler::getAppDataDirectory().getChildFile("MySamples");
    ASSERT_TRUE(folder.createDirectory());
    const auto before = FrontendHandler::getGlobalSampleFolder();
    // Two refused attempts come first, a plain path string and a file object for a folder that
    // doesn't exist. The setting must still equal before after both.
    eval("Settings.setSampleFolder('" + folder.getFullPathName() + "')");
    eval("Settings.setSampleFolder(FileSystem.fromAbsolutePath('" + folder.getChildFile("missing").getFullPathName() +
         "'))");
    EXPECT_EQ(FrontendHandler::getGlobalSampleFolder(), before);
    eval("Settings.setSampleFolder(FileSystem.fromAbsolutePath('" + folder.getFullPathName() + "'))");
    EXPECT_EQ(FrontendHandler::getGlobalSampleFolder(), folder);
}

TEST_F(ScriptRoad, TheEffectHandleOutlivesItsModule)
{
    ASSERT_NE(fp, nullptr);
    auto* fx = engineEffect();
    ASSERT_NE(fx, nullptr);
    ASSERT_TRUE(compileRoad("const var fx = Synth.getEffect(\"QO Engine\");")) << ui->getLastResult().getErrorMessage();

    // what the calls give back: undefined, a value, or void for no handle
    struct Case
    {
        const char* call;
        std::function<bool(const juce::var&)> holds;
    };

    // The order counts: the second case reads back the 1234 that the first one has set. Chain
    // index 99 doesn't exist, so no modulator handle is made and the result is void, not
    // undefined.
    const Case cases[] = {
        {"fx.setAttribute(0, 1234)", [](const juce::var& v) { return v.isUndefined(); }},
        {"fx.getAttribute(0)", [](const juce::var& v) { return v.isDouble() && static_cast<double>(v) == 1234.0; }},
        {"fx.getId()", [](const juce::var& v) { return v.isString() && v.toString() == "QO Engine"; }},
        {"fx.isBypassed()", [](const juce::var& v) { return v.isBool() && !static_cast<bool>(v); }},
        {"fx.addModulator(99, \"Constant\", \"none\")", [](const juce::var& v) { return v.isVoid(); }},
    };

    for (const auto& c : cases)
        EXPECT_TRUE(c.holds(eval(c.call))) << c.call;

    EXPECT_EQ(fx->getAttribute(0), 1234.0f);

    // A plain pointer is enough because the script's own fx variable keeps the handle object
    // alive.
    auto* handle = dynamic_cast<ConstScriptingObject*>(eval("fx").getObject());
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle->instanceId().toString(), "QO Engine");

    // From here on the test goes through the handle and the chain only, and no longer touches the
    // fx pointer.
    fp->getMainSynthChain()->getEffectChain()->getHandler()->remove(fx);
    runLoop(50);

    // the handle stays, named "Invalid", and its calls do nothing
    EXPECT_EQ(handle->instanceId().toString(), "Invalid");
    EXPECT_FALSE(handle->checkValidObject());
    EXPECT_TRUE(eval("fx.setAttribute(0, 99)").isUndefined());
    EXPECT_EQ(eval("fx.getId()").toString(), "");
    EXPECT_TRUE(eval("fx.addModulator(0, \"Constant\", \"none\")").isVoid());
    EXPECT_EQ(fp->getMainSynthChain()->getEffectChain()->getHandler()->getNumProcessors(), 0);
}

TEST_F(ScriptRoad, ASliderPackBoundToTheEngineShowsItsDisplayValues)
{
    ASSERT_NE(fp, nullptr);
    auto* fx = engineEffect();
    ASSERT_NE(fx, nullptr);
    ASSERT_TRUE(compileRoad(juce::String(roadScript) +
                            "const var S = Content.addSliderPack('Meters', 0, 0);"
                            "S.set('processorId', 'QO Engine'); S.set('SliderPackIndex', 0);"))
        << ui->getLastResult().getErrorMessage();

    auto* component = dynamic_cast<ScriptingApi::Content::ScriptSliderPack*>(
        ui->getScriptingContent()->getComponentWithName("Meters"));
    ASSERT_NE(component, nullptr);
    SliderPackData::Ptr pack = fx->getSliderPack(0);
    // The component has to show the engine's pack itself. With a pack of its own the later
    // comparison would say nothing about the engine.
    ASSERT_EQ(component->getSliderPackData(), pack.get());

    // the interface's widget for it, painted while blocks render
    auto* content = new ScriptContentComponent(ui);
    // Being local, the owner destroys the interface at the end of the test body, before the
    // fixture releases the processor it was built on.
    std::unique_ptr<ScriptContentComponent> owner(content);
    content->setSize(600, 400);
    runLoop(100);
    auto* editor = dynamic_cast<SliderPack*>(content->widgetOf(component));
    ASSERT_NE(editor, nullptr);
    juce::Image img(juce::Image::ARGB, 600, 400, true);

    startAudio();
    const auto start = juce::Time::getMillisecondCounter();

    // For 600 ms this alternates painting, a script read of one slider and the message loop, while
    // the audio thread keeps writing into the same pack.
    while (juce::Time::getMillisecondCounter() - start < 600)
    {
        {
            juce::Graphics g(img);
            content->paintEntireComponent(g, false);
        }

        eval("S.getSliderValueAt(3)");
        runLoop(10);
    }

    stopAudio();
    // With audio stopped the pack no longer changes, and this gives the widget time to take over
    // the last values before they are compared.
    runLoop(300);

    ASSERT_EQ(editor->getNumSliders(), 14);
    bool anyShown = false;

    for (int i = 0; i < 14; ++i)
    {
        auto* s = editor->getSlider(i);
        // A slider can't show a value outside its range, so the pack's value is limited the same
        // way first. With a minimum of 0, for example, a level of -20 is expected to show as 0.
        const auto shown = juce::jlimit(s->getMinimum(), s->getMaximum(), static_cast<double>(pack->getValue(i)));
        // The tolerance is half a step, since a slider snaps to its interval and may round by that
        // much.
        EXPECT_NEAR(s->getValue(), shown, s->getInterval() * 0.5 + 1e-6) << "slider " << i;
        anyShown = anyShown || pack->getValue(i) != 0.0f;
    }

    // Without this check a pack full of zeros would satisfy the comparisons above.
    EXPECT_TRUE(anyShown) << "the engine wrote its display values";
    EXPECT_EQ(audioAllocations.load(), 0);
}

} // namespace
} // namespace runa
