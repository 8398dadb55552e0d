#pragma once

#include "core/threads/LockfreeQueue.h"

#include <juce_core/juce_core.h>

#include <concurrentqueue/concurrentqueue.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>

namespace runa
{

/** A multi-producer lock-free queue that grows beyond its initial capacity.

    Pushing never blocks. A thread that was registered with a producer token
    pushes through it; the thread that made the queue pushes through the
    queue's own token; any other thread pushes without a token, so two
    unregistered threads never share one token. The threads of one registered
    entry must not push at the same moment (they share its token).

    One consumer at a time pops or flushes. Items of one producer come out in
    the order they were pushed.
*/
template <typename ElementType>
class ProducerTokenQueue
{
public:
    using ReturnStatus = MultithreadedQueueHelpers::ReturnStatus;
    using Callback = std::function<ReturnStatus(ElementType&)>;

    static constexpr int MaxRegisteredTokens = 8;

    explicit ProducerTokenQueue(int initialCapacity)
        : queue(static_cast<size_t>(juce::jmax(1, initialCapacity))), ownToken(queue),
          ownerThread(juce::Thread::getCurrentThreadId())
    {
    }

    /** Gives the listed threads a token of their own. Call it before those
        threads push; it returns false when the table is full. */
    bool registerThreads(const juce::Array<juce::Thread::ThreadID>& threadIds)
    {
        const juce::SpinLock::ScopedLockType sl(registrationLock);
        const int index = numRegistered.load(std::memory_order_relaxed);

        if (index >= MaxRegisteredTokens)
            return false;

        auto& e = registered[static_cast<size_t>(index)];
        e.threadIds = threadIds;
        e.token = std::make_unique<moodycamel::ProducerToken>(queue);
        numRegistered.store(index + 1, std::memory_order_release);
        return true;
    }

    /** Any thread: enqueues the item. Fails only when memory runs out. */
    bool push(ElementType&& e)
    {
        used.store(true, std::memory_order_release);

        if (auto* t = getTokenForCurrentThread())
            return queue.enqueue(*t, std::move(e));

        return queue.enqueue(std::move(e));
    }

    bool push(const ElementType& e)
    {
        ElementType copy(e);
        return push(std::move(copy));
    }

    /** Consumer: moves the next item into target. */
    bool pop(ElementType& target)
    {
        if (!used.load(std::memory_order_acquire))
            return false;

        return queue.try_dequeue(target);
    }

    /** Consumer: hands the items to f in order and destroys each after its
        turn. SkipRest stops calling f but still takes and destroys the rest;
        Stop leaves the remaining items queued. An empty f destroys every item. */
    void flush(const Callback& f)
    {
        if (!used.load(std::memory_order_acquire))
            return;

        bool calling = static_cast<bool>(f);
        ElementType e;

        while (queue.try_dequeue(e))
        {
            if (calling)
            {
                const auto status = f(e);

                if (status == ReturnStatus::SkipRest)
                    calling = false;
                else if (status == ReturnStatus::Stop)
                {
                    e = ElementType();
                    return;
                }
            }

            e = ElementType();
        }
    }

    /** Consumer: destroys every queued item without handing it out. */
    void clear() { flush({}); }

    /** An estimate while other threads push. */
    int getNumElements() const noexcept { return static_cast<int>(queue.size_approx()); }

    bool isEmpty() const noexcept { return queue.size_approx() == 0; }

    ProducerTokenQueue(const ProducerTokenQueue&) = delete;
    ProducerTokenQueue& operator=(const ProducerTokenQueue&) = delete;

private:
    struct Registration
    {
        juce::Array<juce::Thread::ThreadID> threadIds;
        std::unique_ptr<moodycamel::ProducerToken> token;
    };

    moodycamel::ProducerToken* getTokenForCurrentThread() noexcept
    {
        const auto id = juce::Thread::getCurrentThreadId();
        const int n = numRegistered.load(std::memory_order_acquire);

        for (int i = 0; i < n; ++i)
        {
            auto& e = registered[static_cast<size_t>(i)];

            if (e.threadIds.contains(id))
                return e.token.get();
        }

        return id == ownerThread ? &ownToken : nullptr;
    }

    moodycamel::ConcurrentQueue<ElementType> queue;
    moodycamel::ProducerToken ownToken;
    const juce::Thread::ThreadID ownerThread;

    std::array<Registration, MaxRegisteredTokens> registered;
    std::atomic<int> numRegistered{0};
    juce::SpinLock registrationLock;

    std::atomic<bool> used{false};
};

} // namespace runa
