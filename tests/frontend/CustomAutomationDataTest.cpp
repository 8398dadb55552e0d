/*
 * Builds automation slots from JSON descriptions and checks how a value is cleaned, stored and
 * passed on. A value enters through a slot's call or from a cable, is brought into the slot's
 * range, and goes to the slot's listeners and connections: module attributes, global cables or
 * other slots. Slots are made in list order, and a connection to another slot finds only those
 * made before it. The tests also cover broken descriptions, loops through cables, two threads in
 * one slot, lifetimes, and the preset handler that takes over a finished list.
 */
#include "frontend/CustomAutomationData.h"

#include "frontend/UserPresetHandler.h"
#include "tests/frontend/ControllerWithChain.h"
#include "tests/frontend/FrontendTestHelpers.h"
#include "weavenet/routing/GlobalRoutingManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <future>
#include <limits>
#include <thread>
#include <vector>

namespace runa
{
namespace
{

using Slot = MainController::UserPresetHandler::CustomAutomationData;

// Text that does not parse gives a void value, which is reported with the text itself; the test
// then carries on with that value.
juce::var parse(const char* json)
{
    auto v = juce::JSON::parse(json);
    EXPECT_FALSE(v.isVoid()) << json;
    return v;
}

/** Builds the slots of a JSON array the way the preset script API does:
    each one sees the slots made before it. */
Slot::List makeSlots(MainController& mc, const char* json)
{
    Slot::List list;
    int index = 0;

    // Kept in a local because getArray() points into it; looping over a temporary would leave the
    // pointer dangling. The text must hold an array, or there is no array to loop over.
    const auto descriptions = parse(json);

    // The constructor reads the list before the new slot is added to it, so a slot finds neither
    // itself nor a later one. The index counts from 0 in the order of the array.
    for (const auto& d : *descriptions.getArray())
        list.add(new Slot(list, &mc, index++, d));

    return list;
}

// Gives the listeners below an owner of a concrete type; it needs no behaviour of its own.
struct Owner : public dispatch::ListenerOwner
{
};

// One slot as a JSON array, the value passed to its call, and the value it must hold afterwards,
// compared exactly.
struct ValueCase
{
    const char* description;
    float input;
    float expected;
};

class CustomAutomationValues : public ::testing::TestWithParam<ValueCase>
{
};

TEST_P(CustomAutomationValues, ValuesAreSanitisedClampedAndSnapped)
{
    MainController mc;
    const auto& c = GetParam();
    auto slots = makeSlots(mc, c.description);

    // Synchronous, so the stored value and the value source can both be read on the next lines.
    slots[0]->call(c.input, juce::sendNotificationSync);
    EXPECT_EQ(slots[0]->getLastValue(), c.expected);
    EXPECT_EQ(slots[0]->getValueSource().getValue(), c.expected);
}

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Table, CustomAutomationValues,
    ::testing::Values(ValueCase{R"([{"ID":"A","min":0,"max":10,"stepSize":1,"connections":[]}])", 3.4f, 3.0f},
                      ValueCase{R"([{"ID":"A","min":0,"max":10,"stepSize":1,"connections":[]}])", 3.6f, 4.0f},
                      ValueCase{R"([{"ID":"A","min":0,"max":10,"stepSize":1,"connections":[]}])", 12.0f, 10.0f},
                      ValueCase{R"([{"ID":"A","min":0,"max":10,"stepSize":1,"connections":[]}])", nan, 0.0f},
                      ValueCase{R"([{"ID":"A","min":2,"max":10,"connections":[]}])", -inf, 2.0f},
                      ValueCase{R"([{"ID":"A","min":-1,"max":1,"stepSize":0.5,"connections":[]}])", -0.3f, -0.5f},
                      ValueCase{R"([{"ID":"A","connections":[]}])", 0.3f, 0.3f}));

TEST(CustomAutomationData, DescriptionSetsRangeAndFlags)
{
    MainController mc;
    auto slots = makeSlots(mc, R"([{"ID":"Cutoff","min":0,"max":10,"middlePosition":2,"allowMidiAutomation":false,
                                    "allowHostAutomation":false,"connections":[]},
                                   {"ID":"Plain","connections":[]}])");

    const auto& skewed = *slots[0];
    EXPECT_TRUE(skewed.getResult().wasOk());
    EXPECT_EQ(skewed.getId(), "Cutoff");
    // The middle position must map to one half. The value 2 lies at 0.2 of the range, and 0.2
    // raised to the skew of about 0.43 is 0.5.
    EXPECT_NEAR(skewed.getRange().convertTo0to1(2.0f), 0.5f, 1e-6f);
    EXPECT_NEAR(skewed.getRange().skew, std::log(0.5) / std::log(0.2), 1e-6);
    EXPECT_FALSE(skewed.isMidiAutomationAllowed());
    EXPECT_FALSE(skewed.isHostAutomationAllowed());
    EXPECT_FALSE(skewed.isMidiLearnTarget());

    // Shows the defaults: a description with just an ID and connections gives a linear range from
    // 0 to 1 with both kinds of automation allowed.
    const auto& plain = *slots[1];
    EXPECT_EQ(plain.getIndex(), 1);
    EXPECT_EQ(plain.getRange().start, 0.0f);
    EXPECT_EQ(plain.getRange().end, 1.0f);
    EXPECT_EQ(plain.getRange().skew, 1.0f);
    EXPECT_TRUE(plain.isHostAutomationAllowed());
    EXPECT_TRUE(plain.isMidiAutomationAllowed());
}

