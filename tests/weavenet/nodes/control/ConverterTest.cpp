/*
 * Checks the control nodes that turn an incoming value into another one: converter, input toggle,
 * random, resetter and crossfader. The simple nodes are built in an OpaqueNode, get a Recorder as
 * their target, and are driven by parameter index; the recorder then shows what was sent and how
 * often. The crossfader is hosted in a network instead, because its number of outputs and its
 * curve are set through node properties. Its results are compared with a second, independent
 * version of the curves, and a last test changes the outputs while another thread sends.
 */
#include "weavenet/nodes/control/Converter.h"

#include "tests/weavenet/network/WeavenetTestNodes.h"
#include "tests/weavenet/nodes/control/ControlNodeFixture.h"
#include "weavenet/core/RandomSource.h"
#include "weavenet/node/InterpretedNode.h"
#include "weavenet/nodes/control/Forwarder.h"
#include "weavenet/nodes/control/InputToggle.h"
#include "weavenet/nodes/control/Xfader.h"

#include <atomic>
#include <cmath>
#include <thread>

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
using Converter = converter<Holder, conversion_logic::dynamic>;

class ConverterTest : public test::ControlNodeTest
{
};

TEST_F(ConverterTest, EveryModeConvertsAsItsFormulaSays)
{
    struct Case
    {
        const char* mode;
        // A sampleRate of 0 means that the node is never prepared, so the sample-based modes have
        // no rate to work with and are expected to give 0.
        double sampleRate, input, expected;
    };

    const double nan = std::nan("");

    // Worked rows: 250 ms is 1000 / 250 = 4 Hz, 1000 Hz at 48000 is 48 samples, and 440 Hz
    // normalises to 440 / 20000 = 0.022. Zero periods and frequencies give 0 instead of infinity,
    // and so does 0.0005 Hz. Ms2BPM treats 0.5 ms like 1 ms, hence 60000. Midi2Freq takes the note
    // number divided by 127. Decibels stop at -100, which converts back to a gain of 0. Names are
    // matched exactly, so "ms2freq" passes its input through like an unknown mode.
    const Case cases[] = {
        {"Ms2Freq", 0, 250, 4},
        {"Ms2Freq", 0, 0, 0},
        {"Freq2Ms", 0, 4, 250},
        {"Freq2Ms", 0, 0, 0},
        {"Freq2Samples", 48000, 1000, 48},
        {"Freq2Samples", 48000, 0.0005, 0},
        {"Freq2Samples", 0, 1000, 0},
        {"Ms2Samples", 48000, 10, 480},
        {"Ms2Samples", 0, 10, 0},
        {"Samples2Ms", 48000, 480, 10},
        {"Samples2Ms", 0, 480, 0},
        {"Ms2BPM", 0, 500, 120},
        {"Ms2BPM", 0, 0.5, 60000},
        {"Pitch2St", 0, 2, 12},
        {"Pitch2St", 0, 0, -HUGE_VAL},
        {"St2Pitch", 0, -12, 0.5},
        {"Pitch2Cent", 0, 0.5, -1200},
        {"Cent2Pitch", 0, 1200, 2},
        {"Midi2Freq", 0, 69.0 / 127.0, 440},
        {"Midi2Freq", 0, 81.0 / 127.0, 880},
        {"Freq2Norm", 0, 440, 0.022},
        {"Gain2dB", 0, 0, -100},
        {"Gain2dB", 0, 0.5, 20.0 * std::log10(0.5)},
        {"Gain2dB", 0, 1e-9, -100},
        {"db2Gain", 0, -100, 0},
        {"db2Gain", 0, -6, std::pow(10.0, -0.3)},
        {"no such mode", 0, 0.37, 0.37},
        {"ms2freq", 0, 0.37, 0.37},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.mode) + " " + juce::String(c.input));
        OpaqueNode n;
        auto& node = build<Converter>(n);
        node.obj.mode.setMode(c.mode);

        if (c.sampleRate > 0)
        {
            auto ps = test::specs(c.sampleRate, 512);
            n.prepare(&ps);
        }

        // Installed after the prepare, which can send a value itself, so that the one set below is
        // the only value counted.
        Recorder r;
        r.listenTo(node.getParameter());

        set(n, 0, c.input);
        ASSERT_EQ(r.count(), 1u);

        // EXPECT_NEAR cannot compare infinities, because their difference is NaN. For finite
        // values the tolerance grows with the result: 60000 may be off by 0.00006, while results
        // up to 1 get 1e-9.
        if (std::isinf(c.expected))
            EXPECT_TRUE(std::isinf(r.last()) && r.last() < 0);
        else
            EXPECT_NEAR(r.last(), c.expected, 1e-9 * std::max(1.0, std::abs(c.expected)));
    }

    juce::ignoreUnused(nan);
    EXPECT_EQ(conversion_logic::dynamic::getModes().size(), 14);
    EXPECT_EQ(conversion_logic::dynamic::getModes()[13], "db2Gain");
}

