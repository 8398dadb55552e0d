/*
 * Runs senders, registrations and suspensions on other threads while the message thread flushes
 * the manager. Group 0 of the audio source carries sync marks, which are counted one by one; group
 * 1 carries async marks, which are compared by version because several marks on one slot may
 * arrive as one event. Each test waits for its threads, runs the message loop until the last
 * versions have arrived, and then checks the end state. A registry of living listeners catches
 * deliveries to one that is already gone.
 */
#include "tests/core/dispatch/DispatchTestHelpers.h"

#include <array>
#include <atomic>
#include <set>
#include <thread>

namespace runa::dispatch
{
namespace
{

using test::TestSource;

constexpr auto sync = DispatchType::sendNotificationSync;
constexpr auto async = DispatchType::sendNotificationAsync;

constexpr int NumSlots = 32;

/** Listeners that are alive; a delivery to any other is a fault. */
struct AliveRegistry
{
    void add(const void* l)
    {
        const std::lock_guard<std::mutex> sl(mutex);
        alive.insert(l);
    }

    void remove(const void* l)
    {
        const std::lock_guard<std::mutex> sl(mutex);
        alive.erase(l);
    }

    void check(const void* l)
    {
        const std::lock_guard<std::mutex> sl(mutex);

        // The pointer is only looked up and never dereferenced, so even a stale one can be
        // checked. Faults are counted here and asserted once at the end of the test.
        if (alive.count(l) == 0)
            ++deadDeliveries;
    }

    std::mutex mutex;
    std::set<const void*> alive;
    std::atomic<int> deadDeliveries{0};
};

/** Counts sync deliveries per slot and remembers the version each slot had
    when it was last delivered asynchronously. */
class CountingListener : public Listener
{
public:
    CountingListener(RootObject& r, AliveRegistry& registry, const std::array<std::atomic<int>, NumSlots>& v)
        : Listener(r, owner), alive(registry), versions(v)
    {
        // Registering in the constructor puts the listener into the registry before it can be
        // connected to a source.
        alive.add(this);
    }

    ~CountingListener() override
    {
        // Connections are cut first. In the other order, a delivery arriving between the two calls
        // would count as dead although the listener still exists.
        removeAllConnections();
        alive.remove(this);
    }

    void slotChanged(const EventData& e) override
    {
        alive.check(this);

        for (int i = 0; i < NumSlots; ++i)
        {
            if (!e.changedSlots.isBitSet(i))
                continue;

            if (e.slotGroupIndex == 0)
                syncCounts[static_cast<size_t>(i)].fetch_add(1);
            else
                seenVersions[static_cast<size_t>(i)].store(versions[static_cast<size_t>(i)].load());
        }
    }

    std::array<std::atomic<int>, NumSlots> syncCounts{};
    std::array<std::atomic<int>, NumSlots> seenVersions{};

private:
    struct Owner : public ListenerOwner
    {
    } owner;

    AliveRegistry& alive;
    const std::array<std::atomic<int>, NumSlots>& versions;
};

// The source, the registry and the versions belong to the fixture, so they outlive the listeners,
// which are locals of the test bodies and keep references to them.
class DispatchThreadTest : public test::DispatchFixture
{
protected:
    // group 0 carries sync marks only, group 1 async marks only
    TestSource audioSource{manager, "audio", 2, NumSlots};
    AliveRegistry registry;
    std::array<std::atomic<int>, NumSlots> versions{};
};

TEST_F(DispatchThreadTest, NothingIsLostDuplicatedOrDeliveredToADeadListener)
{
    CountingListener persistent(root, registry, versions);
    persistent.addListenerToSlotGroup(audioSource, 0, sync);
    persistent.addListenerToSlotGroup(audioSource, 1, async);

    std::atomic<bool> producerDone{false}, workerDone{false};
    // Plain integers are enough: only the producer writes them, and they are read after its join.
    std::array<int, NumSlots> syncSent{};

    // audio-like producer: marks slots as fast as it can for a bounded time
    std::thread producer(
        [&]
        {
            const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);

            for (int i = 0; std::chrono::steady_clock::now() < end && i < 50000000; ++i)
            {
                const int slot = i % NumSlots;

                // NumSlots is even, so a slot has the same parity as i: i = 34 sends sync on slot
                // 2, i = 35 sends async on slot 3. Odd slots therefore keep a sync count of 0, and
                // even slots keep version 0.
                if ((i & 1) == 0)
                {
                    audioSource.send(0, slot, sync);
                    ++syncSent[static_cast<size_t>(slot)];
                }
                else
                {
                    // The version is raised before the mark is sent. The other way round, a flush
                    // could read the old version, and no later event would bring the new one.
                    versions[static_cast<size_t>(slot)].fetch_add(1);
                    audioSource.send(1, slot, async);
                }
            }

            producerDone = true;
        });

