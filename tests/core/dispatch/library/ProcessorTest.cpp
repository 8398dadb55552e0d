#include "core/dispatch/library/Processor.h"
#include "core/dispatch/library/CustomAutomationSourceManager.h"
#include "core/dispatch/library/ProcessorHandler.h"
#include "tests/core/dispatch/DispatchTestHelpers.h"

#include <functional>
#include <utility>

namespace runa::dispatch::library
{
namespace
{

constexpr auto ignore = DispatchType::dontSendNotification;
constexpr auto send = DispatchType::sendNotification;
constexpr auto sync = DispatchType::sendNotificationSync;
constexpr auto async = DispatchType::sendNotificationAsync;

struct Module : public SourceOwner
{
};

class LibraryProcessorTest : public ::testing::Test, public ListenerOwner
{
protected:
    void tick() { handler.timerCallback(); }

    PooledUIUpdater updater;
    RootObject root{&updater};
    ProcessorHandler handler{root};
    Module module;
    Processor processor{handler, &module, "Osc1"};

    std::vector<std::pair<Processor*, int>> attributeCalls;
    ProcessorHandler::AttributeListener attributeListener{
        root, *this, [this](Processor* p, std::uint16_t index) { attributeCalls.emplace_back(p, index); }};
};

TEST_F(LibraryProcessorTest, HandlerAndSourceIds)
{
    EXPECT_EQ(handler.getDispatchId().toString(), "modules");
    EXPECT_EQ(handler.getDispatchId().getType(), CharPtr::Type::Identifier);
    EXPECT_TRUE(processor.matchesPath(HashedPath(CharPtr("modules.Osc1"))));
    EXPECT_FALSE(processor.matchesPath(HashedPath(CharPtr("automation.Osc1"))));
    EXPECT_EQ(processor.getOwner(), &module);
    EXPECT_EQ(handler.getNumSources(), 1);

    CustomAutomationSourceManager automation(root);
    EXPECT_EQ(automation.getDispatchId().toString(), "automation");
}

TEST_F(LibraryProcessorTest, BuiltInGroups)
{
    EXPECT_EQ(processor.getNumSlotGroups(), 4);

    const char* ids[] = {"namecolour", "bypassed", "other", "attribute"};
    const int slots[] = {2, 1, 5, 0};

    for (std::uint8_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(processor.getSlotGroup(i)->getId().toString(), ids[i]);
        EXPECT_EQ(processor.getSlotGroup(i)->getNumSlots(), slots[i]);
        EXPECT_EQ(processor.getSlotGroup(i)->getIndex(), i);
    }

    EXPECT_EQ(processor.getSlotGroup(4), nullptr);
}

TEST_F(LibraryProcessorTest, AttributeCountsCreateExtraGroups)
{
    struct Case
    {
        std::uint16_t numAttributes;
        int numGroups;
        std::vector<int> extraSlots;
    };

    const Case cases[] = {
        {10, 4, {}}, {32, 5, {0}}, {40, 5, {8}}, {64, 6, {32, 0}}, {100, 7, {32, 32, 4}},
    };

    for (const auto& tc : cases)
    {
        Processor p(handler, &module, "p");
        p.setNumAttributes(tc.numAttributes);

        EXPECT_EQ(p.getNumSlotGroups(), tc.numGroups) << tc.numAttributes;
        EXPECT_EQ(p.getSlotGroup(3)->getNumSlots(), tc.numAttributes < 32 ? tc.numAttributes : 32);

        for (size_t k = 0; k < tc.extraSlots.size(); ++k)
        {
            auto* g = p.getSlotGroup(static_cast<std::uint8_t>(k + 4));
            EXPECT_EQ(g->getNumSlots(), tc.extraSlots[k]) << tc.numAttributes;
            EXPECT_EQ(g->getId().toString(), "attribute");
        }

        p.setNumAttributes(5);
        EXPECT_EQ(p.getNumSlotGroups(), tc.numGroups) << "slot counts never shrink";
    }
}

TEST_F(LibraryProcessorTest, AttributeBeyondTheFirst32ReachesItsListener)
{
    processor.setNumAttributes(40);

    const std::uint16_t index = 35;
    processor.addAttributeListener(attributeListener, &index, 1, async);

    processor.setAttribute(35, 0.5f, async);
    EXPECT_EQ(processor.getSlotGroup(4)->getPendingSlots(async).getNextSetBit(), 3);

    tick();
    ASSERT_EQ(attributeCalls.size(), 1u);
    EXPECT_EQ(attributeCalls[0].first, &processor);
    EXPECT_EQ(attributeCalls[0].second, 35);

    processor.setAttribute(100, 1.0f, async); // no group for it
    processor.setAttribute(35, 1.0f, ignore);
    tick();
    EXPECT_EQ(attributeCalls.size(), 1u);
}

TEST_F(LibraryProcessorTest, AttributeSetsAreGroupedPerSlotGroup)
{
    processor.setNumAttributes(41);

    const std::uint16_t indexes[] = {40, 2, 1};
    processor.addAttributeListener(attributeListener, indexes, 3, async);
    EXPECT_EQ(attributeListener.getNumRegistrations(), 2) << "group 3 with {1, 2}, group 4 with {8}";

    // attribute 8 is slot 8 of group 3, not registered; attribute 40 is slot 8 of group 4
    for (std::uint16_t a : {8, 40, 2, 1, 3})
        processor.setAttribute(a, 0.0f, async);

    tick();

    std::vector<int> received;
    for (const auto& c : attributeCalls)
        received.push_back(c.second);

    EXPECT_EQ(received, (std::vector<int>{1, 2, 40}));
}

TEST_F(LibraryProcessorTest, WholeGroupListenerGetsEveryChangedAttributeInOrder)
{
    processor.setNumAttributes(20);

    attributeListener.addListenerToSlotGroup(processor, Processor::AttributeGroup, sync);

    for (std::uint16_t a : {7, 3, 19, 3})
        processor.setAttribute(a, 0.0f, async);

    tick();

    std::vector<int> received;
    for (const auto& c : attributeCalls)
        received.push_back(c.second);

    EXPECT_EQ(received, (std::vector<int>{3, 7, 19}));
}

TEST_F(LibraryProcessorTest, IgnoredBypassChangeStillReachesAsyncListenersOnTheTick)
{
    std::vector<bool> states;
    ProcessorHandler::BypassListener bypassListener(root, *this,
                                                    [&](Processor* p, bool b)
                                                    {
                                                        EXPECT_EQ(p, &processor);
                                                        states.push_back(b);
                                                    });

    processor.addBypassListener(bypassListener, async);

    processor.setBypassed(false, async); // unchanged: nothing
    processor.setBypassed(true, ignore);
    EXPECT_TRUE(processor.isBypassed());
    EXPECT_TRUE(states.empty());

    tick();
    EXPECT_EQ(states, (std::vector<bool>{true}));

    processor.removeBypassListener(bypassListener);
    processor.setBypassed(false, send);
    tick();
    EXPECT_EQ(states.size(), 1u);
}

TEST_F(LibraryProcessorTest, RenameReachesSyncListenersAtOnceAndAsyncOnTheTick)
{
    int syncCalls = 0, asyncCalls = 0;
    ProcessorHandler::NameAndColourListener syncListener(root, *this, [&](Processor*) { ++syncCalls; });
    ProcessorHandler::NameAndColourListener asyncListener(root, *this, [&](Processor*) { ++asyncCalls; });

    processor.addNameAndColourListener(syncListener, sync);
    processor.addNameAndColourListener(asyncListener, async);

    static const juce::Identifier newName("Osc2");
    processor.setName(newName);

    EXPECT_EQ(syncCalls, 1);
    EXPECT_EQ(asyncCalls, 0);
    EXPECT_EQ(processor.getDispatchId().toString(), "Osc2");

    tick();
    EXPECT_EQ(asyncCalls, 1);

    processor.sendColourChange();
    EXPECT_EQ(syncCalls, 1) << "colour changes go out asynchronously";
    tick();
    EXPECT_EQ(syncCalls, 2);
    EXPECT_EQ(asyncCalls, 2);

    processor.removeNameAndColourListener(syncListener);
    processor.sendColourChange();
    tick();
    EXPECT_EQ(syncCalls, 2);
}

TEST_F(LibraryProcessorTest, OtherChangeFilter)
{
    int filtered = 0, unfiltered = 0;
    ProcessorHandler::OtherChangeListener filteredListener(
        root, *this, [&](Processor*) { ++filtered; }, 3);
    ProcessorHandler::OtherChangeListener allListener(root, *this, [&](Processor*) { ++unfiltered; });

    // a filter registers its single slot, no filter the whole group
    filteredListener.addListenerToSingleSlot(processor, Processor::OtherGroup, 3, async);
    allListener.addListenerToSlotGroup(processor, Processor::OtherGroup, async);

    auto* other = processor.getSlotGroup(Processor::OtherGroup);

    for (std::uint8_t type : {1, 3, 4})
    {
        other->sendChangeMessage(type, async);
        tick();
    }

    EXPECT_EQ(filtered, 1);
    EXPECT_EQ(unfiltered, 3);

    // events of other groups are not other changes
    allListener.addListenerToSlotGroup(processor, Processor::BypassGroup, async);
    processor.setBypassed(true, async);
    tick();
    EXPECT_EQ(unfiltered, 3);
}

TEST_F(LibraryProcessorTest, EmptyFunctionRaisesBadFunctionCallAtDelivery)
{
    ProcessorHandler::NameAndColourListener empty(root, *this, {});
    processor.addNameAndColourListener(empty, sync);

    static const juce::Identifier name("X");
    EXPECT_THROW(processor.setName(name), std::bad_function_call);
}

TEST_F(LibraryProcessorTest, ModulatorGroupsAreNotFlushed)
{
    Modulator m(handler, &module, "Mod");
    EXPECT_EQ(m.getNumSlotGroups(), 4);
    EXPECT_EQ(m.getIntensityGroup().getId().toString(), "intensity");
    EXPECT_EQ(m.getIntensityGroup().getNumSlots(), 1);
    EXPECT_EQ(m.getOtherModulatorGroup().getNumSlots(), 4);

    m.getIntensityGroup().sendChangeMessage(0, async);
    tick();
    EXPECT_FALSE(m.getIntensityGroup().getPendingSlots(async).isEmpty());
}

} // namespace
} // namespace runa::dispatch::library