TEST_F(ConverterTest, APrepareAtANewRateSendsTheLastValueAgain)
{
    OpaqueNode n;
    auto& node = build<Converter>(n);
    node.obj.mode.setMode("Ms2Samples");
    Recorder r;
    r.listenTo(node.getParameter());

    auto ps = test::specs(44100.0, 512);
    // build has already passed the default in, so this prepare has a value to send and the count
    // is 1.
    n.prepare(&ps);
    EXPECT_EQ(r.count(), 1u) << "the default was received";
    set(n, 0, 100.0);
    EXPECT_DOUBLE_EQ(r.last(), 4410.0);

    // No new value is set: the stored 100 ms become 100 * 48000 / 1000 = 4800 samples purely
    // because of the new rate.
    ps.sampleRate = 48000.0;
    n.prepare(&ps);
    EXPECT_DOUBLE_EQ(r.last(), 4800.0);
    EXPECT_TRUE(registry->isUnscaledParameter("converter", "Value"));
}

// Index 0 is the selector and 1 and 2 are the two values. A change of the selected value is passed
// on at once, while the other one is only stored.
TEST_F(ConverterTest, InputToggleSendsTheSelectedValue)
{
    OpaqueNode n;
    auto& node = build<input_toggle<Holder>>(n);
    Recorder r;
    r.listenTo(node.getParameter());

    set(n, 1, 0.2);
    set(n, 2, 0.7);
    set(n, 0, 0.0);
    EXPECT_EQ(r.last(), 0.2);
    set(n, 0, 1.0);
    EXPECT_EQ(r.last(), 0.7);
    const auto before = r.count();
    set(n, 1, 0.3);
    EXPECT_EQ(r.count(), before) << "Value1 is not selected";
    set(n, 2, 0.9);
    EXPECT_EQ(r.last(), 0.9);
    set(n, 0, 0.5);
    EXPECT_EQ(r.last(), 0.9) << "0.5 selects the second value";
    set(n, 0, 0.5);
    // The three sends since the count was taken are the 0.9 and the two equal 0.5 selections; the
    // 0.3 for Value1 sent nothing.
    EXPECT_EQ(r.count(), before + 3) << "Input sends on every call";
}

TEST_F(ConverterTest, RandomDrawsFromItsSeededSourceAndResetterSendsZeroThenOne)
{
    core::RandomSource::setSeed(1234);
    OpaqueNode a;
    auto& first = build<random<Holder>>(a);
    // Setting the seed again before the second build starts both nodes from the same state. The
    // seed is cleared before any of the compared numbers are drawn, so each node must keep a
    // source of its own.
    core::RandomSource::setSeed(1234);
    OpaqueNode b;
    auto& second = build<random<Holder>>(b);
    core::RandomSource::clearSeed();

    Recorder ra, rb;
    ra.listenTo(first.getParameter());
    rb.listenTo(second.getParameter());

    for (int i = 0; i < 50; ++i)
    {
        set(a, 0, 0.5);
        set(b, 0, 0.5);
    }

    EXPECT_EQ(ra.values, rb.values) << "the same seed draws the same numbers";

    for (auto v : ra.values)
        EXPECT_TRUE(v >= 0.0 && v < 1.0);

    OpaqueNode n;
    auto& resetter_ = build<resetter<Holder>>(n);
    Recorder r;
    r.listenTo(resetter_.getParameter());
    set(n, 0, 0.3);
    set(n, 0, 0.3);
    // Each call sends a 0 followed by a 1, even if the value repeats, so two calls leave four
    // entries.
    EXPECT_EQ(r.values, std::vector<double>({0.0, 1.0, 0.0, 1.0}));
    // The default was applied by build before the recorder was installed, so it shows up in the
    // trigger count but not in the recorded values.
    EXPECT_EQ(resetter_.triggers.load(), 3) << "the default counted too";
}

