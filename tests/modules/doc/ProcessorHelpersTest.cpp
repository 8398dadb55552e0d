/*
 * Checks the helpers that search a module tree, name and reference its modules, connect table
 * editors and resize audio buffers. Most tests hang modules below the master chain and compare a
 * helper's result with written-out values, often over a local array of cases. Expected lists
 * follow the order of the tree, not the order in which modules were added. Modules from make stay
 * outside the tree, which suits helpers that look only at the module itself.
 */
#include "modules/doc/ProcessorHelpers.h"

#include "modules/effects/EffectProcessorChain.h"
#include "modules/midi/MidiProcessorChain.h"
#include "modules/modulators/ModulatorChain.h"
#include "modules/synth/ModulatorSynthGroup.h"
#include "tests/modules/doc/ModuleTreeFixture.h"
#include "tests/modules/effects/TestEffects.h"
#include "ui/data/TableEditor.h"
#include "weavenet/hosting/ExternalDataHolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace runa
{
namespace
{

using test::ModuleTreeTest;
using test::TestProcessor;

class HelpersTest : public ModuleTreeTest
{
};

/** A sound generator that reports the global modulator container's type. */
class FakeGlobalContainer : public test::TestSynth
{
public:
    FakeGlobalContainer(MainController* mc, const juce::String& id) : TestSynth(mc, id, 2, false) {}

    juce::Identifier getType() const override { return "GlobalModulatorContainer"; }
};

TEST_F(HelpersTest, DocumentationLinks)
{
    auto* transposer = add(&root(), "Transposer", ModulatorSynth::MidiChain, "T");
    auto* velocity = add(&root(), "Velocity", ModulatorSynth::GainChain, "V");
    auto* envelope = add(&root(), "SimpleEnvelope", ModulatorSynth::GainChain, "E");
    auto* group = add(&root(), ModulatorSynthGroup::getClassType(), -1, "G");
    auto* ramp = make<test::TestRampModulator>("Ramp", Modulation::GainMode);
    auto* effect = make<test::TestMasterGainEffect>("Fx");

    struct Case
    {
        const Processor* module;
        const char* url;
    };

    // An inner chain links to the page of its kind, other modules to an entry below "list/" named
    // after the type in lower case: SimpleEnvelope becomes simpleenvelope. The root is a chain as
    // well but links as a sound generator.
    const Case cases[] = {
        {root().getMidiProcessorChain(), "/runa-modules/midi-processors/"},
        {root().getGainChain(), "/runa-modules/modulators/"},
        {root().getEffectChain(), "/runa-modules/effects/"},
        {transposer, "/runa-modules/midi-processors/list/transposer"},
        {velocity, "/runa-modules/modulators/voice-start-modulators/list/velocity"},
        {envelope, "/runa-modules/modulators/envelopes/list/simpleenvelope"},
        {ramp, "/runa-modules/modulators/time-variant-modulators/list/testramp"},
        {effect, "/runa-modules/effects/list/testmastergain"},
        {group, "/runa-modules/sound-generators/list/synthgroup"},
        {&root(), "/runa-modules/sound-generators/list/synthchain"},
    };

    for (const auto& c : cases)
    {
        ASSERT_NE(c.module, nullptr) << c.url;
        EXPECT_EQ(ProcessorHelpers::getDocumentationLink(c.module), c.url);
    }

    EXPECT_TRUE(ProcessorHelpers::getDocumentationLink(nullptr).isEmpty());
}

TEST_F(HelpersTest, FindProcessorById)
{
    auto* first = addTestSynth(root(), "Twin", "Env1");
    auto* second = addTestSynth(root(), "Twin", "Env2");

    EXPECT_EQ(ProcessorHelpers::findProcessorById(&root(), "Master Chain"), &root());
    // Both synths have this ID, and the first one in tree order wins.
    EXPECT_EQ(ProcessorHelpers::findProcessorById(&root(), "Twin"), first);
    EXPECT_EQ(ProcessorHelpers::findProcessorById(&root(), "Env2"), second->envelope);
    EXPECT_EQ(ProcessorHelpers::findProcessorById(&root(), "twin"), nullptr);
    EXPECT_EQ(ProcessorHelpers::findProcessorById(&root(), "Nothing"), nullptr);
    EXPECT_EQ(ProcessorHelpers::findProcessorById(nullptr, "Twin"), nullptr);

    // the search starts at the given module
    EXPECT_EQ(ProcessorHelpers::findProcessorById(second, "Env1"), nullptr);
}

TEST_F(HelpersTest, ModuleIdOptionsLeaveOutPlainChainsAndTheAskingModule)
{
    auto* synth = addTestSynth(root(), "Synth", "Env");
    add(&root(), "Transposer", ModulatorSynth::MidiChain, "T");

    // The list opens with a single space as the blank choice, even for a null module. T precedes
    // Synth although it was added later, because the MIDI chain is walked before the sound
    // generators.
    EXPECT_EQ(ProcessorHelpers::getModuleIdOptions(synth->envelope),
              juce::StringArray({" ", "Master Chain", "T", "Synth"}));

    EXPECT_EQ(ProcessorHelpers::getModuleIdOptions(synth), juce::StringArray({" ", "Master Chain", "T", "Env"}));

    EXPECT_EQ(ProcessorHelpers::getModuleIdOptions(nullptr), juce::StringArray({" "}));

    // a synth group is a chain and a sound generator: it is offered
    auto* group = add(&root(), ModulatorSynthGroup::getClassType(), -1, "Group");
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(ProcessorHelpers::getModuleIdOptions(synth).contains("Group"));
}

TEST_F(HelpersTest, ModulesWithData)
{
    add(&root(), "ArrayModulator", ModulatorSynth::GainChain, "Array");
    auto* synth = addTestSynth(root(), "Synth", "Env");
    add(synth, "ArrayModulator", ModulatorSynth::PitchChain, "Inner Array");

    EXPECT_EQ(ProcessorHelpers::getIdsOfModulesWithData(&root(), ProcessorHelpers::DataType::SliderPack),
              juce::StringArray({"Array", "Inner Array"}));
    EXPECT_EQ(ProcessorHelpers::getIdsOfModulesWithData(synth, ProcessorHelpers::DataType::SliderPack),
              juce::StringArray({"Inner Array"}));
    // No match gives an empty list, without the blank entry that getModuleIdOptions puts first.
    EXPECT_TRUE(ProcessorHelpers::getIdsOfModulesWithData(&root(), ProcessorHelpers::DataType::AudioFile).isEmpty());
}

TEST_F(HelpersTest, TableEditorsEditTheTablesOfModules)
{
    auto* velocity = add(&root(), "Velocity", ModulatorSynth::GainChain, "V");
    auto* transposer = add(&root(), "Transposer", ModulatorSynth::MidiChain, "T");
    auto* holder = dynamic_cast<kolt::ExternalDataHolder*>(velocity);
    ASSERT_NE(holder, nullptr);
    ASSERT_NE(holder->getTable(0), nullptr);

    TableEditor editor;
    // What the editor holds at the start has to survive both the transposer and a null module.
    auto* own = editor.getAttachedTable();

    ProcessorHelpers::connectTableEditor(editor, transposer, 0);
    EXPECT_EQ(editor.getAttachedTable(), own);
    ProcessorHelpers::connectTableEditor(editor, nullptr, 0);
    EXPECT_EQ(editor.getAttachedTable(), own);

    ProcessorHelpers::connectTableEditor(editor, velocity, 0);
    EXPECT_EQ(editor.getAttachedTable(), holder->getTable(0));

    // A module with tables but none at index 3 detaches the editor, whereas the transposer above
    // left it as it was.
    ProcessorHelpers::connectTableEditor(editor, velocity, 3);
    EXPECT_EQ(editor.getAttachedTable(), nullptr);
}

TEST_F(HelpersTest, EnvelopeAndGlobalModulators)
{
    auto* synth = addTestSynth(root(), "Synth", "Env");
    add(synth, "SimpleEnvelope", ModulatorSynth::GainChain, "Second");

    // the gain chain is an envelope modulator itself and comes first; the
    // simple envelope's own attack chain follows it
    const auto envelopes = ProcessorHelpers::getEnvelopeModulators(synth->getGainChain());
    // The four entries are the gain chain, Env, Second and the chain inside Second. Code that
    // wants only the envelopes a user added must skip the chains.
    ASSERT_EQ(envelopes.size(), 4);
    EXPECT_EQ(envelopes[0].get(), synth->getGainChain());
    EXPECT_EQ(envelopes[1]->getId(), "Env");
    EXPECT_EQ(envelopes[2]->getId(), "Second");
    EXPECT_EQ(envelopes[3]->getId(), "Attack Time Modulation");

    EXPECT_TRUE(ProcessorHelpers::getGlobalModulators(synth).isEmpty());

    auto* container = new FakeGlobalContainer(mc.get(), "Globals");
    root().getHandler()->add(container, nullptr);
    add(container, "Velocity", ModulatorSynth::GainChain, "Global Velocity");
    add(container, "Constant", ModulatorSynth::GainChain, "Global Constant");

    // The call gets the synth, not the container: the lookup reaches beyond the given module, and
    // the synth's own envelopes don't appear in the result.
    const auto globals = ProcessorHelpers::getGlobalModulators(synth);
    ASSERT_EQ(globals.size(), 2);
    EXPECT_EQ(globals[0]->getId(), "Global Velocity");
    EXPECT_EQ(globals[1]->getId(), "Global Constant");
}

TEST_F(HelpersTest, PlainChains)
{
    auto* group = add(&root(), ModulatorSynthGroup::getClassType(), -1, "Group");
    auto* synth = addTestSynth(root(), "Synth");

    struct Case
    {
        const Processor* module;
        bool notPlain;
    };

    // The root and the group are chains as well as sound generators, which makes them more than
    // plain. The MIDI, gain and effect chains, which just hold the modules of a synth, are the
    // plain ones.
    const Case cases[] = {
        {&root(), true},
        {group, true},
        {synth, true},
        {synth->envelope, true},
        {root().getGainChain(), false},
        {root().getEffectChain(), false},
        {root().getMidiProcessorChain(), false},
    };

    for (const auto& c : cases)
        EXPECT_EQ(ProcessorHelpers::isNotPlainChain(c.module), c.notPlain) << c.module->getId();
}

TEST_F(HelpersTest, ParameterNames)
{
    auto* p = make<TestProcessor>("Plain", 2);
    auto* velocity = add(&root(), "Velocity", ModulatorSynth::GainChain, "V");
    ASSERT_NE(velocity, nullptr);

    // Reserved names come before the attributes, so a position in this list isn't an attribute
    // index: P1 has index 1 but stands at position 3. A modulator has Intensity as a third
    // reserved name, which moves its attributes one further.
    EXPECT_EQ(ProcessorHelpers::getAutomatableParameterNames(p), juce::StringArray({"Bypass", "Enabled", "P0", "P1"}));

    auto names = ProcessorHelpers::getAutomatableParameterNames(velocity);
    ASSERT_GE(names.size(), 3);
    EXPECT_EQ(names[2], "Intensity");
    EXPECT_EQ(names.size(), 3 + velocity->getNumAttributes());

    // the reserved names win over attributes of the same name
    struct Registering : public TestProcessor
    {
        using TestProcessor::TestProcessor;
        void addName(const juce::Identifier& id) { parameterNames.add(id); }
    };

    auto* named = make<Registering>("Named", 1);
    // P0 already has index 0, so Bypass lands at 1 and Cutoff at 2. Looking up Bypass must still
    // give -3, not 1.
    named->addName("Bypass");
    named->addName("Cutoff");

    struct Case
    {
        const char* name;
        int index;
    };

    // Reserved names map to -2 and below, and -1 alone means that nothing was found, so a check
    // for a negative result can't detect a missing name. Intensity gives -2 even for this
    // TestProcessor, which doesn't list it.
    for (const auto& c : {Case{"Intensity", -2}, Case{"Bypass", -3}, Case{"Enabled", -4}, Case{"P0", 0},
                          Case{"Cutoff", 2}, Case{"Missing", -1}})
        EXPECT_EQ(ProcessorHelpers::getParameterIndexForName(named, c.name), c.index) << c.name;

    EXPECT_EQ(ProcessorHelpers::getParameterIndexForName(nullptr, "P0"), -1);

    EXPECT_EQ(ProcessorHelpers::getParameterDisplayName(p, 1), "P1");
    EXPECT_EQ(ProcessorHelpers::getParameterDisplayName(p, 5), "");
    EXPECT_EQ(ProcessorHelpers::getParameterDisplayName(nullptr, 0), "");
}

TEST_F(HelpersTest, TrailingNumbers)
{
    struct Case
    {
        const char* name;
        const char* stem;
    };

    // A minus sign goes with its number, while leading zeros stay: Osc007 loses only the 7. The
    // number inside Lfo 2 Mod is kept, and a name made of digits leaves an empty stem. The last
    // case has 20 digits, more than an int holds, and loses them all.
    const Case cases[] = {
        {"Sine", "Sine"},
        {"Sine1", "Sine"},
        {"Sine12", "Sine"},
        {"Osc007", "Osc00"},
        {"Gain-2", "Gain"},
        {"A0B", "A"},
        {"", ""},
        {"123", ""},
        {"Lfo 2 Mod", "Lfo 2 Mod"},
        {"Big12345678901234567890", "Big"},
    };

    for (const auto& c : cases)
        EXPECT_EQ(ProcessorHelpers::removeTrailingNumber(c.name), c.stem) << c.name;
}

TEST_F(HelpersTest, UniqueIdsCountModulesWithTheSameStemUpToTheModule)
{
    addTestSynth(root(), "Sine1", "E1");
    addTestSynth(root(), "Sine", "E2");
    auto* third = addTestSynth(root(), "Sine2", "E3");
    auto* after = addTestSynth(root(), "Sine5", "E4");

    // Sine1, Sine and Sine2 share the stem Sine, so the third module gets the count 3. Its present
    // number 2 plays no part.
    EXPECT_EQ(ProcessorHelpers::createUniqueProcessorId(third), "Sine3");

    // a module counts the matching modules before it and itself
    EXPECT_EQ(ProcessorHelpers::createUniqueProcessorId(after), "Sine4");

    // a given name is reduced the same way
    EXPECT_EQ(ProcessorHelpers::createUniqueProcessorId(third, "Sine77"), "Sine3");
    // No module up to this one has the stem Other, so the count is 0. The module itself doesn't
    // count either, as its current ID is Sine2.
    EXPECT_EQ(ProcessorHelpers::createUniqueProcessorId(third, "Other"), "Other0");

    // the root keeps its ID
    EXPECT_EQ(ProcessorHelpers::createUniqueProcessorId(&root(), "Sine"), "Master Chain");

    // a module outside the tree counts every match of the tree
    auto* loose = make<TestProcessor>("Sine9");
    EXPECT_EQ(ProcessorHelpers::createUniqueProcessorId(loose), "Sine4");
}

TEST_F(HelpersTest, UniqueIdsSkipNumbersThatAreTaken)
{
    addTestSynth(root(), "Osc3", "E1");
    auto* second = addTestSynth(root(), "Osc", "E2");

    // counting gives 2, which is free
    EXPECT_EQ(ProcessorHelpers::createUniqueProcessorId(second), "Osc2");

    // counting gives 3, which the first module has
    auto* third = addTestSynth(root(), "Osc", "E3");
    EXPECT_EQ(ProcessorHelpers::createUniqueProcessorId(third), "Osc4");
}

TEST_F(HelpersTest, UniqueIdsWalkTheTreeWithoutTheIteratorLock)
{
    addTestSynth(root(), "Osc3", "E1");
    auto* second = addTestSynth(root(), "Osc", "E2");
    addTestSynth(root(), "Osc", "E3");

    // another thread holds the iterator lock while the ID is made
    juce::WaitableEvent locked, release;
    std::atomic<bool> holding{false};
    std::thread holder(
        [&]
        {
            // The lock must be held by a second thread. A juce::CriticalSection is re-entrant, so
            // a lock taken on the test's own thread would not stop the helper from entering it
            // again.
            const juce::ScopedLock sl(mc->getIteratorLock());
            holding = true;
            locked.signal();
            // The time limit keeps the test from hanging. If the helper did wait for the lock,
            // this thread would give up after 2 seconds and clear holding while sl still has the
            // lock, so the helper could return only after the flag is false.
            release.wait(2000);
            holding = false;
        });

    locked.wait(2000);
    const auto id = ProcessorHelpers::createUniqueProcessorId(second);
    // Read before release is signalled, because the holder clears the flag right after that.
    const bool madeWhileLocked = holding.load();
    release.signal();
    // Joined before the checks: the thread uses locals of this test, and destroying a joinable
    // std::thread ends the program.
    holder.join();

    EXPECT_EQ(id, "Osc2");
    EXPECT_TRUE(madeWhileLocked);
}

TEST_F(HelpersTest, ScriptReferences)
{
    auto* synth = addTestSynth(root(), "My Synth (2)", "Env 'A'");
    auto* transposer = add(&root(), "Transposer", ModulatorSynth::MidiChain, "Pitch!$%&/Shift");
    auto* effect = make<test::TestMasterGainEffect>("Gain\tFX");

    struct Case
    {
        const Processor* module;
        juce::String reference;
    };

    // The variable name drops spaces, tabs and punctuation, while the quoted ID stays unchanged:
    // My Synth (2) becomes MySynth2. The getter depends on the kind of module. The gain chain is
    // referenced like a modulator, but the effect chain gives an empty string.
    const Case cases[] = {
        {synth, "const var MySynth2 = Synth.getChildSynth(\"My Synth (2)\");"},
        {synth->envelope, "const var EnvA = Synth.getModulator(\"Env 'A'\");"},
        {transposer, "const var PitchShift = Synth.getMidiProcessor(\"Pitch!$%&/Shift\");"},
        {effect, "const var GainFX = Synth.getEffect(\"Gain\tFX\");"},
        {root().getGainChain(), "const var GainModulation = Synth.getModulator(\"GainModulation\");"},
        {root().getEffectChain(), ""},
        {nullptr, ""},
    };

    for (const auto& c : cases)
        EXPECT_EQ(ProcessorHelpers::getScriptReference(c.module), c.reference);

    EXPECT_EQ(ProcessorHelpers::getScriptReference(effect, "Slot", false),
              "const var GainFX = Synth.getSlot(\"Gain\tFX\");");
}

TEST_F(HelpersTest, IncreaseBufferIfNeeded)
{
    struct Case
    {
        MainController::DeviceType device;
        int initialLength;
        int requested;
        int length;
        bool cleared;
    };

    // For a request of 128, Desktop and iPad keep their 256 samples, while iPadAUv3 shrinks to
    // 128. Asking for the present length changes nothing, nor does 0 or a negative length on
    // Desktop. When the length changes, the old samples are replaced by zeros.
    const Case cases[] = {
        {MainController::DeviceType::Desktop, 256, 512, 512, true},
        {MainController::DeviceType::Desktop, 256, 128, 256, false},
        {MainController::DeviceType::Desktop, 256, 256, 256, false},
        {MainController::DeviceType::Desktop, 256, 0, 256, false},
        {MainController::DeviceType::Desktop, 256, -5, 256, false},
        {MainController::DeviceType::iPadAUv3, 256, 128, 128, true},
        {MainController::DeviceType::iPhoneAUv3, 256, 512, 512, true},
        {MainController::DeviceType::iPhoneAUv3, 256, 256, 256, false},
        {MainController::DeviceType::iPad, 256, 128, 256, false},
    };

    // The device type is global state, saved here and put back after the loop. The loop therefore
    // uses EXPECT only: a failing ASSERT would return early and leave the wrong type for later
    // tests.
    const auto previous = MainController::getCurrentDeviceType();

    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(static_cast<int>(c.device)) + ": " + juce::String(c.requested));
        MainController::setCurrentDeviceType(c.device);

        juce::AudioBuffer<float> b(3, c.initialLength);

        // An AudioBuffer starts with undefined samples. A known 0.5 in each channel lets the
        // magnitude tell a kept buffer (0.5) from a cleared one (0).
        for (int ch = 0; ch < 3; ++ch)
            juce::FloatVectorOperations::fill(b.getWritePointer(ch), 0.5f, c.initialLength);

        ModulatorSynth::increaseBufferIfNeeded(b, c.requested);

        EXPECT_EQ(b.getNumChannels(), 3);
        EXPECT_EQ(b.getNumSamples(), c.length);
        EXPECT_EQ(b.getMagnitude(0, b.getNumSamples()), c.cleared ? 0.0f : 0.5f);
    }

    MainController::setCurrentDeviceType(previous);
}

} // namespace
} // namespace runa
