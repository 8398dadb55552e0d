/*
 * Checks what property listeners report, in which order and on which thread. PropertyListener
 * watches the properties of one tree and reports values already on setCallback, so several tests
 * clear their log before making the changes they count. RecursivePropertyListener also hears
 * changes in the trees below and passes on the tree and the id instead of the value. The
 * asynchronous and coalesced tests run the message loop until the expected calls are in, and where
 * the exact count matters a little longer, so that surplus calls are seen.
 */
#include "core/valuetree/PropertyListener.h"
#include "core/valuetree/RecursivePropertyListener.h"
#include "tests/core/threads/MessageLoopHelpers.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace runa::valuetree
{
namespace
{

using test::runMessageLoopFor;
using test::runMessageLoopUntil;

const juce::Identifier a("a"), b("b"), c("c");

struct PropertyLog
{
    // The callback keeps a pointer to this log, so the log must stay where it is for as long as
    // calls can come.
    PropertyListener::Callback callback()
    {
        return [this](const juce::Identifier& id, const juce::var& v) { calls.emplace_back(id, v); };
    }

    std::vector<std::pair<juce::Identifier, juce::var>> calls;
};

TEST(PropertyListener, SynchronousInitialReport)
{
    juce::ValueTree t("T");
    // b is set before a so that the order in the tree differs from the order in the list below.
    t.setProperty(b, 2, nullptr);
    t.setProperty(a, 1, nullptr);

    PropertyListener listed, all;
    PropertyLog listedLog, allLog;

    // The synchronous initial report follows the list of ids, not the tree: c comes first and is
    // reported with a void value although the tree lacks it.
    listed.setCallback(t, {c, a}, AsyncMode::Synchronously, listedLog.callback());
    ASSERT_EQ(listedLog.calls.size(), 2u);
    EXPECT_EQ(listedLog.calls[0].first, c);
    EXPECT_TRUE(listedLog.calls[0].second.isVoid());
    EXPECT_EQ(listedLog.calls[1].first, a);
    EXPECT_EQ((int)listedLog.calls[1].second, 1);

    // without ids: every property, in the tree's order
    all.setCallback(t, {}, AsyncMode::Synchronously, allLog.callback());
    ASSERT_EQ(allLog.calls.size(), 2u);
    EXPECT_EQ(allLog.calls[0].first, b);
    EXPECT_EQ(allLog.calls[1].first, a);
}

TEST(PropertyListener, SynchronousChangesSkipRepeatsOfTheLastValue)
{
    juce::ValueTree t("T");
    PropertyListener l;
    PropertyLog log;
    l.setCallback(t, {a, b}, AsyncMode::Synchronously, log.callback());
    log.calls.clear();

    t.setProperty(a, 5, nullptr);
    t.setProperty(a, 5, nullptr);
    t.setProperty(c, 5, nullptr);
    ASSERT_EQ(log.calls.size(), 1u);
    EXPECT_EQ(log.calls[0].first, a);

    // one stored value serves all properties
    t.setProperty(b, 5, nullptr);
    // b went from unset to 5, yet no call comes, because the last value reported, the one for a,
    // was 5 as well.
    EXPECT_EQ(log.calls.size(), 1u);

    t.setProperty(b, 6, nullptr);
    // Removing a property is reported as a change to a void value, which differs from the 6
    // reported just before.
    t.removeProperty(a, nullptr);
    ASSERT_EQ(log.calls.size(), 3u);
    EXPECT_EQ(log.calls[1].first, b);
    EXPECT_EQ(log.calls[2].first, a);
    EXPECT_TRUE(log.calls[2].second.isVoid());
}

TEST(PropertyListener, AFirstChangeToFalseOrZeroIsReported)
{
    juce::ValueTree t("T");
    t.setProperty(a, true, nullptr);
    t.setProperty(b, 1, nullptr);

    // a goes from true to false and b from 1 to 0, values that a loose comparison may take for an
    // empty one. Each pass changes only its own property, so b is still 1 when the second pass
    // starts.
    for (const auto& [id, value] : {std::pair<juce::Identifier, juce::var>{a, false}, {b, 0}})
    {
        PropertyListener l;
        PropertyLog log;
        l.setCallback(t, {id}, AsyncMode::Synchronously, log.callback());
        log.calls.clear();

        t.setProperty(id, value, nullptr);
        ASSERT_EQ(log.calls.size(), 1u) << id.toString();
        // The type is compared too, since otherwise 0 would pass for false.
        EXPECT_TRUE(log.calls[0].second.equalsWithSameType(value)) << id.toString();
    }
}

TEST(PropertyListener, ChildChangesReachOnlyTheRecursiveListener)
{
    juce::ValueTree root("Root"), child("Child");
    root.appendChild(child, nullptr);

    PropertyListener plain;
    PropertyLog plainLog;
    plain.setCallback(root, {a}, AsyncMode::Synchronously, plainLog.callback());
    plainLog.calls.clear();

    RecursivePropertyListener recursive, emptyList;
    std::vector<std::pair<juce::ValueTree, juce::Identifier>> seen;
    int emptyCalls = 0;
    recursive.setCallback(root, {a}, AsyncMode::Synchronously,
                          [&](juce::ValueTree& t, const juce::Identifier& id) { seen.emplace_back(t, id); });
    // An empty list of ids means no property at all here, whereas for PropertyListener it means
    // every property.
    emptyList.setCallback(root, {}, AsyncMode::Synchronously,
                          [&](juce::ValueTree&, const juce::Identifier&) { ++emptyCalls; });
    // The recursive listener makes no initial report in synchronous mode.
    EXPECT_TRUE(seen.empty());

    child.setProperty(a, 1, nullptr);
    child.setProperty(b, 1, nullptr);
    root.setProperty(a, 2, nullptr);

    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].first, child);
    EXPECT_EQ(seen[1].first, root);
    ASSERT_EQ(plainLog.calls.size(), 1u);
    EXPECT_EQ((int)plainLog.calls[0].second, 2);
    EXPECT_EQ(emptyCalls, 0);
}

