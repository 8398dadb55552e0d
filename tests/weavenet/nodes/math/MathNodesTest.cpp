/*
 * Tests the math nodes through an opaque node, with blocks and with single frames, which have to
 * agree. A table of operators pairs a node with a formula in float arithmetic, and further tests
 * cover fixed edge values, the value per voice, and the range map with its editor. The lookup
 * tests feed a node plain arrays, a slider pack or the data embedded in a wrapper. They check
 * interpolation, the held ends, the value shown on the data object, and that the signal passes
 * unchanged when the data is absent or locked.
 */
#include "weavenet/nodes/math/ComplexDataLut.h"
#include "weavenet/nodes/math/Map.h"
#include "weavenet/nodes/math/MapEditor.h"
#include "weavenet/nodes/math/OpNode.h"

#include "core/threads/ReadWriteSpinLock.h"
#include "tests/RenderedImage.h"
#include "ui/data/SliderPackData.h"
#include "weavenet/core/PolyHandler.h"
#include "weavenet/node/DynamicData.h"
#include "weavenet/templates/NodePropertyRegistry.h"
#include "weavenet/wrappers/Data.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

namespace weavenet
{
namespace math
{
namespace
{

using namespace Operations;

/** Equal as floats, NaN equal to NaN. */
bool same(float a, float b)
{
    // NaN never equals itself, so the operators that yield it for negative input, such as sqrt,
    // need the first half of this test.
    return (std::isnan(a) && std::isnan(b)) || a == b;
}

/** Samples that visit every branch of the operations. */
const std::vector<float> inputs{-1.25f, -0.8f, -0.5f, -0.1f, 0.0f, 0.2f, 0.4999f, 0.5f, 0.8f, 1.0f, 1.25f};

/** A block of c channels of the inputs, channel k shifted by 0.01 k. */
struct Block
{
    // The shift gives the channels different samples, so a result written to the wrong channel
    // shows up. Channel 0 keeps the values as they are.
    Block(int c, const std::vector<float>& values) : buffer(c, static_cast<int>(values.size()))
    {
        for (int ch = 0; ch < c; ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample(ch, i, values[static_cast<size_t>(i)] + 0.01f * static_cast<float>(ch));
    }

    // The result points into the buffer, so it may be used only as long as this block lives, and
    // processing changes the samples held here.
    ProcessData data()
    {
        ProcessData d;
        d.data = const_cast<float**>(buffer.getArrayOfWritePointers());
        d.numChannels = buffer.getNumChannels();
        d.numSamples = buffer.getNumSamples();
        return d;
    }

    juce::AudioBuffer<float> buffer;
};

void setParameter(OpaqueNode& n, int index, double v)
{
    // Calls the parameter's callback directly, so the value arrives before the function returns
    // and in whatever voice is current.
    n.getParameterList().getReference(index).call(v);
}

/** One operator row: how to make its node, the "Value" to use and the
    result of one sample in float arithmetic. */
struct OperatorRow
{
    const char* name;
    std::function<void(OpaqueNode&)> create;
    // Set on the node even where the operator ignores it, which also shows that such a value has
    // no effect.
    float v;
    std::function<float(float x, float v)> expected;
};

template <class Op>
std::function<void(OpaqueNode&)> maker()
{
    // A single voice is enough here, because the formulas don't depend on voices.
    return [](OpaqueNode& n) { n.create<OpNode<Op, 1>>(); };
}

const std::vector<OperatorRow>& getOperatorRows()
{
    // A float, not a double: the product v * piF must round as it does in the node, or the exact
    // comparison would fail.
    constexpr float piF = 3.1415927f;

    // Results are compared exactly, so the formulas also fix the order of operations: div
    // multiplies by the reciprocal, for example. A clip value below 0 gives a constant: for -0.5
    // the min is at most -0.5 and the max with 0.5 then always wins. A divisor of 0 or less gives
    // silence, and fmod by 0 passes the input.
    static const std::vector<OperatorRow> rows{
        {"abs", maker<abs>(), 0.3f, [](float x, float) { return std::abs(x); }},
        {"add", maker<add>(), 0.3f, [](float x, float v) { return x + v; }},
        {"clear", maker<clear>(), 0.3f, [](float, float) { return 0.0f; }},
        {"clip 0.5", maker<clip>(), 0.5f, [](float x, float v) { return std::max(std::min(x, v), -v); }},
        {"clip -0.5", maker<clip>(), -0.5f, [](float x, float v) { return std::max(std::min(x, v), -v); }},
        {"div 0.5", maker<div>(), 0.5f, [](float x, float v) { return x * (1.0f / v); }},
        {"div 0", maker<div>(), 0.0f, [](float, float) { return 0.0f; }},
        {"div -1", maker<div>(), -1.0f, [](float, float) { return 0.0f; }},
        {"fill1", maker<fill1>(), 0.3f, [](float, float) { return 1.0f; }},
        {"fmod 1", maker<fmod>(), 1.0f, [](float x, float v) { return std::fmod(x, v); }},
        {"fmod 0", maker<fmod>(), 0.0f, [](float x, float) { return x; }},
        {"intensity", maker<intensity>(), 0.3f, [](float x, float v) { return (1.0f - v) + v * x; }},
        {"inv", maker<inv>(), 0.3f, [](float x, float) { return -x; }},
        {"mod2sig", maker<mod2sig>(), 0.3f, [](float x, float) { return 2.0f * x - 1.0f; }},
        {"mod_inv", maker<mod_inv>(), 0.3f, [](float x, float) { return 1.0f - x; }},
        {"mul", maker<mul>(), 0.3f, [](float x, float v) { return x * v; }},
        {"pi", maker<pi>(), 2.0f, [piF](float x, float v) { return x * (v * piF); }},
        {"pow 2", maker<pow>(), 2.0f, [](float x, float v) { return std::pow(x, v); }},
        {"pow 0.5", maker<pow>(), 0.5f, [](float x, float v) { return std::pow(x, v); }},
        {"rect", maker<rect>(), 0.3f, [](float x, float) { return x >= 0.5f ? 1.0f : 0.0f; }},
        {"sig2mod", maker<sig2mod>(), 0.3f, [](float x, float) { return 0.5f * x + 0.5f; }},
        {"sin", maker<sin>(), 2.0f, [](float x, float) { return std::sin(x); }},
        {"sqrt", maker<sqrt>(), 1.0f, [](float x, float) { return std::sqrt(x); }},
        {"square", maker<square>(), 1.0f, [](float x, float) { return x * x; }},
        {"sub", maker<sub>(), 0.3f, [](float x, float v) { return x - v; }},
        {"tanh", maker<tanh>(), 2.0f, [](float x, float v) { return std::tanh(v * x); }},
    };

    return rows;
}

TEST(MathOperators, BlocksAndFramesOfOneToFiveChannelsMatchTheFormulas)
{
    for (const auto& row : getOperatorRows())
    {
        SCOPED_TRACE(row.name);
        OpaqueNode n;
        row.create(n);
        setParameter(n, 0, row.v);

        // The same node processes the five channel counts in turn, so nothing may depend on the
        // count of the block before.
        for (int channels = 1; channels <= 5; ++channels)
        {
            Block b(channels, inputs);
            auto d = b.data();
            n.process(d);

            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < d.numSamples; ++i)
                {
                    // Repeats the expression that filled the block, with the same rounding,
                    // because the block itself has been overwritten by now.
                    const auto x = inputs[static_cast<size_t>(i)] + 0.01f * static_cast<float>(c);
                    ASSERT_TRUE(same(b.buffer.getSample(c, i), row.expected(x, row.v)))
                        << channels << " channels, x = " << x << ": " << b.buffer.getSample(c, i);
                }
        }

        // frames clip, like every operation, the same way as blocks
        for (auto x : inputs)
        {
            OpaqueNode::MonoFrame mono{x};
            n.processMonoFrame(mono);
            // The opposite signs tell the two channels apart and bring in inputs such as -0.2 that
            // the list doesn't hold.
            OpaqueNode::StereoFrame stereo{x, -x};
            n.processStereoFrame(stereo);

            ASSERT_TRUE(same(mono[0], row.expected(x, row.v))) << "mono frame, x = " << x;
            ASSERT_TRUE(same(stereo[0], row.expected(x, row.v)) && same(stereo[1], row.expected(-x, row.v)))
                << "stereo frame, x = " << x;
        }
    }
}

TEST(MathOperators, EdgeValuesOfTheFamily)
{
    struct Case
    {
        const char* name;
        std::function<void(OpaqueNode&)> create;
        double v;
        float in, out;
    };

    // The results are written out as numbers, so that an error shared by a node and its formula in
    // the table above would still show. The result of fmod takes the sign of its input: -1.25
    // gives -0.25.
    const Case cases[] = {
        {"pi at its default multiplies by 2 pi", maker<pi>(), 2.0, 1.0f, 6.2831855f},
        {"rect maps 0.5 to 1", maker<rect>(), 0.0, 0.5f, 1.0f},
        {"rect maps 0.4999 to 0", maker<rect>(), 0.0, 0.4999f, 0.0f},
        {"clip 0.5 on 0.8", maker<clip>(), 0.5, 0.8f, 0.5f},
        {"clip 0.5 on -0.8", maker<clip>(), 0.5, -0.8f, -0.5f},
        {"clip 0.5 on 0.2", maker<clip>(), 0.5, 0.2f, 0.2f},
        {"div 0.5 doubles", maker<div>(), 0.5, 0.3f, 0.6f},
        {"fmod 1 on 1.25", maker<fmod>(), 1.0, 1.25f, 0.25f},
        {"fmod 1 on -1.25", maker<fmod>(), 1.0, -1.25f, -0.25f},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        OpaqueNode n;
        c.create(n);
        setParameter(n, 0, c.v);

        float x = c.in;
        float* channels[] = {&x};
        ProcessData d;
        d.data = channels;
        d.numChannels = 1;
        d.numSamples = 1;
        n.process(d);

        OpaqueNode::MonoFrame f{c.in};
        n.processMonoFrame(f);

        // Allows a few units in the last place, since constants such as 6.2831855 are rounded
        // decimals.
        EXPECT_FLOAT_EQ(x, c.out);
        EXPECT_FLOAT_EQ(f[0], c.out);
    }
}

TEST(MathOperators, EveryOperatorRecordsItsIdAsPolyphonic)
{
    // Held from before the first creation until the ids are read, as creating a node is what
    // records its id.
    NodePropertyRegistry::Holder registry;
    OpaqueNode n;
    n.create<OpNode<rect, 1>>();
    n.create<OpNode<add, 256>>();

    const auto ids = registry->getNodeIds("IsPolyphonic");
    EXPECT_TRUE(ids.contains("rect")) << "mono-only operators too";
    EXPECT_TRUE(ids.contains("add"));
    // An id is listed only under the properties it was recorded with, so the add node must not
    // turn up in an unrelated list.
    EXPECT_FALSE(registry->getNodeIds("IsProcessingRunaEvent").contains("add"));
}

TEST(MathOperators, APolyValueOutsideAVoiceReachesAllVoicesAndInsideOneOnlyThat)
{
    // Declared before the node, and so destroyed after it: the node is given a pointer to it in
    // prepare.
    runa::PolyHandler handler(true);
    OpaqueNode n;
    n.create<OpNode<add, 256>>();
    ASSERT_TRUE(n.isPoly);

    PrepareSpecs ps;
    ps.sampleRate = 44100.0;
    ps.blockSize = 16;
    ps.numChannels = 1;
    ps.polyHandler = &handler;
    n.prepare(&ps);

    auto valueIn = [&](int voice)
    {
        runa::PolyHandler::ScopedVoiceSetter vs(&handler, voice);
        // Add on an input of 0 returns the value itself, so the output reads what the given voice
        // holds.
        float x = 0.0f;
        float* channels[] = {&x};
        ProcessData d;
        d.data = channels;
        d.numChannels = 1;
        d.numSamples = 1;
        n.process(d);
        return x;
    };

    // No voice is set at this point, so the value goes to the whole range; the first and the last
    // voice are checked.
    setParameter(n, 0, 0.5);
    EXPECT_EQ(valueIn(0), 0.5f);
    EXPECT_EQ(valueIn(255), 0.5f);

    {
        // The scope has to end before the reads below, which set their own voice.
        runa::PolyHandler::ScopedVoiceSetter vs(&handler, 3);
        setParameter(n, 0, 0.25);
    }

    // Voice 3 has the new value, and its neighbours on both sides still have the earlier one.
    EXPECT_EQ(valueIn(3), 0.25f);
    EXPECT_EQ(valueIn(2), 0.5f);
    EXPECT_EQ(valueIn(4), 0.5f);
}

//==============================================================================

struct MapCase
{
    const char* name;
    float inStart, inEnd, outStart, outEnd;
    // Pairs of an input and its expected output.
    std::vector<std::pair<float, float>> samples;
};

TEST(MathMap, MapsAndLimitsBlocksAndFramesAlike)
{
    // With 0.2..0.6 an input of 0.4 is (0.4 - 0.2) / 0.4 = 0.5 of the way. For the inverted range,
    // 0.5 lies below the start of 1 and gives the output start, 0.2. An input of 1.5 lies 0.5
    // above and goes down by 0.5 * 0.4 to 0, and 2.5 stops after the full 0.4, at -0.2. An empty
    // range gives the output start and doesn't divide by 0.
    const MapCase cases[] = {
        {"defaults limit to 0..1", 0.0f, 1.0f, 0.0f, 1.0f, {{-0.5f, 0.0f}, {0.3f, 0.3f}, {1.5f, 1.0f}}},
        {"0.2..0.6 to 0..1", 0.2f, 0.6f, 0.0f, 1.0f, {{0.4f, 0.5f}, {0.1f, 0.0f}, {0.9f, 1.0f}}},
        {"inverted input range", 1.0f, 0.0f, 0.2f, 0.6f, {{0.5f, 0.2f}, {1.5f, 0.2f - 0.5f * 0.4f}, {2.5f, -0.2f}}},
        {"empty input range", 0.5f, 0.5f, 0.3f, 1.0f, {{0.0f, 0.3f}, {0.9f, 0.3f}}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        OpaqueNode n;
        n.create<map>();
        setParameter(n, map::InputStart, c.inStart);
        setParameter(n, map::InputEnd, c.inEnd);
        setParameter(n, map::OutputStart, c.outStart);
        setParameter(n, map::OutputEnd, c.outEnd);

        for (auto [in, out] : c.samples)
        {
            // Three channels take the path for blocks, but only channel 0 has the exact input, as
            // the others are shifted.
            Block b(3, {in});
            auto d = b.data();
            n.process(d);
            OpaqueNode::StereoFrame f{in, in};
            n.processStereoFrame(f);

            EXPECT_NEAR(b.buffer.getSample(0, 0), out, 1e-6) << "block, in = " << in;
            EXPECT_NEAR(f[1], out, 1e-6) << "frame, in = " << in;
        }
    }
}

TEST(MathMap, TheEditorDrawsBothRangesAndTheirCentres)
{
    OpaqueNode n;
    n.create<map>();
    setParameter(n, map::InputStart, 0.2);
    setParameter(n, map::InputEnd, 0.6);

    // The editor works on the node's auxiliary object, so the opaque node has to outlive it.
    map_editor editor(static_cast<mothernode*>(n.auxObject), nullptr);
    EXPECT_EQ(editor.getWidth(), 256);
    EXPECT_EQ(editor.getHeight(), 100);
    EXPECT_EQ(editor.getRangePath().getBounds(), juce::Rectangle<float>(0.0f, 0.0f, 1.0f, 1.0f));

    // the centre line runs from the input's middle (0.4) to the output's (0.5)
    juce::Path expected;
    // The two lone points in the corners stretch the bounds of the path to the unit square,
    // whatever the slope of the line. As y points down, a value v is drawn at 1 - v, so 0.4 starts
    // at 0.6.
    expected.startNewSubPath(0.0f, 0.0f);
    expected.startNewSubPath(1.0f, 1.0f);
    expected.startNewSubPath(0.0f, 0.6f);
    expected.lineTo(1.0f, 0.5f);
    EXPECT_EQ(editor.getCentrePath().toString(), expected.toString());

    const auto img = runa::test::renderOnBlack(editor, "math_map_editor.png");
    const auto lit = [&img](int x, int y) { return img.getPixelAt(x, y).getBrightness() > 0.4f; };
    // The drawing area is the height of 100 less a margin of 4 on both sides. 0.6 * 92 is 55.2, so
    // the line starts at y = 4 + 55 = 59.
    EXPECT_TRUE(lit(4, 4 + juce::roundToInt(0.6f * 92.0f))) << "the centre line starts at 1 - 0.4";
    EXPECT_FALSE(lit(128, 10));
}

//==============================================================================

using TableLut = complex_data_lut<512>;
using PackLut = complex_data_lut<0>;

/** Descriptor of plain values, without a data object. */
kolt::ExternalData valuesOf(std::vector<float>& v, kolt::ExternalData::DataType t)
{
    // Only points at the vector's samples, so the vector must stay alive and keep its size while a
    // node uses the descriptor.
    kolt::ExternalData d;
    d.dataType = t;
    d.numSamples = static_cast<int>(v.size());
    d.numChannels = 1;
    d.data = v.data();
    return d;
}

float lookupOf(OpaqueNode& n, float x)
{
    OpaqueNode::MonoFrame f{x};
    n.processMonoFrame(f);
    return f[0];
}

TEST(MathLookup, TableAndSliderPackInterpolateAndHoldTheirEnds)
{
    std::vector<float> ramp(512);

    // Point i has the value i, so a lookup returns its own position in the table.
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<float>(i);

    OpaqueNode table;
    table.create<TableLut>();
    table.setExternalData(valuesOf(ramp, kolt::ExternalData::DataType::Table), 0);

    // The position is x * 512, so 0.5 lands on point 256. An input of 1 would be position 512, one
    // past the last point, and is held at 511.
    EXPECT_EQ(lookupOf(table, 0.5f), 256.0f);
    EXPECT_EQ(lookupOf(table, 1.0f), 511.0f);
    EXPECT_EQ(lookupOf(table, 7.0f), 511.0f);
    // Position -1 is held at the first point. Between -1 and 0 the line through points 0 and 1 is
    // continued, which is why the next but one check gives -0.5.
    EXPECT_EQ(lookupOf(table, -1.0f / 512.0f), 0.0f);
    EXPECT_EQ(lookupOf(table, -3.0f), 0.0f);
    EXPECT_FLOAT_EQ(lookupOf(table, -0.5f / 512.0f), -0.5f) << "the first segment extends below 0";
    EXPECT_TRUE(std::isnan(lookupOf(table, std::numeric_limits<float>::quiet_NaN())));
    EXPECT_EQ(lookupOf(table, std::numeric_limits<float>::infinity()), 511.0f);

    // Interpolating between equal points must return exactly their value, and so must both held
    // ends.
    std::vector<float> constant(512, 0.3f);
    table.setExternalData(valuesOf(constant, kolt::ExternalData::DataType::Table), 0);
    EXPECT_EQ(lookupOf(table, 0.77f), 0.3f);
    EXPECT_EQ(lookupOf(table, -2.0f), 0.3f);

    // The position scales with the number of sliders: 0.25 * 4 is slider 1, 0.375 * 4 = 1.5 lies
    // midway between 1 and 0, and 1.0 is held at slider 3.
    std::vector<float> pack{0.0f, 1.0f, 0.0f, 1.0f};
    OpaqueNode p;
    p.create<PackLut>();
    p.setExternalData(valuesOf(pack, kolt::ExternalData::DataType::SliderPack), 0);

    EXPECT_EQ(lookupOf(p, 0.25f), 1.0f);
    EXPECT_EQ(lookupOf(p, 0.375f), 0.5f);
    EXPECT_EQ(lookupOf(p, 1.0f), 1.0f);

    std::vector<float> one{0.7f};
    // Replaces the four sliders in the same node, so the number of points must follow the new
    // data. With one slider there is no second point to interpolate to.
    p.setExternalData(valuesOf(one, kolt::ExternalData::DataType::SliderPack), 0);
    EXPECT_EQ(lookupOf(p, 0.9f), 0.7f) << "one slider";
}

TEST(MathLookup, WithoutDataOrWhileAWriterHoldsTheLockTheSignalPasses)
{
    OpaqueNode p;
    p.create<PackLut>();
    EXPECT_EQ(lookupOf(p, 0.42f), 0.42f) << "no data yet";

    juce::ReferenceCountedObjectPtr<runa::SliderPackData> pack(new runa::SliderPackData());
    p.setExternalData(kolt::ExternalData(pack.get(), 0), 0);
    ASSERT_EQ(static_cast<PackLut*>(p.getObjectPtr())->getNumPoints(), 16);

    // The first flag tells this thread that the lock is held, the second tells the writer to let
    // go. Without them the lookup could run before the lock is taken or after it is released.
    std::atomic<bool> locked{false}, release{false};
    std::thread writer(
        [&]
        {
            runa::ReadWriteSpinLock::ScopedWriteLock sl(pack->getDataLock());
            locked = true;

            while (!release.load())
                std::this_thread::yield();
        });

    while (!locked.load())
        std::this_thread::yield();

    // The lookup must not wait for the lock: the writer lets go only after the next line, so
    // waiting here would hang the test.
    EXPECT_EQ(lookupOf(p, 0.42f), 0.42f) << "another thread writes the pack";
    release = true;
    // Once the writer has ended its lock is gone, so the next lookup reads the pack again.
    writer.join();

    // 0.42 * 16 is 6.72, between sliders 6 and 7; with equal values the result is exactly that of
    // slider 6.
    EXPECT_EQ(lookupOf(p, 0.42f), pack->getValue(6)) << "the pack's sliders are all equal";
}

TEST(MathLookup, TheFirstSampleIsShownOnTheDataObject)
{
    struct Case
    {
        const char* name;
        bool table;
        float x0;
        float shown;
    };

    // A pack shows the slider position, held to 0..15, so 0.5 gives 0.5 * 16 = 8. A table shows
    // the input itself, held to 0..1.
    const Case cases[] = {
        {"pack of 16 at 1", false, 1.0f, 15.0f},    {"pack of 16 at 0.5", false, 0.5f, 8.0f},
        {"pack of 16 below 0", false, -0.3f, 0.0f}, {"table above 1", true, 1.7f, 1.0f},
        {"table at 0.25", true, 0.25f, 0.25f},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        OpaqueNode n;
        // Belongs to the slot inside the node and is only borrowed here, so the node has to stay
        // alive until the check.
        runa::ComplexDataUIBase* data = nullptr;

        if (c.table)
        {
            n.create<wrap::data<TableLut, data::dynamic::table>>();
            data = static_cast<wrap::data<TableLut, data::dynamic::table>*>(n.getObjectPtr())->slot.getCurrentData();
        }
        else
        {
            n.create<wrap::data<PackLut, data::dynamic::sliderpack>>();
            data =
                static_cast<wrap::data<PackLut, data::dynamic::sliderpack>*>(n.getObjectPtr())->slot.getCurrentData();
        }

        // The second sample is 0, so a node that showed its last sample would fail the cases that
        // expect something else.
        Block b(2, {c.x0, 0.0f});
        auto d = b.data();
        n.process(d);
        EXPECT_FLOAT_EQ(data->getUpdater().getLastDisplayValue(), c.shown);
    }
}

TEST(MathLookup, TheWrappedSlotHandsItsEmbeddedDataAtOnce)
{
    OpaqueNode n;
    n.create<wrap::data<TableLut, data::dynamic::table>>();
    auto& w = *static_cast<wrap::data<TableLut, data::dynamic::table>*>(n.getObjectPtr());

    // No data is set in this test: the wrapper must have passed on its own table by the time
    // create returns.
    EXPECT_EQ(w.obj.externalData.dataType, kolt::ExternalData::DataType::Table);
    EXPECT_EQ(w.obj.getNumPoints(), 512);
    EXPECT_EQ(w.getDataSlot(), &w.slot);
    // The offset is the distance in bytes from the wrapper to its slot. The extra parentheses keep
    // the comma between the template arguments from splitting the macro's arguments.
    EXPECT_EQ((wrap::data<TableLut, data::dynamic::table>::getSlotOffset(&w)),
              reinterpret_cast<char*>(&w.slot) - reinterpret_cast<char*>(&w));

    // the default table is the line from (0, 0) to (1, 1)
    EXPECT_NEAR(lookupOf(n, 0.5f), 0.5f, 0.01f);
    // A plain lookup has one state for all voices, no parameters of its own and no auxiliary
    // object for an editor.
    EXPECT_FALSE(n.isPoly);
    EXPECT_EQ(n.getNumParameters(), 0);
    EXPECT_EQ(n.auxObject, nullptr);
}

} // namespace
} // namespace math
} // namespace weavenet
