#pragma once

#include <concurrentqueue/concurrentqueue.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <utility>

namespace runa
{

namespace MultithreadedQueueHelpers
{
/** What a queue handler answers for each element it is given. */
enum class ReturnStatus
{
    Continue = 0, ///< go on with the next element
    SkipRest = 1, ///< empty the queue without calling the handler again
    Stop = 2      ///< stop now and leave the remaining elements queued
};
} // namespace MultithreadedQueueHelpers

/** The framework's bounded lock-free queue.

    Any number of threads may push at once; pushing never waits and never
    allocates once a thread has pushed for the first time (its first push sets
    up its producer slot), and it fails when the queue is full. Popping moves
    the front element out. Elements pushed by one thread come out in the order
    they were pushed.

    All element storage is reserved at construction; room is given back to
    the producers a block of elements at a time as the consumer drains. A queue made with a
    capacity below 1 is not set up: it holds nothing and every push fails.
*/
template <typename ElementType>
class LockfreeQueue
{
public:
    using ReturnStatus = MultithreadedQueueHelpers::ReturnStatus;

    explicit LockfreeQueue(int capacity)
    {
        if (capacity > 0)
        {
            // one spare block so that a producer's partly used block does not
            // eat into the promised room
            queue = std::make_unique<QueueType>(static_cast<std::size_t>(capacity) + Traits::BLOCK_SIZE);
        }
    }

    virtual ~LockfreeQueue() = default;

    LockfreeQueue(const LockfreeQueue&) = delete;
    LockfreeQueue& operator=(const LockfreeQueue&) = delete;

    bool isSetUp() const noexcept { return queue != nullptr; }

    /** Copies the element in; false when the queue is full or not set up. */
    bool push(const ElementType& element) { return queue != nullptr && queue->try_enqueue(element); }

    /** Moves the element in; false (element untouched) when full or not set up. */
    bool push(ElementType&& element) { return queue != nullptr && queue->try_enqueue(std::move(element)); }

    /** Moves the front element into target; false when the queue is empty. */
    bool pop(ElementType& target) { return queue != nullptr && queue->try_dequeue(target); }

    /** An estimate while other threads push or pop. */
    int size() const noexcept { return queue != nullptr ? static_cast<int>(queue->size_approx()) : 0; }

    bool isEmpty() const noexcept { return size() == 0; }

    /** Drops every queued element. */
    void clear()
    {
        ElementType e;

        while (pop(e))
        {
        }
    }

    /** Moves the elements out one at a time, oldest first, and calls f with each.
        Returns false as soon as f returns false (the elements behind it stay
        queued) and true once the queue is empty. */
    template <typename F>
    bool callForEveryElement(F&& f)
    {
        ElementType e;

        while (pop(e))
        {
            if (!f(e))
                return false;
        }

        return true;
    }

    /** Empties the queue through f: Continue goes on, SkipRest drops the rest
        without calling f again, Stop leaves the remaining elements queued. An
        empty function drops everything. */
    void consumeElements(const std::function<ReturnStatus(ElementType&)>& f)
    {
        if (queue == nullptr)
            return;

        bool skip = !static_cast<bool>(f);
        ElementType e;

        while (pop(e))
        {
            if (skip)
                continue;

            auto status = f(e);

            if (status == ReturnStatus::SkipRest)
                skip = true;
            else if (status == ReturnStatus::Stop)
                return;
        }
    }

private:
    struct Traits : public moodycamel::ConcurrentQueueDefaultTraits
    {
        // Large enough for one producer to fill the biggest queue of the
        // framework without growing its block index.
        static const std::size_t IMPLICIT_INITIAL_INDEX_SIZE = 1024;
    };

    using QueueType = moodycamel::ConcurrentQueue<ElementType, Traits>;

    std::unique_ptr<QueueType> queue;
};

} // namespace runa
