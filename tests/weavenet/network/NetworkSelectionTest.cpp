/*
 * Drives a network's selection, its selection and Faust listeners, its key mappings and its fold
 * button through public calls, and checks the results in recorded logs. The selection tests build
 * one small tree and then compare sorted node ids or the entries that listeners push into a shared
 * vector. Part of the work arrives later on the message thread, so a test has to pump the message
 * loop before it reads those entries, and it clears the log between steps so that each comparison
 * covers one step. Listeners are declared after the log they write to, because they hold it by
 * reference.
 */
#include "core/gui/TopLevelWindowWithKeyMappings.h"
#include "frontend/KillStateHandler.h"
#include "frontend/MainController.h"
#include "modules/core/Processor.h"
#include "tests/core/threads/MessageLoopHelpers.h"
#include "tests/weavenet/network/WeavenetTestNodes.h"
#include "weavenet/network/FaustManager.h"
#include "weavenet/network/SelectionUpdater.h"

#include <thread>

namespace weavenet
{
namespace test
{
namespace
{

// Ids in this tree are unique, so looking a node up by id has one possible result. The nesting
// matters as well: g1 and g2 sit inside inner while g3 is its sibling, which lets a test tell a
// selected parent from a selected neighbour.
class NetworkSelectionTest : public NetworkTest
{
protected:
    /** root { inner { g1, g2 }, g3 } */
    DspNetwork* build()
    {
        return make(
            network("net", node("container.chain", "root",
                                {node("container.chain", "inner", {node("test.gain", "g1"), node("test.gain", "g2")}),
                                 node("test.gain", "g3")})));
    }

    // Sorts the ids so that a comparison does not depend on the order in which the nodes were
    // selected. Expected lists must therefore be written in alphabetical order.
    static juce::StringArray selectedIds(DspNetwork* n)
    {
        juce::StringArray ids;

        // The selection holds weak references, so an entry whose node has been deleted yields null
        // and is left out of the result.
        for (auto& w : n->getSelection())
            if (auto* node = w.get())
                ids.add(node->getId());

        ids.sort(false);
        return ids;
    }
};

// Every case runs on the same network: the selection is set directly, one click with modifiers is
// applied, and the resulting ids are compared.
TEST_F(NetworkSelectionTest, ClicksFollowTheModifierRules)
{
    constexpr int shift = juce::ModifierKeys::shiftModifier;
    constexpr int command = juce::ModifierKeys::ctrlModifier;
    constexpr int alt = juce::ModifierKeys::altModifier;

    struct Case
    {
        const char* name;
        juce::StringArray before;
        const char* clicked;
        int modifiers;
        juce::StringArray after;
    };

    // The after lists are sorted by hand to match selectedIds(). In the alt case the selection
    // starts as inner, g3 and stays the same, yet the expected list reads g3, inner.
    const Case cases[] = {
        {"a plain click selects only the node", {"g1", "g3"}, "g2", 0, {"g2"}},
        {"the only selected node clicked again is deselected", {"g1"}, "g1", 0, {}},
        {"the only selected node clicked with shift is deselected", {"g1"}, "g1", shift, {}},
        {"shift adds", {"g1"}, "g3", shift, {"g1", "g3"}},
        {"command adds an unselected node", {"g1"}, "g2", command, {"g1", "g2"}},
        {"command removes one node of several", {"g1", "g2", "g3"}, "g2", command, {"g1", "g3"}},
        {"shift inside a selected container changes nothing", {"inner"}, "g1", shift, {"inner"}},
        {"alt inside a selected container changes nothing", {"inner", "g3"}, "g2", alt, {"g3", "inner"}},
        {"a plain click inside a selected container selects the child", {"inner"}, "g1", 0, {"g1"}},
    };

    auto* n = build();

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Without this the result of the previous case would leak into the next one, since the
        // network is shared by the whole table.
        n->getSelection().deselectAll();

        // Goes to the selection object itself, so the starting state is not shaped by the modifier
        // rules that the network's own addToSelection() applies below.
        for (const auto& id : c.before)
            n->getSelection().addToSelection(n->getNodeWithId(id));

        n->addToSelection(n->getNodeWithId(c.clicked), c.modifiers);
        EXPECT_EQ(selectedIds(n), c.after);
    }
}

// Writes its name and the size of the selection it was handed, so that one log shows both the call
// order and what each listener saw. An entry reads "a:2" when listener a is told of two nodes.
struct RecordingSelectionListener : public DspNetwork::SelectionListener
{
    RecordingSelectionListener(std::vector<juce::String>& l, juce::String n) : log(l), name(std::move(n)) {}

