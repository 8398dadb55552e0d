/*
 * Exercises the routing manager as the shared owner of cables and signals: slots are made on first
 * request by id, and a value sent into a cable is clamped, stored and passed to its targets except
 * the sender. Runtime receivers hang on a cable through connection handles, which controller hosts
 * are offered as cables appear and which they pick by type and hash. Further tests cover feedback
 * loops between cables, targets and hosts that leave early, a viewer that follows the slot lists,
 * and delivery without allocation.
 */
#include "weavenet/routing/GlobalRoutingManager.h"

#include "frontend/MainController.h"

#include "tests/AllocationCounting.h"

#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <thread>
#include <vector>

namespace weavenet
{
namespace routing
{
namespace
{

using SlotType = GlobalRoutingManager::SlotBase::SlotType;

struct Target : public GlobalRoutingManager::CableTargetBase
{
    void selectCallback() override {}
    juce::String getTargetId() const override { return "Target"; }
    juce::Path getTargetIcon() const override { return {}; }
    void sendValue(double v) override { values.push_back(v); }

    std::vector<double> values;
};

// Finds the cable or creates it, since asking for an unknown id makes the slot. The raw pointer
// keeps nothing alive, so it is good only while the manager still lists the cable.
GlobalRoutingManager::Cable* cableOf(GlobalRoutingManager& m, const juce::String& id)
{
    return dynamic_cast<GlobalRoutingManager::Cable*>(m.getSlotBase(id, SlotType::Cable).get());
}

TEST(GlobalRoutingManager, OneManagerPerControllerWithCablesByIdInOrder)
{
    runa::MainController mc;
    auto manager = GlobalRoutingManager::getOrCreate(&mc);
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(GlobalRoutingManager::getOrCreate(&mc), manager);
    EXPECT_EQ(GlobalRoutingManager::getOrCreate(nullptr), nullptr);

    auto* b = cableOf(*manager, "B");
    auto* a = cableOf(*manager, "A");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(cableOf(*manager, "B"), b) << "an existing cable is found";
    // This lookup creates a third cable named "b", which is why the list checked next has three
    // entries. They stand in order of creation, not sorted.
    EXPECT_NE(cableOf(*manager, "b"), b) << "ids are case-sensitive";
    EXPECT_EQ(manager->getIdList(SlotType::Cable), juce::StringArray({"B", "A", "b"}));

    // a signal may share a cable's id
    auto signal = manager->getSlotBase("A", SlotType::Signal);
    ASSERT_NE(dynamic_cast<GlobalRoutingManager::Signal*>(signal.get()), nullptr);
    EXPECT_EQ(manager->getSlotBase("A", SlotType::Signal), signal);
    EXPECT_EQ(manager->getIdList(SlotType::Signal), juce::StringArray({"A"}));
}

TEST(GlobalRoutingManager, CablesSendClampedValuesToEveryTargetButTheSender)
{
    GlobalRoutingManager manager;
    auto* cable = cableOf(manager, "C");

    Target first, second;
    // With no target listed yet, 0.4 is just stored; the first addTarget below then hands it over,
    // and the repeated one adds neither a second entry nor a second value.
    cable->sendValue(nullptr, 0.4);
    cable->addTarget(&first);
    cable->addTarget(&first);
    EXPECT_EQ(first.values, std::vector<double>({0.4})) << "a new target hears the current value, once";
    cable->addTarget(&second);

    // 2.0 is clamped to 1.0 and reaches second alone, because first is named as the sender. The
    // -1.0 and the NaN after it both arrive as 0.0, at both targets.
    cable->sendValue(&first, 2.0);
    cable->sendValue(nullptr, -1.0);
    cable->sendValue(nullptr, std::numeric_limits<double>::quiet_NaN());

    EXPECT_EQ(first.values, std::vector<double>({0.4, 0.0, 0.0}));
    EXPECT_EQ(second.values, std::vector<double>({0.4, 1.0, 0.0, 0.0}));
    EXPECT_EQ(cable->getValue(), 0.0);

    cable->removeTarget(&first);
    EXPECT_FALSE(cable->containsTarget(&first));
    EXPECT_TRUE(cable->containsTarget(&second));

    {
        // Goes out of scope while still listed, so the cable has to cope with a target that never
        // called removeTarget.
        Target gone;
        cable->addTarget(&gone);
    }

    cable->sendValue(nullptr, 0.5);
    EXPECT_EQ(second.values.back(), 0.5) << "a destroyed target is skipped";
}

/** Sends every value it gets back into a cable, as a loop of targets does. */
struct LoopTarget : public Target
{
    // Passing itself as the sender keeps a cable from handing the value straight back to this
    // target. The value is inverted so that an echo differs from the original: 0.25 goes back as
    // 0.75.
    void sendValue(double v) override
    {
        Target::sendValue(v);

        if (back != nullptr)
            back->sendValue(this, 1.0 - v);
    }

