/*
 * Checks the control nodes that turn MIDI events into parameter values, the smoothed parameter,
 * and the places in a network where a MIDI node may sit. Node tests build into an OpaqueNode,
 * write inputs by index with set(), and feed events or empty process calls. Results leave by two
 * paths: a Recorder that listens to the node's parameter, or handleModulation(), which hands out a
 * pending value once. Nodes that depend on the sample rate or on voices must be prepared before
 * they are driven. The placement test builds whole networks instead and reads their error handler.
 */
#include "weavenet/nodes/control/MidiCc.h"

#include "tests/weavenet/network/WeavenetTestNodes.h"
#include "tests/weavenet/nodes/control/ControlNodeFixture.h"
#include "weavenet/node/InterpretedNode.h"
#include "weavenet/nodes/control/SmoothedParameter.h"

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
using Event = runa::RunaEvent;
using Type = Event::Type;

class MidiCcTest : public test::ControlNodeTest
{
protected:
    // Drains the pending values. Reading consumes a report, so one event gives at most one entry;
    // the limit of five ends the loop for a node that never stops reporting, which then fails the
    // comparison instead of hanging.
    static std::vector<double> reported(OpaqueNode& n)
    {
        std::vector<double> values;
        double v = 0.0;

        while (values.size() < 5 && n.handleModulation(v))
            values.push_back(v);

        return values;
    }
};

TEST_F(MidiCcTest, CcNumberNamesAndSelectsTheEventKind)
{
    OpaqueNode n;
    auto& node = build<midi_cc<Holder>>(n);
    const auto names = n.getParameterList()[0].valueNames;
    // Controllers 0 to 127 come first, followed by four event kinds that are no controllers: 128
    // pitch bend, 129 aftertouch, 130 note-on velocity and 131 note-off velocity.
    ASSERT_EQ(names.size(), 132);
    EXPECT_EQ(names[1], "Modwheel");
    EXPECT_EQ(names[3], "CC 3");
    EXPECT_EQ(names[64], "Sustain");
    EXPECT_EQ(names[131], "Release");
    EXPECT_EQ(n.getParameterList()[1].valueNames, juce::StringArray({"On", "Off"}));

    Recorder r;
    r.listenTo(node.getParameter());

    struct Case
    {
        double ccNumber;
        Event event;
        double expected; // -1: nothing sent
    };

    Event bend(Type::PitchBend, 0, 0, 1);
    // 8192 is the centre of the 14-bit wheel range. The exact 0.5 expected below means a division
    // by 16384, not by the maximum 16383.
    bend.setPitchWheelValue(8192);
    Event touch(Type::Aftertouch, 64, 0, 1);

    const Case cases[] = {
        {7, Event(Type::Controller, 7, 127, 1), 1.0},
        {7, Event(Type::Controller, 1, 127, 1), -1},
        {64, Event(Type::Controller, 64, 64, 1), 64.0 / 127.0},
        {128, bend, 0.5},
        {128, Event(Type::Controller, 1, 100, 1), -1},
        {129, touch, 64.0 / 127.0},
        {130, Event(Type::NoteOn, 60, 100, 1), 100.0 / 127.0},
        {131, Event(Type::NoteOff, 60, 30, 1), 30.0 / 127.0},
        {131, Event(Type::NoteOn, 60, 30, 1), -1},
        {300, Event(Type::NoteOff, 60, 30, 1), 30.0 / 127.0}, // clamped to 131
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.ccNumber);
        set(n, 0, c.ccNumber);
        // Cleared after the number is set, so only what the event itself sends is counted.
        r.values.clear();
        // The table is const, while the handler gets a modifiable event, so each case works on a
        // copy.
        auto e = c.event;
        n.handleRunaEvent(e);

        if (c.expected < 0)
            EXPECT_EQ(r.count(), 0u);
        else
            EXPECT_DOUBLE_EQ(r.last(), c.expected);
    }

    set(n, 2, 0.3);
    EXPECT_EQ(r.last(), 0.3) << "DefaultValue is sent at once";
}

