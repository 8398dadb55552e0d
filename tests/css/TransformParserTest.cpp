/*
 * Checks how CSS transform and gradient texts become JUCE transforms and colour gradients,
 * measured against an area. Transform lists are parsed, folded into one transform and judged by
 * where a point lands; gradients are judged by their end points, their stops and the text written
 * back from them. Blending is covered for single functions, for lists of different lengths and for
 * a gradient mixed with a plain colour.
 */
#include "css/TransformParser.h"
#include "css/StyleSheet.h"

#include <gtest/gtest.h>

namespace runa::simple_css
{
namespace
{

TEST(TransformParserTest, FunctionsBecomeTransforms)
{
    const juce::Rectangle<float> area(0.0f, 0.0f, 200.0f, 100.0f);

    struct Case
    {
        const char* text;
        juce::Point<float> in;
        juce::Point<float> out;
    };

    // Functions apply from left to right: translate(10px, 20px)scale(2) takes (1, 1) to (11, 21)
    // and then to (22, 42). A single value serves both axes, so translate(50%) is half the width
    // of 200, 100, in x and in y. An unknown function and an empty text leave the point where it
    // is.
    const Case cases[] = {
        {"scale(2)", {1.0f, 1.0f}, {2.0f, 2.0f}},
        {"scale(2, 3)", {1.0f, 1.0f}, {2.0f, 3.0f}},
        {"scale(50%)", {4.0f, 4.0f}, {2.0f, 2.0f}},
        {"translate(50%)", {0.0f, 0.0f}, {100.0f, 100.0f}},
        {"translateY(10px)", {0.0f, 0.0f}, {10.0f, 10.0f}},
        {"translate(10px, 20px)scale(2)", {1.0f, 1.0f}, {22.0f, 42.0f}},
        {"rotate(90deg)", {1.0f, 0.0f}, {0.0f, 1.0f}},
        {"translate(1px) scale(3)", {1.0f, 1.0f}, {6.0f, 6.0f}},
        {"none\nrotate(90deg)\n", {1.0f, 0.0f}, {0.0f, 1.0f}},
        {"wobble(4px)", {1.0f, 1.0f}, {1.0f, 1.0f}},
        {"", {1.0f, 1.0f}, {1.0f, 1.0f}},
    };

    for (const auto& c : cases)
    {
        const auto list = TransformParser::parse(c.text, area, 16.0f);
        const auto p = c.in.transformedBy(TransformParser::TransformData::toTransform(list, {}));
        EXPECT_NEAR(p.x, c.out.x, 1.0e-4f) << c.text;
        EXPECT_NEAR(p.y, c.out.y, 1.0e-4f) << c.text;
    }

    // The second argument is the pivot. Here it is the centre of the area, the one point that
    // scaling about it must not move.
    const auto aboutCentre =
        TransformParser::TransformData::toTransform(TransformParser::parse("scale(2)", area, 16.0f), {100.0f, 50.0f});
    EXPECT_EQ(juce::Point<float>(100.0f, 50.0f).transformedBy(aboutCentre), juce::Point<float>(100.0f, 50.0f));
}

TEST(TransformParserTest, InterpolationFillsMissingValues)
{
    const juce::Rectangle<float> area(0.0f, 0.0f, 100.0f, 100.0f);
    // The parser gives one entry per function, so a text with a single function is read at index
    // 0.
    const auto a = TransformParser::parse("translate(10px, 20px)", area, 16.0f)[0];
    const auto b = TransformParser::parse("translate(30px, 40px)", area, 16.0f)[0];
    const auto mid = a.interpolate(b, 0.5f);
    EXPECT_FLOAT_EQ(mid.values[0], 20.0f);
    EXPECT_FLOAT_EQ(mid.values[1], 30.0f);

    // scale(2) has no second value, so its first one stands in: halfway, x goes from 2 to 4 and
    // gives 3, y goes from 2 to 6 and gives 4.
    const auto s = TransformParser::parse("scale(2)", area, 16.0f)[0];
    const auto t = TransformParser::parse("scale(4, 6)", area, 16.0f)[0];
    const auto m = s.interpolate(t, 0.5f);
    EXPECT_FLOAT_EQ(m.values[0], 3.0f);
    EXPECT_FLOAT_EQ(m.values[1], 4.0f);
}

TEST(TransformParserTest, GradientDirectionsAndStops)
{
    const juce::Rectangle<float> area(0.0f, 0.0f, 100.0f, 50.0f);
    using P = juce::Point<float>;

    struct Case
    {
        const char* arguments;
        P first, second;
    };

    // The points are corners or edges of the 100 by 50 area: "to right top" runs from the bottom
    // left corner to the top right one. Without a direction the gradient runs downwards, and an
    // unknown direction leaves both points at zero.
    const Case cases[] = {
        {"to bottom, #222, #161616", {0, 0}, {0, 50}},
        {"to right top, red, blue", {0, 50}, {100, 0}},
        {"to top, red, blue", {0, 50}, {0, 0}},
        {"to middle, red, blue", {0, 0}, {0, 0}},
        {"red, blue", {0, 0}, {0, 50}},
    };

    for (const auto& c : cases)
    {
        const auto g = GradientParser::parse(area, c.arguments);
        EXPECT_EQ(g.point1, c.first) << c.arguments;
        EXPECT_EQ(g.point2, c.second) << c.arguments;
    }

    // A lone colour fills both ends, so the gradient still has two stops.
    const auto single = GradientParser::parse(area, "red");
    ASSERT_EQ(single.getNumColours(), 2);
    EXPECT_EQ(single.getColour(1), juce::Colours::red);

    // The stop at 20% sits at index 1, behind an entry at the start, which makes three entries out
    // of two colours.
    const auto positioned = GradientParser::parse(area, "red 20%, blue");
    ASSERT_EQ(positioned.getNumColours(), 3);
    EXPECT_DOUBLE_EQ(positioned.getColourPosition(1), 0.2);
    EXPECT_EQ(positioned.getColour(2), juce::Colours::blue);

    // The commas inside rgba() must not split the colour. An alpha of 0.5 is 127.5 of 255 and
    // rounds to 128.
    const auto rgba = GradientParser::parse(area, "to bottom, rgba(255, 0, 0, 0.5), #00ff00");
    ASSERT_EQ(rgba.getNumColours(), 2);
    EXPECT_EQ(rgba.getColour(0).getAlpha(), 128);

    const auto angled = GradientParser::parse(area, "90deg, red, blue");
    EXPECT_NEAR(angled.point1.x, 0.0f, 1.0e-3f);
    EXPECT_NEAR(angled.point2.x, 100.0f, 1.0e-3f);
}

TEST(TransformParserTest, GradientsAreWrittenBackWithTheirDirection)
{
    // The area does not start at the origin, so writing back has to compare the points with the
    // area's own edges and not with zero.
    const juce::Rectangle<float> area(10.0f, 20.0f, 100.0f, 50.0f);

    const std::pair<const char*, const char*> cases[] = {
        {"to bottom, #222, #161616", "linear-gradient(to bottom, #ff222222, #ff161616)"},
        {"to top, red, blue", "linear-gradient(to top, #ffff0000, #ff0000ff)"},
        {"to right, red, blue", "linear-gradient(to right, #ffff0000, #ff0000ff)"},
        {"to right top, red, blue", "linear-gradient(to right top, #ffff0000, #ff0000ff)"},
        {"to left bottom, red, blue", "linear-gradient(to left bottom, #ffff0000, #ff0000ff)"},
        {"to right bottom, red, blue", "linear-gradient(to right bottom, #ffff0000, #ff0000ff)"},
        // a transparent stop loses its leading zeros
        {"to bottom, transparent, red", "linear-gradient(to bottom, #0, #ffff0000)"},
        {"45deg, red, blue", "linear-gradient(45deg, #ffff0000, #ff0000ff)"},
    };

    for (const auto& [arguments, text] : cases)
    {
        const auto written = GradientParser::toString(area, GradientParser::parse(area, arguments));
        EXPECT_EQ(written, text) << arguments;

        // read again: same direction, stops spread evenly
        const auto again = GradientParser::parse(
            area, written.fromFirstOccurrenceOf("(", false, false).upToLastOccurrenceOf(")", false, false));
        // Only the text before the first comma is compared, which is the direction.
        EXPECT_EQ(GradientParser::toString(area, again).upToFirstOccurrenceOf(",", false, false),
                  juce::String(text).upToFirstOccurrenceOf(",", false, false));
    }
}

TEST(TransformParserTest, ListsOfDifferentLengthsBlendFromTheNeutralValue)
{
    const juce::Rectangle<float> area(0.0f, 0.0f, 100.0f, 100.0f);
    const auto two = TransformParser::parse("rotate(1)scale(3)", area, 16.0f);
    const auto one = TransformParser::parse("rotate(0)", area, 16.0f);

    // The shorter list is filled up to two entries. The rotation goes from 0 to 1 and gives 0.5,
    // the scale goes from 1 to 3 and gives 2.
    const auto mixed = interpolateTransforms(one, two, 0.5f);
    ASSERT_EQ(mixed.size(), 2u);
    EXPECT_FLOAT_EQ(mixed[0].values[0], 0.5f);
    EXPECT_EQ(mixed[1].type, TransformParser::scale);
    EXPECT_FLOAT_EQ(mixed[1].values[0], 2.0f) << "a missing scale starts at 1";

    // a two-value start keeps its own second value
    const auto from = TransformParser::parse("translate(10px, 20px)", area, 16.0f)[0];
    // At 0.0 the blend must equal its start, even though the end has only one value.
    const auto to = TransformParser::parse("translate(30px)", area, 16.0f)[0];
    EXPECT_FLOAT_EQ(from.interpolate(to, 0.0f).values[1], 20.0f);
}

// the toolkit places each stop by a walk over the ones before it: a value of
// a million stops is cut at maxStops instead of taking minutes
TEST(TransformParserTest, AGradientKeepsItsFirstStopsUpToTheBound)
{
    const juce::Rectangle<float> area{0.0f, 0.0f, 10.0f, 10.0f};

    // 500000 pairs and a last red make 1000001 stops; the first ones must survive in their order.
    const auto listed = GradientParser::parse(area, juce::String::repeatedString("red, blue, ", 500000) + "red");
    ASSERT_EQ(listed.getNumColours(), GradientParser::maxStops);
    EXPECT_EQ(listed.getColour(0), juce::Colours::red);
    EXPECT_EQ(listed.getColour(1), juce::Colours::blue);

    // One colour followed by a million positions: the bound counts stops, not colours.
    const auto positioned = GradientParser::parse(area, "red" + juce::String::repeatedString(" 50", 1000000));
    EXPECT_EQ(positioned.getNumColours(), GradientParser::maxStops);

    // A list below the bound keeps its full length.
    const auto few = GradientParser::parse(area, "to right, red, blue 50%, green");
    EXPECT_EQ(few.getNumColours(), 3);
}

} // namespace
} // namespace runa::simple_css

namespace runa::simple_css
{
namespace
{

TEST(TransformParserTest, AGradientWithoutStopsStartsAtZero)
{
    // A direction alone names no colour, yet the result must have two stops with the first at 0,
    // since JUCE expects a gradient to begin there when a colour is read from it.
    const auto g = GradientParser::parse({0.0f, 0.0f, 10.0f, 10.0f}, "to right");
    ASSERT_EQ(g.getNumColours(), 2);
    EXPECT_EQ(g.getColourPosition(0), 0.0);

    // reading between the stops stays inside the gradient
    const auto mixed = interpolateColourOrGradient({{}, g}, {juce::Colours::red, {}}, 0.5f);
    // Each side is a pair of colour and gradient. One side brings only a gradient and the other
    // only a colour, and the mix keeps the gradient's two stops.
    EXPECT_EQ(mixed.second.getNumColours(), 2);
}

} // namespace
} // namespace runa::simple_css
