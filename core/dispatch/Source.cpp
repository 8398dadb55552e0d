/*
 * Carries state changes and flushes down to the listener queues of one sending object's slot
 * groups. A subclass supplies the groups through two virtual methods and attaches once they exist,
 * after which the manager's flushes arrive at flush() here. Delivery needs the source's own state
 * to be Running. A manager that dies first leaves a null pointer behind, which attaching,
 * detaching and path matching check.
 */
#include "core/dispatch/Source.h"

#include "core/dispatch/SourceManager.h"

namespace runa
{
namespace dispatch
{

Source::Source(SourceManager& m, SourceOwner* o, const HashedCharPtr& sourceId)
    : Suspendable(m.getRootObject(), &m), manager(&m), id(sourceId), owner(o)
{
    root.addChild(this);
}

Source::~Source()
{
    detachFromManager();
    root.removeChild(this);
}

bool Source::matchesPath(const HashedPath& path) const
{
    auto* m = getManager();
    // With the manager gone no path matches, so setState() then does nothing.
    return m != nullptr && m->matchesPath(path) && path.getSource().matches(id);
}

void Source::setState(const HashedPath& path, State newState)
{
    if (!matchesPath(path))
        return;

    state.exchange(static_cast<int>(newState));

    if (!path.getSlot().isWildcard())
        return;

    static constexpr DispatchType queueOrder[] = {DispatchType::sendNotificationSync,
                                                  DispatchType::sendNotificationAsync,
                                                  DispatchType::sendNotificationAsyncHiPriority};

    for (int i = 0; i < getNumSlotGroups(); ++i)
    {
        auto* g = getSlotGroup(static_cast<std::uint8_t>(i));

        if (g == nullptr || !path.getSlotGroup().matches(g->getId()))
            continue;

        // The sync queue comes first, so its group is flushed before the async queues take the new
        // state; those wait for a later flush.
        for (auto kind : queueOrder)
        {
            auto* q = g->getListenerQueue(kind);

            if (q->getState() != newState)
                q->setState(newState);

            if (newState == State::Running && kind == DispatchType::sendNotificationSync)
                g->flush(DispatchType::sendNotificationSync);
        }
    }
}

void Source::flush(DispatchType n)
{
    if (getState() != State::Running)
        return;

    for (int i = 0; i < getNumSlotGroups(); ++i)
        if (auto* g = getSlotGroup(static_cast<std::uint8_t>(i)))
            g->flush(n);
}

void Source::attachToManager()
{
    if (attached)
        return;

    if (auto* m = getManager())
    {
        m->addSource(this);
        attached = true;
    }
}

void Source::detachFromManager()
{
    if (!attached)
        return;

    // Cleared before the removal, so the second call, from ~Source(), returns at once.
    attached = false;

    if (auto* m = getManager())
        m->removeSource(this);
}

} // namespace dispatch
} // namespace runa
