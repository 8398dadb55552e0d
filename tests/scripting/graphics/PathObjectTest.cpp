/*
 * Exercises the script-facing path object through loosely typed script values, since scripts may
 * pass numbers, strings or short arrays where points and areas are expected. Fresh paths come from
 * make(), and most results are compared as text: bounds() prints x, y, width and height as JSON,
 * and toString() gives the path's elements. The tests move from malformed input, through the
 * serialised forms, to queries and stroking, where some cases matter as much for ending at all as
 * for their values.
 */
#include "scripting/graphics/PathObject.h"

#include <gtest/gtest.h>

#include <limits>

namespace runa
{
namespace
{

using PathObject = ScriptingObjects::PathObject;
using Array = juce::Array<juce::var>;

using Ptr = juce::ReferenceCountedObjectPtr<PathObject>;

// The raw pointer becomes a Ptr on return, so the reference count owns the object and frees it
// with the last handle.
Ptr make()
{
    return new PathObject(nullptr);
}

// Comparing text rather than doubles lets one string cover all four numbers; the second argument
// of toString keeps the JSON on a single line.
juce::String bounds(const Ptr& p)
{
    return juce::JSON::toString(p->getBounds(1.0), true);
}

TEST(PathObject, EmptySubPathsFixTheBoundsAndBadNumbersBecomeZero)
{
    auto p = make();
    p->startNewSubPath(0, 0);
    // This sub-path draws nothing, yet its start point counts. The only line spans 40 to 60 by 20
    // to 30, so the width of 100 and height of 50 can come only from here.
    p->startNewSubPath(100, 50);
    p->startNewSubPath(40, 20);
    p->lineTo(60, 30);
    EXPECT_EQ(bounds(p), "[0.0, 0.0, 100.0, 50.0]");

    const auto inf = std::numeric_limits<double>::infinity();
    auto q = make();
    // Infinity becomes 0 and so does the NaN below, which leaves a line from (0, 10) to (0, 20): x
    // 0, y 10, width 0, height 10.
    q->startNewSubPath(inf, 10);
    q->lineTo(std::numeric_limits<double>::quiet_NaN(), 20);
    EXPECT_EQ(bounds(q), "[0.0, 10.0, 0.0, 10.0]");
}

TEST(PathObject, ClosingAddsOneMarkerAndNeverToAnEmptyPath)
{
    auto p = make();
    p->closeSubPath();
    EXPECT_EQ(p->toString(), "");

    p->startNewSubPath(0, 0);
    p->lineTo(10, 0);
    p->closeSubPath();
    // The repeated close must leave the text with a single "z".
    p->closeSubPath();
    EXPECT_EQ(p->toString(), "m 0 0 l 10 0 z");
}

TEST(PathObject, MalformedPairsReadAsZeroAndFlagsAsSquareCorners)
{
    struct Case
    {
        const char* name;
        std::function<void(Ptr&)> build;
        const char* expectedBounds;
    };

    const Case cases[] = {
        {"cubic with numbers for pairs",
         [](Ptr& p)
         {
             p->startNewSubPath(10, 10);
             // Neither control value is an array, so both control points land on the origin.
             // Bounds include control points, hence 0 to 20 although the curve runs from (10, 10)
             // to (20, 20).
             p->cubicTo(5, juce::var(), 20, 20);
         },
         "[0.0, 0.0, 20.0, 20.0]"},
        {"cubic with one-element pairs",
         [](Ptr& p)
         {
             p->startNewSubPath(10, 10);
             // A missing second element reads as 0: the control points are (30, 0) and (0, 0), so
             // x reaches 30 while y reaches only the end point's 20.
             p->cubicTo(Array{30}, Array{}, 20, 20);
         },
         "[0.0, 0.0, 30.0, 20.0]"},
        {"triangle of short pairs",
         [](Ptr& p) {
             // The corners read as (10, 0), (10, 10) and (0, 0).
             p->addTriangle(Array{10}, Array{10, 10}, "x");
         },
         "[0.0, 0.0, 10.0, 10.0]"},
        {"quadrilateral of mixed pairs",
         [](Ptr& p) {
             // The corners read as (5, 5), (15, 5), (0, 0) and (5, 0); the extra 99 is ignored.
             p->addQuadrilateral(Array{5, 5}, Array{15, 5, 99}, juce::var(), Array{5});
         },
         "[0.0, 0.0, 15.0, 5.0]"},
    };

    for (const auto& tc : cases)
    {
        auto p = make();
        tc.build(p);
        EXPECT_EQ(bounds(p), tc.expectedBounds) << tc.name;
    }

    // flags: missing ones are false, so those corners stay square
    auto p = make();
    // The second flag is the top right corner. With a corner size of 8 its arc is centred on (12,
    // 8), and (19.5, 0.5) is about 10.6 away from that, so it falls outside the shape.
    p->addRoundedRectangleCustomisable(Array{0, 0, 20, 20}, Array{8, 8}, Array{false, true});
    EXPECT_TRUE(p->contains(Array{0.5, 19.5})) << "bottom left square";
    EXPECT_FALSE(p->contains(Array{19.5, 0.5})) << "top right round";

    auto noFlags = make();
    // Here the corner size is a plain number and the flags are no array at all, which counts as
    // every flag missing.
    noFlags->addRoundedRectangleCustomisable(Array{0, 0, 20, 20}, 8, "none");
    EXPECT_TRUE(noFlags->contains(Array{0.5, 0.5}));
    EXPECT_TRUE(noFlags->contains(Array{19.5, 19.5}));
}

TEST(PathObject, ShapesOfTooFewCornersAndBadAreasAddNothingVisible)
{
    struct Case
    {
        const char* name;
        std::function<void(Ptr&)> build;
        juce::String expected; // the path as text
    };

    // Gives the text of a polygon with a whole number of sides, so the fractional case can be
    // compared with it.
    const auto polygon = [](int sides)
    {
        auto p = make();
        p->addPolygon(Array{10, 10}, sides, 5, 0);
        return p->toString();
    };

    const Case cases[] = {
        {"polygon of one side",
         [](Ptr& p) {
             p->addPolygon(Array{10, 10}, 1, 5, 0);
         },
         ""},
        {"star of one point",
         [](Ptr& p) {
             p->addStar(Array{10, 10}, 1, 2, 5, 0);
         },
         ""},
        {"polygon of 2.9 sides",
         [](Ptr& p) {
             // The count is cut to 2, not rounded to 3.
             p->addPolygon(Array{10, 10}, 2.9, 5, 0);
         },
         polygon(2)},
        {"a number as data", [](Ptr& p) { p->loadFromData(5); }, ""},
    };

    for (const auto& tc : cases)
    {
        auto p = make();
        tc.build(p);
        EXPECT_EQ(p->toString(), juce::String(tc.expected)) << tc.name;
    }

    // Without this check the 2.9 case could pass with two empty strings.
    EXPECT_NE(polygon(2), "");

    // a short area is the empty rectangle at the origin
    auto rect = make();
    rect->addRectangle(Array{5, 5, 5});
    EXPECT_EQ(bounds(rect), "[0.0, 0.0, 0.0, 0.0]");

    // a point that is no array tests the origin
    auto box = make();
    // The box spans -5 to 5 on both axes and so holds the origin, the point that "nonsense" is
    // read as.
    box->addRectangle(Array{-5, -5, 10, 10});
    EXPECT_TRUE(box->contains("nonsense"));
    box->loadFromData(5);
    EXPECT_EQ(bounds(box), "[-5.0, -5.0, 10.0, 10.0]");
}

TEST(PathObject, SerialisedFormsReadBack)
{
    auto empty = make();
    const auto emptyText = empty->toBase64();
    EXPECT_TRUE(emptyText.startsWith("2.")) << emptyText;
    // The text is the byte count, a dot and then six bits per character: two bytes are 16 bits,
    // which take three characters, five in all with "2.".
    EXPECT_EQ(emptyText.length(), 5);

    auto p = make();
    p->addRectangle(Array{0, 0, 10, 5});
    p->addArc(Array{20, 0, 10, 10}, 0, 1.5);

    auto fromText = make();
    fromText->loadFromData(p->toBase64());
    EXPECT_EQ(fromText->toString(), p->toString());

    juce::MemoryOutputStream mos;
    p->getPath().writePathToStream(mos);
    Array bytes;

    // Going through uint8 keeps each value within 0 to 255; a signed char could turn high bytes
    // negative.
    for (size_t i = 0; i < mos.getDataSize(); ++i)
        bytes.add(static_cast<int>(static_cast<const juce::uint8*>(mos.getData())[i]));

    auto fromBytes = make();
    fromBytes->loadFromData(bytes);
    EXPECT_EQ(fromBytes->toString(), p->toString());

    auto copy = make();
    copy->loadFromData(juce::var(p.get()));
    EXPECT_EQ(copy->toString(), p->toString());

    auto unchanged = make();
    unchanged->addEllipse(Array{0, 0, 4, 4});
    const auto before = unchanged->toString();
    // The path already has content here, so this also shows that a refused value does not clear
    // it.
    unchanged->loadFromData(12);
    EXPECT_EQ(unchanged->toString(), before) << "other values change nothing";

    auto restored = make();
    restored->fromString(p->toString());
    EXPECT_EQ(restored->toString(), p->toString());
}

TEST(PathObject, QueriesMeasureAndIntersect)
{
    auto line = make();
    line->startNewSubPath(0, 0);
    line->lineTo(100, 0);
    EXPECT_NEAR(line->getLength(), 100.0f, 0.01f);
    EXPECT_EQ(juce::JSON::toString(line->getPointOnPath(500), true), "[100.0, 0.0]") << "past the end: last point";

    auto box = make();
    box->addRectangle(Array{10, 10, 20, 20});
    EXPECT_FALSE(static_cast<bool>(box->getIntersection(Array{0, 0}, Array{5, 5}, true))) << "a miss gives false";

    // The box covers 10 to 30, so the line enters it at x = 10. The expected first numbers are 0
    // and 20, the line's own ends, and not that crossing.
    const auto outside = box->getIntersection(Array{0, 20}, Array{20, 20}, true);
    const auto inside = box->getIntersection(Array{0, 20}, Array{20, 20}, false);
    ASSERT_TRUE(outside.isArray());
    ASSERT_TRUE(inside.isArray());
    EXPECT_NEAR(static_cast<double>(outside[0]), 0.0, 0.01);
    EXPECT_NEAR(static_cast<double>(inside[0]), 20.0, 0.01);

    auto arcs = make();
    arcs->addArc(Array{0, 0, 10, 10}, 0, 1);
    arcs->addArc(Array{50, 0, 10, 10}, 0, 1);
    int subPaths = 0;
    juce::Path::Iterator it(arcs->getPath());

    // Had the second arc been joined to the first by a line, only one start would be counted.
    while (it.next())
        subPaths += it.elementType == juce::Path::Iterator::startNewSubPath ? 1 : 0;

    EXPECT_EQ(subPaths, 2) << "each arc starts its own sub-path";

    // stored bytes may hold a NaN point, through which the toolkit's
    // flattening once split a curve until it asked for gigabytes
    juce::Path broken;
    broken.startNewSubPath(0.0f, 0.0f);
    // The NaN goes in through the toolkit's own path and its bytes, because the script-side calls
    // turn such numbers into 0.
    broken.cubicTo(std::nanf(""), 1.0f, 2.0f, 3.0f, 4.0f, 5.0f);
    juce::MemoryOutputStream mos;
    broken.writePathToStream(mos);
    Array bytes;

    for (size_t i = 0; i < mos.getDataSize(); ++i)
        bytes.add(static_cast<int>(static_cast<const juce::uint8*>(mos.getData())[i]));

    auto nan = make();
    nan->loadFromData(bytes);
    EXPECT_EQ(nan->getLength(), 0.0f);
    EXPECT_FALSE(nan->contains(Array{1, 1}));
    EXPECT_EQ(juce::JSON::toString(nan->getPointOnPath(1), true), "[0.0, 0.0]");
    EXPECT_FALSE(static_cast<bool>(nan->getIntersection(Array{0, 0}, Array{5, 5}, true)));
}

TEST(PathObject, StrokedPathsCoverTheSourceAndBadDashesEnd)
{
    auto p = make();
    p->startNewSubPath(10, 10);
    p->lineTo(90, 40);

    auto* stroke = new juce::DynamicObject();
    stroke->setProperty("Thickness", 2);
    stroke->setProperty("EndCapStyle", "rounded");
    stroke->setProperty("JointStyle", "curved");

    // Each row is a stroke style, given as a thickness or an object, and a dash list. The line is
    // about 85.4 long, so dashes of 1.0e-9 taken literally would number some 85 billion. The array
    // also keeps the stroke object alive through the loop.
    const juce::var cases[][2] = {{2.0, Array{}},
                                  {juce::var(stroke), Array{4, 2}},
                                  {2.0, Array{0, 0}},
                                  {2.0, Array{std::numeric_limits<double>::quiet_NaN()}},
                                  {2.0, Array{1.0e-9}}};

    for (const auto& tc : cases)
    {
        const auto result = p->createStrokedPath(tc[0], tc[1]);
        auto* r = dynamic_cast<PathObject*>(result.getObject());
        ASSERT_NE(r, nullptr);
        // Only bounds are compared, so the gaps between dashes do not matter.
        EXPECT_TRUE(r->getPath().getBounds().contains(p->getPath().getBounds()));
        EXPECT_FALSE(r->getPath().isEmpty());
    }
}

} // namespace
} // namespace runa