TEST(CustomAutomationData, MiddlePositionOutsideTheRangeKeepsItLinear)
{
    // Covers both ends and a point beyond each. The skew is log(0.5) / log(p) for a middle at
    // proportion p, which has no usable result there: p = 0 gives 0, p = 1 divides by zero, and a
    // negative p has no logarithm.
    for (const char* json : {R"([{"ID":"A","min":0,"max":10,"middlePosition":0,"connections":[]}])",
                             R"([{"ID":"A","min":0,"max":10,"middlePosition":10,"connections":[]}])",
                             R"([{"ID":"A","min":0,"max":10,"middlePosition":-3,"connections":[]}])",
                             R"([{"ID":"A","min":0,"max":10,"middlePosition":25,"connections":[]}])"})
    {
        MainController mc;
        auto slots = makeSlots(mc, json);
        EXPECT_EQ(slots[0]->getRange().skew, 1.0f) << json;
        EXPECT_NEAR(slots[0]->getRange().convertTo0to1(2.5f), 0.25f, 1e-6f) << json;
    }
}

TEST(CustomAutomationData, ACentreThatRoundsOntoAnEndKeepsTheRangeFinite)
{
    // in single precision (0.5 - min) / (max - min) is exactly 1
    MainController mc;
    // The middle lies inside the range, so comparing it with the two ends does not catch this
    // case. A float near 100000000 moves in steps of 8, so both differences round to the same
    // number and the logarithm of their quotient is 0.
    auto slots = makeSlots(mc, R"([{"ID":"A","min":-100000000,"max":1,"middlePosition":0.5,"connections":[]}])");
    ASSERT_EQ(slots.size(), 1);
    auto& slot = *slots.getUnchecked(0);
    const auto& r = slot.getRange();

    EXPECT_TRUE(std::isfinite(r.skew));
    EXPECT_GT(r.skew, 0.0f);

    // Both ends, the centre and a point between them, since a bad skew may show at some positions
    // only.
    for (float v : {-100000000.0f, -5.0f, 0.5f, 1.0f})
        EXPECT_TRUE(std::isfinite(r.convertTo0to1(v))) << v;

    // Sends a value through the whole path as well, because snapping and clamping use the same
    // range.
    slot.call(0.25f, juce::sendNotificationSync);
    EXPECT_TRUE(std::isfinite(slot.getLastValue()));
}

/** A cable target that records what reaches it. */
struct CableRecorder : public weavenet::routing::GlobalRoutingManager::CableTargetBase
{
    void selectCallback() override {}
    juce::String getTargetId() const override { return "Recorder"; }
    juce::Path getTargetIcon() const override { return {}; }
    // Values arrive in the cable's own scale of 0 to 1, not in the range of the slot that sent
    // them.
    void sendValue(double v) override { values.push_back(v); }