    // Null ends the chain here. The test sets it after registration, so the value delivered by
    // addTarget does not travel on.
    GlobalRoutingManager::Cable* back = nullptr;
};

/** Counts its values; any thread. */
struct QuietTarget : public GlobalRoutingManager::CableTargetBase
{
    void selectCallback() override {}
    juce::String getTargetId() const override { return "Quiet"; }
    juce::Path getTargetIcon() const override { return {}; }
    void sendValue(double) override { ++numValues; }

    // Atomic because the current value arrives on the thread that calls addTarget, while sends
    // from another thread can reach the same target.
    std::atomic<int> numValues{0};
};

TEST(GlobalRoutingManager, AValueComingBackToACableThatIsSendingIsDropped)
{
    GlobalRoutingManager manager;
    auto* a = cableOf(manager, "A");
    auto* b = cableOf(manager, "B");

    LoopTarget onA, onB, alsoOnA;
    a->addTarget(&onA);
    b->addTarget(&onB);
    a->addTarget(&alsoOnA);
    // Registration already delivered one value to each target, which would spoil the counts of 100
    // below.
    onA.values.clear();
    onB.values.clear();
    alsoOnA.values.clear();

    // A -> onA -> B -> onB -> A (dropped); A -> alsoOnA -> A (dropped)
    onA.back = b;
    onB.back = a;
    alsoOnA.back = a;

    // a writer waiting meanwhile must not meet a nested read of one cable
    std::thread writer(
        [&]
        {
            QuietTarget late;

            for (int i = 0; i < 100; ++i)
            {
                a->addTarget(&late);
                a->removeTarget(&late);
            }
        });

    // One pass sends 0.25 to onA, which puts 0.75 into B; onB gets 0.75 and tries 0.25 on A, which
    // drops it. alsoOnA tries 0.75 on A and is dropped too, so each target records exactly one
    // value per pass.
    for (int i = 0; i < 100; ++i)
        a->sendValue(nullptr, 0.25);

    writer.join();

    EXPECT_EQ(onA.values.size(), 100u);
    EXPECT_EQ(alsoOnA.values.size(), 100u);
    ASSERT_EQ(onB.values.size(), 100u);
    EXPECT_DOUBLE_EQ(onB.values.back(), 0.75);
    EXPECT_DOUBLE_EQ(a->getValue(), 0.25) << "the echo did not overwrite the value";
    EXPECT_DOUBLE_EQ(b->getValue(), 0.75);
}

} // namespace
} // namespace routing
} // namespace weavenet

