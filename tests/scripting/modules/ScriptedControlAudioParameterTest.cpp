/*
 * Checks the host parameters that script components expose: their texts and steps, their creation
 * from a stored description, and the way values travel between host and script. The usual path is
 * compile(), which also adds the parameters, then setValue() from the host side or changed() from
 * the script side, and a look at script variables through eval(). Described parameters take the
 * other order: they are added before the script is compiled and bound to its components
 * afterwards. Changes that are passed on later need the message loop to run, so several tests poll
 * it in short steps.
 */
#include "tests/scripting/modules/ScriptModuleFixture.h"

#include "scripting/api/Content.h"
#include "scripting/modules/ScriptedControlAudioParameter.h"
#include "tests/AllocationCounting.h"

#include <cmath>
#include <thread>

namespace runa
{
namespace
{

/** A controller that is also the plug-in's parameter owner, as the plug-in
    processor is; it records what reaches the host. */
class HostController : public test::MasterChainController, public PluginParameterAudioProcessor
{
public:
    HostController() : PluginParameterAudioProcessor("Host") {}

    const juce::String getName() const override { return "Host"; }
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    // A plain call on the host ends in this empty body, so a test that needs the controller
    // prepared has to name MainController::prepareToPlay.
    void prepareToPlay(double, int) override {}
    void releaseResources() override {}
    void processBlock(juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    bool hasEditor() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    void getStateInformation(juce::MemoryBlock&) override {}
    void setStateInformation(const void*, int) override {}
};

// Keeps each normalised value in the order it arrives, so the size of the list is also the number
// of notifications.
struct HostListener : public juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged(int, float v) override { values.push_back(v); }
    void parameterGestureChanged(int, bool) override {}
    std::vector<float> values;
};

class ScriptedParameterTest : public ::testing::Test
{
protected:
    ScriptedParameterTest()
    {
        processor = new JavascriptMidiProcessor(&host, "Interface");
        host.getChain().getMidiProcessorChain()->getHandler()->add(processor, nullptr);
    }

    // Appends the interface call to the code, so the text passed in must end with a finished
    // statement. The parameters are added only after the compile, when the components they
    // describe exist. The script's result is read right after compileScript(), which therefore has
    // to be done by the time it returns.
    void compile(const juce::String& code)
    {
        processor->getSnippet(0)->replaceText(code + "Content.makeFrontInterface(600, 400);");
        processor->compileScript();
        ASSERT_TRUE(processor->isCompiledOk()) << processor->getLastResult().getErrorMessage();
        host.addScriptedParameters();
    }

    // Null when the parameter is of another type or the index is out of range, since the JUCE
    // array returns a null pointer there.
    ScriptedControlAudioParameter* parameter(int index)
    {
        return dynamic_cast<ScriptedControlAudioParameter*>(host.getParameters()[index]);
    }

    // Returns text, so numbers are compared in their printed form, such as "8.0". The expression
    // may also change the script's state; tests use it for assignments and method calls.
    juce::String eval(const juce::String& e)
    {
        const LockHelpers::SafeLock sl(&host, LockHelpers::Type::ScriptLock);
        return processor->getScriptEngine()->evaluateExpression(e).toString();
    }