    std::vector<double> values;
};

TEST(CustomAutomationData, CableConnectionsCarryValuesBothWays)
{
    using RoutingManager = weavenet::routing::GlobalRoutingManager;

    test::ControllerWithChain mc;
    auto* synth = mc.addSynth("Synth1");

    // No cable named "Fresh" exists yet; making the connection creates it. The second connection
    // shows that a cable's value travels on to a module.
    auto slots = makeSlots(mc, R"([{"ID":"A","min":0,"max":10,"connections":[{"cableId":"Fresh"},
                                     {"processorId":"Synth1","parameterId":"Cutoff"}]}])");
    auto& slot = *slots[0];
    ASSERT_TRUE(slot.getResult().wasOk()) << slot.getResult().getErrorMessage();
    ASSERT_EQ(slot.getConnections().size(), 2);
    EXPECT_EQ(slot.getConnections()[0]->getDescription(), "Cable: Fresh");

    auto manager = RoutingManager::getOrCreate(&mc);
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager, RoutingManager::getOrCreate(&mc)) << "one manager per controller";
    EXPECT_EQ(manager->getIdList(RoutingManager::SlotBase::SlotType::Cable), juce::StringArray("Fresh"))
        << "a cable id without a cable creates it";

    auto* cable = dynamic_cast<RoutingManager::Cable*>(
        manager->getSlotBase("Fresh", RoutingManager::SlotBase::SlotType::Cable).get());
    ASSERT_NE(cable, nullptr);

    CableRecorder sender, observer;
    cable->addTarget(&sender);
    cable->addTarget(&observer);
    // Cleared after adding, so that a value received on joining the cable is not taken for one
    // sent by the test.
    observer.values.clear();

    // from the cable into the slot and its other connections, without an echo
    cable->sendValue(&sender, 0.25);
    // 0.25 of the range 0 to 10 is 2.5, and the module gets the slot's value, not the cable's.
    EXPECT_FLOAT_EQ(slot.getLastValue(), 2.5f);
    EXPECT_FLOAT_EQ(synth->getAttribute(synth->getCutoffIndex()), 2.5f);
    EXPECT_EQ(observer.values, std::vector<double>({0.25})) << "the slot sends nothing back into the cable";
    // Leaves open whether a cable also tells the sender, but a second value would be an echo.
    EXPECT_TRUE(sender.values.empty() || sender.values.size() == 1u);

    // from the slot to the cable through the slot's range, so that another
    // slot of the same range reads the value that was sent
    observer.values.clear();
    slot.call(5.0f, juce::sendNotificationSync);
    ASSERT_EQ(observer.values.size(), 1u);
    EXPECT_DOUBLE_EQ(observer.values.back(), 0.5);
    slot.call(7.0f, juce::sendNotificationSync);
    // 0.7 has no exact float form, so this needs a tolerance where 0.5 above does not.
    EXPECT_NEAR(observer.values.back(), 0.7, 1.0e-6);
    EXPECT_FLOAT_EQ(slot.getConnections()[0]->getLastValue(), 7.0f) << "the cable's value in the slot's range";

    auto others = makeSlots(mc, R"([{"ID":"B","min":0,"max":10,"connections":[{"cableId":"Fresh"}]}])");
    ASSERT_TRUE(others[0]->getResult().wasOk());
    // The first slot sends 5 as 0.5, and the second reads 0.5 of its own 0 to 10 range as 5 again.
    slot.call(5.0f, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ(others[0]->getLastValue(), 5.0f);
    // Takes the second slot off the cable, or the count of targets below would be 2.
    others.clear();

    // The recorders are locals that die before the controller, so they must leave the cable first.
    cable->removeTarget(&sender);
    cable->removeTarget(&observer);

    // a destroyed slot leaves the cable
    EXPECT_EQ(cable->getNumTargets(), 1);
    // The list holds the slot, so this destroys it; the reference to it must not be used from here
    // on.
    slots.clear();
    EXPECT_EQ(cable->getNumTargets(), 0);
}