namespace weavenet
{
namespace routing
{
namespace
{

TEST(GlobalRoutingManager, TheViewerFollowsTheSlotLists)
{
    runa::MainController mc;
    std::unique_ptr<juce::Component> c(GlobalRoutingManager::createDebugComponent(&mc));
    auto* viewer = dynamic_cast<GlobalRoutingManager::DebugComponent*>(c.get());
    ASSERT_NE(viewer, nullptr);

    auto manager = GlobalRoutingManager::getOrCreate(&mc);
    manager->getSlotBase("A", SlotType::Cable);
    manager->getSlotBase("S", SlotType::Signal);
    EXPECT_EQ(viewer->getIds(SlotType::Cable), juce::StringArray({"A"}));
    EXPECT_EQ(viewer->getIds(SlotType::Signal), juce::StringArray({"S"}));

    // "A" has no target, so it counts as unused and leaves both the manager and the viewer's list.
    manager->removeUnusedSlots(SlotType::Cable);
    EXPECT_TRUE(viewer->getIds(SlotType::Cable).isEmpty());

    juce::Image image(juce::Image::ARGB, 200, 100, true);
    juce::Graphics g(image);
    viewer->setSize(200, 100);
    viewer->paintEntireComponent(g, false);
    EXPECT_EQ(image.getPixelAt(100, 24 + 3), juce::Colour(0xFF262626)) << "the signal row under its header";
}

struct RuntimeReceiver : public GlobalRoutingManager::Cable::RuntimeTarget::Receiver
{
    void setRuntimeValue(double v) override { values.push_back(v); }
    std::vector<double> values;
};

TEST(GlobalRoutingManager, CablesAreRuntimeSourcesOfferedInListOrder)
{
    runa::MainController mc;
    auto manager = GlobalRoutingManager::getOrCreate(&mc);
    auto* second = cableOf(*manager, "second");
    auto* first = cableOf(*manager, "first");
    // 2 is the type number that the connection callbacks below filter by, next to the hash of the
    // cable's id.
    EXPECT_EQ(second->getType(), 2);
    EXPECT_EQ(second->getRuntimeHash(), juce::String("second").hashCode());

    // a node connects to the cable it expects, found by its hash
    std::vector<int> offered;
    RuntimeReceiver receiver;
    const auto wanted = juce::String("first").hashCode();

    mc.connectToRuntimeTargets(
        [&](bool add, const runtime_target::connection& c)
        {
            offered.push_back(c.getHash());

            if (add && c.getType() == 2 && c.getHash() == wanted)
            {
                // Connecting delivers no current value, unlike addTarget: the first value the
                // receiver records is the 0.25 sent later.
                EXPECT_TRUE(c.connect(&receiver));
            }
        },
        true);

    EXPECT_EQ(offered, std::vector<int>({juce::String("second").hashCode(), wanted}));
    auto* runtimeTarget = first->getRuntimeTarget();
    // Runtime receivers sit behind a single target of the cable, whose id carries their number.
    EXPECT_EQ(runtimeTarget->getTargetId(), "RuntimeTargets (1)");

    Target other;
    first->addTarget(&other);
    first->sendValue(&other, 0.25);
    EXPECT_EQ(receiver.values, std::vector<double>({0.25}));

    // the node sends back as no particular source: every target hears it
    auto c = first->createConnection();
    // This handle was made separately from the one the receiver connected with, yet both stand for
    // the same cable, so the receiver hears the value as well.
    c.sendBack(0.75);
    EXPECT_DOUBLE_EQ(other.values.back(), 0.75);
    EXPECT_DOUBLE_EQ(receiver.values.back(), 0.75);

    EXPECT_TRUE(c.disconnect(&receiver));
    EXPECT_FALSE(c.disconnect(&receiver)) << "it was no longer listed";
    first->sendValue(nullptr, 0.5);
    EXPECT_EQ(receiver.values.size(), 2u);
    EXPECT_EQ(runtimeTarget->getTargetId(), "RuntimeTargets (0)");
    first->removeTarget(&other);
}

TEST(GlobalRoutingManager, HostsHearOfCablesCreatedAfterThem)
{
    // the host registers before the manager exists and waits for "x"
    runa::MainController mc;
    RuntimeReceiver receiver;
    std::vector<int> heard;
    // The hash follows from the id alone, so a host can know it before the cable exists.
    const auto x = juce::String("x").hashCode();

    mc.addRuntimeTargetHost(&receiver,
                            [&](bool add, const runtime_target::connection& c)
                            {
                                heard.push_back(c.getHash());

                                if (add && c.getType() == 2 && c.getHash() == x)
                                {
                                    EXPECT_TRUE(c.connect(&receiver));
                                }
                            });

    auto manager = GlobalRoutingManager::getOrCreate(&mc);
    cableOf(*manager, "y");
    auto* cable = cableOf(*manager, "x");
    // Asking again finds the existing cable, so the host is not told of "x" a second time.
    cableOf(*manager, "x");
    EXPECT_EQ(heard, std::vector<int>({juce::String("y").hashCode(), x}));

    Target sender;
    cable->addTarget(&sender);
    cable->sendValue(&sender, 0.5);
    EXPECT_EQ(receiver.values, std::vector<double>({0.5}));

    // a host that leaves from inside its call; the next host is still told
    int othersCalls = 0;
    int selfRemoving = 0;
    mc.addRuntimeTargetHost(&selfRemoving,
                            [&](bool, const runtime_target::connection&)
                            {
                                ++selfRemoving;
                                // Changes the list of hosts while the manager is going through it.
                                // The host after this one must still get its call for "z".
                                mc.removeRuntimeTargetHost(&selfRemoving);
                            });
    mc.addRuntimeTargetHost(&othersCalls, [&](bool, const runtime_target::connection&) { ++othersCalls; });
    // Removing the host stops further offers but leaves the receiver connected to "x", which the
    // successful disconnect at the end confirms.
    mc.removeRuntimeTargetHost(&receiver);

    cableOf(*manager, "z");
    cableOf(*manager, "w");
    EXPECT_EQ(selfRemoving, 1);
    EXPECT_EQ(othersCalls, 2);
    EXPECT_EQ(heard.size(), 2u);
    EXPECT_TRUE(cable->createConnection().disconnect(&receiver));
    cable->removeTarget(&sender);
}

TEST(GlobalRoutingManager, RuntimeDeliveryDoesNotAllocate)
{
    GlobalRoutingManager manager;
    auto* cable = cableOf(manager, "C");
    RuntimeReceiver receiver;
    // Room for 64 values covers the 32 sends, so push_back never grows the vector and an
    // allocation counted below would come from the delivery itself.
    receiver.values.reserve(64);
    ASSERT_TRUE(cable->createConnection().connect(&receiver));

    // Starts after the cable and its connection are made, since that setup is allowed to allocate.
    runa::test::ScopedAllocationCounter counter;

    for (int i = 0; i < 32; ++i)
        cable->sendValue(nullptr, i / 32.0);

    EXPECT_EQ(counter.getNumAllocations(), 0);
    EXPECT_EQ(receiver.values.size(), 32u);
}

} // namespace
} // namespace routing
} // namespace weavenet
