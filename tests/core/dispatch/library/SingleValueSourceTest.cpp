#include "core/dispatch/SingleValueSource.h"
#include "core/dispatch/library/CustomAutomationSourceManager.h"
#include "tests/core/dispatch/DispatchTestHelpers.h"

namespace runa::dispatch
{
namespace
{

struct Owner : public SourceOwner, public ListenerOwner
{
};

TEST(SingleValueSource, SyncValueReachesItsListenersAtOnce)
{
    PooledUIUpdater updater;
    RootObject root(&updater);
    library::CustomAutomationSourceManager automation(root);
    Owner owner;

    SingleValueSource<float> source(automation, &owner, "Volume", 7);
    EXPECT_EQ(source.getNumSlotGroups(), 1);
    EXPECT_EQ(source.getSlotGroup(0)->getId().toString(), "value");
    EXPECT_EQ(source.getSlotGroup(1), nullptr);

    std::vector<std::pair<int, float>> calls;
    SingleValueSource<float>::Listener l(root, owner, [&](int index, float v) { calls.emplace_back(index, v); });
    l.addListenerToSingleSlot(source, 0, 0, DispatchType::sendNotificationSync);

    source.setValue(0.25f, DispatchType::sendNotificationSync);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].first, 7);
    EXPECT_EQ(calls[0].second, 0.25f);

    *source.getValuePointer() = 0.75f;
    EXPECT_EQ(source.getValue(), 0.75f);
    source.getSlotGroup(0)->sendChangeMessage(0, DispatchType::sendNotificationSync);
    EXPECT_EQ(calls.back().second, 0.75f);

    source.setValue(0.5f, DispatchType::dontSendNotification);
    automation.timerCallback();
    EXPECT_EQ(calls.size(), 2u);
}

} // namespace
} // namespace runa::dispatch