/** The fade curve of output i of n at x, written out from the curve table. */
double expectedFade(int mode, int i, int n, double x)
{
    // A triangle that peaks at x = i / (n - 1) and reaches 0 at the neighbouring peaks. For n = 3,
    // i = 1 and x = 0.25 it gives 1 - |0.5 - 1| = 0.5. A single output has no neighbour and simply
    // falls from 1 to 0.
    const auto lin = n == 1 ? 1.0 - x : juce::jlimit(0.0, 1.0, 1.0 - std::abs(x * (n - 1) - i));

    switch (mode)
    {
    case 0:
        // Truncation picks the output: 3 * 0.34 = 1.02 selects output 1. At x = 1 the product
        // would be 3, one past the end, so it is capped at 2.
        return std::min(static_cast<int>(n * x), n - 1) == i ? 1.0 : 0.0;
    case 1:
        return lin;
    case 2:
        if ((n == 2 || n == 3) && i < 2)
            return juce::jlimit(0.0, 1.0, i == 0 ? n - n * x : n * x);
        return n == 4 && i == 1 ? juce::jlimit(0.0, 1.0, 1.0 - 4.0 * std::abs(x + 0.66)) : 0.0;
    case 3:
        return lin * lin;
    case 4:
        return std::sqrt(lin);
    case 5:
        return (std::sin(juce::MathConstants<double>::pi * lin - juce::MathConstants<double>::halfPi) + 1.0) / 2.0;
    case 6:
        return std::sin(lin * juce::MathConstants<double>::halfPi);
    case 7:
        return (i + 1) * x;
    default:
        // Outputs stay on once their threshold is passed: with n = 4 and x = 0.5, outputs 0 to 2
        // are on because 2 / 4 is not above x.
        return x >= static_cast<double>(i) / n ? 1.0 : 0.0;
    }
}

class XfaderTest : public test::NetworkTest
{
protected:
    ~XfaderTest() override { holder = nullptr; }
    NodePropertyRegistry::Holder registry;
};

