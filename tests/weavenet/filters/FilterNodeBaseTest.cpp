/*
 * Tests the filter node template with each of nine filter sub-types, as a node with one voice and
 * as one with 256. A parameter set on the opaque node first lands in the node's own values, and a
 * voice's filter takes them over at prepare or when that voice renders. Audio is judged against
 * the same sub-type driven by hand. The later tests follow the path to the displays: the node
 * registers with a filter data object and posts its position there on a change, and the message
 * thread then fetches the coefficients. Values changed between prepare and the first block jump
 * instead of ramping, which several tests rely on.
 */
#include "weavenet/filters/FilterNodeBase.h"

#include "modules/dsp/LadderSubType.h"
#include "modules/dsp/LinkwitzRiley.h"
#include "modules/dsp/MoogFilterSubType.h"
#include "modules/dsp/PhaseAllpassSubType.h"
#include "modules/dsp/RingmodFilterSubType.h"
#include "modules/dsp/SimpleOnePoleSubType.h"
#include "modules/dsp/StateVariableEqSubType.h"
#include "modules/dsp/StateVariableFilterSubType.h"
#include "modules/dsp/StaticBiquadSubType.h"
#include "tests/AllocationCounting.h"
#include "tests/weavenet/NodeTestCreator.h"
#include "ui/data/FilterGraph.h"
#include "ui/data/SimpleRingBuffer.h"
#include "weavenet/templates/NodePropertyRegistry.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>
#include <thread>

namespace weavenet
{
namespace filters
{
namespace
{

constexpr double Rate = 44100.0;
constexpr int BlockSize = 256;

template <class Sub, int NV>
using Node = FilterNodeBase<runa::MultiChannelFilter<Sub>, NV>;

// Carries a sub-type as an empty value, so a generic lambda can get the type back through decltype
// without the sub-type being built.
template <class Sub>
struct Tag
{
    using type = Sub;
};

/** Calls f with the tag of each of the nine sub-types, in the order of the
    "filters" family. */
template <class F>
void forEachSubType(F&& f)
{
    // The rows of ParametersIdsAndModes are matched to these calls by position, so a sub-type
    // added or moved here needs the same change there.
    f(Tag<runa::SimpleOnePoleSubType>());
    f(Tag<runa::StateVariableFilterSubType>());
    f(Tag<runa::StateVariableEqSubType>());
    f(Tag<runa::StaticBiquadSubType>());
    f(Tag<runa::LadderSubType>());
    f(Tag<runa::RingmodFilterSubType>());
    f(Tag<runa::MoogFilterSubType>());
    f(Tag<runa::PhaseAllpassSubType>());
    f(Tag<runa::LinkwitzRiley>());
}

juce::AudioBuffer<float> noise(int numChannels, int numSamples, int seed)
{
    // nextFloat gives values from 0 up to but not including 1, so the samples run from -1 to just
    // under 1: 0.75 becomes 0.5. The same seed and size give the same buffer again, which makes a
    // failure repeatable.
    juce::AudioBuffer<float> b(numChannels, numSamples);
    juce::Random r(seed);

    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numSamples; ++i)
            b.setSample(c, i, r.nextFloat() * 2.0f - 1.0f);

    return b;
}

using test::processBlock;

void processFrames(OpaqueNode& n, juce::AudioBuffer<float>& b)
{
    test::processStereoFrames(n, b);
}

using test::equal;

/** A node of the sub-type inside an opaque node, with its defaults applied. */
template <class Sub, int NV>
struct HostedNode
{
    // Members are set up in the order they are declared, so opaque has to stand before node:
    // createNode builds the node inside opaque and hands back the reference kept here. The flag is
    // true for the polyphonic form.
    HostedNode() : node(test::createNode<Node<Sub, NV>>(opaque, NV > 1)) {}

    void prepare(double sampleRate = Rate, runa::PolyHandler* handler = nullptr)
    {
        PrepareSpecs ps{sampleRate, BlockSize, 2, handler};
        opaque.prepare(&ps);
    }

