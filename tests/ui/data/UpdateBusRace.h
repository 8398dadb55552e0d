#pragma once

// Data objects changed on one thread while their update bus delivers on
// another: neither side may wait for the other.

#include "core/data/ComplexDataUIBase.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <thread>

namespace runa
{
namespace test
{

/** What a DSP host does when the bus announces new data: it re-feeds its node
    under the object's write lock while the bus is locked for delivery. */
struct WriteLockingListener : public ComplexDataUIUpdaterBase::EventListener
{
    explicit WriteLockingListener(ComplexDataUIBase& d) : data(d) { data.getUpdater().addEventListener(this); }

    ~WriteLockingListener() override { data.getUpdater().removeEventListener(this); }

    void onComplexDataEvent(ComplexDataUIUpdaterBase::EventType t, juce::var) override
    {
        if (t == ComplexDataUIUpdaterBase::EventType::DisplayValue)
            return;

        ReadWriteSpinLock::ScopedWriteLock sl(data.getDataLock());

        if (t == ComplexDataUIUpdaterBase::EventType::ContentChange)
            ++numContentChanges;
    }

    ComplexDataUIBase& data;
    std::atomic<int> numContentChanges{0};
};

/** Calls change (0 .. numChanges - 1) on one thread while deliver runs in a
    loop on another, as the bus's timer does on every tick with a pending
    event. Ends the program with a failure instead of hanging when the two
    wait for each other. Answers the number of deliveries. */
inline int runWhileTheBusDelivers(int numChanges, const std::function<void(int)>& change,
                                  const std::function<void()>& deliver)
{
    std::atomic<bool> stop{false};
    std::atomic<int> numDeliveries{0};

    std::thread delivery(
        [&]
        {
            while (!stop.load())
            {
                deliver();
                ++numDeliveries;
            }
        });

    auto changes = std::async(std::launch::async,
                              [&]
                              {
                                  struct StopAtEnd
                                  {
                                      ~StopAtEnd() { flag = true; }
                                      std::atomic<bool>& flag;
                                  } stopAtEnd{stop};

                                  // both sides run at once from the first change on
                                  while (numDeliveries.load() == 0)
                                      std::this_thread::yield();

                                  for (int i = 0; i < numChanges; ++i)
                                      change(i);
                              });

    if (changes.wait_for(std::chrono::seconds(60)) != std::future_status::ready)
    {
        ADD_FAILURE() << "changing and delivering wait for each other: deadlock";
        std::fflush(stdout);
        std::_Exit(1);
    }

    delivery.join();
    changes.get();
    return numDeliveries.load();
}

/** The delivery of a pending index change. */
inline std::function<void()> indexChangeDelivery(ComplexDataUIBase& data)
{
    return [&data] { data.getUpdater().sendIndexChangeMessage(juce::sendNotificationSync, -1); };
}

} // namespace test
} // namespace runa
