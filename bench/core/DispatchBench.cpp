// Cost of one change message through the dispatch core to N listeners,
// against a plain loop of std::function calls over the same N receivers.

#include "core/dispatch/Listener.h"
#include "core/dispatch/RootObject.h"
#include "core/dispatch/Source.h"
#include "core/dispatch/SourceManager.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <vector>

namespace
{

using namespace runa::dispatch;

class BenchSource : public Source
{
public:
    explicit BenchSource(SourceManager& m) : Source(m, nullptr, "bench"), group(this, 0, "group")
    {
        // The benchmarks step through the slots with a mask of 31, which fits exactly these 32:
        // after slot 31, (31 + 1) & 31 gives 0 again. A change here needs the masks changed as
        // well.
        group.setNumSlots(32);
        attachToManager();
    }

    // Detaches while group still exists and the overrides below are still in force; in a base
    // class destructor neither would hold.
    ~BenchSource() override { detachFromManager(); }

    int getNumSlotGroups() const override { return 1; }
    SlotGroup* getSlotGroup(std::uint8_t index) override { return index == 0 ? &group : nullptr; }

    SlotGroup group;
};

struct Owner : public ListenerOwner
{
};

// The listeners of one setup add to a single counter held by reference, which must outlive them.
class CountingListener : public Listener
{
public:
    CountingListener(RootObject& r, Owner& o, long& c) : Listener(r, o), counter(c) {}
    ~CountingListener() override { removeAllConnections(); }

    void slotChanged(const EventData& e) override
    {
        // Reads the event's slots, so a delivery includes a look at its data, and adds 1 only if a
        // slot is marked as changed.
        counter += e.changedSlots.isEmpty() ? 0 : 1;
        benchmark::DoNotOptimize(counter);
    }

private:
    long& counter;
};

// The order of the members matters. They are built from root to source, each handed the one before
// it, and destroyed in reverse, so the listeners disconnect while the source, manager, root, owner
// and counter they refer to still exist.
struct DispatchSetup
{
    explicit DispatchSetup(int numListeners, DispatchType registration)
    {
        for (int i = 0; i < numListeners; ++i)
        {
            listeners.push_back(std::make_unique<CountingListener>(root, owner, counter));
            listeners.back()->addListenerToSlotGroup(source, 0, registration);
        }
    }

    RootObject root{nullptr};
    SourceManager manager{root, "bench"};
    BenchSource source{manager};
    Owner owner;
    long counter = 0;
    std::vector<std::unique_ptr<CountingListener>> listeners;
};

// a synchronous change: marked and delivered on the sending thread
void BM_DispatchSyncMessage(benchmark::State& state)
{
    DispatchSetup setup(static_cast<int>(state.range(0)), DispatchType::sendNotificationSync);
    std::uint8_t slot = 0;

    for (auto _ : state)
    {
        setup.source.group.sendChangeMessage(slot, DispatchType::sendNotificationSync);
        slot = static_cast<std::uint8_t>((slot + 1) & 31);
    }

    // One item is one listener per message, so with 64 listeners a message counts as 64 items and
    // the rate compares across sizes.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// an asynchronous change: marked, then delivered by the manager's flush
void BM_DispatchAsyncMessage(benchmark::State& state)
{
    DispatchSetup setup(static_cast<int>(state.range(0)), DispatchType::sendNotificationAsync);
    std::uint8_t slot = 0;

    for (auto _ : state)
    {
        setup.source.group.sendChangeMessage(slot, DispatchType::sendNotificationAsync);
        // The flush is inside the loop, so the time covers both marking and delivery, and changes
        // do not gather over iterations.
        setup.manager.flush(DispatchType::sendNotificationAsync);
        slot = static_cast<std::uint8_t>((slot + 1) & 31);
    }

    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// the baseline: the same receivers as plain functions
void BM_StdFunctionLoop(benchmark::State& state)
{
    long counter = 0;
    std::vector<std::function<void(int)>> functions;

    for (int i = 0; i < state.range(0); ++i)
        functions.emplace_back(
            [&counter](int slot)
            {
                // Mirrors the listener's work: a test on the argument and an addition to one
                // shared counter.
                counter += slot >= 0 ? 1 : 0;
                benchmark::DoNotOptimize(counter);
            });

    int slot = 0;

    for (auto _ : state)
    {
        for (auto& f : functions)
            f(slot);

        slot = (slot + 1) & 31;
    }

    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(BM_DispatchSyncMessage)->Arg(1)->Arg(8)->Arg(64)->Arg(256);
BENCHMARK(BM_DispatchAsyncMessage)->Arg(1)->Arg(8)->Arg(64)->Arg(256);
BENCHMARK(BM_StdFunctionLoop)->Arg(1)->Arg(8)->Arg(64)->Arg(256);

BENCHMARK_MAIN();
