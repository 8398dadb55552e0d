// Macro modulation: the source's chains drive the master chain's macros only
// on change and without host updates; the macro modulator follows a macro
// slot, through its table and glide, and keeps one connection.

#include "modules/modulators/LfoModulator.h"
#include "modules/modulators/MacroModulator.h"
#include "modules/synth/MacroModulationSource.h"
#include "tests/modules/modulators/TestModulators.h"
#include "tests/modules/synth/TestMasterChain.h"

#include <gtest/gtest.h>

namespace runa
{
namespace test
{
namespace
{

// Renders blocks of a macro modulation source and compares three things: the value it last sent
// for a slot, the slot's value in the master chain, and the target of a macro modulator that
// listens to that slot. Values leave the source in the range 0 to 1, are held by the macro as 0 to
// 127, and reach the modulator as 0 to 1 again. Slots are counted from 0 in the code, while the
// chains' names count from 1. Modulators are added first, then the controller is prepared, and
// only then are blocks rendered.
constexpr int BlockSize = 256;
constexpr auto None = dispatch::DispatchType::dontSendNotification;

/** The position of a property in a tree, -1 when absent. */
int propertyIndex(const juce::ValueTree& v, const char* name)
{
    for (int i = 0; i < v.getNumProperties(); ++i)
        if (v.getPropertyName(i) == juce::Identifier(name))
            return i;

    return -1;
}

class MacroModulationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        source = new MacroModulationSource(&mc, "Macros", 4);
        mc.getChain().getHandler()->add(source, nullptr);
    }

    // Each block comes with an empty event buffer, so no notes are played and the macros move
    // through time-variant modulation alone. The clock advances at 44100, the rate the tests
    // prepare with.
    void render(int numSamples = BlockSize)
    {
        juce::AudioBuffer<float> out(2, numSamples);
        out.clear();
        source->renderBlock(out, RunaEventBuffer());
        mc.advanceUptime(numSamples, 44100.0);
    }

    float macroValue(int index) { return mc.getChain().getMacroControlData(index)->getCurrentValue(); }

    /** A modulator in a macro chain that counts how often the macro moved. */
    int connectionsOf(MacroModulator* m, int macroIndex)
    {
        // Counts the entries of this slot that belong to m. The result is 1 for a proper
        // connection, 0 after m has moved elsewhere, and 2 if it had been registered twice.
        auto* data = mc.getChain().getMacroControlData(macroIndex);
        int n = 0;

        for (int i = 0; i < data->getNumConnections(); ++i)
            n += data->getConnection(i)->getProcessor() == m ? 1 : 0;

        return n;
    }

