/*
 * Exercises how a module handed over for removal or adding travels between threads: the call may
 * finish at once, or the work is deferred to the sample loading thread, the scripting thread or
 * the message loop. The tests build the controller first and the modules and block pump after it,
 * so these are destroyed before it. Modules and listeners report into a shared log or an atomic
 * flag, and the tests pump the message loop, or call the dispatcher's timer callback by hand,
 * until the expected effect shows. Audio is simulated by running blocks, and a held ticket keeps
 * it suspended so that deletions stay queued.
 */
#include "frontend/ModuleChangeScheduler.h"
#include "frontend/KillStateHandler.h"
#include "frontend/LockFreeDispatcher.h"
#include "frontend/MainController.h"

#include "tests/frontend/FrontendTestHelpers.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace runa
{
namespace
{

using test::BareModule;
using test::BlockPump;
using test::KillState;

/** Writes what happens to the watched modules into one log. */
struct Log
{
    // Locked because entries can come from whichever thread a callback or destructor runs on,
    // while the test thread polls the log.
    void add(const std::string& s)
    {
        const std::lock_guard<std::mutex> l(mutex);
        entries.push_back(s);
    }

    // Returns a copy made under the lock, so the caller can compare or iterate while other threads
    // keep appending.
    std::vector<std::string> get()
    {
        const std::lock_guard<std::mutex> l(mutex);
        return entries;
    }

    std::mutex mutex;
    std::vector<std::string> entries;
};

// The name prefix tells the parent's entries from the child's in the shared log, which makes the
// order across listeners checkable.
struct LoggingListener : public Processor::DeleteListener
{
    LoggingListener(Log& l, std::string n) : log(l), name(std::move(n)) {}

    void onProcessorDeleted(Processor* p) override { log.add(name + " told: " + p->getId().toStdString()); }

    void refreshChildEditors(bool forced) override { log.add(name + (forced ? " rebuilt (forced)" : " rebuilt")); }

    Log& log;
    std::string name;
};

/** A module that logs its destruction and the thread it happens on. */
struct LoggedModule : public BareModule
{
    LoggedModule(MainController* mc, const juce::String& id, Log& l) : BareModule(mc, id), log(l) {}

    // Runs before the BareModule part is destroyed, so getId() still works. The message manager is
    // looked up without creating one; if there is none, the entry reads "elsewhere" and the
    // comparison with deletionOrder fails.
    ~LoggedModule() override
    {
        auto* mm = juce::MessageManager::getInstanceWithoutCreating();
        log.add("deleted " + getId().toStdString() +
                (mm != nullptr && mm->isThisTheMessageThread() ? " on message thread" : " elsewhere"));
    }

    Log& log;
};

/** A parent module and a child that is handed to the scheduler. */
struct Tree
{
    // The child is created with new and never deleted here, so each test using a Tree must pass it
    // to scheduleRemove(), or it leaks. Both listeners are attached before any scheduling, so no
    // event is missed.
    explicit Tree(MainController& mc) : parent(&mc, "Parent"), parentListener(log, "parent")
    {
        child = new LoggedModule(&mc, "Child", log);
        child->setParentProcessor(&parent);
        parent.addDeleteListener(&parentListener);
        childListener = std::make_unique<LoggingListener>(log, "child listener");
        child->addDeleteListener(childListener.get());
    }

    // Declared first, so it is built before and destroyed after the listeners, which hold a
    // reference to it.
    Log log;
    BareModule parent;
    LoggingListener parentListener;
    std::unique_ptr<LoggingListener> childListener;
    LoggedModule* child = nullptr; // owned by the scheduler once removed
};

// The full trace of one removal: the child's listener is told while the module still exists, the
// parent's editors are rebuilt, and the destructor runs last. Tests that only remove wait for
// three entries and then compare the whole list.
const std::vector<std::string> deletionOrder = {"child listener told: Child", "parent rebuilt (forced)",
                                                "deleted Child on message thread"};

/** Hands the child back and waits until it is deleted (the log must outlive it). */
void removeAndWait(MainController::ModuleChangeScheduler& scheduler, Tree& tree)
{
    scheduler.scheduleRemove(tree.child);

    EXPECT_TRUE(test::runMessageLoopUntil(
        [&]
        {
            const auto entries = tree.log.get();
            // Looks at the last entry, not the count, because an earlier add has already logged a
            // parent rebuild. The empty check must come first, since back() on an empty vector is
            // undefined.
            return !entries.empty() && entries.back() == "deleted Child on message thread";
        }));
}

TEST(ModuleChangeScheduler, RemovalWithoutFunctionFinishesOnTheMessageThread)
{
    MainController mc;
    auto& scheduler = mc.getModuleChangeScheduler();
    Tree tree(mc);

    EXPECT_TRUE(scheduler.scheduleRemove(tree.child)) << "on the message thread the job runs at once";
    // The call has returned true, yet the log is complete only after the message loop has run.
    EXPECT_TRUE(test::runMessageLoopUntil([&] { return tree.log.get().size() >= deletionOrder.size(); }));
    EXPECT_EQ(tree.log.get(), deletionOrder);
    EXPECT_EQ(scheduler.getNumPendingDeletions(), 0);
}

TEST(ModuleChangeScheduler, RemovalFromAWorkerMarksAtOnceAndDeletesLater)
{
    MainController mc;
    auto& scheduler = mc.getModuleChangeScheduler();
    Tree tree(mc);

    // Both flags start at the opposite of the expected value, so the checks pass only if the
    // worker really wrote them.
    bool returned = true;
    bool pendingRightAfter = false;

    std::thread worker(
        [&]
        {
            returned = scheduler.scheduleRemove(tree.child);
            pendingRightAfter = tree.child->isPendingDelete();
        });
    // The join makes the worker's plain bools readable here. This thread has not pumped messages
    // yet, so the log must still be empty although the child is already marked.
    worker.join();

    EXPECT_FALSE(returned);
    EXPECT_TRUE(pendingRightAfter);
    EXPECT_TRUE(tree.log.get().empty());

    EXPECT_TRUE(test::runMessageLoopUntil([&] { return tree.log.get().size() >= deletionOrder.size(); }));
    EXPECT_EQ(tree.log.get(), deletionOrder);
}

TEST(ModuleChangeScheduler, RemovalWithFunctionWhileAudioRuns)
{
    MainController mc;
    auto& scheduler = mc.getModuleChangeScheduler();
    auto& h = mc.getKillStateHandler();
    Tree tree(mc);
    BlockPump pump(mc);
    pump.runBlocks(1);
    pump.startContinuous();

    std::atomic<bool> ran{false};
    ThreadRole ranOn = ThreadRole::Free;
    KillState stateInside = KillState::Running;

    // The function captures locals by reference and runs later on another thread, so the test must
    // wait for it before leaving this scope.
    const bool handled = scheduler.scheduleRemove(tree.child,
                                                  [&](Processor*)
                                                  {
                                                      ranOn = h.getCurrentThread();
                                                      stateInside = h.getState();
                                                      // Stored last: once the test reads true, the two
                                                      // plain values written before it are visible too.
                                                      ran.store(true);
                                                      return SafeFunctionCall::done;
                                                  });

    EXPECT_FALSE(handled) << "from the message thread while audio runs";

    // The deletion is expected after the function has run, so waiting for the three log entries
    // covers both. Blocks keep running until then.
    EXPECT_TRUE(test::runMessageLoopUntil([&] { return tree.log.get().size() >= deletionOrder.size(); }));
    pump.stopContinuous();

    EXPECT_TRUE(ran.load());
    EXPECT_EQ(ranOn, ThreadRole::SampleLoadingThread);
    EXPECT_EQ(stateInside, KillState::Suspended);
    EXPECT_EQ(tree.log.get(), deletionOrder);
}

TEST(ModuleChangeScheduler, AddFromTheScriptingThreadRunsBeforeItReturns)
{
    MainController mc;
    auto& scheduler = mc.getModuleChangeScheduler();
    test::ScriptingThread scripting(mc.getKillStateHandler());
    Tree tree(mc);
    BlockPump pump(mc);
    pump.runBlocks(1);
    pump.startContinuous();

    bool ranBeforeReturn = false;
    std::atomic<bool> ran{false};
    // Starts as Running, so a Suspended result can only come from inside the function.
    dispatch::State dispatchState = dispatch::State::Running;

    scripting.call(
        [&]
        {
            scheduler.scheduleAdd(tree.child,
                                  [&](Processor*)
                                  {
                                      dispatchState = mc.getRootDispatcher().getState();
                                      ran.store(true);
                                      return SafeFunctionCall::done;
                                  });

            // Read on the scripting thread straight after scheduleAdd(). A check made later on the
            // test thread could also pass if the function had been deferred.
            ranBeforeReturn = ran.load();
        });

    EXPECT_TRUE(ranBeforeReturn);
    EXPECT_EQ(dispatchState, dispatch::State::Suspended) << "dispatch pauses around the change";
    EXPECT_EQ(mc.getRootDispatcher().getState(), dispatch::State::Running);

    // the parent's editors are rebuilt on the message thread
    EXPECT_TRUE(test::runMessageLoopUntil(
        [&]
        {
            // One copy is kept because begin() and end() must belong to the same vector; two get()
            // calls would give iterators of different ones.
            const auto entries = tree.log.get();
            return std::find(entries.begin(), entries.end(), "parent rebuilt (forced)") != entries.end();
        }));

    removeAndWait(scheduler, tree);
    pump.stopContinuous();
}

TEST(ModuleChangeScheduler, AddWhileAudioRunsIsDeferredToTheLoadingThread)
{
    MainController mc;
    auto& scheduler = mc.getModuleChangeScheduler();
    auto& h = mc.getKillStateHandler();
    Tree tree(mc);
    BlockPump pump(mc);
    pump.runBlocks(1);
    pump.startContinuous();

    std::atomic<bool> ran{false};
    ThreadRole ranOn = ThreadRole::Free;

    // Same call as in the scripting thread test, but made from the test's own thread while blocks
    // run, so the function is expected on the loading thread after the message loop has been
    // pumped.
    scheduler.scheduleAdd(tree.child,
                          [&](Processor*)
                          {
                              ranOn = h.getCurrentThread();
                              ran.store(true);
                              return SafeFunctionCall::done;
                          });

    EXPECT_TRUE(test::runMessageLoopUntil([&] { return ran.load(); }));
    EXPECT_EQ(ranOn, ThreadRole::SampleLoadingThread);

    removeAndWait(scheduler, tree);
    pump.stopContinuous();
}

TEST(ModuleChangeScheduler, ControllerEndDeletesModulesStillWaiting)
{
    // Lives outside the inner scope because the module sets it while the controller is being
    // destroyed.
    std::atomic<bool> destroyed{false};

    {
        MainController mc;
        BlockPump pump(mc);
        pump.runBlocks(1);
        const auto ticket = mc.getKillStateHandler().requestNewTicket();
        pump.runBlocks(2); // suspended: the dispatcher holds the deletion back

        auto* module = new BareModule(&mc, "Waiting", &destroyed);
        EXPECT_FALSE(mc.getModuleChangeScheduler().scheduleRemove(module));
        EXPECT_TRUE(module->isPendingDelete());
        EXPECT_EQ(mc.getModuleChangeScheduler().getNumPendingDeletions(), 1);

        // With the ticket still held, even a direct dispatcher tick must leave the module alive.
        // After the ticket is returned no block or tick follows, so the deletion is left to the
        // controller's destructor.
        mc.getLockFreeDispatcher().timerCallback();
        EXPECT_FALSE(destroyed.load());
        mc.getKillStateHandler().returnTicket(ticket);
    }

    EXPECT_TRUE(destroyed.load());
}

/** A sub-chain stand-in: hands its child over for deletion when it is deleted. */
struct ModuleWithChild : public BareModule
{
    ModuleWithChild(MainController* mc, std::atomic<bool>* destroyedFlag, BareModule* ownedChild)
        : BareModule(mc, "Outer", destroyedFlag), child(ownedChild)
    {
    }

    // The scheduler must still accept a module here, even when this destructor runs as part of the
    // controller's own end. The child is handed over, not deleted directly, so its listeners are
    // told as well.
    ~ModuleWithChild() override { getMainController()->getModuleChangeScheduler().scheduleRemove(child); }

    BareModule* child;
};

TEST(ModuleChangeScheduler, ModuleRemovedWhileTheControllerIsDestroyedIsDeleted)
{
    std::atomic<bool> outerGone{false};
    std::atomic<bool> childGone{false};
    Log log;
    // The listener and its log are declared before the controller's scope, since the callback
    // arrives during the controller's destruction.
    auto listener = std::make_unique<LoggingListener>(log, "listener");

    {
        MainController mc;
        BlockPump pump(mc);
        pump.runBlocks(1);
        const auto ticket = mc.getKillStateHandler().requestNewTicket();
        pump.runBlocks(2); // suspended: no deletion job runs before the end

        auto* outer = new ModuleWithChild(&mc, &outerGone, new BareModule(&mc, "Inner", &childGone));
        outer->child->addDeleteListener(listener.get());
        // Only the outer module is queued. The inner one reaches the scheduler from the outer's
        // destructor, when the remaining deletions are already being worked off.
        mc.getModuleChangeScheduler().scheduleRemove(outer);
        mc.getKillStateHandler().returnTicket(ticket);
    }

    EXPECT_TRUE(outerGone.load());
    EXPECT_TRUE(childGone.load()) << "the child handed over during the controller's end is not leaked";
    EXPECT_EQ(log.get(), std::vector<std::string>{"listener told: Inner"});
}

TEST(ModuleChangeScheduler, RemovingTwiceDeletesOnce)
{
    MainController mc;
    auto& scheduler = mc.getModuleChangeScheduler();
    BlockPump pump(mc);
    pump.runBlocks(1);
    const auto ticket = mc.getKillStateHandler().requestNewTicket();
    pump.runBlocks(2);

    std::atomic<bool> destroyed{false};
    auto* module = new BareModule(&mc, "Twice", &destroyed);

    scheduler.scheduleRemove(module);
    // The ticket keeps the module alive between the two calls, so the second one meets a module
    // that is already waiting; the count stays at 1 instead of rising to 2.
    scheduler.scheduleRemove(module);
    EXPECT_EQ(scheduler.getNumPendingDeletions(), 1);

    mc.getKillStateHandler().returnTicket(ticket);
    // Returning the ticket is followed by one block and then a dispatcher tick, which carries out
    // the held deletion without the message loop.
    pump.runBlocks(1);
    mc.getLockFreeDispatcher().timerCallback();
    EXPECT_TRUE(destroyed.load());
    EXPECT_EQ(scheduler.getNumPendingDeletions(), 0);
}

} // namespace
} // namespace runa