    OpaqueNode opaque;
    Node<Sub, NV>& node;
};

//==============================================================================
TEST(FilterNodeBase, ParametersIdsAndModes)
{
    NodePropertyRegistry::Holder registry;

    struct Row
    {
        juce::Identifier id;
        juce::StringArray modes;
    };

    // One row per sub-type. The lambda below walks the table with a counter instead of looking ids
    // up, so the order matters.
    const Row rows[] = {
        {"one_pole", {"LP", "HP"}},
        {"svf", {"LP", "HP", "BP", "Notch", "Allpass"}},
        {"svf_eq", {"LowPass", "HighPass", "LowShelf", "HighShelf", "Peak"}},
        {"biquad", {"LowPass", "High Pass", "Low Shelf", "High Shelf", "Peak", "Reso Low"}},
        {"ladder", {"LP24"}},
        {"ring_mod", {"RingMod"}},
        {"moog", {"One Pole", "Two Poles", "Four Poles"}},
        {"allpass", {"All Pass"}},
        {"linkwitzriley", {"LP", "HP", "AP"}},
    };

    int row = 0;

    forEachSubType(
        [&](auto tag)
        {
            using Sub = typename decltype(tag)::type;
            const auto& expected = rows[row++];
            SCOPED_TRACE(expected.id.toString());

            // The extra parentheses keep the comma between the template arguments from splitting
            // the macro's arguments.
            EXPECT_EQ((Node<Sub, 1>::getStaticId()), expected.id);
            EXPECT_EQ((Node<Sub, 256>::getStaticId()), expected.id);

            auto poly = std::make_unique<Node<Sub, 256>>();
            Node<Sub, 1> mono;
            EXPECT_TRUE(registry->getNodeIds("IsPolyphonic").contains(juce::var(expected.id.toString())));
            EXPECT_FALSE(registry->getNodeIds("IsProcessingRunaEvent").contains(juce::var(expected.id.toString())));

            ParameterDescriptionList list, polyList;
            mono.createParameters(list);
            poly->createParameters(polyList);
            // ASSERT stops the lambda before the loop below can index past the end of a shorter
            // list. It leaves just this call, so the remaining sub-types are still tested.
            ASSERT_EQ(list.size(), 6);
            ASSERT_EQ(polyList.size(), 6);

            const char* names[] = {"Frequency", "Q", "Gain", "Smoothing", "Mode", "Enabled"};
            const float defaults[] = {1000.0f, 1.0f, 0.0f, 0.01f, 0.0f, 1.0f};

            for (int i = 0; i < 6; ++i)
            {
                EXPECT_EQ(list[i].getId(), names[i]);
                EXPECT_EQ(list[i].index, i);
                EXPECT_EQ(list[i].defaultValue, defaults[i]);
                EXPECT_EQ(polyList[i].getId(), names[i]);
                EXPECT_EQ(polyList[i].skew, list[i].skew);
            }

            EXPECT_EQ(list[0].min, 20.0f);
            EXPECT_EQ(list[0].max, 20000.0f);
            // A skew follows from the value wanted at the middle of the slider: ln 0.5 /
            // ln((centre - min) / (max - min)). For a centre of 1000 that is ln 0.5 / ln(980 /
            // 19980) = 0.2299. The Q skew fits a centre of 1, with ln 0.5 / ln(0.7 / 9.6) =
            // 0.2647, and the smoothing skew fits 0.1 in a range from 0 to 1.
            EXPECT_NEAR(list[0].skew, 0.2299, 1e-4);
            EXPECT_EQ(list[1].min, 0.3f);
            EXPECT_EQ(list[1].max, 9.9f);
            EXPECT_NEAR(list[1].skew, 0.2647, 1e-4);
            EXPECT_EQ(list[2].min, -18.0f);
            EXPECT_EQ(list[2].skew, 1.0f);
            EXPECT_NEAR(list[3].skew, 0.30103, 1e-5);
            EXPECT_EQ(list[3].max, 1.0f);

            const auto n = expected.modes.size();
            EXPECT_EQ(list[4].valueNames, expected.modes);
            // Five modes give the range 0 to 4 in steps of 1. A single mode would make the range 0
            // to 0, so it gets 0 to 1 without a step instead.
            EXPECT_EQ(list[4].max, n > 1 ? static_cast<float>(n - 1) : 1.0f);
            EXPECT_EQ(list[4].interval, n > 1 ? 1.0f : 0.0f);
            EXPECT_EQ(list[5].valueNames, juce::StringArray({"Off", "On"}));
            EXPECT_EQ(list[5].interval, 1.0f);
        });
}

TEST(FilterNodeBase, ParameterCallbacksReachTheFilters)
{
    HostedNode<runa::StaticBiquadSubType, 1> h;
    // f is the filter of the single voice and n the node around it. They are checked separately
    // because a value reaches n at once and f later.
    auto& f = h.node.filter.getVoice(0);
    auto& n = h.node;

    // the host's defaults
    EXPECT_EQ(n.getFrequency(), 1000.0);
    // 0.01f widened to double is not the same number as the double 0.01, so the exact comparison
    // has to widen it too.
    EXPECT_EQ(n.getSmoothingTime(), static_cast<double>(0.01f));
    EXPECT_EQ(n.getMode(), 0);
    EXPECT_TRUE(n.isEnabled());
    EXPECT_EQ(n.getSampleRate(), -1.0);

    // The expected columns are the node's state after a row, not just the parameter that was set.
    // Rows therefore build on each other: Q stays at 9.999 from the third row on, and the gain
    // stays at 0 after the fifth.
    struct Case
    {
        int parameter;
        double value, frequency, q, gain;
    };

    // limits of the values the filters are given
    const Case cases[] = {
        {Node<runa::StaticBiquadSubType, 1>::Frequency, 10.0, 20.0, 1.0, 1.0},
        {Node<runa::StaticBiquadSubType, 1>::Frequency, 30000.0, 20000.0, 1.0, 1.0},
        {Node<runa::StaticBiquadSubType, 1>::Q, 12.0, 20000.0, 9.999, 1.0},
        {Node<runa::StaticBiquadSubType, 1>::Gain, -18.0, 20000.0, 9.999, std::pow(10.0, -0.9)},
        {Node<runa::StaticBiquadSubType, 1>::Gain, -100.0, 20000.0, 9.999, 0.0},
        {Node<runa::StaticBiquadSubType, 1>::Frequency, 1000.0, 1000.0, 9.999, 0.0},
    };

    // Frequency is held between 20 and 20000, Q stops at 9.999, and decibels become a linear
    // factor: -18 dB gives 10^(-18 / 20), about 0.126, while -100 dB gives exactly 0. These limits
    // are separate from the parameter ranges: the Q range ends at 9.9, and -100 lies far below the
    // gain range.
    for (const auto& c : cases)
    {
        test::setParameter(h.opaque, c.parameter, c.value);
        EXPECT_EQ(n.getFrequency(), c.frequency) << c.parameter << " " << c.value;
        EXPECT_EQ(n.getQ(), c.q) << c.parameter << " " << c.value;
        EXPECT_EQ(n.getGain(), c.gain) << c.parameter << " " << c.value;
    }

    // The fraction is cut off, not rounded, so 2.7 selects mode 2. NaN has no integer value to
    // convert to, and the node keeps the mode it had.
    test::setParameter(h.opaque, Node<runa::StaticBiquadSubType, 1>::Mode, 2.7);
    EXPECT_EQ(n.getMode(), 2);
    test::setParameter(h.opaque, Node<runa::StaticBiquadSubType, 1>::Mode, std::nan(""));
    EXPECT_EQ(n.getMode(), 2);

    // the filter has none of them before it is prepared, all of them after
    EXPECT_EQ(f.getType(), -1);
    h.prepare();
    EXPECT_EQ(f.getFrequency(), 1000.0);
    EXPECT_EQ(f.getQ(), 9.999);
    EXPECT_EQ(f.getGain(), 0.0);
    EXPECT_EQ(f.getType(), 2);
    EXPECT_EQ(f.getSmoothingTime(), static_cast<double>(0.01f));
    test::setParameter(h.opaque, Node<runa::StaticBiquadSubType, 1>::Q, 1.0);

    // 0.5 already counts as on. The node has to be switched on again before the audio part, since
    // a disabled node passes the audio by its filter.
    test::setParameter(h.opaque, Node<runa::StaticBiquadSubType, 1>::Enabled, 0.5);
    EXPECT_TRUE(h.node.isEnabled());
    test::setParameter(h.opaque, Node<runa::StaticBiquadSubType, 1>::Enabled, 0.0);
    EXPECT_FALSE(h.node.isEnabled());
    test::setParameter(h.opaque, Node<runa::StaticBiquadSubType, 1>::Enabled, 1.0);

    // after a prepare a change jumps until the first block, then ramps over
    // floor(44100 / 64 * 0.01) = 6 blocks
    h.prepare();
    EXPECT_EQ(h.node.getSampleRate(), Rate);
    test::setParameter(h.opaque, Node<runa::StaticBiquadSubType, 1>::Frequency, 2000.0);
    auto b = noise(2, BlockSize, 1);
    processBlock(h.opaque, b);
    // getLastFrequency is the value the smoothing has reached, which can lag behind the one that
    // was set. Equality after a single block shows that there was no ramp.
    EXPECT_EQ(f.getLastFrequency(), 2000.0);

    test::setParameter(h.opaque, Node<runa::StaticBiquadSubType, 1>::Frequency, 5000.0);
    int blocks = 0;

    // The ramp has to land exactly on 5000 for the loop to end early. The cap of 100 turns a ramp
    // that does not arrive into a failed count instead of a hang.
    while (f.getLastFrequency() != 5000.0 && blocks < 100)
    {
        processBlock(h.opaque, b);
        ++blocks;
    }

    // 44100 / 64 * 0.01 is 6.89, cut to 6. One step is taken per processed block, so the count
    // holds although these blocks have 256 samples and not 64.
    EXPECT_EQ(blocks, 6);

    // no smoothing: the next block is at the new value
    test::setParameter(h.opaque, Node<runa::StaticBiquadSubType, 1>::Smoothing, 0.0);
    processBlock(h.opaque, b);
    test::setParameter(h.opaque, Node<runa::StaticBiquadSubType, 1>::Frequency, 300.0);
    processBlock(h.opaque, b);
    EXPECT_EQ(f.getLastFrequency(), 300.0);

    // a block with one channel restarts the filter with one
    juce::AudioBuffer<float> mono(1, BlockSize);
    processBlock(h.opaque, mono);
    // The filter follows the channel count of the block it is given, not the two channels named in
    // the specs.
    EXPECT_EQ(f.getNumChannels(), 1);
}

//==============================================================================
/** The sub-type driven directly with the values the node was given. */
template <class Sub>
juce::AudioBuffer<float> directly(juce::AudioBuffer<float> b, int mode, double frequency, double q, double gain,
                                  bool frames)
{
    // b came in by value, so the caller's input stays as it was. The coefficients are worked out
    // once, without smoothing, which matches a node whose values were changed between prepare and
    // the first block.
    Sub s;
    s.setType(mode);
    s.reset(2);
    s.updateCoefficients(Rate, frequency, q, gain);

    // The caller picks the same path here as for the node, so nothing relies on blocks and frames
    // giving the same samples.
    if (!frames)
    {
        s.processSamples(b, 0, b.getNumSamples());
        return b;
    }

    for (int i = 0; i < b.getNumSamples(); ++i)
    {
        // The buffer stores its channels separately, so the two samples of a frame are gathered,
        // filtered in place and written back.
        float f[2] = {b.getSample(0, i), b.getSample(1, i)};
        s.processFrame(f, 2);
        b.setSample(0, i, f[0]);
        b.setSample(1, i, f[1]);
    }

    return b;
}

// Has to run between prepare and the first block, so that the values jump and the audio can equal
// a filter with fixed coefficients. The template argument supplies the parameter indices. The gain
// is in decibels here, while directly() takes the linear factor, about 1.995 for 6 dB.
template <class Node>
void setValues(OpaqueNode& n, int mode)
{
    test::setParameter(n, Node::Frequency, 1500.0);
    test::setParameter(n, Node::Q, 2.5);
    test::setParameter(n, Node::Gain, 6.0);
    test::setParameter(n, Node::Mode, mode);
}

TEST(FilterNodeBase, AudioEqualsTheSubTypeDrivenDirectly)
{
    const double gain = std::pow(10.0, 6.0 / 20.0);

    forEachSubType(
        [&](auto tag)
        {
            using Sub = typename decltype(tag)::type;
            SCOPED_TRACE(Sub::getStaticId().toString());
            // The last mode of the sub-type: index 4 for svf with its five modes, 0 for ladder
            // with its single one.
            const int mode = Sub().getModes().size() - 1;

            for (const bool frames : {false, true})
            {
                SCOPED_TRACE(frames ? "frames" : "blocks");
                // One input serves both nodes and the reference. Each works on a copy, because
                // processing overwrites the buffer.
                const auto input = noise(2, BlockSize, 3);
                const auto expected = directly<Sub>(input, mode, 1500.0, 2.5, gain, frames);

                // monophonic
                {
                    HostedNode<Sub, 1> h;
                    h.prepare();
                    setValues<Node<Sub, 1>>(h.opaque, mode);
                    auto b = input;
                    frames ? processFrames(h.opaque, b) : processBlock(h.opaque, b);
                    EXPECT_TRUE(equal(b, expected));
                }

                // 256 voices: set outside the voices, rendered by voice 7
                {
                    auto h = std::make_unique<HostedNode<Sub, 256>>();
                    runa::PolyHandler handler(true);
                    h->prepare(Rate, &handler);
                    setValues<Node<Sub, 256>>(h->opaque, mode);

                    // Until the end of the scope the handler reports voice 7 as the one rendering.
                    // It is created after setValues, so the test covers values that were set for
                    // all voices at once.
                    runa::PolyHandler::ScopedVoiceSetter voice(&handler, 7);
                    auto b = input;
                    frames ? processFrames(h->opaque, b) : processBlock(h->opaque, b);
                    EXPECT_TRUE(equal(b, expected));
                }
            }
        });
}

TEST(FilterNodeBase, SettersInsideAVoiceChangeThatVoiceOnly)
{
    auto h = std::make_unique<HostedNode<runa::StateVariableFilterSubType, 256>>();
    using N = Node<runa::StateVariableFilterSubType, 256>;
    runa::PolyHandler handler(true);
    h->prepare(Rate, &handler);

    {
        // The inner scope ends the voice before the later change to 800, which has to be made from
        // outside the voices.
        runa::PolyHandler::ScopedVoiceSetter voice(&handler, 7);
        test::setParameter(h->opaque, N::Frequency, 5000.0);
        test::setParameter(h->opaque, N::Mode, 3.0);
    }

    // The getters take the voice number, so the values of all 256 voices can be read while none is
    // active.
    for (int v = 0; v < 256; ++v)
    {
        EXPECT_EQ(h->node.getFrequency(v), v == 7 ? 5000.0 : 1000.0) << v;
        EXPECT_EQ(h->node.getMode(v), v == 7 ? 3 : 0) << v;
    }

    // outside the voices every voice changes; the display shows voice 0
    test::setParameter(h->opaque, N::Frequency, 800.0);

    for (int v = 0; v < 256; ++v)
        EXPECT_EQ(h->node.getFrequency(v), 800.0) << v;

    // a voice's filter takes its values when the voice renders
    auto& seventh = h->node.filter.getVoice(7);
    // The node already holds 800 for this voice, but the voice's filter still has the 1000 it got
    // at prepare.
    EXPECT_EQ(seventh.getFrequency(), 1000.0);

    // Voice 0 is rendered for the display check below and voice 7 for its pending values. Voice 8
    // is left out as the control.
    for (const int v : {0, 7})
    {
        runa::PolyHandler::ScopedVoiceSetter voice(&handler, v);
        auto b = noise(2, BlockSize, 2);
        processBlock(h->opaque, b);
    }

    EXPECT_EQ(seventh.getFrequency(), 800.0);
    // Mode 3 was set inside the voice and survives the later frequency change for all voices, as
    // that change spreads the frequency alone.
    EXPECT_EQ(seventh.getType(), 3);
    EXPECT_EQ(h->node.filter.getVoice(8).getFrequency(), 1000.0);
    EXPECT_EQ(h->node.getApproximateCoefficients().obj.coefficients[0],
              h->node.filter.getVoice(0).getDisplayCoefficients().obj.coefficients[0]);
}

TEST(FilterNodeBase, DisabledPassesAudioAndResumesFromItsState)
{
    using N = Node<runa::StaticBiquadSubType, 1>;
    // Both nodes get the same settings and the same first block. Just h is switched off in
    // between.
    HostedNode<runa::StaticBiquadSubType, 1> h, reference;

    for (auto* n : {&h, &reference})
    {
        n->prepare();
        test::setParameter(n->opaque, N::Frequency, 400.0);
        test::setParameter(n->opaque, N::Mode, 5.0);
        test::setParameter(n->opaque, N::Q, 6.0);
    }

    auto a = noise(2, BlockSize, 5), a2 = a;
    processBlock(h.opaque, a);
    processBlock(reference.opaque, a2);

    test::setParameter(h.opaque, N::Enabled, 0.0);
    const auto untouched = noise(2, BlockSize, 6);
    auto b = untouched;
    processBlock(h.opaque, b);
    // Works on the buffer that the block call should have left alone, so one comparison covers
    // both entry points.
    processFrames(h.opaque, b);
    EXPECT_TRUE(equal(b, untouched));

    // While disabled, the node reports an empty record, with no stages and zero coefficients,
    // although its filter keeps its settings and state.
    const auto record = h.node.getApproximateCoefficients();
    EXPECT_EQ(record.numStages, 0);

    for (const float c : record.obj.coefficients)
        EXPECT_EQ(c, 0.0f);

    // back on, the node continues from the state it had
    test::setParameter(h.opaque, N::Enabled, 1.0);
    // The reference was not given the audio that h passed through while off. Equal output now
    // means that h neither reset its filter nor moved it on during that time.
    auto c = noise(2, BlockSize, 7), c2 = c;
    processBlock(h.opaque, c);
    processBlock(reference.opaque, c2);
    EXPECT_TRUE(equal(c, c2));
}

//==============================================================================
/** A coefficient source that is no node. */
struct OtherSource : public runa::FilterDataObject::Broadcaster
{
};

TEST(FilterNodeBase, FilterDataConnection)
{
    using N = Node<runa::StaticBiquadSubType, 1>;
    // Declared first so that it is destroyed last, after the pointers to the data objects that use
    // it.
    runa::PooledUIUpdater updater;
    runa::FilterDataObject::Ptr fd = new runa::FilterDataObject(), other = new runa::FilterDataObject();
    fd->attachUpdater(&updater);
    OtherSource first;
    // Takes slot 0, which puts the node at position 1. That is the number the node's notices carry
    // below.
    runa::FilterDataObject::addBroadcaster(&first, fd.get());

    HostedNode<runa::StaticBiquadSubType, 1> h;
    auto& bus = fd->getUpdater();
    const auto lastValue = [&] { return bus.getLastDisplayValue(); };

    // connected before prepare: the rate waits for the prepare
    h.opaque.setExternalData(kolt::ExternalData(fd.get(), 0), 0);
    EXPECT_EQ(fd->getNumCoefficients(), 2);
    EXPECT_EQ(fd->getSampleRate(), -1.0);

    h.prepare(48000.0);
    EXPECT_EQ(fd->getSampleRate(), 48000.0);
    // A new rate travels over the same channel as the position notices, as a display value equal
    // to the rate.
    EXPECT_EQ(lastValue(), 48000.0f);

    // each change but "Smoothing" posts the node's position
    test::setParameter(h.opaque, N::Frequency, 3000.0);
    EXPECT_EQ(lastValue(), 1.0f);
    // -5 is a marker that the node's notices do not use. If it is still there after a change,
    // nothing was posted.
    bus.sendDisplayValueMessage(-5.0f, juce::sendNotificationAsync);
    test::setParameter(h.opaque, N::Smoothing, 0.2);
    EXPECT_EQ(lastValue(), -5.0f);
    h.prepare(48000.0);
    EXPECT_EQ(lastValue(), -5.0f) << "the rate goes once per change";

    // The marker is set again in each round, because these four changes all post the same value,
    // 1.
    for (const int p : {N::Q, N::Gain, N::Mode, N::Enabled})
    {
        bus.sendDisplayValueMessage(-5.0f, juce::sendNotificationAsync);
        test::setParameter(h.opaque, p, 1.0);
        EXPECT_EQ(lastValue(), 1.0f) << p;
    }

    // delivered on the message thread, the object holds the node's record
    test::setParameter(h.opaque, N::Mode, 4.0);
    runa::FilterGraph graph(0, runa::FilterGraph::Filled);
    graph.setComplexDataUIBase(fd.get());
    // The notices are asynchronous, so the object is not refreshed until the message loop has run.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(100);
    const auto stored = fd->getCoefficients(1), expected = h.node.getApproximateCoefficients();

    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(stored.obj.coefficients[i], expected.obj.coefficients[i]);

    EXPECT_EQ(graph.getNumFilters(), 2);

    // while another thread writes the object the notice is skipped, not awaited
    std::atomic<bool> locked{false}, release{false};
    std::thread writer(
        [&]
        {
            // The lock is taken before locked is set and held until release is seen, so the main
            // thread makes its change while the object is surely locked.
            runa::ReadWriteSpinLock::ScopedWriteLock sl(fd->getDataLock());
            locked = true;

            while (!release.load())
                std::this_thread::yield();
        });

    while (!locked.load())
        std::this_thread::yield();

    bus.sendDisplayValueMessage(-5.0f, juce::sendNotificationAsync);
    // If this call waited for the lock, the test would hang here, because the writer does not let
    // go until release is set further down.
    test::setParameter(h.opaque, N::Q, 3.0);
    EXPECT_EQ(lastValue(), -5.0f);
    // Has to come before join, which would otherwise wait for a thread that is itself waiting for
    // this flag.
    release = true;
    writer.join();

    // a move takes the registration along; the prepared node brings its rate
    h.opaque.setExternalData(kolt::ExternalData(other.get(), 0), 0);
    // The other source stays behind in fd, so its count drops from 2 to 1.
    EXPECT_EQ(fd->getNumCoefficients(), 1);
    EXPECT_EQ(other->getNumCoefficients(), 1);
    EXPECT_EQ(other->getSampleRate(), 48000.0);
    EXPECT_EQ(other->getUpdater().getLastDisplayValue(), 48000.0f);

    // another kind of data: the node filters on and posts nothing
    runa::SimpleRingBuffer::Ptr rb = new runa::SimpleRingBuffer();
    h.opaque.setExternalData(kolt::ExternalData(rb.get(), 0), 0);
    EXPECT_EQ(other->getNumCoefficients(), 0);
    test::setParameter(h.opaque, N::Frequency, 100.0);
    auto b = noise(2, BlockSize, 9);
    processBlock(h.opaque, b);
    // The smoothing time is still 0.2, yet one block reaches 100: it is the first block since
    // prepare, so the value jumps.
    EXPECT_EQ(h.node.filter.getVoice(0).getLastFrequency(), 100.0);

    // a node outlives the data objects it was linked to (the ring buffer above too)
    {
        // The pointer ends at the brace and the object goes with it, as the node holds no owning
        // reference. The node's link then reads null, and the Q change has no object to notify.
        runa::FilterDataObject::Ptr gone = new runa::FilterDataObject();
        h.opaque.setExternalData(kolt::ExternalData(gone.get(), 0), 0);
    }

    test::setParameter(h.opaque, N::Q, 2.0);
    EXPECT_EQ(h.node.getFilterData(), nullptr);
}

TEST(FilterNodeBase, DisplaysReadWhileTheAudioThreadFilters)
{
    using N = Node<runa::StateVariableEqSubType, 1>;
    runa::PooledUIUpdater updater;
    runa::FilterDataObject::Ptr fd = new runa::FilterDataObject();
    fd->attachUpdater(&updater);

    HostedNode<runa::StateVariableEqSubType, 1> h;
    h.opaque.setExternalData(kolt::ExternalData(fd.get(), 0), 0);
    h.prepare();
    test::setParameter(h.opaque, N::Mode, 4.0);
    test::setParameter(h.opaque, N::Gain, 6.0);

    runa::FilterGraph graph(0, runa::FilterGraph::Filled);
    graph.setSize(200, 100);
    graph.setComplexDataUIBase(fd.get());

    // the audio thread filters and posts notices; the message thread
    // delivers them, refreshes the records and paints
    std::atomic<bool> done{false};
    std::thread audio(
        [&]
        {
            auto b = noise(2, BlockSize, 13);

            for (int i = 0; i < 400; ++i)
            {
                processBlock(h.opaque, b);
                // No parameter changes in this loop, so the notices that keep the displays busy
                // are sent by hand, one per block.
                h.node.sendCoefficientUpdateMessage();
            }

            // Set last, so the painting loop below goes on until all 400 blocks are through.
            done = true;
        });

    juce::Image img(juce::Image::ARGB, 200, 100, true);

    // Delivering the notices refreshes the coefficient records while the audio thread may be
    // inside the filter. That overlap is the point of the loop; the picture is not checked.
    while (!done.load())
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
        juce::Graphics g(img);
        graph.paintEntireComponent(g, true);
    }

