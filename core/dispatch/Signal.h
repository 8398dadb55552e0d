#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace runa
{
namespace dispatch
{

class SignalObserver;

namespace detail
{

/** One connection of a signal: the connected flag, the number of calls
    running through it and the observer it belongs to. */
struct SlotStateBase
{
    explicit SlotStateBase(SignalObserver* o) noexcept : observer(o) {}
    virtual ~SlotStateBase() = default;

    /** Marks the slot disconnected: no call starts through it afterwards. */
    void disconnect() noexcept { connected.store(false); }

    /** Waits until no call through this slot runs on another thread. Calls
        that the current thread is running itself (a slot that disconnects
        from inside its own call) are not waited for. */
    void waitUntilIdle() const noexcept;

    std::atomic<bool> connected{true};
    std::atomic<int> activeCalls{0};
    SignalObserver* const observer;
};

/** Counts a running call of a slot and records it for the calling thread. */
class ScopedSlotCall
{
public:
    explicit ScopedSlotCall(SlotStateBase& s) noexcept;
    ~ScopedSlotCall();

    /** Whether the slot was still connected when the call began. */
    bool isActive() const noexcept { return active; }

    /** How many calls of the slot the current thread is running. */
    static int countOnCurrentThread(const SlotStateBase* s) noexcept;

    ScopedSlotCall(const ScopedSlotCall&) = delete;
    ScopedSlotCall& operator=(const ScopedSlotCall&) = delete;

private:
    SlotStateBase& slot;
    ScopedSlotCall* previous;
    bool active;
};

} // namespace detail

/** The receiving side of Signal connections: keeps its connections and cuts
    them all when it is destroyed.

    A class that derives from an observer and whose slot functions use its
    own members calls disconnectAllSignals() in its own destructor, so that
    no call can reach the half-destroyed object from another thread.
*/
class SignalObserver
{
public:
    SignalObserver() = default;
    virtual ~SignalObserver();

    /** Cuts every connection of this observer and waits for calls through
        them that run on other threads. */
    void disconnectAllSignals() noexcept;

    SignalObserver(const SignalObserver&) = delete;
    SignalObserver& operator=(const SignalObserver&) = delete;

private:
    template <typename... Args>
    friend class Signal;

    /** Keeps the connection and drops the ones cut since the last call. */
    void addConnection(std::shared_ptr<detail::SlotStateBase> s);

    std::mutex observerMutex;
    std::vector<std::shared_ptr<detail::SlotStateBase>> connections;
};

/** A thread-safe signal with a mutex policy.

    The connection list is shared and copied on write; an emission takes a
    snapshot of it under the mutex and calls the slots without the mutex
    held, so slots may connect and disconnect while it runs. A slot that is
    disconnected before its turn is not called, and disconnecting waits for
    calls through that slot that run on other threads. While the signal is
    blocked an emission calls nobody.
*/
template <typename... Args>
class Signal
{
public:
    using Function = std::function<void(Args...)>;

    Signal() = default;
    ~Signal() { disconnectAll(); }

    /** Connects f on behalf of the observer (cut when the observer dies). */
    void connect(SignalObserver& observer, Function f)
    {
        auto s = std::make_shared<SlotState>(&observer, std::move(f));

        {
            const std::lock_guard<std::mutex> sl(mutex);
            auto newList = std::make_shared<SlotList>();
            newList->reserve(slots->size() + 1);

            for (const auto& existing : *slots)
                if (existing->connected.load())
                    newList->push_back(existing);

            newList->push_back(s);
            slots = std::move(newList);
        }

        observer.addConnection(s);
    }

    /** Connects a member function of an observer. */
    template <typename ObserverType>
    void connect(void (ObserverType::*memberFunction)(Args...), ObserverType* object)
    {
        connect(*object, [object, memberFunction](Args... args) { (object->*memberFunction)(args...); });
    }

    /** Cuts every connection of the observer with this signal. */
    void disconnect(SignalObserver& observer) noexcept
    {
        removeWhere([&](const SlotState& s) { return s.observer == &observer; });
    }

    /** Cuts every connection. */
    void disconnectAll() noexcept
    {
        removeWhere([](const SlotState&) { return true; });
    }

    /** The number of connected slots. */
    std::size_t getNumSlots() const noexcept
    {
        const auto snapshot = getSnapshot();
        std::size_t n = 0;

        for (const auto& s : *snapshot)
            n += s->connected.load() ? 1 : 0;

        return n;
    }

    /** Whether at least one slot is connected. */
    bool hasConnectedSlots() const noexcept
    {
        const auto snapshot = getSnapshot();

        for (const auto& s : *snapshot)
            if (s->connected.load())
                return true;

        return false;
    }

    void setBlocked(bool shouldBeBlocked) noexcept { blocked.store(shouldBeBlocked); }
    bool isBlocked() const noexcept { return blocked.load(); }

    enum class EmitResult
    {
        NoSlots,   ///< nobody is connected
        Delivered, ///< the connected slots were called
        Blocked    ///< slots are connected, but the signal is blocked
    };

    /** Calls every connected slot of a snapshot of the list, in connection
        order; nobody while blocked. */
    EmitResult emit(Args... args)
    {
        const auto snapshot = getSnapshot();
        const bool isCurrentlyBlocked = blocked.load();
        bool anyConnected = false;

        for (const auto& s : *snapshot)
        {
            if (!s->connected.load())
                continue;

            anyConnected = true;

            if (isCurrentlyBlocked)
                break;

            detail::ScopedSlotCall call(*s);

            if (call.isActive())
                s->function(args...);
        }

        if (!anyConnected)
            return EmitResult::NoSlots;

        return isCurrentlyBlocked ? EmitResult::Blocked : EmitResult::Delivered;
    }

    EmitResult operator()(Args... args) { return emit(args...); }

    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;

private:
    struct SlotState : public detail::SlotStateBase
    {
        SlotState(SignalObserver* o, Function f) : detail::SlotStateBase(o), function(std::move(f)) {}

        Function function;
    };

    using SlotList = std::vector<std::shared_ptr<SlotState>>;

    std::shared_ptr<const SlotList> getSnapshot() const noexcept
    {
        const std::lock_guard<std::mutex> sl(mutex);
        return slots;
    }

    template <typename Predicate>
    void removeWhere(Predicate&& shouldRemove) noexcept
    {
        std::shared_ptr<const SlotList> oldList;

        {
            const std::lock_guard<std::mutex> sl(mutex);

            bool any = false;

            for (const auto& s : *slots)
                any = any || shouldRemove(*s);

            if (!any)
                return;

            try
            {
                auto newList = std::make_shared<SlotList>();

                for (const auto& s : *slots)
                {
                    if (shouldRemove(*s))
                        s->disconnect();
                    else if (s->connected.load())
                        newList->push_back(s);
                }

                oldList = std::move(slots);
                slots = std::move(newList);
            }
            catch (...)
            {
                // no memory for a new list: the slots are cut in place and
                // pruned by the next change
                for (const auto& s : *slots)
                    if (shouldRemove(*s))
                        s->disconnect();

                oldList = slots;
            }
        }

        for (const auto& s : *oldList)
        {
            // the observer drops its reference to the cut slot by itself
            if (!s->connected.load() && shouldRemove(*s))
                s->waitUntilIdle();
        }
    }

    mutable std::mutex mutex;
    std::shared_ptr<const SlotList> slots = std::make_shared<SlotList>();
    std::atomic<bool> blocked{false};
};

} // namespace dispatch
} // namespace runa