TEST_F(MidiCcTest, MidiReportsEachChangeOfItsModeOnce)
{
    OpaqueNode n;
    auto& node = build<midi<midi_logic::dynamic>>(n);
    node.initialise(nullptr);
    EXPECT_TRUE(n.processesEvents);

    Event on(Type::NoteOn, 60, 127, 1), off(Type::NoteOff, 60, 0, 1), soft(Type::NoteOn, 69, 64, 1);

    // Until a mode is chosen the node acts as a gate: 1 at a note-on, 0 at a note-off, and a
    // repeated note-on reports nothing.
    n.handleRunaEvent(on);
    EXPECT_EQ(reported(n), std::vector<double>({1.0}));
    n.handleRunaEvent(on);
    EXPECT_TRUE(reported(n).empty()) << "no change";
    n.handleRunaEvent(off);
    EXPECT_EQ(reported(n), std::vector<double>({0.0}));

    node.mode.mode.setMode("Velocity");
    n.handleRunaEvent(soft);
    // The quotient is formed in float and then widened. The double 64.0 / 127.0 differs in its
    // last digits and would fail this exact comparison.
    EXPECT_EQ(reported(n), std::vector<double>({static_cast<double>(64.0f / 127.0f)}));
    n.handleRunaEvent(off);
    EXPECT_TRUE(reported(n).empty()) << "note-offs carry no velocity value";

    node.mode.mode.setMode("Frequency");
    n.handleRunaEvent(soft);
    // Note 69 is 440 Hz, and the frequency is divided by 20000: 440 / 20000 = 0.022.
    EXPECT_NEAR(reported(n).at(0), 0.022, 1e-7);

    node.mode.mode.setMode("nonsense");
    n.handleRunaEvent(on);
    // Note 60 at full velocity would report 1.0 in velocity mode; about 0.0131 shows that the
    // frequency mode is still active.
    EXPECT_NEAR(reported(n).at(0), 261.6255653 / 20000.0, 1e-6) << "an unknown text keeps the mode";
}

TEST_F(MidiCcTest, VoiceBangSendsItsValueAtNoteOnsInPolyphonicNetworksOnly)
{
    OpaqueNode n;
    auto& node = build<voice_bang<Holder>>(n);
    Recorder r;
    r.listenTo(node.getParameter());

    auto mono = test::specs(44100.0, 64);
    // These specs carry no PolyHandler, and prepare() refuses them by throwing.
    EXPECT_THROW(n.prepare(&mono), Error);

    runa::PolyHandler handler(true);
    auto poly = test::specs(44100.0, 64, &handler);
    n.prepare(&poly);

    set(n, 0, 0.6);
    // Setting the value only stores it; a note-on has to send it.
    EXPECT_EQ(r.count(), 0u);
    Event on(Type::NoteOn, 60, 100, 1), off(Type::NoteOff, 60, 0, 1);
    n.handleRunaEvent(off);
    n.handleRunaEvent(on);
    EXPECT_EQ(r.values, std::vector<double>({0.6}));
}

class MidiPlacementTest : public test::NetworkTest
{
protected:
    // Releases the holder while the registry still exists. Members of this class are destroyed
    // before those of the base class, so without this line the holder would outlive the registry.
    ~MidiPlacementTest() override { holder = nullptr; }
    NodePropertyRegistry::Holder registry;
};

TEST_F(MidiPlacementTest, MidiNeedsAPlaceWhereEventsArrive)
{
    struct Case
    {
        const char* name;
        juce::ValueTree root;
        bool poly;
        bool fails;
    };

    // A MIDI node is accepted at the top of a polyphonic network or inside a midi chain. A no_midi
    // container in between cancels the chain's effect, although the chain is still an ancestor.
    const Case cases[] = {
        {"top of a mono network", node("container.chain", "r", {node("control.midi", "m")}), false, true},
        {"top of a poly network", node("container.chain", "r", {node("control.midi", "m")}), true, false},
        {"in a midi chain",
         node("container.chain", "r", {node("container.midichain", "mc", {node("control.midi", "m")})}), false, false},
        {"below no_midi in a midi chain",
         node("container.chain", "r",
              {node("container.midichain", "mc", {node("container.no_midi", "nm", {node("control.midi", "m")})})}),
         false, true},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Drops the network of the previous case before the next one is built.
        holder = nullptr;
        auto* net = make(network("net", c.root), c.poly);
        net->setNumChannels(2);
        net->prepareToPlay(44100.0, 64);
        auto* m = net->getNodeWithId("m");
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(net->getErrorHandler().hasError(m, Error::NoSuitableParent), c.fails);

        if (c.fails)
        {
            EXPECT_TRUE(net->getErrorHandler().getErrorMessageForNode(m).contains("Can't find suitable parent node"));
        }
    }
}

template <int NV, int Normalised = 1>
using Smoothed = smoothed_parameter_pimpl<NV, smoothers::dynamic<NV>, Normalised>;

class SmoothedParameterTest : public MidiCcTest
{
protected:
    /** The values published by one processing call each. */
    static std::vector<double> steps(OpaqueNode& n, int count)
    {
        // One entry per call. A call of 441 samples lasts 10 ms at 44100 Hz, and -1 marks a call
        // that published nothing.
        std::vector<double> values;

        for (int i = 0; i < count; ++i)
        {
            test::processEmpty(n, 441);
            double v = 0.0;
            values.push_back(n.handleModulation(v) ? v : -1.0);
        }

        return values;
    }