TEST(CustomAutomationData, ABrokenDescriptionLeavesItsCablesWithoutTheSlot)
{
    using RoutingManager = weavenet::routing::GlobalRoutingManager;

    MainController mc;
    // The cable connection is made before the second entry fails. It stays in the list, yet the
    // slot must not take values through it.
    auto slots = makeSlots(mc, R"([{"ID":"A","connections":[{"cableId":"C"},{"automationId":"Missing"}]}])");
    auto& slot = *slots[0];
    ASSERT_TRUE(slot.getResult().failed());
    ASSERT_EQ(slot.getConnections().size(), 1);

    auto cable = RoutingManager::getOrCreate(&mc)->getSlotBase("C", RoutingManager::SlotBase::SlotType::Cable);
    // In the default range a working slot would now hold 0.75.
    dynamic_cast<RoutingManager::Cable*>(cable.get())->sendValue(nullptr, 0.75);
    EXPECT_EQ(slot.getLastValue(), 0.0f) << "values from the cable do not reach the slot";
}

TEST(CustomAutomationData, CableLoopsEndInsteadOfRecursing)
{
    using RoutingManager = weavenet::routing::GlobalRoutingManager;

    struct LoopCase
    {
        const char* name;
        const char* json;
    };

    // In the first case a value arriving through one connection would leave through the other into
    // the same cable. In the second, B passes the cable's value to A, which would send it back to
    // the cable that B listens to. Both must end with each slot at 5, half of its range.
    const LoopCase cases[] = {
        {"one slot on one cable twice", R"([{"ID":"A","min":0,"max":10,"connections":[{"cableId":"L"},
                                            {"cableId":"L"}]}])"},
        {"a meta target on the same cable", R"([{"ID":"A","min":0,"max":10,"connections":[{"cableId":"L"}]},
                                                {"ID":"B","min":0,"max":10,"connections":[{"cableId":"L"},
                                                {"automationId":"A"}]}])"},
    };

    for (const auto& c : cases)
    {
        MainController mc;
        auto slots = makeSlots(mc, c.json);

        for (auto* s : slots)
            ASSERT_TRUE(s->getResult().wasOk()) << c.name;

        auto cable = RoutingManager::getOrCreate(&mc)->getSlotBase("L", RoutingManager::SlotBase::SlotType::Cable);
        auto* l = dynamic_cast<RoutingManager::Cable*>(cable.get());
        ASSERT_NE(l, nullptr);

        l->sendValue(nullptr, 0.5);

        for (auto* s : slots)
            EXPECT_FLOAT_EQ(s->getLastValue(), 5.0f) << c.name;

        // The last slot is A in the first case and B in the second. What stops the loop must not
        // hold back a value that starts in a slot.
        slots.getLast()->call(2.0f, juce::sendNotificationSync);
        EXPECT_NEAR(l->getValue(), 0.2, 1.0e-6) << c.name << ": through the slot's 0..10 range";
    }
}