TEST_F(XfaderTest, EveryCurveFadesUpToNineOfElevenOutputs)
{
    auto* net = make(network("net", node("container.chain", "root", {node("control.xfader", "x")})));
    auto* n = dynamic_cast<InterpretedCableNode*>(net->getNodeWithId("x"));
    ASSERT_NE(n, nullptr);
    // The object pointer is untyped, so the cast must name exactly the type the "control.xfader"
    // entry creates.
    auto& node = *static_cast<xfader<parameter::dynamic_list, faders::dynamic>*>(n->getOpaqueNode().getObjectPtr());
    auto& outputs = node.getParameter();
    EXPECT_EQ(outputs.getNumParameters(), 2) << "a new crossfader has two outputs";
    EXPECT_EQ(n->getParameterHolder(), nullptr);

    // every recorder outlives the outputs that point at it
    std::vector<std::vector<Recorder>> recorders(12);

    // Runs past nine on purpose, since outputs beyond the ninth get no value.
    for (int numOutputs = 1; numOutputs <= 11; ++numOutputs)
    {
        n->setNodeProperty(PropertyIds::NumParameters, numOutputs);
        ASSERT_EQ(outputs.getNumParameters(), numOutputs);
        auto& r = recorders[static_cast<size_t>(numOutputs)];
        // Sized before any address is handed out, because a later resize could move the recorders.
        // Row 0 stays empty for the last check.
        r.resize(static_cast<size_t>(numOutputs));

        for (int i = 0; i < numOutputs; ++i)
        {
            outputs.getOutput(i)->setParameter(nullptr, new parameter::dynamic_base(Recorder::call, &r[(size_t)i]));
            r[(size_t)i].values.clear(); // a new target is handed the last value
        }

        for (int mode = 0; mode < 9; ++mode)
        {
            n->setNodeProperty("Mode", faders::dynamic::getModes()[mode]);

            for (double x : {0.0, 0.25, 0.34, 0.5, 0.8, 1.0})
            {
                SCOPED_TRACE(juce::String(numOutputs) + " outputs, mode " + juce::String(mode) + ", x " +
                             juce::String(x));
                n->getParameterFromIndex(0)->getDynamicParameter()->call(x);

                for (int i = 0; i < numOutputs; ++i)
                {
                    if (i >= 9)
                        EXPECT_EQ(r[(size_t)i].count(), 0u) << "a tenth output receives nothing";
                    else
                        EXPECT_NEAR(r[(size_t)i].last(), expectedFade(mode, i, numOutputs, x), 1e-12);
                }
            }
        }
    }

    // Differs from "Linear" in its first letter only, which is enough to match no curve.
    n->setNodeProperty("Mode", "linear");
    auto& first = recorders[0].emplace_back();
    outputs.getOutput(0)->setParameter(nullptr, new parameter::dynamic_base(Recorder::call, &first));
    n->getParameterFromIndex(0)->getDynamicParameter()->call(0.3);
    EXPECT_EQ(first.last(), 0.0) << "a text that names no mode sends 0";
    EXPECT_FLOAT_EQ(node.lastValue.get(), 0.3f);
}

TEST_F(XfaderTest, OutputsComeAndGoWhileAnotherThreadSendsThroughThem)
{
    auto* net = make(network("net", node("container.chain", "root",
                                         {node("control.xfader", "x"), node("core.gain", "g1"), node("core.gain", "g2"),
                                          node("core.gain", "g3")})));
    net->setNumChannels(2);
    net->prepareToPlay(48000.0, 512);
    auto* n = dynamic_cast<InterpretedCableNode*>(net->getNodeWithId("x"));
    ASSERT_NE(n, nullptr);
    // The third output must exist before a connection can be made from index 2.
    n->setNodeProperty(PropertyIds::NumParameters, 3);

    for (int i = 0; i < 3; ++i)
        n->addModulationConnection(i, net->getNodeWithId("g" + juce::String(i + 1))->getParameterFromName("Gain"));

    // the thread sends as the audio thread does, inside the network's read lock
    std::atomic<bool> done{false};
    std::atomic<int> sent{0};
    std::thread audio(
        [&]()
        {
            double v = 0.0;

            while (!done.load())
            {
                // A failed try skips this send instead of waiting, so the thread never blocks on a
                // change of the outputs.
                runa::ReadWriteSpinLock::ScopedTryReadLock sl(*net->getNetworkLock());

                if (sl.isLocked())
                {
                    n->getParameterFromIndex(0)->getDynamicParameter()->call(v);
                    sent.fetch_add(1);
                }

                v = v >= 1.0 ? 0.0 : v + 0.01;
            }
        });

    // Even rounds remove the third output and odd ones add it again. The last round is 199, so
    // three outputs remain at the end.
    for (int i = 0; i < 200; ++i)
        n->setNodeProperty(PropertyIds::NumParameters, i % 2 == 0 ? 2 : 3);

    // Without this wait the changes could be over before the thread had sent anything.
    while (sent.load() < 100)
        std::this_thread::yield();

    done.store(true);
    audio.join();

    auto& outputs = static_cast<xfader<parameter::dynamic_list, faders::dynamic>*>(n->getOpaqueNode().getObjectPtr())
                        ->getParameter();
    EXPECT_EQ(outputs.getNumParameters(), 3);
}

} // namespace
} // namespace control
} // namespace weavenet