    MasterChainController mc{16};
    MacroModulationSource* source = nullptr;
};

TEST_F(MacroModulationTest, SourceLayout)
{
    // The first four children come before the macro chains, and the eight macro chains follow: 4 +
    // 8 = 12. Child 4 is "Macro 1" and child 11 is "Macro 8".
    EXPECT_EQ(source->getNumChildren(), 12);
    EXPECT_EQ(source->getType().toString(), "MacroModulationSource");

    for (int i = 0; i < 8; ++i)
    {
        auto* chain = dynamic_cast<ModulatorChain*>(source->getChild(4 + i));
        ASSERT_NE(chain, nullptr);
        EXPECT_EQ(chain->getId(), "Macro " + juce::String(i + 1));
        EXPECT_EQ(chain->getMode(), Modulation::GainMode);
        EXPECT_EQ(chain->getColour(), juce::Colour(0xff90ffb1).withSaturation(0.4f).withMultipliedBrightness(0.9f));
    }

    // Even the gain chain is off, so the macro chains are the only modulation this source offers.
    for (int c : {ModulatorSynth::GainChain, ModulatorSynth::PitchChain, ModulatorSynth::FxChain})
        EXPECT_TRUE(source->isChainDisabled(c)) << c;
}

TEST_F(MacroModulationTest, AnLfoInMacroThreeMovesMacroTwoAndAModulatorFollows)
{
    auto* lfo = new LfoModulator(&mc, "LFO", Modulation::GainMode);
    lfo->setAttribute(LfoModulator::Frequency, 3.0f, None);
    // Index 2 is the chain called "Macro 3", and it drives the macro at index 2. The follower
    // listens to that same slot but sits in chain 0, so it does not feed back into what it
    // follows.
    source->getMacroChain(2)->getHandler()->add(lfo, nullptr);

    auto* follower = new MacroModulator(&mc, "Follower", Modulation::GainMode);
    follower->setAttribute(MacroModulator::SmoothTime, 0.0f, None);
    follower->setAttribute(MacroModulator::MacroIndex, 2.0f, None);
    source->getMacroChain(0)->getHandler()->add(follower, nullptr);

    mc.prepareToPlay(44100.0, BlockSize);
    bool hostUpdatesDuringRender = false;

    for (int b = 0; b < 40; ++b)
    {
        render();
        const float sent = source->getLastMacroValue(2);
        // A sent value of 0.5 has to arrive as 63.5. The follower's target below is compared with
        // the sent value directly, as it is scaled back to 0 to 1.
        EXPECT_NEAR(macroValue(2), 127.0f * sent, 1e-3f) << b;
        EXPECT_NEAR(follower->getFollower().getTarget(), sent, 1e-4f) << b;
        // Read after the block has returned, so it becomes true if any block left host updates
        // switched off.
        hostUpdatesDuringRender |= !mc.allowHostUpdates.load();
    }

    EXPECT_FALSE(hostUpdatesDuringRender) << "the flag is restored after the macro updates";
    EXPECT_NE(source->getLastMacroValue(2), 1.0f) << "the LFO moved";

    // macro 2 moving with a table: the table value at 0.5
    follower->setAttribute(MacroModulator::UseTable, 1.0f, None);
    follower->getTableUnchecked(0)->addTablePoint(0.5f, 0.0f);
    // 63.5 / 127 = 0.5, which is exactly where the table was given a point with the value 0. The
    // target must therefore be close to 0 instead of 0.5.
    mc.getChain().setMacroControl(2, 63.5f, juce::dontSendNotification);
    EXPECT_NEAR(follower->getFollower().getTarget(), 0.0f, 0.01f);
}

TEST_F(MacroModulationTest, ValuesAreSentOnlyOnChangeAndFreezeWhenBypassed)
{
    // A step of 0 makes both modulators constant, so after the warm-up nothing changes from block
    // to block.
    auto* constant = new TestRampModulator(&mc, "Constant", Modulation::GainMode, 0.25f, 0.0f);
    source->getMacroChain(0)->getHandler()->add(constant, nullptr);
    auto* second = new TestRampModulator(&mc, "Second", Modulation::GainMode, 0.5f, 0.0f);
    source->getMacroChain(1)->getHandler()->add(second, nullptr);
    mc.prepareToPlay(44100.0, BlockSize);

    // past the intensity ramp of a fresh prepare
    for (int i = 0; i < 12; ++i)
        render();

    EXPECT_FLOAT_EQ(macroValue(0), 127.0f * 0.25f);

    // moved by someone else, the unchanged value is not sent again
    mc.getChain().setMacroControl(0, 10.0f, juce::dontSendNotification);
    render();
    // The source compares with the value it last sent, not with the macro's present one. Its chain
    // still gives 0.25, so the macro stays at 10 and is not pulled back to 31.75.
    EXPECT_FLOAT_EQ(macroValue(0), 10.0f);

    // a bypassed chain freezes its macro
    EXPECT_FLOAT_EQ(macroValue(1), 127.0f * 0.5f);
    source->getMacroChain(1)->setBypassed(true, None);
    // Without the bypass this would move the macro to 127 * 0.75 = 95.25. It has to stay at 63.5,
    // and the last sent value at 0.5.
    second->start = 0.75f;
    render();
    EXPECT_FLOAT_EQ(macroValue(1), 127.0f * 0.5f);
    EXPECT_FLOAT_EQ(source->getLastMacroValue(1), 0.5f);
}

TEST_F(MacroModulationTest, MacroModulatorAttributesConnectionsAndState)
{
    auto* m = new MacroModulator(&mc, "Macro", Modulation::GainMode);
    source->getMacroChain(0)->getHandler()->add(m, nullptr);
    mc.prepareToPlay(44100.0, BlockSize);

    // fresh: outputs 1 until its macro moves
    render();
    EXPECT_EQ(m->getFollower().getTarget(), 1.0f);
    EXPECT_EQ(m->getFollower().getCurrentValue(), 1.0f);

    m->setAttribute(MacroModulator::MacroIndex, 2.0f, None);
    EXPECT_EQ(connectionsOf(m, 2), 1);
    m->setAttribute(MacroModulator::MacroIndex, 5.0f, None);
    // Choosing a new slot must also remove the entry in the old one, or the modulator would react
    // to both macros.
    EXPECT_EQ(connectionsOf(m, 2), 0);
    EXPECT_EQ(connectionsOf(m, 5), 1);

    m->setAttribute(MacroModulator::MacroValue, 0.3f, None);
    // Writing this attribute moves the follower's target, but reading it back gives 1 and not the
    // 0.3 just written. The target has to be asked for at the follower.
    EXPECT_EQ(m->getAttribute(MacroModulator::MacroValue), 1.0f);
    EXPECT_FLOAT_EQ(m->getFollower().getTarget(), 0.3f);
    m->setAttribute(MacroModulator::MacroValue, 1.5f, None);
    EXPECT_FLOAT_EQ(m->getFollower().getTarget(), 1.5f) << "unclamped without the table";
    // An index that belongs to no attribute reads as -1.
    EXPECT_EQ(m->getAttribute(9), -1.0f);

    m->setAttribute(MacroModulator::UseTable, 0.2f, None);
    // The switch is on for 0.2 as well, so it is not rounded at 0.5, and it reads back as a plain
    // 1.
    EXPECT_EQ(m->getAttribute(MacroModulator::UseTable), 1.0f);

    const auto state = m->saveToValueTree();
    EXPECT_TRUE(state.hasProperty("MacroTableData"));
    // The order of the saved properties is part of the format checked here: the table switch comes
    // before the smoothing time.
    EXPECT_LT(propertyIndex(state, "UseTable"), propertyIndex(state, "SmoothTime"));

    // a restore without "MacroIndex" connects to slot 0
    auto* other = new MacroModulator(&mc, "Other", Modulation::GainMode);
    source->getMacroChain(1)->getHandler()->add(other, nullptr);
    // The property is taken out of a copy, so the state saved from the first modulator stays
    // complete.
    auto partial = state.createCopy();
    partial.removeProperty("MacroIndex", nullptr);
    other->loadFromValueTree(partial);
    EXPECT_EQ(other->getMacroIndex(), 0);
    EXPECT_EQ(connectionsOf(other, 0), 1);
    // The missing index affects the slot alone; the other saved attributes are still restored.
    EXPECT_EQ(other->getAttribute(MacroModulator::UseTable), 1.0f);
}

} // namespace
} // namespace test
} // namespace runa
