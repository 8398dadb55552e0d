#pragma once

#include <atomic>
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

    Any number of threads may push and pop at once. Pushing never waits and
    never allocates (all cells are made at construction); it fails when the
    queue holds `capacity` elements. Popping moves the front element out and
    leaves a default-constructed element in its cell, so references held by
    queued elements are released as they leave. Elements come out in the order
    their pushes completed. A queue made with a capacity below 1 is not set up:
    it holds nothing and every push fails.

    Each cell carries a sequence number that tells producers and consumers
    whose turn it is (a bounded multi-producer, multi-consumer ring).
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
            // one spare cell: with a single cell a filled cell's sequence would
            // read as free to the next push
            maximumSize = static_cast<std::size_t>(capacity);
            numCells = maximumSize + 1;
            cells = std::make_unique<Cell[]>(numCells);

            for (std::size_t i = 0; i < numCells; ++i)
                cells[i].sequence.store(i, std::memory_order_relaxed);
        }
    }

    virtual ~LockfreeQueue() = default;

    LockfreeQueue(const LockfreeQueue&) = delete;
    LockfreeQueue& operator=(const LockfreeQueue&) = delete;

    bool isSetUp() const noexcept { return cells != nullptr; }

    /** Copies the element in; false when the queue is full or not set up. */
    bool push(const ElementType& element)
    {
        std::size_t position = 0;
        auto* cell = claimForPush(position);

        if (cell == nullptr)
            return false;

        cell->element = element;
        cell->sequence.store(position + 1, std::memory_order_release);
        return true;
    }

    /** Moves the element in; false (element untouched) when full or not set up. */
    bool push(ElementType&& element)
    {
        std::size_t position = 0;
        auto* cell = claimForPush(position);

        if (cell == nullptr)
            return false;

        cell->element = std::move(element);
        cell->sequence.store(position + 1, std::memory_order_release);
        return true;
    }

    /** Moves the front element into target; false when the queue is empty. */
    bool pop(ElementType& target)
    {
        if (cells == nullptr)
            return false;

        auto position = popPosition.load(std::memory_order_relaxed);

        for (;;)
        {
            auto& cell = cells[position % numCells];
            const auto sequence = cell.sequence.load(std::memory_order_acquire);
            const auto difference = static_cast<std::ptrdiff_t>(sequence) - static_cast<std::ptrdiff_t>(position + 1);

            if (difference == 0)
            {
                if (popPosition.compare_exchange_weak(position, position + 1, std::memory_order_relaxed))
                {
                    target = std::move(cell.element);
                    cell.element = ElementType();
                    cell.sequence.store(position + numCells, std::memory_order_release);
                    return true;
                }
            }
            else if (difference < 0)
            {
                return false; // empty
            }
            else
            {
                position = popPosition.load(std::memory_order_relaxed);
            }
        }
    }

    /** An estimate while other threads push or pop. */
    int size() const noexcept
    {
        if (cells == nullptr)
            return 0;

        const auto pushed = pushPosition.load(std::memory_order_acquire);
        const auto popped = popPosition.load(std::memory_order_acquire);
        return pushed > popped ? static_cast<int>(pushed - popped) : 0;
    }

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
        if (cells == nullptr)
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
    // kept small: every cell is written at construction, so its size is the
    // memory a new queue touches
    struct Cell
    {
        std::atomic<std::size_t> sequence{0};
        ElementType element{};
    };

    /** Reserves the next cell for a push and gives its push position, or none
        when the queue is full. */
    Cell* claimForPush(std::size_t& claimedPosition) noexcept
    {
        if (cells == nullptr)
            return nullptr;

        auto position = pushPosition.load(std::memory_order_relaxed);

        for (;;)
        {
            auto& cell = cells[position % numCells];
            const auto sequence = cell.sequence.load(std::memory_order_acquire);
            const auto difference = static_cast<std::ptrdiff_t>(sequence) - static_cast<std::ptrdiff_t>(position);

            if (difference == 0)
            {
                if (position - popPosition.load(std::memory_order_acquire) >= maximumSize)
                    return nullptr; // full

                if (pushPosition.compare_exchange_weak(position, position + 1, std::memory_order_relaxed))
                {
                    claimedPosition = position;
                    return &cell;
                }
            }
            else if (difference < 0)
            {
                return nullptr; // full
            }
            else
            {
                position = pushPosition.load(std::memory_order_relaxed);
            }
        }
    }

    std::unique_ptr<Cell[]> cells;
    std::size_t numCells = 0;
    std::size_t maximumSize = 0;
    alignas(64) std::atomic<std::size_t> pushPosition{0};
    alignas(64) std::atomic<std::size_t> popPosition{0};
};

} // namespace runa