    void selectionChanged(const juce::Array<juce::WeakReference<NodeBase>>& selection) override
    {
        log.push_back(name + ":" + juce::String(selection.size()));
    }

    // Shared by several listeners and not owned, so the vector must outlive them.
    std::vector<juce::String>& log;
    juce::String name;
};

// Covers four rules in one run: no following before registration, calls in order of registration,
// one call for a listener added twice, and no call for a listener that was deleted or removed.
TEST_F(NetworkSelectionTest, UpdaterCallsLiveListenersInOrderOnceRegistered)
{
    auto* n = build();
    auto& updater = n->getSelectionUpdater();
    EXPECT_FALSE(updater.isFollowingSelection());

    std::vector<juce::String> log;
    RecordingSelectionListener a(log, "a");
    // Held by pointer so that it can be destroyed in the middle of the test while the updater
    // still has it registered.
    auto b = std::make_unique<RecordingSelectionListener>(log, "b");
    RecordingSelectionListener c(log, "c");

    updater.addSelectionListener(&a);
    updater.addSelectionListener(b.get());
    updater.addSelectionListener(&c);
    // Adding a again must neither add a second call nor move a to the end; the log expected below
    // has a single "a:1" in first place.
    updater.addSelectionListener(&a);

    // Following the selection begins while the message loop runs. A click made before that point
    // might go unreported, so the test waits here first.
    ASSERT_TRUE(runa::test::runMessageLoopUntil([&] { return updater.isFollowingSelection(); }));

    n->addToSelection(n->getNodeWithId("g1"), 0);
    ASSERT_TRUE(runa::test::runMessageLoopUntil([&] { return log.size() == 3; }));
    EXPECT_EQ(log, (std::vector<juce::String>{"a:1", "b:1", "c:1"}));

    log.clear();
    // Destroyed without being removed first, so the next change also shows that the updater passes
    // over a dead listener.
    b = nullptr;
    updater.removeSelectionListener(&c);
    // g1 is still selected from the plain click, and shift adds g2 to it, hence the expected count
    // of 2.
    n->addToSelection(n->getNodeWithId("g2"), juce::ModifierKeys::shiftModifier);
    ASSERT_TRUE(runa::test::runMessageLoopUntil([&] { return !log.empty(); }));
    // The wait above ends at the first entry. Pumping a little longer gives a wrong second call,
    // from c for example, time to show up in the log.
    runa::test::runMessageLoopFor(20);
    EXPECT_EQ(log, (std::vector<juce::String>{"a:2"}));
}

// Deleting a container must also drop its selected descendants: g1 goes away with inner, while g3
// lies outside it and stays selected.
TEST_F(NetworkSelectionTest, RemovedNodesLeaveTheSelection)
{
    auto* n = build();
    n->getSelection().addToSelection(n->getNodeWithId("g1"));
    n->getSelection().addToSelection(n->getNodeWithId("g3"));

    auto inner = n->getNodeWithId("inner")->getValueTree();
    // The node is removed by editing the value tree, not through a call on the network, so the
    // network has to react to the tree change. The null argument means that no undo step is
    // recorded.
    inner.getParent().removeChild(inner, nullptr);

    EXPECT_EQ(selectedIds(n), juce::StringArray("g3"));
}

// If destroying the network waited for the message thread, the join below would never return and
// the test would hang instead of failing.
TEST_F(NetworkSelectionTest, ANetworkDestroyedOffTheMessageThreadDoesNotWaitForIt)
{
    auto* n = build();
    ASSERT_TRUE(runa::test::runMessageLoopUntil([&] { return n->getSelectionUpdater().isFollowingSelection(); }));
    // Changes the selection just before destruction, without pumping the loop, so that an update
    // may still be pending when the network goes.
    n->addToSelection(n->getNodeWithId("g1"), 0);

    // the message thread is blocked in join() while the network goes
    std::thread worker([this] { holder = nullptr; });
    worker.join();

    SUCCEED();
    // Runs the loop after the network is gone, so that a message still queued for it is delivered
    // now and a use of the deleted network would show here.
    runa::test::runMessageLoopFor(20);
}

//==============================================================================

struct ControllerModule : public runa::Processor
{
    // A minimal module with no children and no attributes, enough to give the Faust manager a
    // processor that belongs to a real controller.
    explicit ControllerModule(runa::MainController* mc) : Processor(mc, "faustHost", 1) {}