    audio.join();
    // Lets notices that are still on their way arrive before the final comparison.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    EXPECT_EQ(graph.getNumFilters(), 1);
    EXPECT_EQ(fd->getCoefficients(0).obj.coefficients[0], h.node.getApproximateCoefficients().obj.coefficients[0]);
}

//==============================================================================
TEST(FilterNodeBase, NothingAllocatesAfterPrepare)
{
    forEachSubType(
        [&](auto tag)
        {
            using Sub = typename decltype(tag)::type;
            SCOPED_TRACE(Sub::getStaticId().toString());

            HostedNode<Sub, 1> mono;
            auto poly = std::make_unique<HostedNode<Sub, 256>>();
            runa::PolyHandler handler(true);
            mono.prepare();
            poly->prepare(Rate, &handler);

            auto b = noise(2, BlockSize, 11);
            // Counting has to start after the nodes are prepared and the noise buffer is built,
            // because both steps may allocate.
            runa::test::ScopedAllocationCounter counter;

            for (int block = 0; block < 4; ++block)
            {
                test::setParameter(mono.opaque, Node<Sub, 1>::Frequency, 200.0 + 500.0 * block);
                processBlock(mono.opaque, b);
                processFrames(mono.opaque, b);

                // The block number doubles as the voice, so voices 0 to 3 each render for the
                // first time while allocations are being counted.
                runa::PolyHandler::ScopedVoiceSetter voice(&handler, block);
                test::setParameter(poly->opaque, Node<Sub, 256>::Q, 1.0 + block);
                processBlock(poly->opaque, b);
                processFrames(poly->opaque, b);
            }

            EXPECT_EQ(counter.getNumAllocations(), 0);
        });
}

//==============================================================================
TEST(FilterNodeBase, GraphsDrawTheNineRecords)
{
    // one graph per node, in a row of three by three
    constexpr int W = 240, H = 140;
    // Tiles fill the sheet row by row: index 4 lands in column 4 % 3 = 1 and row 4 / 3 = 1, at x =
    // 240 and y = 140.
    juce::Image sheet(juce::Image::ARGB, 3 * W, 3 * H, true);
    juce::Graphics g(sheet);
    int index = 0;

    forEachSubType(
        [&](auto tag)
        {
            using Sub = typename decltype(tag)::type;
            using N = Node<Sub, 1>;
            SCOPED_TRACE(Sub::getStaticId().toString());

            HostedNode<Sub, 1> h;
            runa::FilterDataObject::Ptr fd = new runa::FilterDataObject();
            h.opaque.setExternalData(kolt::ExternalData(fd.get(), 0), 0);
            h.prepare();

            const int numModes = Sub().getModes().size();
            test::setParameter(h.opaque, N::Frequency, 2000.0);
            test::setParameter(h.opaque, N::Q, 4.0);
            test::setParameter(h.opaque, N::Gain, 9.0);
            test::setParameter(h.opaque, N::Mode, numModes > 1 ? 1 : 0);

            runa::FilterGraph graph(0, runa::FilterGraph::Filled);
            graph.setComplexDataUIBase(fd.get());
            graph.setSize(W, H);

            // what the 30 ms clock would deliver
            fd->getUpdater().sendDisplayValueMessage(0.0f, juce::sendNotificationSync, true);
            // The synchronous notice has been handled by the time the call returns, so the graph
            // can be checked without running the message loop.
            ASSERT_EQ(graph.getNumFilters(), 1);

            const auto img = graph.createComponentSnapshot(graph.getLocalBounds(), true, 1.0f);
            EXPECT_FALSE(graph.getResponsePath().isEmpty());
            g.drawImageAt(img, (index % 3) * W, (index / 3) * H);
            g.setColour(juce::Colours::white);
            g.drawText(Sub::getStaticId().toString() + " / " + Sub().getModes()[numModes > 1 ? 1 : 0],
                       (index % 3) * W + 6, (index / 3) * H + H - 20, W - 12, 16, juce::Justification::right);
            ++index;
        });

    // The sheet is there to be looked at. The checks on the curves are the ones above: one filter
    // per graph and a path that is not empty.
    EXPECT_TRUE(test::writePng(sheet, "FilterNodeGraphs.png"));
}

} // namespace
} // namespace filters
} // namespace weavenet
