/*
 * Runs a hardcoded modulator through a network swap, a block render and a save and load of its
 * state. The fixture builds a new modulator on the base fixture's mc for each test, and each test
 * selects a network by name before it renders or sets attributes. calculate() hands over a window
 * inside a longer constant buffer, so samples outside the window reveal stray writes.
 */
#include "weavenet/hardcoded/HardcodedTimeVariantModulator.h"
#include "tests/weavenet/hardcoded/HardcodedTestFixture.h"

#include <vector>

namespace runa
{
namespace test
{

namespace
{
struct ModNodeAccess : public HardcodedSwappableEffect
{
    // Naming the member through the derived struct satisfies protected access. The resulting
    // pointer still has the base type, so it applies to an effect that is no ModNodeAccess.
    static weavenet::OpaqueNode* get(HardcodedSwappableEffect& e) { return (e.*(&ModNodeAccess::opaqueNode)).get(); }
};
} // namespace

class HardcodedModulatorTest : public HardcodedTest
{
protected:
    void SetUp() override
    {
        HardcodedTest::SetUp();
        mod = std::make_unique<HardcodedTimeVariantModulator>(mc.get(), "mod", Modulation::GainMode);
    }

    void TearDown() override
    {
        // The modulator was built with mc.get(), so it has to go before the base fixture tears
        // down.
        mod = nullptr;
        HardcodedTest::TearDown();
    }

    /** calculateBlock() over samples 16..47 of a buffer of 0.3. */
    std::vector<float> calculate()
    {
        std::vector<float> values(64, 0.3f);
        mod->setModulationBuffer(values.data(), 48);
        // The block ends at 16 + 32 = 48, so the last 16 of the 64 values act as a guard.
        mod->calculateBlock(16, 32);
        return values;
    }

    std::unique_ptr<HardcodedTimeVariantModulator> mod;
};

TEST_F(HardcodedModulatorTest, OneChannelNodeWritesTheModulationSignal)
{
    ASSERT_TRUE(mod->setEffect("test_mod", false));
    mod->prepareToPlay(SampleRate, BlockSize);

    auto& node = getNodeObject<ModNode>(*ModNodeAccess::get(*mod));
    EXPECT_EQ(node.specs.numChannels, 1);
    EXPECT_EQ(node.specs.blockSize, BlockSize);
    EXPECT_FLOAT_EQ(mod->getAttribute(0), 0.25f);

    mod->setAttribute(0, 0.75f, dispatch::DispatchType::dontSendNotification);
    const auto values = calculate();

    for (int i = 0; i < 64; ++i)
        EXPECT_FLOAT_EQ(values[(size_t)i], (i >= 16 && i < 48) ? 0.75f : 0.3f) << i;
}

TEST_F(HardcodedModulatorTest, NodeWithOtherChannelCountLeavesTheBufferAlone)
{
    for (auto network : {"test_gain", "not_compiled"})
    {
        mod->setEffect(network, false);
        mod->prepareToPlay(SampleRate, BlockSize);
        EXPECT_FALSE(mod->checkHardcodedChannelCount()) << network;

        for (auto v : calculate())
            EXPECT_FLOAT_EQ(v, 0.3f) << network;
    }
}

TEST_F(HardcodedModulatorTest, StateKeepsIntensityAndNetwork)
{
    mod->setEffect("test_mod", false);
    mod->setIntensity(0.5f);
    mod->setAttribute(0, 0.125f, dispatch::DispatchType::dontSendNotification);

    const auto saved = mod->saveToValueTree();
    EXPECT_FLOAT_EQ((float)saved.getProperty("Intensity"), 0.5f);
    EXPECT_EQ(saved.getProperty("Network").toString(), "test_mod");
    EXPECT_FLOAT_EQ((float)saved.getProperty("Value"), 0.125f);

    HardcodedTimeVariantModulator other(mc.get(), "mod", Modulation::GainMode);
    other.loadFromValueTree(saved);
    EXPECT_FLOAT_EQ(other.getIntensity(), 0.5f);
    EXPECT_FLOAT_EQ(other.getAttribute(0), 0.125f);
    EXPECT_TRUE(other.saveToValueTree().isEquivalentTo(saved));
}

} // namespace test
} // namespace runa
