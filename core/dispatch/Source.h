#pragma once

#include "core/dispatch/ListenerQueue.h"
#include "core/dispatch/RootObject.h"
#include "core/dispatch/SlotGroup.h"

#include <atomic>
#include <cstdint>

namespace runa
{
namespace dispatch
{

class SourceManager;

/** Interface of the owners of sources, so that receivers can get back to the
    sending object. */
class SourceOwner
{
public:
    virtual ~SourceOwner() = default;
};

/** One per sending object; it has numbered slot groups.

    A subclass builds its slot groups and then calls attachToManager(), and
    calls detachFromManager() first thing in its destructor, so that the
    manager never flushes a source whose groups do not exist (yet or any
    more).
*/
class Source : public Suspendable
{
public:
    Source(SourceManager& manager, SourceOwner* owner, const HashedCharPtr& id);
    ~Source() override;

    HashedCharPtr getDispatchId() const override { return id; }

    /** The manager matches and path component 1 matches the id. */
    bool matchesPath(const HashedPath& path) const override;

    /** When the path matches: takes the state, and applies it to the queues
        of the slot groups that component 2 matches when component 3 is the
        wildcard (a sync queue set running delivers its marks at once). */
    void setState(const HashedPath& path, State newState) override;

    virtual int getNumSlotGroups() const = 0;
    virtual SlotGroup* getSlotGroup(std::uint8_t index) = 0;

    /** Flushes every slot group with the kind while the source runs. */
    void flush(DispatchType n);

    /** Calls f(slotGroupIndex, kind, queue) for the queues of kind n of every
        slot group: send gives all three (sync, async, async hiprio). */
    template <typename F>
    void forEachListenerQueue(DispatchType n, F&& f)
    {
        for (int i = 0; i < getNumSlotGroups(); ++i)
        {
            auto* g = getSlotGroup(static_cast<std::uint8_t>(i));

            if (g == nullptr)
                continue;

            const auto index = static_cast<std::uint8_t>(i);

            if (n == DispatchType::sendNotification)
            {
                f(index, DispatchType::sendNotificationSync, g->getListenerQueue(DispatchType::sendNotificationSync));
                f(index, DispatchType::sendNotificationAsync, g->getListenerQueue(DispatchType::sendNotificationAsync));
                f(index, DispatchType::sendNotificationAsyncHiPriority,
                  g->getListenerQueue(DispatchType::sendNotificationAsyncHiPriority));
            }
            else
            {
                const auto kind = SlotGroup::getQueueKind(n);
                f(index, kind, g->getListenerQueue(kind));
            }
        }
    }

    State getState() const noexcept { return static_cast<State>(state.load()); }
    SourceManager* getManager() const noexcept { return manager.load(); }
    SourceOwner* getOwner() const noexcept { return owner; }

protected:
    /** Replaces the key (its text must outlive the source). */
    void setId(const HashedCharPtr& newId) noexcept { id = newId; }

    /** Lists the source at its manager; call once the slot groups exist. */
    void attachToManager();

    /** Removes the source from its manager, waiting for a flush pass that
        runs; call first in the subclass's destructor. */
    void detachFromManager();

private:
    friend class SourceManager;

    void managerDestroyed() noexcept { manager.store(nullptr); }

    std::atomic<int> state{static_cast<int>(State::Running)};
    std::atomic<SourceManager*> manager;
    HashedCharPtr id;
    SourceOwner* const owner;
    bool attached = false;

    JUCE_DECLARE_NON_COPYABLE(Source)
};

} // namespace dispatch
} // namespace runa