TEST(CustomAutomationData, AThreadPassingACableValueOnDoesNotMuteTheSlotForOtherThreads)
{
    using RoutingManager = weavenet::routing::GlobalRoutingManager;
    using SlotType = RoutingManager::SlotBase::SlotType;

    /** Holds the first value that reaches it until released. */
    struct Gate : public RoutingManager::CableTargetBase
    {
        void selectCallback() override {}
        juce::String getTargetId() const override { return "Gate"; }
        juce::Path getTargetIcon() const override { return {}; }

        void sendValue(double) override
        {
            // The exchange lets a single call through to the wait, even with two threads. That
            // matters because setting the promise twice would throw.
            if (!used.exchange(true))
            {
                // Signals first and waits second; the other way round the test would wait for a
                // thread that waits for the test.
                entered.set_value();
                released.wait();
            }
        }

        // Starts as used, so values that arrive while the gate is being added pass straight
        // through.
        std::atomic<bool> used{true};
        std::promise<void> entered;
        std::shared_future<void> released;
    };

    MainController mc;
    // A value from L enters the slot and leaves for M, where the gate holds it, so the sending
    // thread is stopped inside the slot.
    auto slots = makeSlots(mc, R"([{"ID":"A","min":0,"max":10,"connections":[{"cableId":"L"},{"cableId":"M"}]}])");
    ASSERT_TRUE(slots[0]->getResult().wasOk());

    auto manager = RoutingManager::getOrCreate(&mc);
    auto* l = dynamic_cast<RoutingManager::Cable*>(manager->getSlotBase("L", SlotType::Cable).get());
    auto* m = dynamic_cast<RoutingManager::Cable*>(manager->getSlotBase("M", SlotType::Cable).get());
    ASSERT_TRUE(l != nullptr && m != nullptr);

    CableRecorder onL;
    Gate gate;
    l->addTarget(&onL);
    m->addTarget(&gate);
    onL.values.clear();

    std::promise<void> release;
    gate.released = release.get_future().share();
    auto entered = gate.entered.get_future();
    // Arms the gate last, once the future it waits on and the one the test waits on both exist.
    gate.used = false;

    // the other thread stays inside the slot while it passes L's value on
    std::thread other([&] { l->sendValue(&onL, 0.5); });
    entered.wait();

    // This value reaches the gate through M too, but the gate is used up by now and does not stop
    // this thread.
    slots[0]->call(2.5f, juce::sendNotificationSync);
    // Copied while the other thread is still held, so it shows what came through during that time:
    // 2.5 in the range 0 to 10, sent as 0.25.
    const auto seen = onL.values;

    // The release must come before the join, or the join would never return. The checks wait until
    // after it, because a failed ASSERT leaves the function and destroying a thread that is not
    // joined ends the program.
    release.set_value();
    other.join();

    ASSERT_EQ(seen.size(), 1u) << "this thread's value reached the cable";
    EXPECT_NEAR(seen[0], 0.25, 1.0e-6);

    l->removeTarget(&onL);
    m->removeTarget(&gate);
}

TEST(CustomAutomationData, ProcessorConnectionsDriveTheAttribute)
{
    test::ControllerWithChain mc;
    auto* synth = mc.addSynth("Synth1");
    // Set before the slot exists, so that the slot has a value to take over when it is made.
    synth->setAttribute(synth->getCutoffIndex(), 0.25f, dispatch::DispatchType::dontSendNotification);

    auto slots = makeSlots(mc, R"([{"ID":"A","connections":[{"processorId":"Synth1","parameterId":"Cutoff"}]}])");
    auto& slot = *slots[0];
    ASSERT_TRUE(slot.getResult().wasOk()) << slot.getResult().getErrorMessage();
    ASSERT_EQ(slot.getConnections().size(), 1);

    auto connection = slot.getConnections()[0];
    EXPECT_EQ(slot.getLastValue(), 0.25f) << "taken from the module";
    EXPECT_EQ(connection->getDescription(), "Synth1::Cutoff");

    slot.call(0.75f, juce::sendNotificationSync);
    EXPECT_EQ(synth->getAttribute(synth->getCutoffIndex()), 0.75f);
    EXPECT_EQ(connection->getLastValue(), 0.75f);

    // Watches for the module's deletion, which the test waits for in the message loop instead of
    // expecting it as soon as remove() returns.
    juce::WeakReference<Processor> removed(synth);
    mc.getChain().getHandler()->remove(synth, true);
    ASSERT_TRUE(test::runMessageLoopUntil([&] { return removed.get() == nullptr; }));

    // The connection outlives its module: it reports itself as invalid and reads 0, and the slot
    // still stores the values it is called with.
    EXPECT_FALSE(connection->isValid());
    EXPECT_EQ(connection->getDescription(), "Dangling connection");
    EXPECT_EQ(connection->getLastValue(), 0.0f);
    slot.call(0.5f, juce::sendNotificationSync);
    EXPECT_EQ(slot.getLastValue(), 0.5f);
}

