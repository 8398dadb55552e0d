/*
 * Checks the table behind the editor: its list of points, the 512 entry lookup rendered from them,
 * the text form of its state and the calls its listeners get. Points are x, y and curve, where the
 * curve bends the segment that ends at the point. Entry i stands for x = i / 511, whereas an
 * interpolated read at position p looks at index p * 512. Most tests set points first and then
 * compare the flattened point list or the lookup with values worked out by hand.
 */
#include "ui/data/Table.h"
#include "core/util/MemoryBlockText.h"
#include "ui/data/FilterDataObject.h"
#include "ui/data/MultiChannelAudioBuffer.h"
#include "ui/data/SimpleRingBuffer.h"
#include "ui/data/SliderPackData.h"

#include "tests/core/threads/MessageLoopHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace runa
{
namespace
{

using Point = Table::CurvePoint;

// Keeps the calls in order, so that comparing the lists finds missing, repeated and extra calls
// alike. It has to be removed from the table before it is destroyed.
struct PointRecorder : public Table::Listener
{
    void pointsChanged(int index) override { indexes.push_back(index); }
    void displayValueChanged(float p) override { positions.push_back(p); }

    std::vector<int> indexes;
    std::vector<float> positions;
};

// Flattens the points to x, y, curve, x, y, curve and so on, which lets two tables be compared
// exactly with ==.
std::vector<float> pointValues(const Table& t)
{
    std::vector<float> v;

    for (const auto& p : t.copyPoints())
    {
        v.push_back(p.x);
        v.push_back(p.y);
        v.push_back(p.curve);
    }

    return v;
}

juce::Array<Point> points(std::initializer_list<Point> l)
{
    juce::Array<Point> a;

    for (const auto& p : l)
        a.add(p);

    return a;
}

// Encodes raw floats without going through a table, so it can also build states with incomplete
// points, NaN or infinite values. Three floats make one point.
juce::String stateOf(std::initializer_list<float> values)
{
    std::vector<float> v(values);
    return MemoryBlockText::encode(v.data(), v.size() * sizeof(float));
}

// The state of the peak (0, 0), (0.5, 1), (1, 0) with all curves at 0.5. Export, import and the
// array conversion are compared with this literal, so a changed format is noticed even when writer
// and reader still agree with each other.
const juce::String peakState = "36...............vO....+....9C...vO...f+.........vO";

TEST(Table, DefaultShapedTablesExportTheEmptyState)
{
    SampleLookupTable t;
    EXPECT_EQ(t.exportData(), "");

    // No segment ends at the first point, so its curve has no effect and must not keep a default
    // shaped table from exporting the empty state. The last point's curve does count, as the 0.4
    // below shows.
    for (float firstCurve : {0.0f, 0.3f, 1.0f})
    {
        t.replacePoints(points({{0.0f, 0.0f, firstCurve}, {1.0f, 1.0f, 0.5f}}));
        EXPECT_EQ(t.exportData(), "") << firstCurve;
    }

    t.replacePoints(points({{0.0f, 0.0f, 0.5f}, {1.0f, 1.0f, 0.4f}}));
    EXPECT_NE(t.exportData(), "");

    // The table is moved away from the default first, so that restoring the empty state has
    // something to change.
    t.replacePoints(points({{0.0f, 0.1f, 0.5f}, {0.5f, 1.0f, 0.5f}, {1.0f, 0.0f, 0.5f}}));
    EXPECT_TRUE(t.restoreData(""));
    EXPECT_EQ(pointValues(t), (std::vector<float>{0, 0, 0.5f, 1, 1, 0.5f}));
    EXPECT_FLOAT_EQ(t.readData()[511], 1.0f);
}

TEST(Table, PeakStateHasKnownTextAndRendersATriangle)
{
    SampleLookupTable t;
    t.replacePoints(points({{0.0f, 0.0f, 0.5f}, {0.5f, 1.0f, 0.5f}, {1.0f, 0.0f, 0.5f}}));
    EXPECT_EQ(t.exportData(), peakState);

    const auto* d = t.readData();
    const auto peak = std::max_element(d, d + 512) - d;
    // The peak at x 0.5 falls on index 0.5 * 511 = 255.5, midway between two entries, so either of
    // them may hold the maximum.
    EXPECT_TRUE(peak == 255 || peak == 256) << peak;
    EXPECT_NEAR(d[0], 0.0f, 1e-5f);
    EXPECT_NEAR(d[511], 0.0f, 1e-5f);
    // The line rises from 0 to 1 over 255.5 entries, giving 128 / 255.5, about 0.501. Entry 383 is
    // as far from the end as 128 is from the start and holds the same value.
    EXPECT_NEAR(d[128], 128.0f / 255.5f, 1e-3f);
    EXPECT_NEAR(d[383], (511.0f - 383.0f) / 255.5f, 1e-3f);

    SampleLookupTable restored;
    EXPECT_TRUE(restored.fromBase64String(peakState));
    EXPECT_EQ(pointValues(restored), pointValues(t));
    EXPECT_TRUE(std::equal(d, d + 512, restored.readData()));
}

TEST(Table, SetTablePointClampsAndKeepsTheEdgePositions)
{
    struct Case
    {
        int index;
        Point input;
        std::vector<float> expected;
    };

    // The edge points ignore the given x: index 0 stays at 0 despite 0.7, and index 2 at 1 despite
    // 0.3. Height and curve are limited to 0 .. 1, so 2.0 becomes 1 and -1.0 becomes 0. Indexes 5
    // and -1 leave the points alone.
    const Case cases[] = {
        {0, {0.7f, 0.2f, 0.5f}, {0, 0.2f, 0.5f, 0.5f, 1, 0.5f, 1, 0, 0.5f}},
        {2, {0.3f, 2.0f, -1.0f}, {0, 0, 0.5f, 0.5f, 1, 0.5f, 1, 1, 0}},
        {1, {0.8f, -0.5f, 0.25f}, {0, 0, 0.5f, 0.8f, 0, 0.25f, 1, 0, 0.5f}},
        {5, {0.5f, 0.5f, 0.5f}, {0, 0, 0.5f, 0.5f, 1, 0.5f, 1, 0, 0.5f}},
        {-1, {0.5f, 0.5f, 0.5f}, {0, 0, 0.5f, 0.5f, 1, 0.5f, 1, 0, 0.5f}},
    };

    for (const auto& c : cases)
    {
        SampleLookupTable t;
        t.replacePoints(points({{0.0f, 0.0f, 0.5f}, {0.5f, 1.0f, 0.5f}, {1.0f, 0.0f, 0.5f}}));

        PointRecorder r;
        t.addListener(&r);
        t.setTablePoint(c.index, c.input.x, c.input.y, c.input.curve);

        EXPECT_EQ(pointValues(t), c.expected) << c.index;

        // sent at once, also for an index outside the list
        EXPECT_EQ(r.indexes, std::vector<int>{c.index});
        // The recorder is declared after the table and so destroyed first; the table must not hold
        // on to it until then.
        t.removeListener(&r);
    }
}

TEST(Table, CurveValueBendsTheSegment)
{
    struct Case
    {
        float curve;
        int expectedSign; // of (middle value - 0.5)
    };

    const Case cases[] = {{0.5f, 0}, {0.49f, -1}, {0.0f, -1}, {1.0f, 1}};

    for (const auto& c : cases)
    {
        SampleLookupTable t;
        t.setTablePoint(1, 1.0f, 1.0f, c.curve);
        // The position is multiplied by 512, so this reads index 255.5, the exact middle of 0 ..
        // 511, where a straight line gives 0.5.
        const auto middle = t.getInterpolatedValue(0.5 * 511.0 / 512.0, juce::dontSendNotification);

        if (c.expectedSign == 0)
        {
            // A curve of 0.5 has to leave the segment straight, which a sample of every 37th entry
            // checks against i / 511.
            for (int i = 0; i < 512; i += 37)
                EXPECT_NEAR(t.readData()[i], static_cast<float>(i) / 511.0f, 1e-4f) << i;
        }
        else
        {
            // Multiplying by the expected sign turns both directions into one check: for curve 0
            // the middle lies below 0.5, and negative times -1 is positive.
            EXPECT_GT((middle - 0.5f) * static_cast<float>(c.expectedSign), 0.0f) << c.curve;
        }
    }

    // 0.49 bends only slightly
    SampleLookupTable slight;
    slight.setTablePoint(1, 1.0f, 1.0f, 0.49f);
    EXPECT_NEAR(slight.readData()[256], 256.0f / 511.0f, 0.02f);
}

TEST(Table, ValueAfterTheLastPointIsHeld)
{
    SampleLookupTable t;
    // The last point lies at x 0.5, index 255.5, so from entry 256 on there is no segment left and
    // its height 0.8 has to be held.
    t.replacePoints(points({{0.0f, 0.2f, 0.5f}, {0.5f, 0.8f, 0.5f}}));

    const auto* d = t.readData();
    EXPECT_NEAR(d[0], 0.2f, 1e-5f);

    for (int i = 256; i < 512; ++i)
        ASSERT_FLOAT_EQ(d[i], 0.8f) << i;
}

TEST(Table, AddedPointsAreSortedAndRenderedInXOrder)
{
    SampleLookupTable t;
    // The right point is added first, so a table that kept the order of the calls would fail here.
    t.addTablePoint(0.75f, 1.0f);
    t.addTablePoint(0.25f, 0.0f);

    std::vector<float> xs;

    for (const auto& p : t.copyPoints())
        xs.push_back(p.x);

    EXPECT_EQ(xs, (std::vector<float>{0.0f, 0.25f, 0.75f, 1.0f}));
    // Halfway between (0.25, 0) and (0.75, 1) the line is at 0.5. At 0.9 both neighbouring points
    // have the height 1.
    EXPECT_NEAR(t.getInterpolatedValue(0.5, juce::dontSendNotification), 0.5f, 0.01f);
    EXPECT_NEAR(t.getInterpolatedValue(0.9, juce::dontSendNotification), 1.0f, 0.01f);
}

TEST(Table, PointsOfOneXKeepTheOrderTheStateGivesThem)
{
    // many points on few x positions, out of order: enough that a sort which
    // is not stable reorders the points of one x
    std::vector<float> values;

    for (int i = 0; i < 300; ++i)
    {
        // For i = 0 .. 4 this gives 0, 0.5, 1, 0.25, 0.75 and then repeats, so 60 points share
        // each of five x positions.
        values.push_back(static_cast<float>((i * 7) % 5) / 4.0f);
        // The height grows with i and so marks each point's place in the state; among points of
        // one x it has to keep rising after the sort.
        values.push_back(static_cast<float>(i) / 300.0f);
        values.push_back(0.5f);
    }

    SampleLookupTable t;
    ASSERT_TRUE(t.restoreData(MemoryBlockText::encode(values.data(), values.size() * sizeof(float))));

    const auto restored = pointValues(t);
    ASSERT_EQ(restored.size(), values.size());

    // Starts at the second point and compares each point with the one before it, three floats
    // back.
    for (size_t i = 3; i < restored.size(); i += 3)
    {
        ASSERT_LE(restored[i - 3], restored[i]) << "x in order";

        if (restored[i - 3] == restored[i])
        {
            EXPECT_LT(restored[i - 2], restored[i + 1]) << "points of one x in the state's order, at " << i / 3;
        }
    }

    SampleLookupTable copy;
    // The exported state is already sorted, so loading it again must change neither the points nor
    // the lookup.
    ASSERT_TRUE(copy.restoreData(t.exportData()));
    EXPECT_EQ(copy.exportData(), t.exportData());
    EXPECT_EQ(std::vector<float>(copy.readData(), copy.readData() + 512),
              std::vector<float>(t.readData(), t.readData() + 512));
}
TEST(Table, BrokenStatesAreRefusedAndChangeNothing)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();

    struct Case
    {
        juce::String text;
        const char* why;
    };

    // Each text fails for another reason: the encoding, its length, a count of floats below the
    // three of a point, or values that cannot be rendered.
    const Case cases[] = {
        {"garbage", "not the text form"},
        {peakState.dropLastCharacters(1), "one character short"},
        {stateOf({0.0f, 0.5f}), "no complete point"},
        {stateOf({0.0f, nan, 0.5f, 1.0f, 1.0f, 0.5f}), "NaN value"},
        {stateOf({0.0f, 0.0f, 0.5f, 1.0f, inf, 0.5f}), "infinite value"},
        {stateOf({0.0f, 0.0f, 0.5f, 1.0f, 1.0f, 1.0e9f}), "curve too far out to flatten"},
    };

    for (const auto& c : cases)
    {
        SampleLookupTable t;
        t.replacePoints(points({{0.0f, 0.0f, 0.5f}, {0.5f, 1.0f, 0.5f}, {1.0f, 0.0f, 0.5f}}));
        const auto before = pointValues(t);
        // A copy, because readData gives a pointer into the table, and comparing the table with
        // itself would prove nothing.
        const std::vector<float> lookupBefore(t.readData(), t.readData() + 512);

        PointRecorder r;
        t.addListener(&r);

        EXPECT_FALSE(t.fromBase64String(c.text)) << c.why;
        EXPECT_EQ(pointValues(t), before) << c.why;
        EXPECT_EQ(std::vector<float>(t.readData(), t.readData() + 512), lookupBefore) << c.why;
        // A refused state must not be announced either, or listeners would react to a change that
        // never happened.
        EXPECT_TRUE(r.indexes.empty()) << c.why;
        EXPECT_TRUE(Table::pointArrayFromBase64(c.text).isUndefined()) << c.why;

        t.removeListener(&r);
    }
}

TEST(Table, StateKeepsUncheckedValuesAndSinglePoints)
{
    SampleLookupTable t;
    // Unlike setTablePoint, addTablePoint does not limit the height, so 1.5 is stored and has to
    // survive the way through the text.
    t.addTablePoint(0.5f, 1.5f, 0.2f);
    const auto text = t.exportData();

    SampleLookupTable copy;
    ASSERT_TRUE(copy.restoreData(text));
    EXPECT_EQ(pointValues(copy), pointValues(t));

    // a single point gives a constant curve
    ASSERT_TRUE(copy.restoreData(stateOf({0.3f, 0.6f, 0.5f})));
    // Loading adds no edge points: the only point stays at x 0.3, and its height 0.6 fills the
    // lookup on both sides.
    EXPECT_EQ(copy.getNumPoints(), 1);
    EXPECT_FLOAT_EQ(copy.readData()[0], 0.6f);
    EXPECT_FLOAT_EQ(copy.readData()[511], 0.6f);
}

// Members are destroyed in reverse order: the recorder goes first, which is why the destructor
// removes it, and the updater goes last, after the table attached to it.
struct TableEvents : public ::testing::Test
{
    TableEvents()
    {
        t.attachUpdater(&updater);
        t.addListener(&recorder);
    }

    ~TableEvents() override { t.removeListener(&recorder); }

    PooledUIUpdater updater;
    SampleLookupTable t;
    PointRecorder recorder;
};

TEST_F(TableEvents, SuspendedUpdatesArriveAsOneGraphChange)
{
    const float before = t.readData()[256];

    {
        // While the suspender lives, edits reach the point list but neither the listeners nor the
        // lookup, which keeps its old entries.
        Table::ScopedUpdateSuspender s(t);
        t.setTablePoint(1, 1.0f, 0.0f, 0.5f);
        t.addTablePoint(0.5f, 1.0f);
        EXPECT_TRUE(recorder.indexes.empty());
        EXPECT_FLOAT_EQ(t.readData()[256], before);
    }

    // The lookup is rendered as the scope ends, before the message loop runs; only the listener
    // call comes later. With the peak at index 255.5, entry 256 is about 0.998.
    EXPECT_NEAR(t.readData()[256], 1.0f, 0.01f);
    ASSERT_TRUE(test::runMessageLoopUntil([this]() { return !recorder.indexes.empty(); }));
    // Two edits arrive as a single call with index -1, which stands for the whole graph and not
    // for one point.
    EXPECT_EQ(recorder.indexes, std::vector<int>{-1});

    // edits after the suspender send again
    t.setTablePoint(0, 0.0f, 0.5f, 0.5f);
    EXPECT_EQ(recorder.indexes, (std::vector<int>{-1, 0}));
}

TEST_F(TableEvents, InterpolatedReadsReportTheirPosition)
{
    // A read without notification must leave no trace in the recorded positions.
    t.getInterpolatedValue(0.25, juce::dontSendNotification);
    EXPECT_TRUE(recorder.positions.empty());

    t.getInterpolatedValue(0.25, juce::sendNotificationSync);
    ASSERT_FALSE(recorder.positions.empty());
    EXPECT_FLOAT_EQ(recorder.positions.front(), 0.25f);
    EXPECT_FLOAT_EQ(t.getUpdater().getLastDisplayValue(), 0.25f);
}

TEST(SampleLookupTable, InterpolatesBetweenEntriesAndClampsOutside)
{
    SampleLookupTable t;
    // The end height 0.2 differs from the start height 0, so reads limited to the wrong side are
    // noticed.
    t.replacePoints(points({{0.0f, 0.0f, 0.5f}, {0.5f, 1.0f, 0.5f}, {1.0f, 0.2f, 0.5f}}));
    const auto* d = t.readData();

    struct Case
    {
        double position;
        float expected;
    };

    // Positions count in 512ths: 100.25 / 512 reads a quarter of the way from entry 100 to 101.
    // Values below 0 and NaN give the first entry, and 511 / 512 and above give the last.
    const Case cases[] = {
        {-1.0, d[0]},
        {0.0, d[0]},
        {std::numeric_limits<double>::quiet_NaN(), d[0]},
        {0.5, d[256]},
        {100.25 / 512.0, 0.75f * d[100] + 0.25f * d[101]},
        {511.0 / 512.0, d[511]},
        {2.0, d[511]},
    };

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(t.getInterpolatedValue(c.position, juce::dontSendNotification), c.expected) << c.position;
}

TEST(Table, DefaultTextValueRoundsToEven)
{
    // Halves go to the even neighbour: 12.5 becomes 12, whereas 37.5 becomes 38.
    const std::pair<float, const char*> cases[] = {
        {0.5f, "50%"}, {0.125f, "12%"}, {0.375f, "38%"}, {1.0f, "100%"}, {0.0f, "0%"}, {-0.25f, "-25%"},
    };

    for (const auto& c : cases)
        EXPECT_EQ(Table::getDefaultTextValue(c.first), c.second) << c.first;

    SampleLookupTable t;
    EXPECT_EQ(t.formatY(0.5f), "50%");

    // An empty converter does not bring back the percent text; the value is then written with two
    // decimals.
    t.setYTextConverter({});
    t.setXTextConverter([](float v) { return juce::String(v * 10.0f, 1) + " s"; });
    EXPECT_EQ(t.formatY(0.5f), "0.50");
    EXPECT_EQ(t.formatX(0.5f), "5.0 s");
}

TEST(Table, PointArraysConvertToAndFromTheState)
{
    juce::Array<juce::var> peak;
    peak.add(juce::Array<juce::var>{0.0, 0.0, 0.5});
    // An element that is not an array is skipped, so the four elements still give the three points
    // of the peak.
    peak.add("not a point");
    peak.add(juce::Array<juce::var>{0.5, 1.0, 0.5});
    peak.add(juce::Array<juce::var>{1.0, 0.0, 0.5});

    EXPECT_EQ(Table::base64FromPointArray(peak), peakState);

    const auto back = Table::pointArrayFromBase64(peakState);
    ASSERT_EQ(back.size(), 3);
    EXPECT_EQ(static_cast<float>(back[1][0]), 0.5f);
    EXPECT_EQ(static_cast<float>(back[1][1]), 1.0f);

    // missing elements count as 0, no clamping, no empty-state shortcut
    juce::Array<juce::var> partial;
    partial.add(juce::Array<juce::var>{2.0});
    EXPECT_EQ(Table::base64FromPointArray(partial), stateOf({2.0f, 0.0f, 0.0f}));
    // An empty list gives the text of an empty block and not the empty string, which is kept for
    // the default shape.
    EXPECT_EQ(Table::base64FromPointArray(juce::Array<juce::var>{}), "0.");
}

TEST(Table, DataObjectsAreCreatedByKind)
{
    using Check = bool (*)(ComplexDataUIBase*);

    struct Case
    {
        int kind;
        Check isExpectedClass;
    };

    const Case cases[] = {
        {0, [](ComplexDataUIBase* d) { return dynamic_cast<SampleLookupTable*>(d) != nullptr; }},
        {1, [](ComplexDataUIBase* d) { return dynamic_cast<SliderPackData*>(d) != nullptr; }},
        {2, [](ComplexDataUIBase* d) { return dynamic_cast<MultiChannelAudioBuffer*>(d) != nullptr; }},
        {3, [](ComplexDataUIBase* d) { return dynamic_cast<FilterDataObject*>(d) != nullptr; }},
        {4, [](ComplexDataUIBase* d) { return dynamic_cast<SimpleRingBuffer*>(d) != nullptr; }},
    };

    for (const auto& c : cases)
    {
        // The Ptr takes the new object over, so it is released at the end of each pass.
        ComplexDataUIBase::Ptr d = createComplexDataObject(c.kind);
        ASSERT_NE(d, nullptr) << c.kind;
        EXPECT_TRUE(c.isExpectedClass(d.get())) << c.kind;
    }

    // Kinds outside 0 .. 4 give null instead of some default object, so callers have to check the
    // result.
    for (int other : {-1, 5, 6, 100})
        EXPECT_EQ(ComplexDataUIBase::Ptr(createComplexDataObject(other)), nullptr) << other;
}

} // namespace
} // namespace runa
