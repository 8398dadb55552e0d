#pragma once

#include "core/threads/LockfreeQueue.h"

#include <juce_core/juce_core.h>

#include <concurrentqueue/concurrentqueue.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <new>

namespace runa
{

/** When a queue allocates its storage. */
enum class QueueCreation
{
    AtOnce,
    OnFirstPush
};

/** A multi-producer lock-free queue that grows beyond its initial capacity.

    Pushing never blocks. A thread that was registered with a producer token
    pushes through it; the thread that made the queue pushes through the
    queue's own token; any other thread pushes without a token, so two
    unregistered threads never share one token. The threads of one registered
    entry must not push at the same moment (they share its token).

    One consumer at a time pops or flushes. Items of one producer come out in
    the order they were pushed.

    A queue made with `Creation::OnFirstPush` allocates its storage at the first
    push or registration instead of in its constructor, so an instance that
    never uses it touches none of that memory. Only for queues that no audio
    thread pushes into: the first push allocates.
*/
template <typename ElementType>
class ProducerTokenQueue
{
public:
    using ReturnStatus = MultithreadedQueueHelpers::ReturnStatus;
    using Callback = std::function<ReturnStatus(ElementType&)>;

    static constexpr int MaxRegisteredTokens = 8;

    using Creation = QueueCreation;

    explicit ProducerTokenQueue(int initialCapacity, Creation creation = Creation::AtOnce)
        : capacity(static_cast<size_t>(juce::jmax(1, initialCapacity))), ownerThread(juce::Thread::getCurrentThreadId())
    {
        if (creation == Creation::AtOnce)
            storage.store(new Storage(capacity), std::memory_order_release);
    }

    ~ProducerTokenQueue()
    {
        // the tokens go before the queue they belong to; the queue destroys what is left in it
        for (auto& e : registered)
            e.token.reset();

        delete storage.load(std::memory_order_acquire);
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
        e.token = std::make_unique<moodycamel::ProducerToken>(getOrCreateStorage().queue);
        numRegistered.store(index + 1, std::memory_order_release);
        return true;
    }

    /** Any thread: enqueues the item. Fails only when memory runs out. */
    bool push(ElementType&& e)
    {
        Storage* s = nullptr;

        try
        {
            s = &getOrCreateStorage();
        }
        catch (const std::bad_alloc&)
        {
            return false;
        }

        used.store(true, std::memory_order_release);

        if (auto* t = getTokenForCurrentThread(*s))
            return s->queue.enqueue(*t, std::move(e));

        return s->queue.enqueue(std::move(e));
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

        return storage.load(std::memory_order_acquire)->queue.try_dequeue(target);
    }

    /** Consumer: hands the items to f in order and destroys each after its
        turn. SkipRest stops calling f but still takes and destroys the rest;
        Stop leaves the remaining items queued. An empty f destroys every item. */
    void flush(const Callback& f)
    {
        if (!used.load(std::memory_order_acquire))
            return;

        auto& queue = storage.load(std::memory_order_acquire)->queue;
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
    int getNumElements() const noexcept
    {
        auto* s = storage.load(std::memory_order_acquire);
        return s != nullptr ? static_cast<int>(s->queue.size_approx()) : 0;
    }

    bool isEmpty() const noexcept { return getNumElements() == 0; }

    ProducerTokenQueue(const ProducerTokenQueue&) = delete;
    ProducerTokenQueue& operator=(const ProducerTokenQueue&) = delete;

private:
    struct Registration
    {
        juce::Array<juce::Thread::ThreadID> threadIds;
        std::unique_ptr<moodycamel::ProducerToken> token;
    };

    struct Storage
    {
        explicit Storage(size_t initialCapacity) : queue(initialCapacity), ownToken(queue) {}

        moodycamel::ConcurrentQueue<ElementType> queue;
        moodycamel::ProducerToken ownToken;
    };

    /** The storage, made by whichever thread gets here first. A thread that
        loses the race drops its own copy; nobody waits. */
    Storage& getOrCreateStorage()
    {
        auto* s = storage.load(std::memory_order_acquire);

        if (s != nullptr)
            return *s;

        auto made = std::make_unique<Storage>(capacity);

        if (storage.compare_exchange_strong(s, made.get(), std::memory_order_acq_rel, std::memory_order_acquire))
            return *made.release();

        return *s;
    }

    moodycamel::ProducerToken* getTokenForCurrentThread(Storage& s) noexcept
    {
        const auto id = juce::Thread::getCurrentThreadId();
        const int n = numRegistered.load(std::memory_order_acquire);

        for (int i = 0; i < n; ++i)
        {
            auto& e = registered[static_cast<size_t>(i)];

            if (e.threadIds.contains(id))
                return e.token.get();
        }

        return id == ownerThread ? &s.ownToken : nullptr;
    }

    const size_t capacity;
    std::atomic<Storage*> storage{nullptr};
    const juce::Thread::ThreadID ownerThread;

    std::array<Registration, MaxRegisteredTokens> registered;
    std::atomic<int> numRegistered{0};
    juce::SpinLock registrationLock;

    std::atomic<bool> used{false};
};

} // namespace runa