    // worker: listeners and sources come and go while deliveries run
    std::thread worker(
        [&]
        {
            // Runs as long as the producer does, but for at least 20 rounds, even if this thread
            // starts late.
            for (int round = 0; !producerDone.load() || round < 20; ++round)
            {
                {
                    CountingListener temporary(root, registry, versions);
                    temporary.addListenerToSlotGroup(audioSource, 0, sync);
                    temporary.addListenerToSlotGroup(audioSource, 1, async);

                    TestSource churn(manager, "churn", 1, 4);
                    temporary.addListenerToSlotGroup(churn, 0, async);
                    // This mark may still be pending when the round ends. Churn is destroyed
                    // before temporary, so the listener also has to cope with a source that dies
                    // first.
                    churn.send(0, 1, async);

                    std::this_thread::sleep_for(std::chrono::microseconds(500));
                }

                std::this_thread::yield();
            }

            workerDone = true;
        });

    // message thread: the 30 ms clock flushes while the others run
    EXPECT_TRUE(test::runMessageLoopUntil([&] { return producerDone.load() && workerDone.load(); }, 60000));

    // The joins come after the loop above because a blocked message thread could not flush while
    // the others run.
    producer.join();
    worker.join();

    // the latest async change of every slot arrives
    EXPECT_TRUE(test::runMessageLoopUntil(
        [&]
        {
            for (int i = 0; i < NumSlots; ++i)
                if (persistent.seenVersions[static_cast<size_t>(i)].load() != versions[static_cast<size_t>(i)].load())
                    return false;

            return true;
        }));

    // One more flush picks up sync marks that the sender left for the clock, so that the counts
    // below are final.
    tick();

    // every sync mark is delivered exactly once, by the sender or by the clock
    for (int i = 0; i < NumSlots; ++i)
        EXPECT_EQ(persistent.syncCounts[static_cast<size_t>(i)].load(), syncSent[static_cast<size_t>(i)]) << i;

    EXPECT_EQ(registry.deadDeliveries.load(), 0);
}

TEST_F(DispatchThreadTest, SuspensionFromAnotherThreadKeepsMarks)
{
    CountingListener l(root, registry, versions);
    l.addListenerToSlotGroup(audioSource, 1, async);

    std::atomic<bool> done{false};

    std::thread scriptThread(
        [&]
        {
            for (int i = 0; i < 200; ++i)
            {
                // A new suspender in each round makes the state flip 200 times while the message
                // thread may be flushing.
                RootObject::ScopedGlobalSuspender s(root, State::Suspended, "compile script");
                versions[static_cast<size_t>(i % NumSlots)].fetch_add(1);
                // Sent while suspended, so the mark must be kept until the suspender ends. A
                // dropped mark in a slot's last round would leave its version unseen and let the
                // wait below run out. With 200 rounds, slots 0 to 7 reach version 7 and the others
                // 6.
                audioSource.send(1, i % NumSlots, async);
                std::this_thread::yield();
            }

            done = true;
        });

    EXPECT_TRUE(test::runMessageLoopUntil([&] { return done.load(); }, 60000));
    scriptThread.join();

    EXPECT_TRUE(test::runMessageLoopUntil(
        [&]
        {
            for (int i = 0; i < NumSlots; ++i)
                if (l.seenVersions[static_cast<size_t>(i)].load() != versions[static_cast<size_t>(i)].load())
                    return false;

            return true;
        }));

    EXPECT_EQ(root.getState(), State::Running);
}

} // namespace
} // namespace runa::dispatch