    juce::Identifier getType() const override { return "ControllerModule"; }
    juce::String getDescription() const override { return "the module whose voices stop"; }
    float getAttribute(int) const override { return 0.0f; }
    void applyAttribute(int, float, runa::dispatch::DispatchType) override {}
    runa::Processor* getChild(int) override { return nullptr; }
    const runa::Processor* getChild(int) const override { return nullptr; }
    int getNumChildren() const override { return 0; }
};

// Logs each callback with its name and the file name, and answers a compile request with a result
// fixed at construction. This lets a test choose which listener fails.
struct FaustRecorder : public DspNetwork::FaustManager::FaustListener
{
    FaustRecorder(std::vector<juce::String>& l, juce::String n, juce::Result r = juce::Result::ok())
        : log(l), name(std::move(n)), result(r)
    {
    }

    void faustFileSelected(const juce::File& f) override { log.push_back(name + " selected " + f.getFileName()); }
    void preCompileFaustCode(const juce::File& f) override { log.push_back(name + " before " + f.getFileName()); }

    juce::Result compileFaustCode(const juce::File& f) override
    {
        log.push_back(name + " compile " + f.getFileName());
        return result;
    }

    void faustCodeCompiled(const juce::File& f, const juce::Result& r) override
    {
        log.push_back(name + " compiled " + f.getFileName() + " " + (r.wasOk() ? "ok" : r.getErrorMessage()));
    }