TEST(CustomAutomationData, BrokenDescriptionsReportTheirError)
{
    struct Case
    {
        const char* json;
        const char* expectedStart;
        int numConnections;
        int slotIndex = -1; // the failing slot; -1 for the last one
    };

    // An entry with neither a usable ID nor a connection array reports the ID, so that is checked
    // first. An object in place of the array counts as no connections. "Later" is in the list but
    // comes after the slot that names it, and so is not found.
    const Case cases[] = {
        {R"([{"ID":"A"}])", "No connections", 0},
        {R"([{"ID":"A","connections":{}}])", "No connections", 0},
        {R"([{"connections":[]}])", "No ID", 0},
        {R"([{"ID":"","connections":{}}])", "No ID", 0},
        {R"([{"ID":"A","connections":[{"processorId":"Missing","parameterId":"Gain"}]}])",
         "Can't find processor / parameter with ID Missing.Gain", 0},
        {R"([{"ID":"A","connections":[{"automationId":"Later"}]},{"ID":"Later","connections":[]}])",
         "Can't find automation ID for meta automation: Later", 0, 0},
        {R"([{"ID":"A","connections":[{"something":1}]}])", "unknown target type: {", 0},
        // the first failure ends the list: the earlier connection stays
        {R"([{"ID":"B","connections":[]},{"ID":"A","connections":[{"automationId":"B"},{"automationId":"C"}]}])",
         "Can't find automation ID for meta automation: C", 1},
    };

    for (const auto& c : cases)
    {
        MainController mc;
        auto slots = makeSlots(mc, c.json);
        // Most cases break the last slot; the one that names "Later" breaks slot 0, while the last
        // slot is fine.
        const auto& slot = c.slotIndex < 0 ? *slots.getLast() : *slots[c.slotIndex];

        EXPECT_TRUE(slot.getResult().failed()) << c.json;
        // Only the start is compared, since the message for an unknown target goes on with the
        // text of the entry.
        EXPECT_TRUE(slot.getResult().getErrorMessage().startsWith(c.expectedStart))
            << c.json << " gave " << slot.getResult().getErrorMessage();
        EXPECT_EQ(slot.getConnections().size(), c.numConnections) << c.json;
    }
}

TEST(CustomAutomationData, ValueFlowsToListenersAndMetaTargets)
{
    MainController mc;
    auto slots = makeSlots(mc, R"([{"ID":"Target","min":0,"max":100,"connections":[]},
                                   {"ID":"Driver","min":0,"max":100,"connections":[{"automationId":"Target"}]}])");

    auto& target = *slots[0];
    auto& driver = *slots[1];
    ASSERT_TRUE(driver.getResult().wasOk()) << driver.getResult().getErrorMessage();
    ASSERT_EQ(driver.getConnections().size(), 1);
    EXPECT_EQ(driver.getConnections()[0]->getDescription(), "Automation: Target");

    // The owner and the two vectors are declared before the listeners that refer to them, so they
    // are destroyed after them.
    Owner owner;
    std::vector<std::pair<int, float>> targetCalls, driverCalls;
    dispatch::SingleValueSource<float>::Listener targetListener(
        mc.getRootDispatcher(), owner, [&](int i, float v) { targetCalls.emplace_back(i, v); });
    dispatch::SingleValueSource<float>::Listener driverListener(
        mc.getRootDispatcher(), owner, [&](int i, float v) { driverCalls.emplace_back(i, v); });
    targetListener.addListenerToSingleSlot(target.getValueSource(), 0, 0, dispatch::DispatchType::sendNotificationSync);
    driverListener.addListenerToSingleSlot(driver.getValueSource(), 0, 0, dispatch::DispatchType::sendNotificationSync);

    driver.call(40.0f, juce::sendNotificationSync);
    // Exactly one call also shows that adding the listener told it nothing.
    ASSERT_EQ(driverCalls.size(), 1u) << "told at once, on the calling thread";
    // Listeners get the slot's index with the value: 1 for the driver, 0 for the target.
    EXPECT_EQ(driverCalls[0], std::make_pair(1, 40.0f));
    ASSERT_EQ(targetCalls.size(), 1u);
    EXPECT_EQ(targetCalls[0], std::make_pair(0, 40.0f));
    EXPECT_EQ(driver.getConnections()[0]->getLastValue(), 40.0f);

    // no notification: the value is stored, nothing else happens
    driver.call(70.0f, juce::dontSendNotification);
    EXPECT_EQ(driver.getLastValue(), 70.0f);
    EXPECT_EQ(target.getLastValue(), 40.0f);
    EXPECT_EQ(driverCalls.size(), 1u);

    // a filter that refuses every connection keeps the target as it is
    driver.call(10.0f, juce::sendNotificationSync, [](Slot::ConnectionBase*) { return false; });
    EXPECT_EQ(target.getLastValue(), 40.0f);
    // The filter holds back connections only; the slot's own listeners still hear the 10.
    EXPECT_EQ(driverCalls.back().second, 10.0f);

    // the value of the first connection comes back without calling it
    target.call(55.0f, juce::sendNotificationSync);
    // The driver has one connection, so index 7 is past the end, yet the value still comes from
    // that one: the driver goes from 10 to 55 and its listener is told.
    driver.updateFromConnection(7);
    EXPECT_EQ(driver.getLastValue(), 55.0f);
    EXPECT_EQ(driverCalls.back().second, 55.0f);
}

