#include "core/dispatch/Signal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace runa::dispatch
{
namespace
{

struct Recorder : public SignalObserver
{
    explicit Recorder(std::vector<int>* l = nullptr, int i = 0) : log(l), id(i) {}
    ~Recorder() override { disconnectAllSignals(); }

    void onValue(int v)
    {
        sum += v;

        if (log != nullptr)
            log->push_back(id);
    }

    std::vector<int>* log;
    int id;
    int sum = 0;
};

TEST(Signal, CallsConnectedSlotsInOrder)
{
    Signal<int> s;
    std::vector<int> order;
    Recorder a(&order, 1), b(&order, 2), c(&order, 3);

    s.connect(&Recorder::onValue, &a);
    s.connect(&Recorder::onValue, &b);
    s.connect(c, [&c](int v) { c.onValue(v * 10); });

    EXPECT_EQ(s.getNumSlots(), 3u);
    EXPECT_EQ(s.emit(2), Signal<int>::EmitResult::Delivered);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(c.sum, 20);

    s.disconnect(b);
    EXPECT_EQ(s.getNumSlots(), 2u);
    s.emit(1);
    EXPECT_EQ(b.sum, 2);
    EXPECT_EQ(a.sum, 3);

    s.disconnectAll();
    EXPECT_FALSE(s.hasConnectedSlots());
    EXPECT_EQ(s.emit(1), Signal<int>::EmitResult::NoSlots);
    EXPECT_EQ(a.sum, 3);
}

TEST(Signal, BlockedSignalCallsNobody)
{
    Signal<int> s;
    Recorder a;
    s.connect(&Recorder::onValue, &a);

    s.setBlocked(true);
    EXPECT_EQ(s.emit(5), Signal<int>::EmitResult::Blocked);
    EXPECT_EQ(a.sum, 0);

    s.setBlocked(false);
    s.emit(5);
    EXPECT_EQ(a.sum, 5);
}

TEST(Signal, DestroyedObserverIsCutFromEverySignal)
{
    Signal<int> s1, s2;
    auto a = std::make_unique<Recorder>();

    s1.connect(&Recorder::onValue, a.get());
    s2.connect(&Recorder::onValue, a.get());
    a.reset();

    EXPECT_EQ(s1.getNumSlots(), 0u);
    EXPECT_EQ(s2.getNumSlots(), 0u);
    s1.emit(1); // must not reach the deleted observer
}

TEST(Signal, EmissionWorksOnASnapshot)
{
    Signal<int> s;
    Recorder late;
    Recorder removed;
    SignalObserver host;

    // the first slot connects another one and cuts a later one while the
    // emission runs: the new slot waits for the next emission, the cut one
    // is skipped at once
    s.connect(host,
              [&](int)
              {
                  if (late.sum == 0)
                      s.connect(&Recorder::onValue, &late);

                  s.disconnect(removed);
              });
    s.connect(&Recorder::onValue, &removed);

    s.emit(1);
    EXPECT_EQ(late.sum, 0);
    EXPECT_EQ(removed.sum, 0);

    s.emit(1);
    EXPECT_EQ(late.sum, 1);
}

TEST(Signal, SlotMayDisconnectItselfWhileRunning)
{
    Signal<int> s;
    SignalObserver self;
    int calls = 0;

    s.connect(self,
              [&](int)
              {
                  ++calls;
                  self.disconnectAllSignals(); // must not wait for its own call
              });

    s.emit(1);
    s.emit(1);
    EXPECT_EQ(calls, 1);
}

TEST(Signal, DisconnectWaitsForACallOnAnotherThread)
{
    Signal<int> s;
    SignalObserver observer;
    std::atomic<bool> entered{false}, release{false}, finished{false};

    s.connect(observer,
              [&](int)
              {
                  entered = true;

                  while (!release)
                      std::this_thread::yield();

                  finished = true;
              });

    std::thread emitter([&] { s.emit(1); });

    while (!entered)
        std::this_thread::yield();

    std::thread releaser(
        [&]
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            release = true;
        });

    s.disconnect(observer);
    EXPECT_TRUE(finished) << "disconnect returned while the call was still running";

    emitter.join();
    releaser.join();
}

} // namespace
} // namespace runa::dispatch