    HostController host;
    JavascriptMidiProcessor* processor = nullptr;
};

TEST_F(ScriptedParameterTest, ComponentsDescribeThemselvesToTheHost)
{
    // Parameters follow the order in which the components are added: F, S, B, R and C take the
    // indices 0 to 4.
    compile("const var F = Content.addKnob('F', 0, 0); F.set('min', 20); F.set('max', 20000);"
            "F.set('middlePosition', 1000); F.set('isPluginParameter', true);"
            "const var S = Content.addKnob('S', 0, 0); S.set('stepSize', 0); S.set('max', 10);"
            "S.set('isPluginParameter', true);"
            "const var B = Content.addButton('B', 0, 0); B.set('isPluginParameter', true);"
            "const var R = Content.addButton('R', 0, 0); R.set('radioGroup', 2); R.set('isPluginParameter', true);"
            "const var C = Content.addComboBox('C', 0, 0); C.set('items', 'A\\nB\\nC'); C.set('max', 3);"
            "C.set('isPluginParameter', true);"
            "const var L = Content.addLabel('L', 0, 0); L.set('isPluginParameter', true);"
            "const var N = Content.addKnob('N', 0, 0);");

    ASSERT_EQ(host.getParameters().size(), 5) << "the label and the plain knob get none";

    auto* f = parameter(0);
    // A linear range would show about 10010 at one half; the middle position moves that point to
    // 1000.
    EXPECT_EQ(f->getText(0.5f, 100), "1000.0") << "skewed from the middle position";

    auto* s = parameter(1);
    EXPECT_EQ(s->getNumSteps(), 10) << "a zero step size counts the width";
    EXPECT_FALSE(s->isDiscrete());

    auto* b = parameter(2);
    EXPECT_EQ(b->getNumSteps(), 2);
    EXPECT_TRUE(b->isDiscrete()) << "a VST3 host sees the steps of discrete parameters only";
    EXPECT_EQ(b->getText(0.0f, 10), "Off");
    EXPECT_EQ(b->getText(1.0f, 10), "On");
    EXPECT_FALSE(b->isMetaParameter());
    EXPECT_TRUE(parameter(3)->isMetaParameter()) << "radio group buttons";

    auto* c = parameter(4);
    // B is the middle one of three items. Its control value from the text is the index counted
    // from zero, 1.0, whereas the host value is its place in 0..1, which is 0.5; C, the last item,
    // gives 1.0.
    EXPECT_EQ(c->getText(0.5f, 10), "B");
    EXPECT_DOUBLE_EQ(c->getControlValueForText("B"), 1.0);
    EXPECT_FLOAT_EQ(c->getValueForText("B"), 0.5f) << "hosts get the 0..1 value";
    EXPECT_FLOAT_EQ(c->getValueForText("C"), 1.0f);
}

TEST_F(ScriptedParameterTest, AZeroInTheMiddleOfARangeShowsNoMinusSign)
{
    compile("const var T = Content.addKnob('T', 0, 0); T.set('min', -6); T.set('max', 6); T.set('middlePosition', 0);"
            "T.set('isPluginParameter', true);"
            "const var P = Content.addKnob('P', 0, 0); P.set('mode', 'NormalizedPercentage');"
            "P.set('isPluginParameter', true);");

    // the middle of -6..6 comes back from 0..1 a hair below zero
    EXPECT_EQ(parameter(0)->getText(std::nextafter(0.5f, 0.0f), 10), "0.0");
    // A real negative value has to keep its sign, so the zero case must not be met by dropping
    // minus signs altogether.
    EXPECT_EQ(parameter(0)->getText(0.0f, 10), "-6.0");
    EXPECT_EQ(parameter(1)->getText(0.35f, 10), "35%");
}

TEST_F(ScriptedParameterTest, ModeKnobsGiveTheHostTheirModeTexts)
{
    compile("const var F = Content.addKnob('F', 0, 0); F.setMode('Frequency'); F.set('isPluginParameter', true);"
            "const var T = Content.addKnob('T', 0, 0); T.setMode('Time'); T.set('isPluginParameter', true);");

    // Parameter index, normalised value and expected text. The two ends of each range are used
    // because the unit changes between them, from Hz to kHz and from ms to s.
    const std::tuple<int, float, const char*> cases[] = {
        {0, 0.0f, "20.0 Hz"}, {0, 1.0f, "20.0 kHz"}, {1, 0.0f, "0ms"}, {1, 1.0f, "20.0s"}};

    for (const auto& [index, normalised, text] : cases)
        EXPECT_EQ(parameter(index)->getText(normalised, 20), text) << index << " " << normalised;
}

// Writes each parameter's description to XML text, reads it back and builds a second parameter
// from it alone. That one has no component to ask, so whatever the host can see must come from the
// description.
TEST_F(ScriptedParameterTest, AParameterMadeFromItsDescriptionShowsTheHostWhatTheComponentsParameterShows)
{
    // The components differ in what the description has to carry: skewed ranges, a mode, a suffix,
    // a name of its own, defaults, the meta flag, a radio group and a list of items. The middle
    // 86.6 of T is the geometric mean of 5 and 1500, the root of 7500.
    compile("const var F = Content.addKnob('F', 0, 0); F.set('min', 20); F.set('max', 20000);"
            "F.set('middlePosition', 1000); F.set('mode', 'Frequency'); F.set('isPluginParameter', true);"
            "const var G = Content.addKnob('G', 0, 0); G.set('min', -12); G.set('max', 12); G.set('stepSize', 0.1);"
            "G.set('suffix', ' dB'); G.set('defaultValue', -3); G.set('pluginParameterName', 'Gain');"
            "G.set('isPluginParameter', true);"
            "const var T = Content.addKnob('T', 0, 0); T.set('mode', 'Time'); T.set('min', 5); T.set('max', 1500);"
            "T.set('middlePosition', 86.6); T.set('isPluginParameter', true);"
            "const var P = Content.addKnob('P', 0, 0); P.set('mode', 'NormalizedPercentage');"
            "P.set('isPluginParameter', true); P.set('isMetaParameter', true);"
            "const var B = Content.addButton('B', 0, 0); B.set('isPluginParameter', true);"
            "const var R = Content.addButton('R', 0, 0); R.set('radioGroup', 2); R.set('isPluginParameter', true);"
            "const var C = Content.addComboBox('C', 0, 0); C.set('items', 'A\\nB\\nC'); C.set('max', 3);"
            "C.set('defaultValue', 2); C.set('isPluginParameter', true);");

    const auto& parameters = host.getParameters();
    ASSERT_EQ(parameters.size(), 7);

    for (auto* hostParameter : parameters)
    {
        auto* p = dynamic_cast<ScriptedControlAudioParameter*>(hostParameter);
        ASSERT_NE(p, nullptr);
        const auto id = p->getComponentId().toString();

        // through the text of the tree, as the embedded module tree keeps it
        const auto text = p->describe().toValueTree().toXmlString();
        const auto d = ScriptedControlAudioParameter::Description::fromValueTree(juce::ValueTree::fromXml(text));
        ASSERT_TRUE(d.has_value()) << text;

        // Lives for one pass only and is never added to the host, so it may share its id with the
        // component's parameter.
        ScriptedControlAudioParameter made(*d, &host);
        EXPECT_FALSE(made.isBound());
        EXPECT_EQ(made.paramID, p->paramID);
        EXPECT_EQ(made.getName(100), p->getName(100)) << id;
        EXPECT_EQ(made.getLabel(), p->getLabel()) << id;
        EXPECT_EQ(made.getNumSteps(), p->getNumSteps()) << id;
        EXPECT_EQ(made.isDiscrete(), p->isDiscrete()) << id;
        EXPECT_EQ(made.isMetaParameter(), p->isMetaParameter()) << id;
        // Defaults are compared as normalised values: -3 in -12..12 becomes 9 / 24 = 0.375. A
        // small tolerance allows for the conversions on the way.
        EXPECT_NEAR(made.getDefaultValue(), p->getDefaultValue(), 1.0e-6f) << id;
        EXPECT_NEAR(made.getValue(), p->getDefaultValue(), 1.0e-6f) << id << ": unbound, it is at its default";

        // Takes both ends, the middle and points off the step grid: 0.13 is -8.88 in the range of
        // G, which has steps of 0.1.
        for (const float x : {0.0f, 0.13f, 0.25f, 0.5f, 0.77f, 1.0f})
        {
            EXPECT_EQ(made.getText(x, 100), p->getText(x, 100)) << id << " at " << x;
            // Both sides parse the same text and are compared with each other, not with x, because
            // the text is rounded and need not lead back to x.
            EXPECT_NEAR(made.getValueForText(p->getText(x, 100)), p->getValueForText(p->getText(x, 100)), 1.0e-6f)
                << id << " at " << x;
        }
    }
}

TEST(ScriptedParameterDescription, ABrokenTreeDescribesNothing)
{
    // Each entry has a single defect: no id, an id with a space, two unusable types, no minimum,
    // no default, a minimum that is not a number, a maximum too large for a double, an empty step
    // size and a wrong tag. The step size may be left out, as the good tree below shows, but if
    // present it has to be a number.
    const char* broken[] = {
        R"(<Parameter name="No Id" type="Slider" min="0" max="1" defaultValue="0"/>)",
        R"(<Parameter id="two words" type="Slider" min="0" max="1" defaultValue="0"/>)",
        R"(<Parameter id="k" type="Dial" min="0" max="1" defaultValue="0"/>)",
        R"(<Parameter id="k" type="Other" min="0" max="1" defaultValue="0"/>)",
        R"(<Parameter id="k" type="Slider" max="1" defaultValue="0"/>)",
        R"(<Parameter id="k" type="Slider" min="0" max="1"/>)",
        R"(<Parameter id="k" type="Slider" min="low" max="1" defaultValue="0"/>)",
        R"(<Parameter id="k" type="Slider" min="0" max="1e999" defaultValue="0"/>)",
        R"(<Parameter id="k" type="Slider" min="0" max="1" stepSize="" defaultValue="0"/>)",
        R"(<Control id="k" type="Slider" min="0" max="1" defaultValue="0"/>)",
    };

    for (const auto* xml : broken)
        EXPECT_FALSE(ScriptedControlAudioParameter::Description::fromValueTree(juce::ValueTree::fromXml(xml))) << xml;

    // The character reference in the items is a line break, which separates the two entries.
    const auto good = ScriptedControlAudioParameter::Description::fromValueTree(
        juce::ValueTree::fromXml(R"(<Parameter id="k" type="ComboBox" min="1" max="2" items="One&#10;Two" )"
                                 R"(defaultValue="2"/>)"));
    ASSERT_TRUE(good.has_value());
    EXPECT_EQ(good->name, "k") << "a missing name is the id";
    EXPECT_EQ(good->items, juce::StringArray({"One", "Two"}));
}

TEST_F(ScriptedParameterTest, OneBrokenDescriptionLeavesTheComponentsToDescribeThemselves)
{
    // The first parameter, K, is valid in each tree built here; only the second one varies.
    const auto tree = [](const char* second)
    {
        return juce::ValueTree::fromXml(
            juce::String(R"(<PluginParameters><Parameter id="K" type="Slider" min="0" max="10" defaultValue="4"/>)") +
            second + "</PluginParameters>");
    };

    processor->setPluginParameterDescriptions(tree(R"(<Parameter id="B" type="Button" min="0" max="1" )"
                                                   R"(defaultValue="1"/>)"));
    EXPECT_EQ(processor->getPluginParameterDescriptions().size(), 2u);
    EXPECT_TRUE(processor->describesPluginParameters());

    // This second entry lacks its maximum and default. The list is taken whole or not at all, so
    // the valid K is dropped too, and so are the two descriptions accepted before.
    processor->setPluginParameterDescriptions(tree(R"(<Parameter id="B" type="Button" min="0"/>)"));
    EXPECT_TRUE(processor->getPluginParameterDescriptions().empty());
    EXPECT_FALSE(processor->describesPluginParameters());

    compile("const var K = Content.addKnob('K', 0, 0); K.set('isPluginParameter', true);");
    ASSERT_EQ(host.getParameters().size(), 1);
    // With no descriptions left the parameter is made from the component itself and is bound from
    // the start.
    EXPECT_TRUE(parameter(0)->isBound());
}

TEST_F(ScriptedParameterTest, ADescribedParameterHoldsTheHostsLastChangeUntilItsBind)
{
    processor->setPluginParameterDescriptions(
        juce::ValueTree::fromXml(R"(<PluginParameters>)"
                                 R"(<Parameter id="K" type="Slider" min="0" max="10" stepSize="0.5" defaultValue="4"/>)"
                                 R"(<Parameter id="B" type="Button" min="0" max="1" defaultValue="1"/>)"
                                 R"(<Parameter id="Gone" type="Slider" min="0" max="1" defaultValue="0.5"/>)"
                                 R"(</PluginParameters>)"));
    // Called before any compile, so the three parameters can only come from the descriptions.
    host.addScriptedParameters();
    ASSERT_EQ(host.getParameters().size(), 3);

    auto* k = parameter(0);
    auto* b = parameter(1);
    auto* gone = parameter(2);

    for (auto* p : {k, b, gone})
    {
        EXPECT_FALSE(p->isBound());
        EXPECT_NEAR(p->getValue(), p->getDefaultValue(), 1.0e-6f);
    }

    // The default 4 in a range of 0..10.
    EXPECT_NEAR(k->getValue(), 0.4f, 1.0e-6f);

    // from the message thread and from another one; the later change wins
    k->setValue(0.2f);
    k->setValue(0.8f);
    // Joining at once makes sure the other thread's change is in place before the message loop
    // runs.
    std::thread([b] { b->setValue(0.0f); }).join();
    // Leaves time for polls to happen while there is still no component to bind to.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(100);

    EXPECT_FALSE(k->isBound()) << "a poll before the bind keeps the change";
    EXPECT_NEAR(k->getValue(), 0.8f, 1.0e-6f);
    EXPECT_NEAR(b->getValue(), 0.0f, 1.0e-6f);

    // The script sets 4 and 1 itself, so the checks below can tell whether the host's held changes
    // win over the script's own values. Only K has a control callback, and got stays at -1 until
    // it runs.
    processor->getSnippet(0)->replaceText(
        "var got = -1; const var K = Content.addKnob('K', 0, 0); K.set('max', 10); K.set('stepSize', 0.5);"
        "K.set('isPluginParameter', true); K.setValue(4); inline function onK(c, v) { got = v; }"
        "K.setControlCallback(onK);"
        "const var B = Content.addButton('B', 0, 0); B.set('isPluginParameter', true); B.setValue(1);"
        "Content.makeFrontInterface(600, 400);");
    // Compiled by hand because the compile() helper would also add parameters, and here the
    // existing ones are to be bound.
    processor->compileScript();
    ASSERT_TRUE(processor->isCompiledOk()) << processor->getLastResult().getErrorMessage();
    processor->bindPluginParameters(host);

    EXPECT_TRUE(k->isBound());
    EXPECT_TRUE(b->isBound());
    EXPECT_FALSE(gone->isBound()) << "the script has no such component";
    EXPECT_NEAR(gone->getValue(), 0.5f, 1.0e-6f);

    // Polls for up to 10 times 40 ms and stops as soon as the callback has run.
    for (int i = 0; i < 10 && eval("got") == "-1"; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(40);

    // The held 0.8 in a range of 0..10; the earlier 0.2 would have given 2.
    EXPECT_EQ(eval("K.getValue()"), "8.0");
    EXPECT_EQ(eval("got"), "8.0") << "the held change ran the control callback";
    EXPECT_EQ(eval("B.getValue()"), "0.0");
    EXPECT_NEAR(k->getValue(), 0.8f, 1.0e-6f);

    // bound, a change reaches the component as it does for any parameter
    k->setValue(0.3f);
    // Read without running the message loop first, so the change has to be applied within
    // setValue().
    EXPECT_EQ(eval("K.getValue()"), "3.0");
}

TEST_F(ScriptedParameterTest, AChangedCallReachesTheHostOnceAndTheEchoStops)
{
    compile("var calls = 0; const var K = Content.addKnob('K', 0, 0); K.set('isPluginParameter', true);"
            "inline function onK(c, v) { calls++; } K.setControlCallback(onK);");

    auto* p = parameter(0);
    HostListener listener;
    // The listener is a local object and the parameter outlives it, which is why it is removed at
    // the end of the test.
    p->addListener(&listener);

    // Clears whatever the compile may have counted, so that only the changed() call below is
    // measured.
    eval("calls = 0");
    eval("Content.makeFrontInterface(600, 400)");
    eval("K.setValue(0.25)");
    eval("K.changed()");
    EXPECT_EQ(eval("calls"), "0") << "a message-thread change runs from the content's dispatcher";

    for (int i = 0; i < 10 && eval("calls") == "0"; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(40);

    EXPECT_EQ(eval("calls"), "1");

    // The callback and the host notification are waited for separately, as the first having run
    // does not show that the second has arrived.
    for (int i = 0; i < 10 && listener.values.empty(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(40);

    // Exactly one entry: a change that went back and forth between host and script would add more.
    ASSERT_EQ(listener.values.size(), 1u);
    EXPECT_FLOAT_EQ(listener.values[0], 0.25f);
    EXPECT_EQ(eval("calls"), "1") << "the host's echo did not run the callback again";
    // The flag must be up again after the change, or it would stay down for whatever comes next.
    EXPECT_TRUE(host.allowHostUpdates.load());

    p->removeListener(&listener);
}

TEST_F(ScriptedParameterTest, HostAutomationFromTheAudioThreadReachesTheCallbackLater)
{
    compile("var got = -1; const var K = Content.addKnob('K', 0, 0); K.set('isPluginParameter', true);"
            "inline function onK(c, v) { got = v; } K.setControlCallback(onK);");
    eval("got = -1"); // the value restored after onInit went through the callback

    auto* p = parameter(0);

    std::thread audio(
        [&]()
        {
            // Registers this thread as the audio thread, so that the change made below counts as
            // one from audio processing. It is taken back before the thread ends.
            host.getKillStateHandler().registerAudioThread();
            p->setValue(0.75f);
            host.getKillStateHandler().unregisterAudioThread();
        });
    // The thread has finished before anything is checked, so a got of -1 means the callback is
    // still to come and not that setValue() has yet to run.
    audio.join();

    EXPECT_EQ(eval("got"), "-1") << "nothing ran on the audio thread";

    for (int i = 0; i < 10 && eval("got") == "-1"; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(40);

    EXPECT_EQ(eval("got"), "0.75");

    // the same value again is not applied a second time
    eval("got = -1");
    p->setValue(0.75f);
    // Can be checked without a wait: a message-thread change is applied at once, as the next step
    // shows, so -1 means the repeated value was dropped and is not just pending.
    EXPECT_EQ(eval("got"), "-1");

    p->setValue(0.5f);
    EXPECT_EQ(eval("got"), "0.5") << "message-thread changes take the path at once before the engine runs";
}

// Tries both starting states, because code that simply set the flag to true afterwards would pass
// the second half alone. The values 0.3 and 0.6 differ, so the second call is a real change and
// not a repeat that is skipped.
TEST_F(ScriptedParameterTest, HostUpdatesFlagGetsItsPreviousValueBack)
{
    compile("const var K = Content.addKnob('K', 0, 0); K.set('isPluginParameter', true);");

    host.allowHostUpdates.store(false);
    parameter(0)->setValue(0.3f);
    EXPECT_FALSE(host.allowHostUpdates.load());

    host.allowHostUpdates.store(true);
    parameter(0)->setValue(0.6f);
    EXPECT_TRUE(host.allowHostUpdates.load());
}

TEST_F(ScriptedParameterTest, AudioThreadAutomationAndEventsAllocateNothing)
{
    // the product's MIDI callbacks are empty; the deferred case copies into the ring
    for (const bool deferred : {false, true})
    {
        compile(juce::String("const var K = Content.addKnob('K', 0, 0); K.set('isPluginParameter', true);") +
                (deferred ? "Synth.deferCallbacks(true);" : ""));

        // The host is compiled twice in this test, so the last parameter is taken instead of
        // relying on a fixed index.
        auto* p = parameter(host.getParameters().size() - 1);
        // Named with its class because the host's own override is empty and would leave the
        // controller unprepared.
        host.MainController::prepareToPlay(44100.0, 512);
        juce::AudioBuffer<float> buffer(2, 512);
        // Starts at -1 so that the check fails if the thread never gets as far as storing a count.
        long allocations = -1;

        std::thread audio(
            [&]()
            {
                host.getKillStateHandler().registerAudioThread();

                // the first block may register what it needs
                host.renderBlock(buffer);

                // Counting starts only here, after the first block, so one-time setup is left out.
                test::ScopedAllocationCounter counter;

                for (int i = 0; i < 16; ++i)
                {
                    // The values rise from 0 to 15 / 16 in steps of 1 / 16, so no two in a row are
                    // equal and none is skipped as a repeat of the one before.
                    p->setValue(static_cast<float>(i) / 16.0f);
                    auto e = RunaEvent(RunaEvent::Type::NoteOn, static_cast<std::uint8_t>(60 + i), 100, 1);
                    processor->processEvent(e);
                    host.renderBlock(buffer);
                }

                // Read before the thread is unregistered, so whatever that call allocates is not
                // counted.
                allocations = counter.getNumAllocations();
                host.getKillStateHandler().unregisterAudioThread();
            });
        audio.join();

        EXPECT_EQ(allocations, 0) << (deferred ? "deferred" : "immediate");
        // Gives work that the audio thread left for the message thread time to run before the next
        // pass compiles again.
        juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    }
}

} // namespace
} // namespace runa
