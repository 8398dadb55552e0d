#pragma once

#include "core/threads/LockfreeQueue.h"
#include "core/threads/PooledUIUpdater.h"
#include "core/threads/ReadWriteSpinLock.h"
#include "core/util/ScopedReentrancyGuard.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

namespace runa
{

/** A callable bound to an object that may go away. */
template <typename R, typename... Args>
class SafeLambdaBase
{
public:
    virtual ~SafeLambdaBase() = default;

    virtual R call(Args... args) = 0;
    virtual bool isValid() const = 0;
    virtual bool matches(const void* object) const = 0;
};

/** Calls f(object, args...) only while the object still exists. */
template <typename T, typename R, typename... Args>
class SafeLambda : public SafeLambdaBase<R, Args...>
{
public:
    SafeLambda(T& object, std::function<R(T&, Args...)> f) : ref(&object), function(std::move(f)) {}

    R call(Args... args) override
    {
        if (auto* o = ref.get())
            return function(*o, args...);

        return R();
    }

    bool isValid() const override { return ref.get() != nullptr; }

    bool matches(const void* object) const override
    {
        auto* o = ref.get();
        return o != nullptr && static_cast<const void*>(o) == object;
    }

private:
    juce::WeakReference<T> ref;
    std::function<R(T&, Args...)> function;
};

/** A typed broadcaster that keeps the last value sent and calls listener
    functions with it, each bound to an object held by weak reference.

    Values are delivered at once on the sending thread (sendNotification,
    sendNotificationSync) or later on the message thread
    (sendNotificationAsync): through a JUCE async update, or on the next tick
    of a PooledUIUpdater after enableLockFreeUpdate(). With enableQueue() every
    value sent is replayed in order instead of only the last one.

    Sending never allocates and waits only for a copy of the last value (a
    spin lock guards it), so any number of threads may send at once. A
    deferred delivery without a queue delivers the value sent last by then.

    A listener function may add or remove listeners of the broadcaster that
    calls it: while a thread delivers, its own changes of the list are kept
    aside and made once its delivery ends (a removed listener is not called
    again even in the running delivery; an added one hears the next value).
    Changes from other threads wait for running deliveries.
*/
template <typename... Args>
class LambdaBroadcaster
{
public:
    using ListenerBase = SafeLambdaBase<void, Args...>;
    using ValueType = std::tuple<Args...>;

    /** Listeners delivered to a copy of the list; longer lists are delivered
        to the live list. */
    static constexpr int MaxCopiedListeners = 128;

    LambdaBroadcaster() : updater(*this) {}

    ~LambdaBroadcaster()
    {
        updater.cancelPendingUpdate();
        lockFreeUpdater = nullptr;
        removeAllListeners();
        queue = nullptr;
    }

    /** Adds f, called as f(object, values...) while object exists. With
        sendWithInitialValue the new listener is called at once, on this
        thread, with the last value. */
    template <typename T, typename F>
    void addListener(T& object, const F& f, bool sendWithInitialValue = true)
    {
        removeDanglingListeners();

        auto item = std::make_shared<Item>(
            std::make_unique<SafeLambda<T, void, Args...>>(object, std::function<void(T&, Args...)>(f)));

        if (isDeliveringHere())
        {
            const juce::SpinLock::ScopedLockType sl(deferredLock);
            deferredAdds.push_back(item);
            changesDeferred = true;
        }
        else
        {
            ReadWriteSpinLock::ScopedWriteLock sl(listLock);
            listeners.push_back(item);
            numListeners = static_cast<int>(listeners.size());

            if (lockFreeUpdater != nullptr && !lockFreeUpdater->isTimerRunning())
                lockFreeUpdater->start();
        }

        if (sendWithInitialValue)
        {
            const auto initial = getLastValue();
            std::apply([&item](const Args&... values) { item->listener->call(values...); }, initial);
        }
    }

