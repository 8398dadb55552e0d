/*
 * Checks the nodes that combine several inputs into one output value, in a single-state build and
 * a build with 256 voices. Inputs are written by index, the logic class decides whether and when a
 * result goes out, and a Recorder on the node's parameter collects what was sent. In the
 * polyphonic build a change made outside a voice is stored as pending and sent when a voice is
 * next processed, while a change inside a voice goes out at once. This needs a prepare() with a
 * PolyHandler first and a scoped setter that names the current voice.
 */
#include "weavenet/nodes/control/MultiParameter.h"

#include "tests/weavenet/nodes/control/ControlNodeFixture.h"

#include <cmath>

namespace weavenet
{
namespace control
{
namespace
{

using test::build;
using test::Recorder;
using test::set;
using Holder = parameter::dynamic_base_holder;

template <class L>
using Mono = multi_parameter<1, Holder, L>;

template <class L>
using Poly = multi_parameter<256, Holder, L>;

class MultiParameterTest : public test::ControlNodeTest
{
protected:
    /** Builds the mono node of L, records its output and applies the
        (index, value) pairs in order; the last value sent. */
    template <class L>
    double sendOf(std::initializer_list<std::pair<int, double>> inputs)
    {
        // A new node for each formula, so inputs that are not listed keep their defaults and
        // nothing carries over from an earlier check.
        OpaqueNode n;
        auto& node = build<Mono<L>>(n);
        Recorder r;
        r.listenTo(node.getParameter());

        for (const auto& [index, value] : inputs)
            set(n, index, value);

        // The output after the final pair, when the earlier inputs are already stored.
        return r.last();
    }
};

TEST_F(MultiParameterTest, EachLogicSendsItsFormula)
{
    // 0.8 * 1.0 + 0.5 = 1.3, which the scaled logic limits to 1 and the unscaled one passes on.
    EXPECT_DOUBLE_EQ(sendOf<multilogic::pma>({{0, 0.8}, {1, 1.0}, {2, 0.5}}), 1.0) << "clamped";
    EXPECT_DOUBLE_EQ(sendOf<multilogic::pma_unscaled>({{0, 0.8}, {1, 1.0}, {2, 0.5}}), 1.3);

    // The value is taken as a distance from the centre 0.5: 0.75 lies 0.25 above it, and a scale
    // of -1 mirrors it to 0.25.
    EXPECT_DOUBLE_EQ(sendOf<multilogic::bipolar>({{0, 0.75}, {1, 1.0}, {2, 1.0}}), 0.75);
    EXPECT_DOUBLE_EQ(sendOf<multilogic::bipolar>({{0, 0.75}, {1, -1.0}, {2, 1.0}}), 0.25);
    // An exponent of 2 works on the doubled distance: 0.25 becomes 0.5, squared 0.25, halved
    // 0.125, so the result is 0.625. Below the centre the same amount is subtracted, which gives
    // 0.375.
    EXPECT_DOUBLE_EQ(sendOf<multilogic::bipolar>({{0, 0.75}, {1, 1.0}, {2, 2.0}}), 0.5 + 0.5 * 0.5 * 0.5);
    EXPECT_DOUBLE_EQ(sendOf<multilogic::bipolar>({{0, 0.25}, {1, 1.0}, {2, 2.0}}), 0.5 - 0.5 * 0.5 * 0.5);

    EXPECT_DOUBLE_EQ(sendOf<multilogic::blend>({{0, 0.25}, {1, 0.0}, {2, 1.0}}), 0.25);

    // The formula is 1 - intensity + intensity * value. Intensity 0 ignores the value and gives 1;
    // intensity 0.5 with value 0 gives 0.5.
    EXPECT_DOUBLE_EQ(sendOf<multilogic::intensity>({{1, 0.0}, {0, 0.3}}), 1.0);
    EXPECT_DOUBLE_EQ(sendOf<multilogic::intensity>({{1, 0.5}, {0, 0.0}}), 0.5);
    EXPECT_DOUBLE_EQ(sendOf<multilogic::intensity>({{1, 1.7}, {0, 0.25}}), 0.25) << "Intensity stored as 1";

    // 0.2 + 0.5 * (0.8 - 0.2) = 0.5.
    EXPECT_NEAR(sendOf<multilogic::minmax>({{1, 0.2}, {2, 0.8}, {0, 0.5}}), 0.5, 1e-12);
    // The step grid starts at the minimum: 0.2, 0.45, 0.7. The unstepped 0.5 snaps to 0.45.
    EXPECT_NEAR(sendOf<multilogic::minmax>({{1, 0.2}, {2, 0.8}, {4, 0.25}, {0, 0.5}}), 0.45, 1e-12);
    // Input 5 inverts the range, so the full input lands on the minimum.
    EXPECT_NEAR(sendOf<multilogic::minmax>({{1, 0.2}, {2, 0.8}, {5, 1.0}, {0, 1.0}}), 0.2, 1e-12);
    // An empty or reversed range has no span to map onto, so the start is sent whatever the input
    // is.
    EXPECT_NEAR(sendOf<multilogic::minmax>({{1, 0.6}, {2, 0.4}, {0, 0.9}}), 0.6, 1e-12) << "start >= end";
}

TEST_F(MultiParameterTest, MinmaxClampsItsSkewAndReadsTheInversionFlag)
{
    OpaqueNode n;
    auto& node = build<Mono<multilogic::minmax>>(n);
    set(n, 3, 20.0);
    EXPECT_DOUBLE_EQ(node.getUIData().skew, 10.0);
    set(n, 5, 1.0);
    EXPECT_TRUE(node.getUIData().getRange().inverted);
    // Even with the default limits, an inverted range must not be treated as one that passes its
    // input through.
    EXPECT_FALSE(node.getUIData().getRange().identity);
}

TEST_F(MultiParameterTest, ChangeBangAndLogicOpSendOnlyWhenTheirRuleSays)
{
    {
        OpaqueNode n;
        auto& node = build<Mono<multilogic::change>>(n);
        Recorder r;
        r.listenTo(node.getParameter());
        set(n, 0, 0.0);
        EXPECT_EQ(r.count(), 0u) << "the stored value starts at 0";
        set(n, 0, 0.3);
        set(n, 0, 0.3);
        EXPECT_EQ(r.values, std::vector<double>({0.3}));
        set(n, 0, std::nan(""));
        // NaN compares unequal to everything, itself included, so a test for inequality lets it
        // through.
        EXPECT_EQ(r.count(), 2u) << "NaN counts as different";
    }
    {
        OpaqueNode n;
        auto& node = build<Mono<multilogic::bang>>(n);
        Recorder r;
        r.listenTo(node.getParameter());
        set(n, 0, 0.4);
        EXPECT_EQ(r.count(), 0u);
        set(n, 1, 1.0);
        set(n, 1, 1.0);
        // Each write of 1 to the second input sends the stored value again, even though that input
        // did not change.
        EXPECT_EQ(r.values, std::vector<double>({0.4, 0.4}));
    }
    {
        OpaqueNode n;
        auto& node = build<Mono<multilogic::logic_op>>(n);
        Recorder r;
        r.listenTo(node.getParameter());
        n.reset(); // the defaults set both inputs
        set(n, 0, 1.0);
        EXPECT_EQ(r.count(), 0u) << "the first input sends nothing";
        set(n, 1, 1.0);
        EXPECT_EQ(r.last(), 1.0) << "AND";
        set(n, 2, 2.0);
        // Both inputs are 1, so XOR gives 0. Changing the operator sends a new result without any
        // new input.
        EXPECT_EQ(r.last(), 0.0) << "XOR";
        set(n, 2, 1.0);
        EXPECT_EQ(r.last(), 1.0) << "OR";
        set(n, 2, -3.0);
        // Operator values outside the range are limited to its ends: -3 becomes 0 and 7 becomes 2.
        EXPECT_EQ(node.getUIData().op.get(), 0);
        set(n, 2, 7.0);
        EXPECT_EQ(node.getUIData().op.get(), 2);

        n.reset();
        // Taken after the reset, so a send caused by the reset itself would not count against the
        // next input.
        const auto before = r.count();
        set(n, 0, 0.0);
        EXPECT_EQ(r.count(), before) << "after reset the inputs are unset again";
    }
}

TEST_F(MultiParameterTest, DelayCableSendsAtTheProcessCallThatReachesTheDelay)
{
    OpaqueNode n;
    auto& node = build<Mono<multilogic::delay_cable>>(n);
    Recorder r;
    r.listenTo(node.getParameter());
    auto ps = test::specs(44100.0, 64);
    n.prepare(&ps);

    set(n, 1, 100.0);
    set(n, 0, 0.7);
    EXPECT_EQ(r.count(), 0u) << "the parameter call itself never sends";
    // Time passes only through process calls. The delay of 100 samples is not reached after 64 but
    // is after 128, so the second call sends, and the third finds nothing left.
    test::processEmpty(n, 64);
    EXPECT_EQ(r.count(), 0u) << "64 of 100 samples";
    test::processEmpty(n, 64);
    EXPECT_EQ(r.values, std::vector<double>({0.7}));
    test::processEmpty(n, 64);
    EXPECT_EQ(r.count(), 1u);

    set(n, 1, 0.0);
    set(n, 0, 0.2);
    EXPECT_EQ(r.count(), 1u);
    test::processEmpty(n, 1);
    EXPECT_EQ(r.last(), 0.2) << "a delay of 0 sends at the next call";
}

TEST_F(MultiParameterTest, PolyNodesSendOnlyInsideAVoiceAndEachVoiceOnce)
{
    OpaqueNode n;
    auto& node = build<Poly<multilogic::pma>>(n);
    Recorder r;
    r.listenTo(node.getParameter());
    runa::PolyHandler handler(true);
    auto ps = test::specs(44100.0, 64, &handler);
    n.prepare(&ps);
    EXPECT_TRUE(n.isPoly);

    set(n, 0, 0.5);
    test::processEmpty(n, 64);
    EXPECT_EQ(r.count(), 0u) << "outside a voice nothing is sent";

    for (int v : {3, 7})
    {
        runa::PolyHandler::ScopedVoiceSetter sv(&handler, v);
        // The first call in a voice flushes its pending value, and the second must add nothing.
        // Two voices therefore give two entries, not four.
        test::processEmpty(n, 64);
        test::processEmpty(n, 64);
    }

    EXPECT_EQ(r.values, std::vector<double>({0.5, 0.5})) << "each voice flushed once";

    {
        runa::PolyHandler::ScopedVoiceSetter sv(&handler, 3);
        set(n, 2, 0.25);
        // Voice 3 still holds 0.5 from the earlier change, so an added 0.25 gives 0.75.
        EXPECT_EQ(r.last(), 0.75) << "inside a voice the change goes out at once";
    }

    // Outside a voice the display data comes from voice 0, which the change in voice 3 must not
    // touch.
    EXPECT_DOUBLE_EQ(node.getUIData().add, 0.0) << "voice 0 kept its state";
}

/** Which voices a setter reached: the sends of the setter itself, then of
    voices 0, 5 and 255 rendered afterwards (a reached voice sends once). */
struct SetterReach
{
    const char* where;
    bool prepared;
    // Whether the handler is switched on. When it is off, the voice index no longer selects a
    // state.
    bool switchOn;
    int voice; // -1: the all-voices thread, -2: no voice context
    size_t sentBySetter;
    size_t sentByVoices;
};

// Empties all pending sends, writes one input in the context the case describes, then renders
// three voices to see which of them the write reached.
template <class L>
void checkSetterReach(const SetterReach& c)
{
    SCOPED_TRACE(c.where);
    OpaqueNode n;
    auto& node = build<Poly<L>>(n);
    test::Recorder r;
    r.listenTo(node.getParameter());
    runa::PolyHandler handler(c.switchOn);
    auto ps = test::specs(44100.0, 64, &handler);

    // the defaults set at build are pending in every voice: flush them first
    {
        // A separate handler that is always on, because the one of the case may be off and could
        // then not reach all 256 voices.
        runa::PolyHandler all(true);
        auto allSpecs = test::specs(44100.0, 64, &all);
        n.prepare(&allSpecs);

        for (int v = 0; v < 256; ++v)
        {
            runa::PolyHandler::ScopedVoiceSetter sv(&all, v);
            test::processEmpty(n, 64);
        }

        // Specs without a handler take the node back to the state of a node without voices.
        auto unprepared = test::specs(44100.0, 64);
        n.prepare(c.prepared ? &ps : &unprepared);
    }

    const auto flushed = r.count();

    if (c.voice == -1)
    {
        // An index is set beforehand to show that the all-voices setter overrides it: all the
        // voices are reached, not just voice 5.
        handler.setVoiceIndex(5);
        runa::PolyHandler::ScopedAllVoiceSetter all(&handler);
        set(n, 0, 0.5);
    }
    else if (c.voice >= 0)
    {
        runa::PolyHandler::ScopedVoiceSetter sv(&handler, c.voice);
        set(n, 0, 0.5);
    }
    else
        set(n, 0, 0.5);

    EXPECT_EQ(r.count() - flushed, c.sentBySetter);

    if (c.sentBySetter > 0)
    {
        EXPECT_DOUBLE_EQ(r.last(), 0.5);
    }

    // The unprepared case needs the handler now for its voices to be told apart. Pending sends
    // must survive this call.
    n.prepare(&ps);

    // The first, a middle and the last voice stand for the whole range.
    for (int v : {0, 5, 255})
    {
        runa::PolyHandler::ScopedVoiceSetter sv(&handler, v);
        test::processEmpty(n, 64);
    }

    EXPECT_EQ(r.count() - flushed, c.sentBySetter + c.sentByVoices);
}

TEST_F(MultiParameterTest, PolySettersReachTheVoicesOfTheirThread)
{
    // With one send from the setter and none from the voices, voice 5 was served at once and
    // voices 0 and 255 were not reached. With none and three, the write is pending in all three.
    const SetterReach cases[] = {
        {"not prepared: every voice, nothing sent", false, true, -2, 0, 3},
        {"the all-voices thread: every voice, nothing sent", true, true, -1, 0, 3},
        {"voice 5: that voice, sent at once", true, true, 5, 1, 0},
        {"polyphony off: the first element only", true, false, 5, 1, 0},
    };

    for (const auto& c : cases)
    {
        // With their defaults both logics pass 0.5 through unchanged, so one expected value serves
        // both.
        checkSetterReach<multilogic::pma_unscaled>(c);
        checkSetterReach<multilogic::minmax>(c);
    }
}

TEST_F(MultiParameterTest, PolyChangeOutsideAVoiceRepeatedClearsThePendingSend)
{
    OpaqueNode n;
    auto& node = build<Poly<multilogic::change>>(n);
    Recorder r;
    r.listenTo(node.getParameter());
    runa::PolyHandler handler(true);
    auto ps = test::specs(44100.0, 64, &handler);
    n.prepare(&ps);

    set(n, 0, 0.3);
    set(n, 0, 0.3);

    // The second, equal value found no change and withdrew the send that the first had left
    // pending, so the voice has nothing to flush.
    runa::PolyHandler::ScopedVoiceSetter sv(&handler, 2);
    test::processEmpty(n, 64);
    EXPECT_EQ(r.count(), 0u);
}

TEST_F(MultiParameterTest, RegistersItsUnscaledInputsAndReportsNoModulation)
{
    OpaqueNode a, b, c;
    // Building the node type is what enters its properties in the registry, so no input has to be
    // set here.
    build<Mono<multilogic::pma_unscaled>>(a);
    build<Mono<multilogic::minmax>>(b);
    build<Poly<multilogic::blend>>(c);

    EXPECT_TRUE(registry->isUnscaledParameter("pma_unscaled", "Value"));
    EXPECT_TRUE(registry->isUnscaledParameter("pma_unscaled", "Add"));
    EXPECT_TRUE(registry->getNodeIds("UseUnnormalisedModulation").contains("minmax"));
    EXPECT_FALSE(registry->getNodeIds("UseUnnormalisedModulation").contains("blend"));
    EXPECT_TRUE(registry->getNodeIds("IsPolyphonic").contains("blend"));

    double v = 0.0;
    // The result leaves through the connected parameter, so there is nothing to fetch here.
    EXPECT_FALSE(a.handleModulation(v));
}

} // namespace
} // namespace control
} // namespace weavenet