    static void expectSteps(const std::vector<double>& actual, const std::vector<double>& expected)
    {
        // A fatal assertion leaves only this helper, but it keeps the loop from reading past the
        // end of the shorter list.
        ASSERT_EQ(actual.size(), expected.size());

        for (size_t i = 0; i < actual.size(); ++i)
            EXPECT_NEAR(actual[i], expected[i], 1e-6) << "step " << i;
    }
};

TEST_F(SmoothedParameterTest, TheLinearRampStepsOncePerCallAtTheControlRate)
{
    OpaqueNode n;
    auto& node = build<Smoothed<1>>(n);
    node.initialise(nullptr);
    auto ps = test::specs(44100.0, 441);
    n.prepare(&ps);
    // Two calls are thrown away so that nothing pending from the setup shows up in the first
    // checked list.
    steps(n, 2);

    set(n, 0, 1.0);
    // After one silent call the value climbs by 0.1 per 10 ms call, so the way from 0 to 1 takes
    // 100 ms. The final -1 shows that a finished ramp stops publishing.
    expectSteps(steps(n, 12), {-1, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1.0, -1});

    set(n, 1, 4.0);
    set(n, 0, 0.25);
    // under one step: taken at once
    expectSteps(steps(n, 2), {0.25, -1});

    set(n, 2, 0.0);
    set(n, 0, 0.75);
    // disabled: frozen
    expectSteps(steps(n, 3), {-1, -1, -1});
    set(n, 2, 1.0);
    // The target set while disabled was stored, and the first call after enabling delivers it.
    expectSteps(steps(n, 2), {0.75, -1});

    n.reset();
    double v = 0.0;
    EXPECT_TRUE(n.handleModulation(v)) << "a reset sends the last value again";
    EXPECT_FLOAT_EQ(static_cast<float>(v), 0.75f);
}

TEST_F(SmoothedParameterTest, LowPassAndNoSmoothingAndSwitchingModes)
{
    OpaqueNode n;
    auto& node = build<Smoothed<1, 0>>(n);
    // The second template argument 0 selects the unscaled variant. It declares no modulation
    // output, yet handleModulation() still yields the values that steps() collects.
    EXPECT_FALSE(n.hasModOutput);
    EXPECT_TRUE(registry->isUnscaledParameter("smoothed_parameter_unscaled", "Value"));
    node.initialise(nullptr);
    auto ps = test::specs(44100.0, 441);
    n.prepare(&ps);

    node.smoother.mode.setMode("NoSmoothing");
    set(n, 0, 0.5);
    expectSteps(steps(n, 2), {0.5, -1});

    node.smoother.mode.setMode("Low Pass");
    set(n, 0, 1.0);
    auto values = steps(n, 200);
    EXPECT_GT(values[0], 0.5);
    EXPECT_LT(values[0], 1.0);

    // The loop ends at the first -1, where the filter has settled; up to there each value must be
    // higher than the one before.
    for (size_t i = 1; i < values.size() && values[i] >= 0.0; ++i)
        EXPECT_GT(values[i], values[i - 1]);

    EXPECT_FLOAT_EQ(static_cast<float>(node.smoother.get()), 1.0f) << "it ends at the target";

    set(n, 1, 1000.0);
    set(n, 0, 0.0);
    // With a time of 1000, one 10 ms call leaves the filter far from its target 0, so the 0.0
    // expected next can only come from the mode switch.
    steps(n, 1);
    node.smoother.mode.setMode("Linear Ramp");
    // a switch jumps to the last input
    expectSteps(steps(n, 2), {0.0, -1});

    node.smoother.mode.setMode("whatever");
    EXPECT_EQ(node.smoother.getSmoother(), smoothers::dynamic_base::LinearRamp);
}

TEST_F(SmoothedParameterTest, PolyVoicesRampOnTheirOwn)
{
    OpaqueNode n;
    auto& node = build<Smoothed<256>>(n);
    node.initialise(nullptr);
    runa::PolyHandler handler(true);
    auto ps = test::specs(44100.0, 441, &handler);
    n.prepare(&ps);
    EXPECT_TRUE(n.isPoly);

    {
        // Voice 5 is current for this block, so both the parameter change and the processing act
        // on its state.
        runa::PolyHandler::ScopedVoiceSetter sv(&handler, 5);
        set(n, 0, 1.0);
        steps(n, 3);
    }

    {
        runa::PolyHandler::ScopedVoiceSetter sv(&handler, 6);
        double v = 0.0;
        test::processEmpty(n, 441);
        EXPECT_FALSE(n.handleModulation(v) && v > 0.5) << "voice 6 did not get voice 5's value";
    }
}

} // namespace
} // namespace control
} // namespace weavenet
