#include "frontend/ProcessorChangeHandler.h"
#include "frontend/MainController.h"

#include "tests/frontend/FrontendTestHelpers.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace runa
{
namespace
{

using Handler = MainController::ProcessorChangeHandler;
using EventType = Handler::EventType;

/** Records what it is told; may run an action while it is told. */
struct RecordingListener : public Handler::Listener
{
    void treeChanged(Processor* p, EventType type) override
    {
        told.push_back({p, type});

        if (onTold)
            onTold();
    }

    struct Entry
    {
        Processor* processor;
        EventType type;
    };

    std::vector<Entry> told;
    std::function<void()> onTold;
};

// Listeners that unregister themselves, or die before the delivery, neither
// make the walk skip anybody nor get called.
TEST(ProcessorChangeHandler, WalkSurvivesListenersLeavingAndDying)
{
    MainController mc;
    auto& h = mc.getProcessorChangeHandler();
    test::BareModule module(&mc, "m");

    RecordingListener leaving, next, last;
    auto dead = std::make_unique<RecordingListener>();

    leaving.onTold = [&] { h.unregisterChangeListener(&leaving); };

    h.registerChangeListener(&leaving);
    h.registerChangeListener(dead.get());
    h.registerChangeListener(&next);
    h.registerChangeListener(&next); // listed once
    h.registerChangeListener(&last);
    dead.reset();

    h.announceChange(&module, EventType::ModulesChanged, true);

    for (auto* l : {&leaving, &next, &last})
    {
        ASSERT_EQ(l->told.size(), 1u);
        EXPECT_EQ(l->told[0].processor, &module);
        EXPECT_EQ(l->told[0].type, EventType::ModulesChanged);
    }

    EXPECT_EQ(h.getNumListeners(), 2) << "the leaving and the dead entry are gone";

    // nothing pending afterwards, and a delivery without a change tells nobody
    EXPECT_EQ(h.getPendingProcessor(), nullptr);
    EXPECT_EQ(h.getPendingEventType(), EventType::None);

    h.handleAsyncUpdate();
    EXPECT_EQ(next.told.size(), 1u);
}

// Asynchronous changes: a later one replaces an undelivered one, also when
// sent from another thread; the dispatch system is paused while listeners
// are told.
TEST(ProcessorChangeHandler, AsynchronousChangesAreDeliveredOnceOnTheMessageThread)
{
    MainController mc;
    auto& h = mc.getProcessorChangeHandler();
    test::BareModule first(&mc, "first"), second(&mc, "second");

    RecordingListener l;
    bool onMessageThread = false;
    auto dispatchState = dispatch::State::Running;

    l.onTold = [&]
    {
        onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
        dispatchState = mc.getRootDispatcher().getState();
    };

    h.registerChangeListener(&l);

    h.announceChange(&first, EventType::TreeReplaced, false);
    std::thread worker([&] { h.announceChange(&second, EventType::ModulesChanged, false); });
    worker.join();

    EXPECT_TRUE(l.told.empty());
    EXPECT_EQ(h.getPendingProcessor(), &second);

    ASSERT_TRUE(test::runMessageLoopUntil([&] { return !l.told.empty(); }));
    test::runMessageLoopFor(50);

    ASSERT_EQ(l.told.size(), 1u);
    EXPECT_EQ(l.told[0].processor, &second);
    EXPECT_EQ(l.told[0].type, EventType::ModulesChanged);
    EXPECT_TRUE(onMessageThread);
    EXPECT_EQ(dispatchState, dispatch::State::Suspended);
    EXPECT_EQ(mc.getRootDispatcher().getState(), dispatch::State::Running) << "the pause ends with the delivery";
}

// A module deleted before its asynchronous delivery is not passed on.
TEST(ProcessorChangeHandler, DeletedModuleIsNotDelivered)
{
    MainController mc;
    auto& h = mc.getProcessorChangeHandler();
    auto module = std::make_unique<test::BareModule>(&mc, "m");

    RecordingListener l;
    h.registerChangeListener(&l);

    h.announceChange(module.get(), EventType::ModulesChanged, false);
    module.reset();

    test::runMessageLoopFor(50);
    EXPECT_TRUE(l.told.empty());
    EXPECT_EQ(h.getPendingProcessor(), nullptr);
}

} // namespace
} // namespace runa
