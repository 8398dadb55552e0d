#include "weavenet/routing/GlobalRoutingManager.h"

#include "frontend/MainController.h"

#include <gtest/gtest.h>

#include <limits>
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
    EXPECT_NE(cableOf(*manager, "b"), b) << "ids are case-sensitive";
    EXPECT_EQ(manager->getIdList(SlotType::Cable), juce::StringArray({"B", "A", "b"}));
    EXPECT_EQ(manager->getSlotBase("S", SlotType::Signal), nullptr);
}

TEST(GlobalRoutingManager, CablesSendClampedValuesToEveryTargetButTheSender)
{
    GlobalRoutingManager manager;
    auto* cable = cableOf(manager, "C");

    Target first, second;
    cable->sendValue(nullptr, 0.4);
    cable->addTarget(&first);
    cable->addTarget(&first);
    EXPECT_EQ(first.values, std::vector<double>({0.4})) << "a new target hears the current value, once";
    cable->addTarget(&second);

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
        Target gone;
        cable->addTarget(&gone);
    }

    cable->sendValue(nullptr, 0.5);
    EXPECT_EQ(second.values.back(), 0.5) << "a destroyed target is skipped";
}

} // namespace
} // namespace routing
} // namespace weavenet