    /** Removes every listener bound to object; always answers true. */
    bool removeListener(const void* object)
    {
        if (isDeliveringHere())
        {
            deferRemoval([object](const Item& i) { return i.listener->matches(object); });
            return true;
        }

        {
            ReadWriteSpinLock::ScopedWriteLock sl(listLock);

            for (size_t i = 0; i < listeners.size();)
            {
                if (listeners[i]->listener->matches(object))
                    eraseAt(i);
                else
                    ++i;
            }

            if (listeners.empty() && lockFreeUpdater != nullptr)
                lockFreeUpdater->stop();
        }

        removeDanglingListeners();
        return true;
    }

    void removeAllListeners()
    {
        if (isDeliveringHere())
        {
            deferRemoval([](const Item&) { return true; });
            return;
        }

        std::vector<ItemPtr> taken;

        {
            ReadWriteSpinLock::ScopedWriteLock sl(listLock);
            taken.swap(listeners);
            numListeners = 0;

            // a copy taken by a running delivery skips them from now on
            for (const auto& l : taken)
                l->removed = true;

            if (lockFreeUpdater != nullptr)
                lockFreeUpdater->stop();
        }

        while (!taken.empty())
            taken.pop_back();
    }

    /** Drops the listeners whose object is gone. The check never waits; a
        busy list is cleaned on a later call. */
    void removeDanglingListeners()
    {
        // a delivery of this thread holds the list; the next call cleans it
        if (isDeliveringHere())
            return;

        bool anyDead = false;

        {
            ReadWriteSpinLock::ScopedTryReadLock sl(listLock);

            if (!sl.isLocked())
                return;

            for (const auto& l : listeners)
            {
                if (!l->listener->isValid())
                {
                    anyDead = true;
                    break;
                }
            }
        }

        if (!anyDead)
            return;

        ReadWriteSpinLock::ScopedWriteLock sl(listLock);

        for (size_t i = 0; i < listeners.size();)
        {
            if (!listeners[i]->listener->isValid())
                eraseAt(i);
            else
                ++i;
        }
    }

    /** Stores the values and delivers them as n says; any thread. */
    void sendMessage(juce::NotificationType n, Args... values)
    {
        {
            const juce::SpinLock::ScopedLockType sl(valueLock);
            lastValue = ValueType(values...);
        }

        if (numListeners.load() == 0 || n == juce::dontSendNotification)
            return;

        if (queue != nullptr)
            queue->push(ValueType(values...));

        if (n == juce::sendNotificationAsync)
        {
            if (lockFreeUpdater != nullptr)
                lockFreeUpdater->pending.store(true);
            else
                updater.triggerAsyncUpdate();

            return;
        }

        deliverPending();
    }

    /** A copy of the value sent last. */
    ValueType getLastValue() const
    {
        const juce::SpinLock::ScopedLockType sl(valueLock);
        return lastValue;
    }

    int getNumListeners() const noexcept { return numListeners.load(); }

    /** Whether a listener was added for an object of type T (any thread; a
        listener whose object is gone but not yet dropped still counts). */
    template <typename T>
    bool hasListenerOfType()
    {
        auto isOfType = [](const ItemPtr& l) {
            return !l->removed.load() &&
                   dynamic_cast<const SafeLambda<T, void, Args...>*>(l->listener.get()) != nullptr;
        };

        // a delivery of this thread already reads the list
        if (isDeliveringHere())
            return std::any_of(listeners.begin(), listeners.end(), isOfType);

        ReadWriteSpinLock::ScopedReadLock sl(listLock);
        return std::any_of(listeners.begin(), listeners.end(), isOfType);
    }

    /** Whether the pooled delivery ticks (only while there are listeners). */
    bool isLockFreeUpdateRunning() const noexcept
    {
        return lockFreeUpdater != nullptr && lockFreeUpdater->isTimerRunning();
    }

