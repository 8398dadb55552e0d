/*
 * Routes a queue's event records to Listener::deliver and blocks emission while the state is not
 * running.
 */
#include "core/dispatch/ListenerQueue.h"

#include "core/dispatch/Listener.h"

namespace runa
{
namespace dispatch
{

ListenerQueue::~ListenerQueue()
{
    disconnectAll();
}

void ListenerQueue::connect(Listener& l)
{
    signal.connect(l, [&l, this](const EventData& e) { l.deliver(this, e); });
}

void ListenerQueue::disconnect(Listener& l) noexcept
{
    signal.disconnect(l);
}

// The state changes before the blocked flag, so a flush can see running yet get Blocked.
void ListenerQueue::setState(State newState) noexcept
{
    state.store(static_cast<int>(newState));
    signal.setBlocked(newState != State::Running);
}

} // namespace dispatch
} // namespace runa
