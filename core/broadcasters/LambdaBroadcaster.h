#pragma once

#include "core/threads/LockfreeQueue.h"
#include "core/threads/PooledUIUpdater.h"
#include "core/threads/ReadWriteSpinLock.h"

#include <juce_events/juce_events.h>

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

    A listener function must not add or remove listeners of the broadcaster
    that calls it, since the change would wait for the delivery that runs it,
    unless the broadcaster copies its list before sending.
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

        std::shared_ptr<ListenerBase> l =
            std::make_shared<SafeLambda<T, void, Args...>>(object, std::function<void(T&, Args...)>(f));

        {
            ReadWriteSpinLock::ScopedWriteLock sl(listLock);
            listeners.push_back(l);
            numListeners = static_cast<int>(listeners.size());

            if (lockFreeUpdater != nullptr && !lockFreeUpdater->isTimerRunning())
                lockFreeUpdater->start();
        }

        if (sendWithInitialValue)
        {
            const auto initial = getLastValue();
            std::apply([&l](const Args&... values) { l->call(values...); }, initial);
        }
    }

    /** Removes every listener bound to object; always answers true. */
    bool removeListener(const void* object)
    {
        {
            ReadWriteSpinLock::ScopedWriteLock sl(listLock);

            for (size_t i = 0; i < listeners.size();)
            {
                if (listeners[i]->matches(object))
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
        std::vector<std::shared_ptr<ListenerBase>> taken;

        {
            ReadWriteSpinLock::ScopedWriteLock sl(listLock);
            taken.swap(listeners);
            numListeners = 0;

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
        bool anyDead = false;

        {
            ReadWriteSpinLock::ScopedTryReadLock sl(listLock);

            if (!sl.isLocked())
                return;

            for (const auto& l : listeners)
            {
                if (!l->isValid())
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
            if (!listeners[i]->isValid())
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
        ReadWriteSpinLock::ScopedReadLock sl(listLock);

        for (const auto& l : listeners)
            if (dynamic_cast<const SafeLambda<T, void, Args...>*>(l.get()) != nullptr)
                return true;

        return false;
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
        {
            deliverToCopy();
            return;
        }

        ReadWriteSpinLock::ScopedTryReadLock sl(listLock);

        if (!sl.isLocked())
        {
            rearm();
            return;
        }

        callListeners(listeners.data(), static_cast<int>(listeners.size()));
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

    void deliverToCopy()
    {
        std::array<std::shared_ptr<ListenerBase>, MaxCopiedListeners> copy;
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
                callListeners(listeners.data(), num);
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

    void callListeners(const std::shared_ptr<ListenerBase>* list, int count)
    {
        if (queue != nullptr)
        {
            queue->callForEveryElement(
                [list, count](ValueType& v)
                {
                    for (int i = 0; i < count; ++i)
                    {
                        auto& l = list[i];

                        if (l->isValid())
                            std::apply([&l](const Args&... values) { l->call(values...); }, v);
                    }

                    return true;
                });

            return;
        }

        const auto v = getLastValue();

        for (int i = 0; i < count; ++i)
        {
            auto& l = list[i];

            if (l->isValid())
                std::apply([&l](const Args&... values) { l->call(values...); }, v);
        }
    }

    // under the write scope
    void eraseAt(size_t i)
    {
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
    std::vector<std::shared_ptr<ListenerBase>> listeners;
    std::atomic<int> numListeners{0};
    bool copyBeforeSending = false;

    LambdaBroadcaster(const LambdaBroadcaster&) = delete;
    LambdaBroadcaster& operator=(const LambdaBroadcaster&) = delete;
};

} // namespace runa