TEST(CustomAutomationData, SlotsLeaveTheAutomationManagerWithTheirLastReference)
{
    MainController mc;
    auto& manager = mc.getCustomAutomationSourceManager();

    {
        // The list and the connection from B to A hold the only references, so both slots are gone
        // at the closing brace.
        auto slots = makeSlots(mc, R"([{"ID":"A","connections":[]},{"ID":"B","connections":[{"automationId":"A"}]}])");
        EXPECT_EQ(manager.getNumSources(), 2);
        EXPECT_TRUE(slots[0]->getValueSource().matchesPath(dispatch::HashedPath(dispatch::CharPtr("automation.A"))));
    }

    EXPECT_EQ(manager.getNumSources(), 0);
}

TEST(UserPresetHandler, CustomAutomationListNeedsTheCustomModel)
{
    MainController mc;
    auto& handler = mc.getUserPresetHandler();

    int told = 0;
    struct Receiver
    {
        JUCE_DECLARE_WEAK_REFERENCEABLE(Receiver)
    } receiver;
    // The broadcaster needs a receiver it can refer to weakly. The last argument asks for no call
    // on adding, so the counter stays at 0 until a list is accepted.
    handler.getAutomationDefinedBroadcaster().addListener(
        receiver, [&told](Receiver&, bool v) { told += v ? 1 : 0; }, false);

    auto slots = makeSlots(mc, R"([{"ID":"A","connections":[]},{"ID":"B","connections":[]}])");

    // Refused while the custom model is off: nothing is stored and nobody is told.
    EXPECT_FALSE(handler.setCustomAutomationData(slots));
    EXPECT_EQ(handler.getNumCustomAutomationData(), 0);
    EXPECT_EQ(told, 0);

    handler.setUseCustomUserPresetModel(true, false);
    EXPECT_TRUE(handler.isUsingCustomUserPresetModel());
    EXPECT_TRUE(handler.setCustomAutomationData(slots));
    EXPECT_EQ(told, 1);

    // the broadcaster forgets its listeners after the first list
    EXPECT_TRUE(handler.setCustomAutomationData(slots));
    EXPECT_EQ(told, 1);

    EXPECT_EQ(handler.getNumCustomAutomationData(), 2);
    EXPECT_EQ(handler.getCustomAutomationData(1).get(), slots[1].get());
    // An index past either end gives null instead of failing, as an unknown ID does; the index
    // lookup answers -1 for one.
    EXPECT_EQ(handler.getCustomAutomationData(2), nullptr);
    EXPECT_EQ(handler.getCustomAutomationData(-1), nullptr);
    EXPECT_EQ(handler.getCustomAutomationData(juce::String("B")).get(), slots[1].get());
    EXPECT_EQ(handler.getCustomAutomationData(juce::String("C")), nullptr);
    EXPECT_EQ(handler.getCustomAutomationIndex("B"), 1);
    EXPECT_EQ(handler.getCustomAutomationIndex("C"), -1);
    EXPECT_EQ(handler.getCustomAutomationIds(), juce::StringArray({"A", "B"}));

    // the handler holds its own references
    auto* first = slots[0].get();
    // Drops the caller's references. The slot must still be the same object, held by the handler
    // alone.
    slots.clear();
    EXPECT_EQ(handler.getCustomAutomationData(0).get(), first);
}

} // namespace
} // namespace runa