    /** From now on asynchronous sends are delivered on the updater's ticks. */
    void enableLockFreeUpdate(PooledUIUpdater* pooledUpdater)
    {
        if (pooledUpdater == nullptr || lockFreeUpdater != nullptr)
            return;

        // started only once built and stored: its tick reads both
        lockFreeUpdater = std::make_unique<LockFreeUpdater>(*this, pooledUpdater);
        lockFreeUpdater->start();
    }

    /** Keeps up to capacity values for the next delivery (set up before
        sending starts). */
    void enableQueue(int capacity) { queue = std::make_unique<LockfreeQueue<ValueType>>(capacity); }

    /** Delivery works on a copy of the listener list, taken under the lock and
        called after releasing it. Without it the lock is held while the
        listeners run, so removeListener() on another thread waits for a
        running delivery and its owner may be deleted right after. */
    void setCopyListenersBeforeSending(bool shouldCopy) noexcept { copyBeforeSending = shouldCopy; }

    /** The delivery: drops dead listeners, then calls the listeners with the
        queued values or the last value. When the list is busy it delivers
        nothing now and re-arms the deferred delivery. */
    void deliverPending()
    {
        removeDanglingListeners();

        if (copyBeforeSending)
            deliverToCopy();
        else
            deliverInPlace();

        applyDeferredChanges();
    }

private:
    class Updater : public juce::AsyncUpdater
    {
    public:
        explicit Updater(LambdaBroadcaster& b) : parent(b) {}

        void handleAsyncUpdate() override { parent.deliverPending(); }

    private:
        LambdaBroadcaster& parent;
    };

    class LockFreeUpdater final : public PooledUIUpdater::SimpleTimer
    {
    public:
        LockFreeUpdater(LambdaBroadcaster& b, PooledUIUpdater* u) : SimpleTimer(u), parent(b) {}

        void timerCallback() override
        {
            if (pending.exchange(false))
                parent.deliverPending();
        }

        std::atomic<bool> pending{false};

    private:
        LambdaBroadcaster& parent;
    };

    struct Item
    {
        explicit Item(std::unique_ptr<ListenerBase> l) : listener(std::move(l)) {}

        std::unique_ptr<ListenerBase> listener;
        /** Set by a removal made while a delivery runs; never called again. */
        std::atomic<bool> removed{false};
    };

    using ItemPtr = std::shared_ptr<Item>;

    /** Marks the threads that run listeners of a broadcaster. */
    struct DeliveryTag
    {
    };

    using DeliveryGuard = ScopedReentrancyGuard<DeliveryTag>;

    bool isDeliveringHere() const noexcept { return DeliveryGuard::isInside(this); }

    /** Flags the listeners that match (the running delivery skips them) and
        drops matching additions that were kept aside. */
    template <typename Predicate>
    void deferRemoval(Predicate&& matches)
    {
        for (const auto& l : listeners)
            if (matches(*l))
                l->removed = true;

        const juce::SpinLock::ScopedLockType sl(deferredLock);

        for (size_t i = 0; i < deferredAdds.size();)
        {
            if (matches(*deferredAdds[i]))
                deferredAdds.erase(deferredAdds.begin() + static_cast<std::ptrdiff_t>(i));
            else
                ++i;
        }

        changesDeferred = true;
    }

    /** Makes the changes kept aside once no delivery of this thread runs. */
    void applyDeferredChanges()
    {
        if (!changesDeferred.load() || isDeliveringHere())
            return;

        std::vector<ItemPtr> added, dropped;

        {
            const juce::SpinLock::ScopedLockType sl(deferredLock);
            added.swap(deferredAdds);
            changesDeferred = false;
        }

        {
            ReadWriteSpinLock::ScopedWriteLock sl(listLock);

            for (size_t i = 0; i < listeners.size();)
            {
                if (listeners[i]->removed.load())
                {
                    dropped.push_back(std::move(listeners[i]));
                    eraseAt(i);
                }
                else
                    ++i;
            }

            listeners.insert(listeners.end(), added.begin(), added.end());
            numListeners = static_cast<int>(listeners.size());

            if (lockFreeUpdater != nullptr)
            {
                if (listeners.empty())
                    lockFreeUpdater->stop();
                else if (!lockFreeUpdater->isTimerRunning())
                    lockFreeUpdater->start();
            }
        }

        // the removed ones go outside the lock, last first
        while (!dropped.empty())
            dropped.pop_back();
    }

