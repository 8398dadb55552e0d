/*
 * Tests how user presets are saved, restored, undone, stepped through and announced. Most tests
 * share a fixture that owns a controller and registers logging state managers with its preset
 * handler; a load then shows up as ordered entries in one shared log, while a recording listener
 * collects the announcements. Loads run straight away as long as no audio is processed; with a
 * running block pump they move to the loading thread, so those tests run the message loop before
 * they check. A second fixture adds preset files on disk for stepping, and the last test checks
 * the tag cache on its own.
 */
#include "frontend/UserPresetHandler.h"

#include "frontend/CustomAutomationData.h"
#include "frontend/KillStateHandler.h"
#include "frontend/LockHelpers.h"
#include "frontend/SampleManager.h"
#include "modules/midi/MidiProcessor.h"
#include "modules/midi/MidiProcessorChain.h"
#include "resources/files/FrontendHandler.h"
#include "tests/core/threads/MessageLoopHelpers.h"
#include "tests/frontend/FrontendTestHelpers.h"
#include "tests/modules/synth/TestMasterChain.h"
#include "tests/resources/files/ExpansionTestFolders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace runa
{
namespace
{

using Handler = MainController::UserPresetHandler;

/** Writes what happens to it into a shared log: "id:value" for a restore
    (the child's "value"), "id:reset" for a reset. */
class LoggingStateManager : public UserPresetStateManager
{
public:
    // Keeps a reference to the log, not a copy, so several managers write into one list and their
    // relative order can be compared. The log must outlive the manager.
    LoggingStateManager(const juce::Identifier& stateId, std::vector<juce::String>& sharedLog)
        : id(stateId), log(sharedLog)
    {
    }

    juce::ValueTree saveToValueTree() const override
    {
        // An empty value exports an invalid tree, which the handler is expected to leave out of
        // the saved preset.
        if (value.isEmpty())
            return {};

        juce::ValueTree v(id);
        v.setProperty("value", value, nullptr);
        return v;
    }

    void loadFromValueTree(const juce::ValueTree& v) override
    {
        value = v.getProperty("value").toString();
        log.push_back(id.toString() + ":" + value);
        threadRole = roleSource != nullptr ? roleSource->getCurrentThread() : ThreadRole::UnknownThread;
        engineState = roleSource != nullptr ? roleSource->getState() : MainController::KillStateHandler::State{};
        wasLoading = handler != nullptr && handler->isCurrentlyLoadingPreset();
        // Stored last: a test that sees this flag set may then read the plain fields engineState
        // and wasLoading, which the loading thread wrote just before.
        restored.store(true);
    }

    juce::Identifier getUserPresetStateId() const override { return id; }

    void resetUserPresetState() override
    {
        value = {};
        log.push_back(id.toString() + ":reset");
    }

    juce::Identifier id;
    std::vector<juce::String>& log;
    juce::String value;

    MainController::KillStateHandler* roleSource = nullptr;
    Handler* handler = nullptr;
    std::atomic<ThreadRole> threadRole{ThreadRole::UnknownThread};
    MainController::KillStateHandler::State engineState{};
    bool wasLoading = false;
    std::atomic<bool> restored{false};
};

// Collects what the handler announces. The two std::function hooks let a test change the preset
// tree or the listener list from inside a callback; left empty they have no effect.
class RecordingPresetListener : public Handler::Listener
{
public:
    void onPresetLoaded(const juce::File& f) override
    {
        loaded.add(f);
        onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
    }

    void onPresetSaved(const juce::File& f) override { saved.add(f); }

    void onPresetListChanged() override
    {
        // Counted before the hook runs, so a hook that removes this listener does not lose the
        // call.
        ++listChanges;

        if (duringListChange)
            duringListChange();
    }

    juce::ValueTree adjustPresetTree(const juce::ValueTree& v, const juce::File&) override
    {
        return adjust ? adjust(v) : v;
    }

    void loadCustomState(const juce::var& state) override { customStates.add(state); }
    juce::var saveCustomState(const juce::String&) override { return customAnswer; }

    juce::Array<juce::File> loaded, saved;
    int listChanges = 0;
    bool onMessageThread = false;
    std::function<juce::ValueTree(const juce::ValueTree&)> adjust;
    std::function<void()> duringListChange;
    juce::Array<juce::var> customStates;
    juce::var customAnswer;
};

/** A script-processor stand-in whose content is the plug-in's interface. */
class FakeFrontInterface : public MidiProcessor, public Handler::FrontInterfaceContent
{
public:
    FakeFrontInterface(MainController* mc, const juce::String& id) : MidiProcessor(mc, id) {}

    juce::Identifier getType() const override { return "FakeFrontInterface"; }
    juce::String getDescription() const override { return "a front interface"; }
    float getAttribute(int) const override { return 0.0f; }
    void applyAttribute(int, float, dispatch::DispatchType) override {}
    void processEvent(RunaEvent&) override {}

    bool isFrontInterface() const override { return true; }

    void restoreAllControlsFromPreset(const juce::ValueTree& child) override
    {
        // Copied before the throw, and detached from the preset tree, so later edits to the preset
        // cannot change what was recorded.
        restoredContent = child.createCopy();

        if (throwOnRestore)
            throw juce::String("broken interface");
    }

    juce::String getComponentId(int index) const override { return index == 0 ? "Knob1" : juce::String(); }

    juce::ValueTree restoredContent;
    bool throwOnRestore = false;
};

// Builds a "Preset" tree with one child per pair: {"Colours", "red"} becomes a Colours child whose
// value property is "red", the same shape LoggingStateManager exports.
juce::ValueTree makePresetWith(std::initializer_list<std::pair<const char*, const char*>> children)
{
    juce::ValueTree preset("Preset");

    for (const auto& c : children)
    {
        juce::ValueTree child(c.first);
        child.setProperty("value", c.second, nullptr);
        preset.appendChild(child, nullptr);
    }

    return preset;
}

class UserPresetHandlerTest : public ::testing::Test
{
protected:
    // The preset file functions are static and so outlive the fixture. Clearing them keeps one
    // test's lambdas, which may capture locals by reference, from being called in the next test.
    ~UserPresetHandlerTest() override { Handler::setPresetFileFunctions({}, {}); }

    LoggingStateManager& addManager(const char* id)
    {
        // Held through unique_ptr so that a growing vector moves the pointers and not the
        // managers: the registered pointer and the returned reference stay valid.
        managers.push_back(std::make_unique<LoggingStateManager>(id, log));
        handler().addStateManager(managers.back().get());
        return *managers.back();
    }

    Handler& handler() { return mc.getUserPresetHandler(); }

    /** Turns on undo for loads; the undo state holds the additional states. */
    void useUndoWithAdditionalStates()
    {
        Handler::setPresetFileFunctions(
            [](MainController& c)
            {
                juce::ValueTree v("Preset");
                c.getUserPresetHandler().saveStateManager(v, Handler::idAdditionalStates);
                return v;
            },
            {});

        handler().setUseUndoForPresetLoading(true);
    }

    // Members are destroyed in reverse order: the managers go first, then the controller, and the
    // log last, since the managers refer to it.
    std::vector<juce::String> log;
    test::MasterChainController mc;
    std::vector<std::unique_ptr<LoggingStateManager>> managers;
};

//==============================================================================
TEST_F(UserPresetHandlerTest, RestoreByIdReachesTheMatchingManagersOnly)
{
    struct Case
    {
        const char* id;
        std::vector<juce::String> expected;
    };

    // AdditionalStates names a group: it reaches Colours and ModulationMatrix and leaves Modules
    // untouched. Asked for by its own id, Modules is reset, because the preset has no such child.
    // An id without a manager logs nothing, yet the call still returns true.
    const Case cases[] = {
        {"Colours", {"Colours:red"}},
        {"ModulationMatrix", {"ModulationMatrix:m"}},
        {"AdditionalStates", {"Colours:red", "ModulationMatrix:m"}},
        {"Modules", {"Modules:reset"}},
        {"Nothing", {}},
    };

    addManager("Colours");
    addManager("Modules");
    addManager("ModulationMatrix");

    const auto preset = makePresetWith({{"Colours", "red"}, {"ModulationMatrix", "m"}});

    for (const auto& c : cases)
    {
        log.clear();
        EXPECT_TRUE(handler().restoreStateManager(preset, c.id));
        EXPECT_EQ(log, c.expected) << c.id;
    }
}

TEST_F(UserPresetHandlerTest, ManagersRegisterOnceAndDeadOnesArePurged)
{
    // Counts are compared with this starting value because the controller may have managers of its
    // own.
    const int before = handler().getNumStateManagers();
    auto& kept = addManager("Kept");
    handler().addStateManager(&kept);
    EXPECT_EQ(handler().getNumStateManagers(), before + 1) << "a second registration is ignored";

    {
        // Leaves its scope without removeStateManager, so the handler is left with an entry whose
        // object is gone.
        LoggingStateManager gone("Gone", log);
        handler().addStateManager(&gone);
        EXPECT_EQ(handler().getNumStateManagers(), before + 2);
    }

    // The preset still has a child for Gone, so its absence from the log shows that the dead entry
    // was skipped. The count falls from before + 2 to before + 1 by the end of this restore.
    handler().restoreStateManager(makePresetWith({{"Gone", "x"}, {"Kept", "k"}}), Handler::idAdditionalStates);
    EXPECT_EQ(log, std::vector<juce::String>{"Kept:k"});
    EXPECT_EQ(handler().getNumStateManagers(), before + 1);

    handler().removeStateManager(&kept);
    EXPECT_EQ(handler().getNumStateManagers(), before);
}

TEST_F(UserPresetHandlerTest, SaveAppendsValidExportsInRegistrationOrder)
{
    addManager("First").value = "1";
    addManager("Empty");
    addManager("Second").value = "2";

    juce::ValueTree root("Preset");
    handler().saveStateManager(root, Handler::idAdditionalStates);

    ASSERT_EQ(root.getNumChildren(), 2) << "an invalid export adds nothing";
    EXPECT_EQ(root.getChild(0).getType().toString(), "First");
    EXPECT_EQ(root.getChild(1).getType().toString(), "Second");
}

//==============================================================================
TEST_F(UserPresetHandlerTest, CustomDataModelKeepsOneManagerAndRoundTripsTheListenersObject)
{
    const int before = handler().getNumStateManagers();
    handler().setUseCustomUserPresetModel(true, false);
    // Switching on a second time updates the persistent flag but must not register a second
    // manager, hence before + 1 and not before + 2.
    handler().setUseCustomUserPresetModel(true, true);
    EXPECT_TRUE(handler().isUsingCustomUserPresetModel());
    EXPECT_TRUE(handler().isUsingPersistentObject());
    EXPECT_EQ(handler().getNumStateManagers(), before + 1);

    juce::ValueTree empty("Preset");
    handler().saveStateManager(empty, Handler::idCustomJSON);
    ASSERT_EQ(empty.getNumChildren(), 1) << "no listener answers: an empty CustomJSON child";
    EXPECT_EQ(empty.getChild(0).getType(), Handler::idCustomJSON);
    EXPECT_EQ(empty.getChild(0).getNumProperties(), 0);

    RecordingPresetListener l;
    handler().addListener(&l);

    // Raw until a var takes it: DynamicObject is reference counted, so the inner object belongs to
    // its var at once and the outer one to customAnswer further down.
    auto* object = new juce::DynamicObject();
    object->setProperty("volume", 0.5);
    auto* inner = new juce::DynamicObject();
    inner->setProperty("name", "warm");
    object->setProperty("tone", juce::var(inner));
    object->setProperty("steps", juce::Array<juce::var>{1, 2, 3});
    l.customAnswer = juce::var(object);

    juce::ValueTree saved("Preset");
    handler().saveStateManager(saved, Handler::idCustomJSON);
    handler().restoreStateManager(saved, Handler::idCustomJSON);

    ASSERT_EQ(l.customStates.size(), 1);
    const auto& back = l.customStates.getFirst();
    EXPECT_DOUBLE_EQ(static_cast<double>(back["volume"]), 0.5);
    EXPECT_EQ(back["tone"]["name"].toString(), "warm");
    ASSERT_TRUE(back["steps"].isArray());
    EXPECT_EQ(back["steps"].size(), 3);
    EXPECT_EQ(static_cast<int>(back["steps"][2]), 3);

    handler().setUseCustomUserPresetModel(false, false);
    EXPECT_FALSE(handler().isUsingCustomUserPresetModel());
    EXPECT_EQ(handler().getNumStateManagers(), before);
    handler().removeListener(&l);
}

TEST_F(UserPresetHandlerTest, CustomDataModelRoundTripsAList)
{
    handler().setUseCustomUserPresetModel(true, false);
    RecordingPresetListener l;
    handler().addListener(&l);

    auto* inner = new juce::DynamicObject();
    inner->setProperty("x", 2);

    // The first list mixes a number, an object and a string. The second has one element, which
    // must come back as [7] and not as a bare 7.
    const juce::var lists[] = {juce::Array<juce::var>{1, juce::var(inner), "three"}, juce::Array<juce::var>{7}};

    for (const auto& list : lists)
    {
        l.customAnswer = list;
        l.customStates.clear();

        juce::ValueTree saved("Preset");
        handler().saveStateManager(saved, Handler::idCustomJSON);
        ASSERT_GT(saved.getChildWithName(Handler::idCustomJSON).getNumChildren(), 0) << "the list is stored";
        handler().restoreStateManager(saved, Handler::idCustomJSON);

        ASSERT_EQ(l.customStates.size(), 1);
        // Compared as JSON text because two vars holding DynamicObjects are equal only when they
        // share the same object, and a restore may build new ones.
        EXPECT_EQ(juce::JSON::toString(l.customStates.getFirst(), true), juce::JSON::toString(list, true));
    }

    handler().setUseCustomUserPresetModel(false, false);
    handler().removeListener(&l);
}

TEST_F(UserPresetHandlerTest, ACustomStateOfEarlierPresetsStillLoads)
{
    // as earlier versions wrote {volume: 0.5, label: "42", tone: {name: "warm"}, single: [7],
    // steps: [1, {x: 2}, "three"]}: array elements as "Item" children
    const auto stored = juce::ValueTree::fromXml(R"(<Preset>
        <CustomJSON volume="0.5" label="42">
          <tone name="warm"/>
          <single><Item value="7"/></single>
          <steps><Item value="1"/><Item x="2"/><Item value="three"/></steps>
        </CustomJSON></Preset>)");
    ASSERT_TRUE(stored.isValid());

    handler().setUseCustomUserPresetModel(true, false);
    RecordingPresetListener l;
    handler().addListener(&l);

    handler().restoreStateManager(stored, Handler::idCustomJSON);

    ASSERT_EQ(l.customStates.size(), 1);
    // Attributes carry text, so types follow from how the text reads: the label stored as "42"
    // comes back as the number 42, while "warm" stays a string. An Item with a value attribute
    // becomes that value, the one with x becomes an object, and single stays a list with one
    // element.
    EXPECT_EQ(
        juce::JSON::toString(l.customStates.getFirst(), true),
        R"({"volume": 0.5, "label": 42, "tone": {"name": "warm"}, "single": [7], "steps": [1, {"x": 2}, "three"]})");

    handler().setUseCustomUserPresetModel(false, false);
    handler().removeListener(&l);
}

/** A slot that notes where it was destroyed. */
class TrackedSlot : public Handler::CustomAutomationData
{
public:
    // Builds a slot with the ID Gain and no connections, and keeps references to the test's
    // counters, which therefore must outlive the slot.
    TrackedSlot(MainController& mc, std::atomic<void*>& readerThread, std::atomic<int>& onReader,
                std::atomic<int>& underLock)
        : CustomAutomationData({}, &mc, 0, juce::JSON::parse(R"({"ID":"Gain","connections":[]})")), controller(mc),
          reader(readerThread), destroyedOnReader(onReader), destroyedUnderLock(underLock)
    {
    }

    ~TrackedSlot() override
    {
        // Runs on whichever thread drops the last reference. The two checks are independent, so a
        // slot released by the reader while it holds the lock counts in both.
        if (juce::Thread::getCurrentThreadId() == reader.load())
            ++destroyedOnReader;

        if (LockHelpers::callerHoldsLock(&controller, LockHelpers::Type::AudioLock))
            ++destroyedUnderLock;
    }

private:
    MainController& controller;
    std::atomic<void*>& reader;
    std::atomic<int>& destroyedOnReader;
    std::atomic<int>& destroyedUnderLock;
};

TEST_F(UserPresetHandlerTest, ReplacedSlotsAreReleasedByTheInstallerOutsideTheAudioLock)
{
    // a block reading slot 0 under the audio lock while the list is replaced
    // again and again never ends up holding the last reference
    handler().setUseCustomUserPresetModel(true, false);

    std::atomic<void*> readerThread{nullptr};
    std::atomic<int> destroyedOnReader{0}, destroyedUnderLock{0}, reads{0};
    std::atomic<bool> quit{false};
    std::atomic<bool> modelSeenOff{false};

    std::thread reader(
        [&]
        {
            readerThread.store(juce::Thread::getCurrentThreadId());

            while (!quit.load())
            {
                // Held for one pass, like an audio block, and released at its end, so the
                // installing thread gets its turn.
                const LockHelpers::SafeLock sl(&mc, LockHelpers::Type::AudioLock);

                // Replacing the list must not switch the custom model off even for a moment; a
                // pass that saw that is remembered here.
                if (!handler().isUsingCustomUserPresetModel())
                    modelSeenOff.store(true);

                // The slot reference ends before the lock does. Were it the last one, the
                // destructor would run here, on the reader thread and under the lock, and both
                // counters would show it.
                if (auto slot = handler().getCustomAutomationData(0))
                    slot->getLastValue();

                ++reads;
            }
        });

    for (int i = 0; i < 300; ++i)
    {
        Handler::CustomAutomationDataList list;
        list.add(new TrackedSlot(mc, readerThread, destroyedOnReader, destroyedUnderLock));
        ASSERT_TRUE(handler().setCustomAutomationData(list));

        // let a few blocks see the new list before it is replaced
        const int seen = reads.load();

        // Two more passes, not one: with seen at 10, pass 11 may have started before the new list
        // was installed, while pass 12 starts afterwards.
        while (reads.load() < seen + 2)
            std::this_thread::yield();
    }

    quit.store(true);
    reader.join();

    EXPECT_EQ(destroyedOnReader.load(), 0);
    EXPECT_EQ(destroyedUnderLock.load(), 0);
    EXPECT_FALSE(modelSeenOff.load());
    EXPECT_EQ(handler().getNumCustomAutomationData(), 1);

    // the last slot refers to this test's counters: released while they exist
    ASSERT_TRUE(handler().setCustomAutomationData({}));
    EXPECT_EQ(destroyedUnderLock.load(), 0);

    handler().setUseCustomUserPresetModel(false, false);
    EXPECT_FALSE(handler().isUsingCustomUserPresetModel());
}

//==============================================================================
TEST_F(UserPresetHandlerTest, LoadAppliesTheAdjustedTreeInRestoreOrderAndAnnouncesIt)
{
    // registered out of order on purpose: the load order is fixed
    addManager("Colours");
    addManager("MPEData");
    addManager("MidiAutomation");

    RecordingPresetListener first, second;
    first.adjust = [](const juce::ValueTree&) { return makePresetWith({{"Colours", "first"}, {"MPEData", "m"}}); };
    second.adjust = [](const juce::ValueTree& v)
    {
        // Edits a copy because ValueTree objects share their data, so writing to v would change
        // the caller's tree as well. The Colours child it looks up comes from the first listener's
        // result, so the adjustments have to be chained in registration order.
        auto copy = v.createCopy();
        copy.getChildWithName("Colours").setProperty("value", "second", nullptr);
        copy.appendChild(makePresetWith({{"MidiAutomation", "cc"}}).getChild(0).createCopy(), nullptr);
        return copy;
    };

    handler().addListener(&first);
    handler().addListener(&second);

    const juce::File file("/presets/A.preset");
    // The tree is passed in directly, so the file serves as the name to remember and need not
    // exist.
    handler().loadPresetTree(makePresetWith({{"Colours", "original"}}), {}, file, false);

    // Exactly the reverse of how the managers and the children were added, so neither of those
    // orders can have decided it. Colours shows "second", the value set by the last listener in
    // the chain.
    const std::vector<juce::String> expected = {"MidiAutomation:cc", "MPEData:m", "Colours:second"};
    EXPECT_EQ(log, expected);
    EXPECT_EQ(handler().getCurrentlyLoadedFile(), file);
    EXPECT_LT(handler().getSecondsSinceLastPresetLoad(), 5.0);

    ASSERT_TRUE(test::runMessageLoopUntil([&] { return first.loaded.size() == 1 && second.loaded.size() == 1; }));
    EXPECT_EQ(first.loaded.getFirst(), file);
    EXPECT_TRUE(first.onMessageThread);

    handler().removeListener(&first);
    handler().removeListener(&second);
}

TEST_F(UserPresetHandlerTest, LoadRunsOnTheLoadingThreadWhileAudioIsSuspended)
{
    auto& m = addManager("Colours");
    m.roleSource = &mc.getKillStateHandler();
    m.handler = &handler();

    test::BlockPump pump(mc);
    pump.runBlocks(1);
    // Running audio makes the difference: with blocks being processed, the restore is expected to
    // move from the calling thread to the loading thread and to wait for the engine to suspend.
    pump.startContinuous();

    RecordingPresetListener l;
    handler().addListener(&l);

    handler().loadPresetTree(makePresetWith({{"Colours", "blue"}}), {}, juce::File("/presets/B.preset"), false);

    // restored is checked first and stays true once set, so the manager's plain fields are
    // complete when the checks read them.
    ASSERT_TRUE(test::runMessageLoopUntil([&] { return m.restored.load() && l.loaded.size() == 1; }, 20000));
    EXPECT_EQ(m.threadRole.load(), ThreadRole::SampleLoadingThread);
    EXPECT_EQ(m.engineState, MainController::KillStateHandler::State::Suspended);
    EXPECT_TRUE(m.wasLoading) << "the loading thread knows it loads a preset";
    EXPECT_FALSE(handler().isCurrentlyLoadingPreset());
    EXPECT_FALSE(mc.getSampleManager().isPreloadingSkipped());

    pump.stopContinuous();
    handler().removeListener(&l);
}

TEST_F(UserPresetHandlerTest, FrontInterfaceGetsItsChildOrTheCustomStateAndAThrowStopsOnlyThatWalk)
{
    auto* ui = new FakeFrontInterface(&mc, "Interface");
    mc.getChain().getMidiProcessorChain()->getHandler()->add(ui, nullptr);
    auto& colours = addManager("Colours");
    juce::ignoreUnused(colours);

    auto preset = makePresetWith({{"Colours", "c"}});
    juce::ValueTree content("Content");
    // The Processor property matches the id the interface was created with; marker shows that this
    // very child arrived.
    content.setProperty("Processor", "Interface", nullptr);
    content.setProperty("marker", 7, nullptr);
    preset.appendChild(content, nullptr);

    handler().loadPresetTree(preset, {}, {}, false);
    EXPECT_EQ(static_cast<int>(ui->restoredContent.getProperty("marker")), 7);
    EXPECT_EQ(log, std::vector<juce::String>{"Colours:c"});

    // a thrown String ends the interface walk; the other states still load
    log.clear();
    ui->throwOnRestore = true;
    handler().loadPresetTree(preset, {}, {}, false);
    EXPECT_EQ(log, std::vector<juce::String>{"Colours:c"});

    // with the custom data model, "CustomJSON" replaces the control child
    ui->throwOnRestore = false;
    ui->restoredContent = {};
    handler().setUseCustomUserPresetModel(true, false);
    RecordingPresetListener l;
    handler().addListener(&l);

    juce::ValueTree custom("CustomJSON");
    custom.setProperty("gain", 3, nullptr);
    // The preset now has both children. With the custom model on, the listener gets gain 3 and
    // Content is passed over.
    preset.appendChild(custom, nullptr);
    handler().loadPresetTree(preset, {}, {}, false);

    EXPECT_FALSE(ui->restoredContent.isValid());
    ASSERT_EQ(l.customStates.size(), 1);
    EXPECT_EQ(static_cast<int>(l.customStates.getFirst()["gain"]), 3);
    handler().removeListener(&l);
}

TEST_F(UserPresetHandlerTest, UndoStepsBackThroughSeparateLoads)
{
    auto& state = addManager("Colours");
    state.value = "initial";

    useUndoWithAdditionalStates();
    const juce::File a("/presets/A.preset"), b("/presets/B.preset");

    // The second argument is the file that undo goes back to; it is evaluated before the load
    // changes the current file.
    handler().loadPresetTree(makePresetWith({{"Colours", "A"}}), handler().getCurrentlyLoadedFile(), a, true);
    handler().loadPresetTree(makePresetWith({{"Colours", "B"}}), handler().getCurrentlyLoadedFile(), b, true);
    EXPECT_EQ(state.value, "B");

    auto* um = mc.getControlUndoManager();
    // The loads are separate transactions, so undo goes from B to A to "initial" one step at a
    // time, and redo starts again with A.
    ASSERT_TRUE(um->undo());
    EXPECT_EQ(state.value, "A");
    EXPECT_EQ(handler().getCurrentlyLoadedFile(), a);

    ASSERT_TRUE(um->undo());
    EXPECT_EQ(state.value, "initial");

    ASSERT_TRUE(um->redo());
    EXPECT_EQ(state.value, "A");
}

TEST_F(UserPresetHandlerTest, LoadsOfOneTransactionCoalesceAndUndoToTheStateBeforeTheFirst)
{
    using Load = Handler::UndoableUserPresetLoad;

    auto& state = addManager("Colours");
    state.value = "initial";
    useUndoWithAdditionalStates();

    const juce::File a("/presets/A.preset"), b("/presets/B.preset");
    auto* um = mc.getControlUndoManager();
    um->clearUndoHistory();
    um->beginNewTransaction();
    // perform takes ownership of the action. No new transaction is begun between the two calls, so
    // the second load can merge into the first. The last tree, the undo state, is left empty here,
    // and undo still has to bring back "initial".
    ASSERT_TRUE(um->perform(new Load(&mc, juce::File(), a, makePresetWith({{"Colours", "A"}}), juce::ValueTree())));
    ASSERT_TRUE(um->perform(new Load(&mc, a, b, makePresetWith({{"Colours", "B"}}), juce::ValueTree())));
    EXPECT_EQ(state.value, "B");
    EXPECT_EQ(um->getNumActionsInCurrentTransaction(), 1) << "B joined A";
    EXPECT_EQ(Load(&mc, juce::File(), a, juce::ValueTree(), juce::ValueTree()).getSizeInUnits(), 10);

    // The merged action keeps the oldest undo state and the newest tree: undo skips A and lands on
    // "initial", redo goes straight to B.
    ASSERT_TRUE(um->undo());
    EXPECT_EQ(state.value, "initial");
    EXPECT_FALSE(um->canUndo());

    ASSERT_TRUE(um->redo());
    EXPECT_EQ(state.value, "B");
    EXPECT_EQ(handler().getCurrentlyLoadedFile(), b);
}

TEST_F(UserPresetHandlerTest, UndoOfQueuedLoadsReturnsToTheStateEachLoadFound)
{
    // With audio running, loads from the message thread wait for the loading
    // thread. The second load's undo state must be the one after the first
    // load, not the one before it, and each load applies its own tree.
    auto& state = addManager("Colours");
    state.value = "initial";

    useUndoWithAdditionalStates();

    test::BlockPump pump(mc);
    pump.runBlocks(1);
    pump.startContinuous();

    RecordingPresetListener l;
    handler().addListener(&l);

    // Both loads are requested before the message loop runs again. A snapshot taken at the moment
    // of the request could give the second load "initial" as its undo state where "A" is needed.
    handler().loadPresetTree(makePresetWith({{"Colours", "A"}}), {}, juce::File("/presets/A.preset"), true);
    handler().loadPresetTree(makePresetWith({{"Colours", "B"}}), {}, juce::File("/presets/B.preset"), true);

    // the announcements follow each load on the message thread
    ASSERT_TRUE(test::runMessageLoopUntil([&] { return l.loaded.size() == 2; }, 20000));
    EXPECT_EQ(state.value, "B");
    EXPECT_TRUE(std::find(log.begin(), log.end(), "Colours:A") != log.end()) << "the first load applied its own tree";

    auto* um = mc.getControlUndoManager();
    ASSERT_TRUE(um->undo());
    // The count is cumulative: two loads, then one more announcement per undo, so 3 and then 4.
    ASSERT_TRUE(test::runMessageLoopUntil([&] { return l.loaded.size() == 3; }, 20000));
    EXPECT_EQ(state.value, "A");

    ASSERT_TRUE(um->undo());
    ASSERT_TRUE(test::runMessageLoopUntil([&] { return l.loaded.size() == 4; }, 20000));
    EXPECT_EQ(state.value, "initial");

    pump.stopContinuous();
    handler().removeListener(&l);
}

//==============================================================================
class UserPresetSteppingTest : public UserPresetHandlerTest
{
protected:
    void SetUp() override
    {
        // Uses the directory FrontendHandler reports for user presets and empties it first, so
        // files from an earlier run cannot join the candidates. The Marker manager logs which
        // preset was loaded.
        root = FrontendHandler::getUserPresetDirectory();
        root.deleteRecursively();
        addManager("Marker");
    }

    void TearDown() override { root.deleteRecursively(); }

    // Writes a preset whose Marker value is its own file name, so loading Bank/C.preset logs
    // "Marker:C". Missing parent folders are created first.
    juce::File writePreset(const juce::String& relativePath)
    {
        auto f = root.getChildFile(relativePath);
        f.getParentDirectory().createDirectory();
        f.replaceWithText("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Preset><Marker value=\"" +
                          f.getFileNameWithoutExtension() + "\"/></Preset>\n");
        return f;
    }

    juce::File root;
};

TEST_F(UserPresetSteppingTest, StepsWrapAroundAndStayInTheFolderWhenAsked)
{
    const auto a = writePreset("A.preset");
    const auto b = writePreset("B.preset");
    const auto c = writePreset("Bank/C.preset");
    // Hidden files must not count: the candidates are A, B and Bank/C, in that order.
    writePreset(".hidden.preset");

    struct Case
    {
        juce::File from;
        bool forward, stayInDirectory;
        juce::File expected;
    };

    // Without staying, the list is a ring: A, B, Bank/C and back to A, so backward from A gives C.
    // Staying limits it to the folder of the current file: forward from B returns to A, and C,
    // alone in Bank, stays where it is. With no current file, forward starts at A.
    const Case cases[] = {
        {a, true, false, b}, {b, true, false, c}, {c, true, false, a}, {a, false, false, c}, {b, false, false, a},
        {a, true, true, b},  {b, true, true, a},  {c, true, true, c},  {{}, true, false, a},
    };

    for (const auto& k : cases)
    {
        handler().setCurrentlyLoadedFile(k.from);
        log.clear();
        handler().stepUserPreset(k.forward, k.stayInDirectory);

        EXPECT_EQ(handler().getCurrentlyLoadedFile(), k.expected)
            << k.from.getFileName() << (k.forward ? " forward" : " backward") << (k.stayInDirectory ? " stay" : "");

        if (k.expected != k.from)
            EXPECT_EQ(log, std::vector<juce::String>{"Marker:" + k.expected.getFileNameWithoutExtension()});
        else
            EXPECT_TRUE(log.empty()) << "one candidate: nothing is loaded";
    }
}

TEST_F(UserPresetSteppingTest, NoCandidatesOrAnUnlistedFileLoadNothing)
{
    // a current file outside the user-preset folder, and no preset inside it
    const auto outside = root.getSiblingFile("Elsewhere").getChildFile("X.preset");
    outside.getParentDirectory().createDirectory();
    outside.replaceWithText("<Preset/>");

    handler().setCurrentlyLoadedFile(outside);
    handler().stepUserPreset(true, false);
    handler().stepUserPreset(false, false);
    EXPECT_EQ(handler().getCurrentlyLoadedFile(), outside) << "an empty list changes nothing";
    EXPECT_TRUE(log.empty());

    writePreset("A.preset");
    writePreset("B.preset");
    // Two presets exist now, but the current file is not among them, so there is no position to
    // step back from and the current file ends up unset.
    handler().stepUserPreset(false, false);
    EXPECT_EQ(handler().getCurrentlyLoadedFile(), juce::File()) << "backward from an unlisted file: no file";
    EXPECT_TRUE(log.empty());

    // A sibling of the preset folder, which TearDown does not remove.
    outside.getParentDirectory().deleteRecursively();
}

TEST_F(UserPresetSteppingTest, ExpansionPresetsFollowTheProjectsAndMakeTheirExpansionCurrent)
{
    auto& expansions = mc.getExpansionHandler();
    const auto expansionFolder = expansions.getExpansionFolder();
    expansionFolder.deleteRecursively();

    struct FolderRemover
    {
        juce::File folder;
        // Cleans up in a destructor so that the folder also goes when a failing ASSERT leaves the
        // test early.
        ~FolderRemover() { folder.deleteRecursively(); }
    } remover{expansionFolder};

    test::enableFileExpansions(mc);
    test::writeExpansionFolder(mc, "Strings", "Strings");
    ASSERT_TRUE(expansions.scanExpansionFolder());
    auto* strings = expansions.getExpansionFromName("Strings");
    ASSERT_NE(strings, nullptr);

    const auto a = writePreset("A.preset");
    const auto b = writePreset("B.preset");
    const auto d = test::writeFileBelow(strings->getSubDirectory(FileHandlerBase::UserPresets), "D.preset",
                                        "<Preset><Marker value=\"D\"/></Preset>");

    // a preset needing an expansion that is not installed is never a candidate
    test::writeFileBelow(root, "C.preset", "<Preset RequiredExpansions=\"Brass;\"><Marker value=\"C\"/></Preset>");

    struct Case
    {
        juce::File from;
        bool forward;
        juce::File expected;
        Expansion* current;
    };

    // The ring is A, B, then D from the expansion, with C left out between B and D. Stepping to D
    // makes Strings the current expansion; stepping to a project preset, by wrapping forward to A
    // or going back to B, sets it to null again.
    const Case cases[] = {
        {b, true, d, strings},
        {d, true, a, nullptr},
        {a, false, d, strings},
        {d, false, b, nullptr},
    };

    for (const auto& k : cases)
    {
        handler().setCurrentlyLoadedFile(k.from);
        log.clear();
        handler().stepUserPreset(k.forward, false);

        EXPECT_EQ(handler().getCurrentlyLoadedFile(), k.expected) << k.from.getFileName();
        EXPECT_EQ(log, std::vector<juce::String>{"Marker:" + k.expected.getFileNameWithoutExtension()});
        EXPECT_EQ(expansions.getCurrentExpansion(), k.current) << k.from.getFileName();
    }

    // with expansions disabled only the project's presets are stepped through
    expansions.setEnabled(false);
    // C still requires Brass, which is not installed, yet forward from B now reaches it: disabling
    // expansions drops D and also the check of required expansions.
    handler().setCurrentlyLoadedFile(b);
    handler().stepUserPreset(true, false);
    EXPECT_EQ(handler().getCurrentlyLoadedFile(), root.getChildFile("C.preset")) << "nothing is filtered either";
}

TEST_F(UserPresetSteppingTest, BrokenPresetFilesAreIgnored)
{
    const auto broken = root.getChildFile("Broken.preset");
    root.createDirectory();
    // Cut off inside a tag, so it cannot be parsed as XML; the other file loaded below does not
    // exist at all. Neither may change a state or the current file.
    broken.replaceWithText("<Preset><Marker value=\"x\"");

    handler().loadUserPreset(broken, false);
    handler().loadUserPreset(root.getChildFile("Missing.preset"), false);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(handler().getCurrentlyLoadedFile(), juce::File());
}

//==============================================================================
TEST_F(UserPresetHandlerTest, ScheduledSaveTargetsTheCurrentFileOrAPlainSiblingName)
{
    juce::Array<juce::File> targets;
    Handler::setPresetFileFunctions({}, [&](MainController&, const juce::File& f, bool) { targets.add(f); });

    const juce::File current("/presets/Bank/A.preset");
    handler().setCurrentlyLoadedFile(current);

    // An empty name saves to the current file; a plain name gives a sibling, here Next.preset in
    // /presets/Bank. The last two names contain path separators and are expected to produce no
    // save.
    handler().scheduleSave({});
    handler().scheduleSave("Next");
    handler().scheduleSave("../../Escaped");
    handler().scheduleSave("/etc/passwd");

    ASSERT_TRUE(test::runMessageLoopUntil([&] { return targets.size() >= 2; }));
    // Runs on after the second target so that a save for one of the refused names, had it been
    // scheduled, would show up in the size.
    test::runMessageLoopFor(400);

    ASSERT_EQ(targets.size(), 2) << "names that are no plain file name are refused";
    EXPECT_EQ(targets[0], current);
    EXPECT_EQ(targets[1], current.getSiblingFile("Next.preset"));
}

TEST_F(UserPresetHandlerTest, ListChangeToleratesListenersChangingTheList)
{
    // the count is read again after each call: one added meanwhile is told too
    RecordingPresetListener a, b, late;
    // The walk starts with a and b. The call to a appends late, which is reached at the end of the
    // same walk and removes itself, so all three are told once and two remain.
    a.duringListChange = [&] { handler().addListener(&late); };
    late.duringListChange = [&] { handler().removeListener(&late); };

    handler().addListener(&a);
    handler().addListener(&b);
    handler().announcePresetListChange();

    ASSERT_TRUE(test::runMessageLoopUntil([&] { return late.listChanges == 1; }));
    EXPECT_EQ(a.listChanges, 1);
    EXPECT_EQ(b.listChanges, 1);
    EXPECT_EQ(handler().getNumListeners(), 2);

    handler().announcePresetSaved();
    EXPECT_EQ(b.saved.size(), 1);
    handler().removeListener(&a);
    handler().removeListener(&b);
}

TEST_F(UserPresetHandlerTest, ANewTagListIsAnnouncedOnce)
{
    RecordingPresetListener l;
    handler().addListener(&l);

    struct Case
    {
        juce::StringArray tags;
        int expectedChanges;
    };

    // The expected counts are running totals. The same list again stays at 1, a changed order
    // counts as a new list and gives 2, and clearing the tags gives 3.
    const Case cases[] = {{{"Bass", "Lead"}, 1}, {{"Bass", "Lead"}, 1}, {{"Lead", "Bass"}, 2}, {{}, 3}};

    for (const auto& c : cases)
    {
        handler().setTagList(c.tags);
        EXPECT_EQ(handler().getTagList(), c.tags);
        test::runMessageLoopUntil([&] { return l.listChanges >= c.expectedChanges; }, 2000);
        // The wait above returns at once if the total is already reached, so this extra time is
        // what would reveal a surplus announcement.
        test::runMessageLoopFor(50);
        EXPECT_EQ(l.listChanges, c.expectedChanges) << c.tags.joinIntoString(",");
    }

    handler().removeListener(&l);
}

TEST_F(UserPresetHandlerTest, InternalLoadMarkNestsAndRestores)
{
    EXPECT_FALSE(handler().isInternalPresetLoad());

    {
        const Handler::ScopedInternalPresetLoadSetter outer(&mc);
        EXPECT_TRUE(handler().isInternalPresetLoad());

        {
            // Its end must restore the earlier mark and not clear it, since the outer scope is
            // still active.
            const Handler::ScopedInternalPresetLoadSetter inner(&mc);
        }

        EXPECT_TRUE(handler().isInternalPresetLoad());
    }

    EXPECT_FALSE(handler().isInternalPresetLoad());
}

TEST_F(UserPresetHandlerTest, DefaultValuesComeFromTheDefaultPresetsFirstChild)
{
    handler().initDefaultPresetManager({});
    auto* d = handler().getDefaultPresetManager();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->getDefaultValue("Knob1").isVoid()) << "no default preset in this product";

    // Controls sit two levels down: Preset, then Content as its first child, then Control entries
    // found by id.
    juce::ValueTree preset("Preset");
    juce::ValueTree content("Content");
    juce::ValueTree knob("Control");
    knob.setProperty("id", "Knob1", nullptr);
    knob.setProperty("value", 0.25, nullptr);
    content.appendChild(knob, nullptr);
    preset.appendChild(content, nullptr);
    d->setDefaultPreset(preset);
    // An invalid tree must not wipe the default preset: Knob1 still gives 0.25 below.
    d->setDefaultPreset({});

    EXPECT_DOUBLE_EQ(static_cast<double>(d->getDefaultValue("Knob1")), 0.25);
    EXPECT_TRUE(d->getDefaultValue("Other").isVoid());

    auto* ui = new FakeFrontInterface(&mc, "Interface");
    mc.getChain().getMidiProcessorChain()->getHandler()->add(ui, nullptr);
    // Lookup by index goes through the interface's component ids, so the interface is set first: 0
    // gives Knob1 and so 0.25, 3 gives an empty id and so void.
    d->setFrontInterface(ui);
    EXPECT_DOUBLE_EQ(static_cast<double>(d->getDefaultValue(0)), 0.25);
    EXPECT_TRUE(d->getDefaultValue(3).isVoid());
}

//==============================================================================
TEST(PresetTagCacheTest, RebuildReadsTagsOfEveryPresetBelowTheRoot)
{
    const auto root = juce::File::createTempFile("tags");
    // createTempFile just picks a free name; creating Bank also creates the root above it, so the
    // files can be written.
    root.getChildFile("Bank").createDirectory();
    root.getChildFile("A.preset").replaceWithText("<Preset Tags=\"Warm;Bright\"/>");
    root.getChildFile("Bank/B.preset").replaceWithText("<Preset/>");
    // Contains text like a tag list but lacks the preset extension, so it must not add an entry.
    root.getChildFile("Bank/notes.txt").replaceWithText("Tags=\"No\"");

    PresetTagCache cache;
    EXPECT_TRUE(cache.isDirty());
    cache.setRootDirectory(root);
    cache.buildIfNeeded(false);
    EXPECT_FALSE(cache.isDirty());

    // Bank/B.preset counts although it has no Tags attribute; its entry has an empty list. For A,
    // "Warm;Bright" is split at the semicolon, so index 1 is Bright.
    ASSERT_EQ(cache.getEntries().size(), 2);
    const auto& a = cache.getEntries().getReference(0);
    EXPECT_EQ(a.hash, root.getChildFile("A.preset").getFullPathName().hashCode64());
    ASSERT_EQ(a.tags.size(), 2);
    EXPECT_EQ(a.tags[1].toString(), "Bright");
    EXPECT_TRUE(cache.getEntries().getReference(1).tags.isEmpty());

    cache.setRootDirectory(root);
    EXPECT_FALSE(cache.isDirty()) << "the same root keeps the cache";

    root.deleteRecursively();
}

} // namespace
} // namespace runa