TEST(PropertyListener, AsynchronousModeQueuesEachIdOnce)
{
    juce::ValueTree t("T");
    t.setProperty(b, 1, nullptr);
    t.setProperty(a, 1, nullptr);

    PropertyListener l;
    PropertyLog log;
    // Unlike the synchronous initial report, this one waits for the message loop and leaves out c,
    // which is listed but not set.
    l.setCallback(t, {a, b, c}, AsyncMode::Asynchronously, log.callback());
    EXPECT_TRUE(log.calls.empty());

    // the initial report names the listed properties the tree has, in its order
    ASSERT_TRUE(runMessageLoopUntil([&] { return log.calls.size() == 2; }));
    EXPECT_EQ(log.calls[0].first, b);
    EXPECT_EQ(log.calls[1].first, a);
    log.calls.clear();

    t.setProperty(c, 1, nullptr);
    t.setProperty(a, 2, nullptr);
    t.setProperty(c, 3, nullptr);

    ASSERT_TRUE(runMessageLoopUntil([&] { return log.calls.size() >= 2; }));
    runMessageLoopFor(50);
    ASSERT_EQ(log.calls.size(), 2u);
    // c was queued by its first change and keeps that place when it changes again, so it comes
    // before a. The value is read at delivery, which gives 3 and not 1.
    EXPECT_EQ(log.calls[0].first, c);
    EXPECT_EQ((int)log.calls[0].second, 3);
    EXPECT_EQ(log.calls[1].first, a);
}

TEST(PropertyListener, CoalescedModeGivesOneCall)
{
    juce::ValueTree t("T");
    PropertyListener l;
    PropertyLog log;
    l.setCallback(t, {a}, AsyncMode::Coalesced, log.callback());
    ASSERT_TRUE(runMessageLoopUntil([&] { return log.calls.size() == 1; }));
    log.calls.clear();

    for (int i = 0; i < 10; ++i)
        t.setProperty(a, i + 1, nullptr);

    ASSERT_TRUE(runMessageLoopUntil([&] { return !log.calls.empty(); }));
    runMessageLoopFor(50);
    ASSERT_EQ(log.calls.size(), 1u);
    // A coalesced call carries this fixed id and a void value, so the callback cannot tell from
    // its arguments which property changed.
    EXPECT_EQ(log.calls[0].first.toString(), "Coallescated");
    EXPECT_TRUE(log.calls[0].second.isVoid());
}

// Changes made from a worker thread reach an async listener on the message
// thread in the order they were made.
TEST(PropertyListener, ChangesFromAnotherThreadArriveInOrder)
{
    juce::ValueTree t("T");
    RecursivePropertyListener l;
    std::vector<juce::Identifier> seen;
    bool onMessageThread = true;

    l.setCallback(t, {a, b}, AsyncMode::Asynchronously,
                  [&](juce::ValueTree&, const juce::Identifier& id)
                  {
                      seen.push_back(id);
                      onMessageThread =
                          onMessageThread && juce::MessageManager::getInstance()->isThisTheMessageThread();
                  });

    std::thread worker(
        [&]
        {
            for (int i = 0; i < 20; ++i)
                t.setProperty(i % 2 == 0 ? a : b, i, nullptr);
        });
    // Joining before the loop runs means that all 20 changes are waiting before the first is
    // delivered, and that the tree is not used by two threads at once.
    worker.join();

    // Each change is delivered, ten for a and ten for b; PropertyListener would merge repeats of
    // an id that is still waiting.
    ASSERT_TRUE(runMessageLoopUntil([&] { return seen.size() == 20; }));

    for (size_t i = 0; i < seen.size(); ++i)
        EXPECT_EQ(seen[i], i % 2 == 0 ? a : b) << i;

    EXPECT_TRUE(onMessageThread);
}

// A change made by the callback during an async delivery is delivered next
// time, not cleared with the current batch.
TEST(PropertyListener, ChangeMadeByTheCallbackIsNotLost)
{
    juce::ValueTree t("T");
    PropertyListener l;
    std::vector<int> values;

    l.setCallback(t, {a, b}, AsyncMode::Asynchronously,
                  [&](const juce::Identifier& id, const juce::var& v)
                  {
                      values.push_back((int)v);

                      if (id == a)
                          t.setProperty(b, 100, nullptr);
                  });

    // Delivering a makes the callback set b to 100 in the middle of the batch. The write happens
    // only for a, so the later call for b ends the exchange instead of starting another round.
    t.setProperty(a, 1, nullptr);
    ASSERT_TRUE(runMessageLoopUntil([&] { return values.size() >= 2; }));
    EXPECT_EQ(values, (std::vector<int>{1, 100}));
}

TEST(PropertyListener, DestroyedListenerGetsNoPendingCall)
{
    juce::ValueTree t("T");
    int calls = 0;

    {
        auto l = std::make_unique<PropertyListener>();
        l->setCallback(t, {a}, AsyncMode::Asynchronously, [&](const juce::Identifier&, const juce::var&) { ++calls; });
        t.setProperty(a, 1, nullptr);
    }

    // With the listener gone, neither the call still queued from the block above nor this new
    // change may reach the callback.
    t.setProperty(a, 2, nullptr);
    runMessageLoopFor(100);
    EXPECT_EQ(calls, 0);
}

} // namespace
} // namespace runa::valuetree