    void deliverInPlace()
    {
        ReadWriteSpinLock::ScopedTryReadLock sl(listLock);

        if (!sl.isLocked())
        {
            rearm();
            return;
        }

        callListenersInPlace();
    }

    void deliverToCopy()
    {
        std::array<ItemPtr, MaxCopiedListeners> copy;
        int numCopied = 0;

        {
            ReadWriteSpinLock::ScopedTryReadLock sl(listLock);

            if (!sl.isLocked())
            {
                rearm();
                return;
            }

            const int num = static_cast<int>(listeners.size());

            if (num > MaxCopiedListeners)
            {
                callListenersInPlace();
                return;
            }

            for (int i = 0; i < num; ++i)
                copy[static_cast<size_t>(i)] = listeners[static_cast<size_t>(i)];

            numCopied = num;
        }

        callListeners(copy.data(), numCopied);
    }

    void rearm()
    {
        if (lockFreeUpdater != nullptr)
            lockFreeUpdater->pending.store(true);
        else
            updater.triggerAsyncUpdate();
    }

    static void callIfLive(const ItemPtr& l, const ValueType& v)
    {
        if (!l->removed.load() && l->listener->isValid())
            std::apply([&l](const Args&... values) { l->listener->call(values...); }, v);
    }

    /** Calls the listeners of the list, held under the read lock: the
        changes of the list that they make are kept aside meanwhile. */
    void callListenersInPlace()
    {
        // a nested delivery of the same thread keeps the outer mark
        DeliveryGuard mark(this);

        if (!mark.entered && !isDeliveringHere())
        {
            rearm();
            return;
        }

        callListeners(listeners.data(), static_cast<int>(listeners.size()));
    }

    void callListeners(const ItemPtr* list, int count)
    {
        if (queue != nullptr)
        {
            queue->callForEveryElement(
                [list, count](ValueType& v)
                {
                    for (int i = 0; i < count; ++i)
                        callIfLive(list[i], v);

                    return true;
                });

            return;
        }

        const auto v = getLastValue();

        for (int i = 0; i < count; ++i)
            callIfLive(list[i], v);
    }

    // under the write scope
    void eraseAt(size_t i)
    {
        // a copy taken by a running delivery skips it from now on
        if (listeners[i] != nullptr)
            listeners[i]->removed = true;

        listeners.erase(listeners.begin() + static_cast<std::ptrdiff_t>(i));
        numListeners = static_cast<int>(listeners.size());

        if (listeners.size() * 2 < listeners.capacity())
            listeners.shrink_to_fit();
    }

    mutable juce::SpinLock valueLock;
    ValueType lastValue{};
    Updater updater;
    std::unique_ptr<LockFreeUpdater> lockFreeUpdater;
    std::unique_ptr<LockfreeQueue<ValueType>> queue;
    ReadWriteSpinLock listLock;
    std::vector<ItemPtr> listeners;
    std::atomic<int> numListeners{0};
    bool copyBeforeSending = false;

    // changes made by listeners while their thread delivers
    juce::SpinLock deferredLock;
    std::vector<ItemPtr> deferredAdds;
    std::atomic<bool> changesDeferred{false};

    LambdaBroadcaster(const LambdaBroadcaster&) = delete;
    LambdaBroadcaster& operator=(const LambdaBroadcaster&) = delete;
};

} // namespace runa
