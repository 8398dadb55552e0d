/*
 * Tracks running slot calls so that cutting a connection can wait for them. Each emission wraps a
 * slot function in a ScopedSlotCall, which raises the slot's activeCalls and links itself into a
 * thread-local chain. Disconnecting clears the connected flag first and then waits on that count.
 */
#include "core/dispatch/Signal.h"

#include <algorithm>
#include <thread>

namespace runa
{
namespace dispatch
{

namespace detail
{

namespace
{
// the slot calls the current thread is running, innermost first
thread_local ScopedSlotCall* currentCall = nullptr;
} // namespace

void SlotStateBase::waitUntilIdle() const noexcept
{
    // A slot that disconnects itself would otherwise wait for its own return: with two active
    // calls, one of them on this thread, the loop ends once the count falls to 1.
    const int own = ScopedSlotCall::countOnCurrentThread(this);

    while (activeCalls.load() > own)
        std::this_thread::yield();
}

ScopedSlotCall::ScopedSlotCall(SlotStateBase& s) noexcept : slot(s), previous(currentCall)
{
    // counted before the flag is read: a disconnect that clears the flag
    // afterwards sees this call and waits for it
    slot.activeCalls.fetch_add(1);
    active = slot.connected.load();
    currentCall = this;
}

ScopedSlotCall::~ScopedSlotCall()
{
    currentCall = previous;
    slot.activeCalls.fetch_sub(1);
}

int ScopedSlotCall::countOnCurrentThread(const SlotStateBase* s) noexcept
{
    int n = 0;

    for (auto* c = currentCall; c != nullptr; c = c->previous)
        n += (&c->slot == s) ? 1 : 0;

    return n;
}

} // namespace detail

//==============================================================================
SignalObserver::~SignalObserver()
{
    disconnectAllSignals();
}

void SignalObserver::disconnectAllSignals() noexcept
{
    std::vector<std::shared_ptr<detail::SlotStateBase>> cut;

    {
        const std::lock_guard<std::mutex> sl(observerMutex);
        cut.swap(connections);
    }

    // The mutex is already released, because a running slot may connect this observer again and
    // needs it in addConnection. All flags are cleared before the first wait.
    for (const auto& s : cut)
        s->disconnect();

    for (const auto& s : cut)
        s->waitUntilIdle();
}

void SignalObserver::addConnection(std::shared_ptr<detail::SlotStateBase> s)
{
    const std::lock_guard<std::mutex> sl(observerMutex);

    connections.erase(std::remove_if(connections.begin(), connections.end(),
                                     [](const std::shared_ptr<detail::SlotStateBase>& c)
                                     { return !c->connected.load(); }),
                      connections.end());

    connections.push_back(std::move(s));
}

} // namespace dispatch
} // namespace runa
