#pragma once

#include "core/dispatch/CharPtr.h"
#include "core/dispatch/DispatchTypes.h"
#include "core/dispatch/HashedPath.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>

namespace runa
{

class PooledUIUpdater;

namespace dispatch
{

class SourceManager;

/** The root of the change-dispatch system, one per main controller.

    Holds the list of source managers, the optional high-priority thread and
    the controller's PooledUIUpdater (not owned), on whose 30 ms clock the
    source managers flush their queues. Path-directed state changes travel
    from here to every manager, source and listener queue that the path
    matches.
*/
class RootObject
{
public:
    static constexpr int ReservedSourceManagers = 128;

    /** Base of everything that belongs to a root. */
    class Child
    {
    public:
        explicit Child(RootObject& r) noexcept : root(r) {}
        virtual ~Child() = default;

        virtual HashedCharPtr getDispatchId() const = 0;
        virtual bool matchesPath(const HashedPath&) const { return false; }

        RootObject& getRootObject() const noexcept { return root; }

        Child(const Child&) = delete;
        Child& operator=(const Child&) = delete;

    protected:
        RootObject& root;
    };

    /** Sets a state for the whole tree for its lifetime and restores the
        remembered state at its end; only when the state differs. */
    class ScopedGlobalSuspender
    {
    public:
        ScopedGlobalSuspender(RootObject& root, State newState, const CharPtr& description);
        ~ScopedGlobalSuspender();

        ScopedGlobalSuspender(const ScopedGlobalSuspender&) = delete;
        ScopedGlobalSuspender& operator=(const ScopedGlobalSuspender&) = delete;

    private:
        RootObject& root;
        const State previousState;
        bool changed = false;
    };

    /** "Dispatch HiPriority Thread": flushes the high-priority queues of
        every source manager, then waits up to 500 ms. Nothing in the system
        switches it on. */
    class HiPriorityThread : public juce::Thread
    {
    public:
        static constexpr int WaitMilliseconds = 500;

        explicit HiPriorityThread(RootObject& root);
        ~HiPriorityThread() override;

        void run() override;

    private:
        RootObject& root;
    };

    explicit RootObject(PooledUIUpdater* updater);
    ~RootObject();

    /** Shutdown sets the root's own state first; then every source manager
        gets the change, in list order. */
    void setState(const HashedPath& path, State newState);

    State getState() const noexcept { return static_cast<State>(state.load()); }

    /** Calls f for each source manager in list order while the root is
        running; stops when f returns true. Returns whether it stopped early. */
    bool callForAllSourceManagers(const std::function<bool(SourceManager&)>& f);

    /** true creates and starts the thread (replacing an existing one); false
        deletes it. */
    void setUseHighPriorityThread(bool shouldUse);
    bool isUsingHighPriorityThread() const noexcept { return hiPriorityThread != nullptr; }

    /** Counts the child and lists it when it is a source manager. */
    void addChild(Child* c);
    void removeChild(Child* c);

    int getNumChildren() const noexcept { return numChildren.load(); }
    int getNumSourceManagers() const;

    PooledUIUpdater* getUpdater() const noexcept { return updater; }

    RootObject(const RootObject&) = delete;
    RootObject& operator=(const RootObject&) = delete;

private:
    std::atomic<int> state{static_cast<int>(State::Running)};
    std::unique_ptr<HiPriorityThread> hiPriorityThread;
    PooledUIUpdater* const updater;
    std::atomic<int> numChildren{0};
    juce::Array<SourceManager*> sourceManagers;
    juce::ReadWriteLock managerLock;
};

/** Base of everything that takes part in queued delivery. */
class Queueable : public RootObject::Child
{
public:
    using RootObject::Child::Child;
};

/** A child whose state can be changed by path: source managers (no parent)
    and sources (parent: their manager). */
class Suspendable : public Queueable
{
public:
    Suspendable(RootObject& r, Suspendable* parentToUse) noexcept : Queueable(r), parent(parentToUse) {}

    virtual void setState(const HashedPath& path, State newState) = 0;

    /** The parent's answer, or running without a parent. */
    virtual State getInheritedState() const { return parent != nullptr ? parent->getInheritedState() : State::Running; }

    Suspendable* getParent() const noexcept { return parent; }

private:
    Suspendable* const parent;
};

} // namespace dispatch
} // namespace runa