    std::vector<juce::String>& log;
    juce::String name;
    juce::Result result;
};

using Log = std::vector<juce::String>;

// A listener added late is told the selected file and the last compile result at once, and adding
// the same listener twice counts as one.
TEST_F(NetworkSelectionTest, FaustListenersStartInTheCurrentStateAndAreKeptOnce)
{
    auto& m = build()->getFaustManager();
    const juce::File dsp("/tmp/x/a.dsp");

    Log log;
    FaustRecorder first(log, "first", juce::Result::fail("syntax"));
    m.addFaustListener(&first);
    m.addFaustListener(&first);
    EXPECT_EQ(m.getNumListeners(), 1);

    m.setSelectedFaustFile(dsp, juce::sendNotification);
    // The compile runs within this call even though no notification is asked for: the next line
    // reads the failure of the first listener without pumping the message loop.
    m.sendCompileMessage(dsp, juce::dontSendNotification);
    EXPECT_EQ(m.getLastResult().getErrorMessage(), "syntax");
    EXPECT_EQ(m.getStatusText(), "Compile Faust file a.dsp");

    log.clear();
    FaustRecorder late(log, "late");
    m.addFaustListener(&late);
    // The late listener hears of the file and of the earlier result but is not asked to compile,
    // so no "late compile" entry appears.
    EXPECT_EQ(log, (Log{"late selected a.dsp", "late compiled a.dsp syntax"}));

    m.removeFaustListener(&first);
    m.removeFaustListener(&late);
    EXPECT_EQ(m.getNumListeners(), 0);
}

// Checks the phases of a compile: a before call to each listener, then compile calls up to the
// first failure, and later a compiled call to each listener with the shared result.
TEST_F(NetworkSelectionTest, FaustCompileStopsAtTheFirstFailureAndNotifiesLater)
{
    runa::MainController mc;
    ControllerModule module(&mc);

    auto& m = build()->getFaustManager();
    m.setProcessor(&module);
    const juce::File dsp("/tmp/x/b.dsp");

    Log log;
    FaustRecorder a(log, "a"), b(log, "b", juce::Result::fail("bad")), c(log, "c");

    for (auto* l : {&a, &b, &c})
        m.addFaustListener(l);

    // Adding listeners may already have logged something, so the log is emptied before the part
    // that is compared.
    log.clear();
    std::vector<runa::ThreadRole> roles;

    // Notes the thread role under which its compile runs. A local struct cannot use the test's
    // local variables, so the handler and the vector are passed in as references.
    struct RoleRecorder : public DspNetwork::FaustManager::FaustListener
    {
        juce::Result compileFaustCode(const juce::File&) override
        {
            roles.push_back(h.getCurrentThread());
            return juce::Result::ok();
        }

        RoleRecorder(runa::MainController::KillStateHandler& k, std::vector<runa::ThreadRole>& r) : h(k), roles(r) {}

        runa::MainController::KillStateHandler& h;
        std::vector<runa::ThreadRole>& roles;
    };

    RoleRecorder roleRecorder(mc.getKillStateHandler(), roles);
    // Taking a out and adding it again moves it to the end. The order is now b, c, roleRecorder,
    // a, which puts three listeners after the failing one.
    m.removeFaustListener(&a);
    m.addFaustListener(&roleRecorder);
    m.addFaustListener(&a);
    log.clear();

    m.sendCompileMessage(dsp, juce::sendNotificationSync);

    // The before calls reach b, c and a ahead of the first compile. Then b fails, so neither c nor
    // a compiles. roleRecorder does not write to this log.
    EXPECT_EQ(log, (Log{"b before b.dsp", "c before b.dsp", "a before b.dsp", "b compile b.dsp"}));
    EXPECT_EQ(m.getLastResult().getErrorMessage(), "bad");
    EXPECT_TRUE(roles.empty()) << "listeners after the failing one are not compiled";

    log.clear();
    // Four listeners are registered but only three of them log, hence the count of 3. The compiled
    // calls were not in the log right after the synchronous send; they arrive once the loop runs.
    ASSERT_TRUE(runa::test::runMessageLoopUntil([&] { return log.size() == 3; }));
    EXPECT_EQ(log, (Log{"b compiled b.dsp bad", "c compiled b.dsp bad", "a compiled b.dsp bad"}));

    // With the failing listener gone the chain runs to its end, so roleRecorder is reached once
    // and the result turns to ok.
    m.removeFaustListener(&b);
    log.clear();
    m.sendCompileMessage(dsp, juce::sendNotificationSync);
    ASSERT_EQ(roles.size(), 1u);
    EXPECT_EQ(roles[0], runa::ThreadRole::MessageThread);
    EXPECT_TRUE(m.getLastResult().wasOk());

    // The manager lives as long as the fixture's holder, which is longer than these local
    // listeners. The list type is spelled out because the pointers have two different types and
    // would not deduce to one.
    for (auto* l : std::initializer_list<DspNetwork::FaustManager::FaustListener*>{&a, &c, &roleRecorder})
        m.removeFaustListener(l);
}

//==============================================================================

struct KeyWindow : public juce::Component, public runa::TopLevelWindowWithKeyMappings
{
    juce::File getKeyPressSettingFile() const override { return {}; }
};

// Only the editor is handed to initKeyPresses(), yet the mappings end up in the window around it.
// The editor must therefore be a child of the window before the call.
TEST_F(NetworkSelectionTest, KeyMappingsAreRegisteredUnderWeavenet)
{
    KeyWindow window;
    juce::Component editor;
    window.addChildComponent(editor);

    DspNetwork::initKeyPresses(&editor);

    using K = juce::KeyPress;
    const auto cmd = juce::ModifierKeys::commandModifier;

    // F11 appears three times and differs only in its modifiers, so a mapping that dropped them
    // would be caught here.
    const std::pair<const char*, K> expected[] = {
        {"wnet_deselect_all", K(K::escapeKey)},
        {"wnet_duplicate", K('d', cmd, 0)},
        {"wnet_new_node", K('n')},
        {"wnet_fold", K('f')},
        {"wnet_add_bookmark", K(K::F11Key, cmd, 0)},
        {"wnet_zoom_reset", K(K::F11Key, juce::ModifierKeys::shiftModifier, 0)},
        {"wnet_zoom_fit", K(K::F11Key)},
        {"wnet_edit_property", K('p')},
        {"wnet_toggle_bypass", K('q')},
        {"wnet_toggle_cables", K('c')},
    };

    for (const auto& e : expected)
    {
        SCOPED_TRACE(e.first);
        EXPECT_EQ(runa::TopLevelWindowWithKeyMappings::getFirstKeyPress(&editor, e.first), e.second);
        EXPECT_TRUE(runa::TopLevelWindowWithKeyMappings::matches(&editor, e.second, e.first));
    }

    // The count equals the number of rows in the table, so a command registered without a row of
    // its own makes the test fail.
    EXPECT_EQ(window.getKeyMappings().getCommandManager().getCommandsInCategory("Weavenet").size(), 10);
}

// The button hangs under a sibling of the editor, so the search has to climb to the top component
// and then go down through its children.
TEST_F(NetworkSelectionTest, FoldUnselectedRunsTheButtonFoundUnderTheTopLevelComponent)
{
    juce::Component top, toolbar, editor;
    // The button named other comes first under the toolbar and has no component id, so taking the
    // first button found would be wrong.
    juce::TextButton other("other"), fold("fold");
    fold.setComponentID("foldunselected");
    int clicks = 0;
    fold.onClick = [&] { ++clicks; };

    top.addChildComponent(editor);
    // There is a top-level component but no matching button yet, so the call reports false.
    EXPECT_FALSE(DspNetwork::triggerFoldUnselected(&editor));

    top.addChildComponent(toolbar);
    toolbar.addChildComponent(other);
    toolbar.addChildComponent(fold);
    EXPECT_TRUE(DspNetwork::triggerFoldUnselected(&editor));
    // The loop is not pumped between the trigger and this check, so the click handler must have
    // run inside the call.
    EXPECT_EQ(clicks, 1);
    // A null component is accepted and gives false.
    EXPECT_FALSE(DspNetwork::triggerFoldUnselected(nullptr));
}

} // namespace
} // namespace test
} // namespace weavenet
