/*
 * Checks how a stylesheet turns stored text into usable values: choice by state, variable
 * substitution, lengths, boxes, borders, colours, shadows, transforms and running transitions.
 * Many sheets are filled by hand through sheetWith or parsed, which bypass Parser and store
 * property names exactly as written; a few tests use Parser to cover the whole way from text. In a
 * sheet's property lists, index 0 is the element itself, 1 the box before it and 2 the box after
 * it. A property holds pairs of state bits and value, and lookups take a key of name and state.
 */
#include "css/StyleSheet.h"
#include "css/Animator.h"
#include "css/Parser.h"
#include "css/StyleSheetCollection.h"

#include <gtest/gtest.h>

namespace runa::simple_css
{
namespace
{

// Builds one property whose entries keep the given order, which matters because equal states are
// resolved by position. The first number of a pair is the state mask, with 0 for the plain state
// and 8 for hover.
Property makeProperty(std::initializer_list<std::pair<int, const char*>> entries)
{
    Property p;
    p.name = "color";

    for (const auto& e : entries)
        p.values.emplace_back(e.first, PropertyValue(0, e.second));

    return p;
}

TEST(StyleSheetTest, ValuesAreChosenByState)
{
    struct Case
    {
        Property property;
        int state;
        const char* expected;
    };

    // An exact state match wins, and of two equal ones the later: 24 gives "green" and the doubled
    // 8 gives "b". Without an exact match an entry fits when its bits are contained in the asked
    // state, so 24 finds 8, and 56 settles on the entry for 8 although 24 fits too. State 0 is the
    // fallback; where it is missing, as for 16 against 8 and 24, the value is empty.
    const Case cases[] = {
        {makeProperty({{0, "red"}, {8, "blue"}}), 8, "blue"},
        {makeProperty({{0, "red"}, {8, "blue"}}), 8 | 16, "blue"},
        {makeProperty({{0, "red"}, {8, "blue"}}), 16, "red"},
        {makeProperty({{0, "red"}, {8, "blue"}}), 0, "red"},
        {makeProperty({{8, "blue"}, {24, "green"}}), 24, "green"},
        {makeProperty({{8, "blue"}, {24, "green"}}), 8, "blue"},
        {makeProperty({{8, "blue"}, {24, "green"}}), 16, ""},
        {makeProperty({{8, "blue"}, {24, "green"}}), 8 | 16 | 32, "blue"},
        {makeProperty({{8, "a"}, {8, "b"}}), 8, "b"},
        {makeProperty({{8, "hover"}}), 0, ""},
        {makeProperty({{8, "hover"}}), 8 | 32, "hover"},
        {makeProperty({}), 8, ""},
    };

    for (const auto& c : cases)
        EXPECT_EQ(c.property.getValue(c.state).value, c.expected) << c.state;
}

TEST(StyleSheetTest, VariablesAreSubstituted)
{
    juce::DynamicObject::Ptr vars = new juce::DynamicObject();
    vars->setProperty("x", "10px");
    // A variable that names itself would expand for ever if it were replaced again and again; the
    // expected text shows that the expansion stops.
    vars->setProperty("self", "var(--self)");

    struct Case
    {
        const char* text;
        bool withVariables;
        const char* expected;
    };

    // Names are stored without the leading dashes. One unknown reference empties the whole value,
    // even inside calc, so no half-filled expression is passed on. A reference whose brackets are
    // not closed comes back unchanged.
    const Case cases[] = {
        {"var(--x)", true, "10px"},
        {"calc(var(--x) + var(--x))", true, "calc(10px + 10px)"},
        {"var(--y)", true, ""},
        {"var(--x)", false, ""},
        {"calc(var(--x) + 1px)", false, ""},
        {"12px", false, "12px"},
        {"calc(var(--self) + 1px)", true, "calc(var(--self) + 1px)"},
        {"calc(var(--x + 1px", true, "calc(var(--x + 1px"},
    };

    for (const auto& c : cases)
    {
        const PropertyValue v(0, c.text);
        // Null is a valid argument and means that no name can be resolved; text without a
        // reference still comes through.
        EXPECT_EQ(v.getValue(c.withVariables ? vars : nullptr), c.expected) << c.text;
    }
}

TEST(StyleSheetTest, KeysAndTexts)
{
    // A suffix that is already there is not added twice, so callers can pass either form of the
    // name.
    EXPECT_EQ(PropertyKey("border", 0).withSuffix("width").name, "border-width");
    EXPECT_EQ(PropertyKey("border-width", 0).withSuffix("width").name, "border-width");
    // A shorthand matches its longer form in both directions, and "all" matches an ordinary name.
    EXPECT_TRUE(isPropertyNameMatch("all", "color"));
    EXPECT_TRUE(isPropertyNameMatch("border", "border-width"));
    EXPECT_TRUE(isPropertyNameMatch("border-width", "border"));
    EXPECT_FALSE(isPropertyNameMatch("color", "opacity"));

    TransitionData t;
    t.active = true;
    t.duration = 0.5;
    t.delay = 0.1;
    t.timing = [](double x) { return x; };
    // The timing function is printed as a flag for being set, and the times get two decimals.
    EXPECT_EQ(t.toString(), " trans(dur:0.50s, del:0.10s, f: true)");

    // A value of "default" is left out of the text for an ordinary property, but under "all" it is
    // printed.
    auto p = makeProperty({{0, "default"}});
    EXPECT_EQ(p.toString(), "");
    p.name = "all";
    EXPECT_EQ(p.toString(), "  all[]: default\n");

    auto two = makeProperty({{0, "red"}, {8, "blue"}});
    // The plain state prints empty brackets, and the next state is lined up under them.
    EXPECT_EQ(two.toString(), "  color[]: red\n       [:hover]: blue\n");
}

// Stores each pair as a property of its own in list 0 with state 0. No shorthand is expanded, so
// callers write the long names, such as margin-top, that a lookup for "margin" needs.
StyleSheet::Ptr sheetWith(std::initializer_list<std::pair<const char*, const char*>> values)
{
    StyleSheet::Ptr s = new StyleSheet(Selector(SelectorType::Class, "x"));

    for (const auto& v : values)
    {
        Property p;
        p.name = v.first;
        p.values.emplace_back(0, PropertyValue(0, v.second));
        s->properties[0].push_back(p);
    }

    return s;
}

TEST(StyleSheetTest, PixelValuesResolveAgainstTheArea)
{
    auto s = sheetWith({{"width", "50%"},
                        {"height", "50%"},
                        {"margin-top", "50%"},
                        {"left", "auto"},
                        {"gap", "2em"},
                        {"top", "initial"},
                        {"x", "default"}});
    const juce::Rectangle<float> area(0, 0, 200, 100);

    // A percentage for width is taken from the area's width, 200, and one for height or margin-top
    // from its height, 100. So 50% gives 100, 50 and 50.
    EXPECT_FLOAT_EQ(s->getPixelValue(area, {"width", 0}), 100.0f);
    EXPECT_FLOAT_EQ(s->getPixelValue(area, {"height", 0}), 50.0f);
    EXPECT_FLOAT_EQ(s->getPixelValue(area, {"margin-top", 0}), 50.0f);
    // "auto" comes back as -1, which a caller must tell apart from a real length.
    EXPECT_FLOAT_EQ(s->getPixelValue(area, {"left", 0}), -1.0f);
    // 2em is twice 16, the font size that applies when the sheet names none.
    EXPECT_FLOAT_EQ(s->getPixelValue(area, {"gap", 0}), 32.0f);
    // A stored "default" and a missing property both give the caller's fallback.
    EXPECT_FLOAT_EQ(s->getPixelValue(area, {"x", 0}, 7.0f), 7.0f);
    EXPECT_FLOAT_EQ(s->getPixelValue(area, {"missing", 0}, 3.0f), 3.0f);
}

TEST(StyleSheetTest, BoxAreas)
{
    auto margin = sheetWith(
        {{"margin-top", "10px"}, {"margin-left", "10px"}, {"margin-bottom", "10px"}, {"margin-right", "10px"}});
    // Taking 10 off both ends turns 100 by 50 into 80 by 30.
    EXPECT_EQ(margin->getArea({0, 0, 100, 50}, {"margin", 0}), juce::Rectangle<float>(10, 10, 80, 30));

    auto percent = sheetWith({{"margin-top", "20%"}, {"margin-left", "20%"}});
    // Left is 20% of 100, which is 20, and top is 20% of 50, which is 10. The right and bottom
    // edges have no rule and stay where they are.
    EXPECT_EQ(percent->getArea({0, 0, 100, 50}, {"margin", 0}), juce::Rectangle<float>(20, 10, 80, 40));

    auto big = sheetWith({{"padding-left", "300px"}, {"padding-top", "-5px"}});
    const auto r = big->getArea({0, 0, 100, 50}, {"padding", 0});
    // Padding wider than the area cuts the width to 0 instead of making it negative, while a top
    // padding of -5 grows the height from 50 to 55.
    EXPECT_FLOAT_EQ(r.getWidth(), 0.0f);
    EXPECT_FLOAT_EQ(r.getHeight(), 55.0f);

    auto padding = sheetWith(
        {{"padding-top", "5px"}, {"padding-left", "5px"}, {"padding-bottom", "5px"}, {"padding-right", "5px"}});
    // This is the reverse of getArea: the padding moves the origin from 10 to 5 and widens 20 to
    // 30.
    EXPECT_EQ(padding->expandArea({10, 10, 20, 20}, {"padding", 0}), juce::Rectangle<float>(5, 5, 30, 30));
}

TEST(StyleSheetTest, MergesKeepImportantValuesAndSortStates)
{
    auto target = sheetWith({{"color", "red"}, {"opacity", "1"}});
    // Marks red as important. From here a normal value cannot replace it, but another important
    // one can.
    target->properties[0][0].values[0].second.important = true;

    auto plain = sheetWith({{"color", "blue"}});
    target->copyPropertiesFrom(plain, true, {});
    EXPECT_EQ(target->getPropertyValue({"color", 0}).value, "red");

    auto important = sheetWith({{"color", "green"}});
    important->properties[0][0].values[0].second.important = true;
    target->copyPropertiesFrom(important, true, {});
    EXPECT_EQ(target->getPropertyValue({"color", 0}).value, "green");

    auto hover = new StyleSheet(Selector(SelectorType::Class, "y"));
    Property p;
    p.name = "opacity";
    // The incoming property has a value for hover alone, and the merge must add it beside the
    // plain "1" rather than replace the property.
    p.values.emplace_back(8, PropertyValue(0, "0.5"));
    hover->properties[0].push_back(p);
    target->copyPropertiesFrom(hover, true, {});
    EXPECT_EQ(target->getPropertyValue({"opacity", 8}).value, "0.5");
    EXPECT_EQ(target->getPropertyValue({"opacity", 0}).value, "1");

    // "all: default" switches off the opacity collected before it. The property stays in the list
    // without an active value and "all" is not stored itself, so the count remains 2, for color
    // and opacity.
    auto all = sheetWith({{"all", "default"}});
    target->copyPropertiesFrom(all, true, {});
    EXPECT_FALSE(target->getPropertyValue({"opacity", 8}).isActive());
    EXPECT_FALSE(target->getPropertyValue({"all", 0}).isActive());
    EXPECT_EQ(target->properties[0].size(), 2u);

    auto inherited = sheetWith({{"background-color", "red"}, {"font-size", "20px"}});
    auto child = sheetWith({});
    // With the source as the sole argument the copy follows inheritance: font-size passes to the
    // child and background-color does not.
    child->copyPropertiesFrom(inherited);
    EXPECT_FALSE(child->getPropertyValue({"background-color", 0}).isActive());
    EXPECT_EQ(child->getPropertyValue({"font-size", 0}).value, "20px");
}

TEST(StyleSheetTest, VariablesMergeWithIncomingValuesWinning)
{
    auto a = sheetWith({});
    a->setPropertyVariable("x", "1px");
    a->setPropertyVariable("y", "2px");

    auto b = sheetWith({});
    b->setPropertyVariable("x", "5px");

    // x exists in both sheets and takes the incoming 5px, while y is known to the target alone and
    // survives.
    a->copyPropertiesFrom(b, true, {});
    EXPECT_EQ(a->variables->getProperty("x").toString(), "5px");
    EXPECT_EQ(a->variables->getProperty("y").toString(), "2px");

    auto c = sheetWith({});
    c->copyPropertiesFrom(b, true, {});
    ASSERT_NE(c->variables, nullptr);
    // The target gets a variable object of its own; sharing one would let a later change to one
    // sheet show up in the other.
    EXPECT_NE(c->variables.get(), b->variables.get());
}

TEST(StyleSheetTest, TextColourAndFontLookups)
{
    auto s = sheetWith({{"font-weight", "600"},
                        {"font-size", "150%"},
                        {"text-transform", "uppercase"},
                        {"text-align", "left"},
                        {"vertical-align", "bottom"},
                        {"background-color", "0xFF112233"},
                        {"opacity", "50%"},
                        {"cursor", "pointer"},
                        {"background-image", "url('a.png')"}});

    // The percentage is measured against the area's height: 1.5 times 20 is 30. A weight of 600
    // counts as bold, while 400 further down does not.
    const auto font = s->getFont(0, {0, 0, 40, 20});
    EXPECT_TRUE(font.isBold());
    EXPECT_FLOAT_EQ(font.getHeight(), 30.0f);
    EXPECT_EQ(s->getText("Hello", 0), "HELLO");
    EXPECT_EQ(s->getJustification(0).getFlags(), juce::Justification::left | juce::Justification::bottom);
    // The short key "background" finds the value stored as background-color.
    EXPECT_EQ(s->getColourOrGradient({}, {"background", 0}).first.getARGB(), 0xff112233u);
    EXPECT_FLOAT_EQ(s->getOpacity(0), 0.5f);
    EXPECT_TRUE(s->getMouseCursor() == juce::MouseCursor(juce::MouseCursor::PointingHandCursor));
    // The url() wrapper and the quotes are removed, leaving the bare path.
    EXPECT_EQ(s->getURL({"background-image", 0}), "a.png");

    // This sheet shows the fallbacks: a font height of 16, full opacity, and centred text for
    // "justify".
    auto plain = sheetWith({{"font-weight", "400"}, {"text-align", "justify"}});
    EXPECT_FALSE(plain->getFont(0, {}).isBold());
    EXPECT_FLOAT_EQ(plain->getFont(0, {}).getHeight(), 16.0f);
    EXPECT_EQ(plain->getJustification(0).getFlags(), juce::Justification::centred);
    EXPECT_FLOAT_EQ(plain->getOpacity(0), 1.0f);

    // With no border colour stored the answer is fully transparent, until a default is set for
    // exactly that name.
    EXPECT_EQ(plain->getColourOrGradient({}, {"border", 0}).first.getARGB(), 0u);
    plain->setDefaultColour("border-color", juce::Colours::red);
    EXPECT_EQ(plain->getColourOrGradient({}, {"border", 0}).first, juce::Colours::red);
}

TEST(StyleSheetTest, GradientsAndBorderPaths)
{
    auto s = sheetWith({{"background-color", "linear-gradient(to right, #ff0000, #0000ff)"}});
    // The gradient is laid over the given area, so with "to right" it ends at the right edge, x
    // 100.
    const auto value = s->getColourOrGradient({0, 0, 100, 20}, {"background", 0});
    ASSERT_EQ(value.second.getNumColours(), 2);
    EXPECT_EQ(value.second.getColour(0), juce::Colour(0xffff0000));
    EXPECT_FLOAT_EQ(value.second.point2.x, 100.0f);

    auto uniform = sheetWith({{"border-top-left-radius", "4px"},
                              {"border-top-right-radius", "4px"},
                              {"border-bottom-left-radius", "4px"},
                              {"border-bottom-right-radius", "4px"}});
    // A point half a pixel from both edges lies outside a corner rounded by 4px.
    EXPECT_FALSE(uniform->getBorderPath({0, 0, 50, 50}, {"border", 0}).contains(0.5f, 0.5f));

    auto one = sheetWith({{"border-top-left-radius", "8px"}});
    // With a single rounded corner the path must treat corners separately: the top left is cut off
    // and the top right stays square.
    const auto path = one->getBorderPath({0, 0, 50, 50}, {"border", 0});
    EXPECT_FALSE(path.contains(0.5f, 0.5f));
    EXPECT_TRUE(path.contains(49.5f, 0.5f));
}

TEST(StyleSheetTest, RunningTransitionsInterpolate)
{
    Animator animator;
    juce::Component target;

    auto s = sheetWith({{"width", "10px"}});
    s->properties[0][0].values.emplace_back(8, PropertyValue(0, "30px"));
    s->setAnimator(&animator);

    // The transition runs from the plain width, 10px, to the hover width, 30px, and is a quarter
    // through. The item is filled in before the move, since the animator owns it afterwards and it
    // is reached through items.
    auto item = std::make_unique<Animator::Item>();
    item->target = &target;
    item->css = s;
    item->startKey = {"width", 0};
    item->endKey = {"width", 8};
    item->progress = 0.25;
    animator.addItem(std::move(item));

    // No component is current yet, so the running item does not apply and the stored hover value
    // comes back.
    EXPECT_FLOAT_EQ(s->getPixelValue({}, {"width", 8}), 30.0f);

    animator.currentComponent = &target;
    // With the item's target as current component the value is blended: 10 plus a quarter of 20 is
    // 15.
    EXPECT_FLOAT_EQ(s->getPixelValue({}, {"width", 8}), 15.0f);

    // With start and end both at the plain state, no transition is reported for that key.
    animator.items[0]->endKey = {"width", 0};
    EXPECT_FALSE(s->getTransitionValue({"width", 0}).active);
}

} // namespace
} // namespace runa::simple_css

namespace runa::simple_css
{
namespace
{

// Reads one property per line, always with state 0. An optional first word, "before" or "after",
// picks list 1 or 2, so "before width: 20px" stores width in list 1. The name ends at the first
// colon, which lets a value contain further colons.
StyleSheet::Ptr parsed(const juce::String& code)
{
    StyleSheet::Ptr s = new StyleSheet(Selector(SelectorType::Class, "x"));

    for (const auto& line : juce::StringArray::fromLines(code))
    {
        const auto element = line.startsWith("before ") ? 1 : line.startsWith("after ") ? 2 : 0;
        // The element word is cut off at the first space, otherwise it would become part of the
        // property name.
        const auto body = element == 0 ? line : line.fromFirstOccurrenceOf(" ", false, false);

        Property prop;
        prop.name = body.upToFirstOccurrenceOf(":", false, false).trim();
        prop.values.emplace_back(0, PropertyValue(0, body.fromFirstOccurrenceOf(":", false, false).trim()));
        s->properties[static_cast<size_t>(element)].push_back(prop);
    }

    return s;
}

TEST(StyleSheetBoxTest, PseudoElementsTakeTheirSpace)
{
    struct Case
    {
        const char* code;
        juce::Rectangle<float> before, after, truncated;
    };

    const juce::Rectangle<float> parent(0, 0, 100, 40);

    // A box needs content and must not have display: none; without that its area is empty and the
    // parent keeps its full 100. In normal flow its width comes off the side it sits on, so 20
    // leaves 80 for the content. With position: absolute or a left offset it lies over the content
    // and takes no space. Without a width it fills the parent's 100 and leaves 0.
    const Case cases[] = {
        {"before content: x\nbefore width: 20px", {0, 0, 20, 40}, {}, {20, 0, 80, 40}},
        {"after content: x\nafter width: 20px", {}, {80, 0, 20, 40}, {0, 0, 80, 40}},
        {"before content: x\nbefore width: 20px\nbefore position: absolute", {0, 0, 20, 40}, {}, {0, 0, 100, 40}},
        {"before display: none\nbefore content: x", {}, {}, {0, 0, 100, 40}},
        {"before width: 20px", {}, {}, {0, 0, 100, 40}},
        {"before content: x\nbefore width: 20px\nbefore left: 30px", {30, 0, 20, 40}, {}, {0, 0, 100, 40}},
        {"before content: x\nbefore max-height: 10%", {0, 0, 100, 10}, {}, {100, 0, 0, 40}},
    };

    for (const auto& c : cases)
    {
        auto s = parsed(c.code);
        // The last argument is the list index, 1 for the box before and 2 for the one after.
        EXPECT_EQ(s->getPseudoElementArea(parent, 0, 1), c.before) << c.code;
        EXPECT_EQ(s->getPseudoElementArea(parent, 0, 2), c.after) << c.code;
        EXPECT_EQ(s->truncateBeforeAndAfter(parent, 0), c.truncated) << c.code;
    }
}

TEST(StyleSheetBoxTest, SideBordersAreDrawnOnlyWhenTheyDiffer)
{
    auto uniform = parsed("border-width: 2px\nborder-color: 0xFFFF0000");
    // With one width and one colour for the whole border no side differs, so changed stays false.
    EXPECT_FALSE(uniform->getBorder({0, 0, 50, 20}, {"border", 0}).changed);

    auto side = parsed("border-width: 2px\nborder-color: 0xFFFF0000\nborder-top-width: 6px\nborder-top-color: "
                       "0xFF0000FF\nborder-left-color: 0xFFFF0000\nborder-right-color: 0xFFFF0000\n"
                       "border-bottom-color: 0xFFFF0000");
    const auto b = side->getBorder({0, 0, 50, 20}, {"border", 0});
    EXPECT_TRUE(b.changed);
    // The sides are indexed top, left, bottom, right. The top has its own width of 6 and the
    // others fall back to the common 2, so the bottom strip starts at 20 - 2 = 18 and the right
    // one at 50 - 2 = 48.
    EXPECT_EQ(b.sides[0].area, juce::Rectangle<float>(0, 0, 50, 6));
    EXPECT_EQ(b.sides[0].colour, juce::Colours::blue);
    EXPECT_EQ(b.sides[2].area, juce::Rectangle<float>(0, 18, 50, 2));
    EXPECT_EQ(b.sides[3].area, juce::Rectangle<float>(48, 0, 2, 20));

    juce::Image image(juce::Image::ARGB, 50, 20, true);
    juce::Graphics g(image);
    b.draw(g);
    // y 2 lies in the top strip and y 19 in the bottom one. y 10 is between them, where drawing
    // must leave the image untouched.
    EXPECT_EQ(image.getPixelAt(25, 2), juce::Colours::blue);
    EXPECT_EQ(image.getPixelAt(25, 19), juce::Colours::red);
    EXPECT_EQ(image.getPixelAt(25, 10).getARGB(), 0u);
}

} // namespace
} // namespace runa::simple_css

namespace runa::simple_css
{
namespace
{

TEST(StyleSheetValueTest, ColourTexts)
{
    struct Case
    {
        const char* text;
        juce::uint32 argb;
    };

    // Hex digits are read as alpha, red, green, blue, with or without 0x, so 80ff0000 is
    // half-transparent red. In the last case rgb() brings commas of its own, and these must not
    // split the arguments of color-mix.
    const Case cases[] = {
        {"0xFFFF0000", 0xffff0000u},
        {"ffff0000", 0xffff0000u},
        {"ff00ff00", 0xff00ff00u},
        {"80ff0000", 0x80ff0000u},
        {"rgb(0, 0, 255)", 0xff0000ffu},
        {"red", 0xffff0000u},
        // no share: all of the second colour; a share after it is ignored
        {"color-mix(in srgb, red, blue)", 0xff0000ffu},
        {"color-mix(in srgb, red, blue 40%)", 0xff0000ffu},
        {"color-mix(in srgb, red 100%, blue)", 0xffff0000u},
        {"color-mix(in srgb, rgb(255, 0, 0) 100%, blue)", 0xffff0000u},
    };

    for (const auto& c : cases)
        EXPECT_EQ(parseColourValue({}, {}, c.text).first.getARGB(), c.argb) << c.text;

    const auto mixed = parseColourValue({}, {}, "color-mix(in srgb, red 30%, blue)").first;
    // 0.3 times 255 is 76.5, so a tolerance of 1 accepts rounding in either direction.
    EXPECT_NEAR(mixed.getRed(), 0.3 * 255, 1.0);
    EXPECT_NEAR(mixed.getBlue(), 0.7 * 255, 1.0);
    EXPECT_EQ(mixed.getGreen(), 0);

    const auto gradient =
        parseColourValue({0, 0, 10, 10}, juce::Colours::pink, "linear-gradient(to right, #ff0000, #0000ff)");
    EXPECT_EQ(gradient.first, juce::Colours::pink) << "a gradient comes with the default colour";
    EXPECT_EQ(gradient.second.getNumColours(), 2);
}

TEST(StyleSheetValueTest, AColourMixFromASheet)
{
    auto sheet = [](const char* code)
    {
        Parser p(code);
        // EXPECT is used because ASSERT returns without a value, which a lambda with a result does
        // not allow.
        EXPECT_TRUE(p.parse().wasOk());
        return p.getCSSValues()[0];
    };

    auto s = sheet(".a { background: color-mix(in srgb, red 30%, blue); }");
    // Here the mix has passed through Parser first, so its commas, spaces and percentage must have
    // survived as one background value.
    const auto c = s->getColourOrGradient({}, {"background", 0}).first;
    EXPECT_NEAR(c.getRed(), 0.3 * 255, 1.0);
    EXPECT_NEAR(c.getBlue(), 0.7 * 255, 1.0);

    // a percentage inside a colour does not make it a size
    auto h = sheet(".b { background: hsl(0, 50%, 50%); }");
    EXPECT_TRUE(h->getPropertyValue({"background-color", 0}).isActive());
}

TEST(StyleSheetValueTest, WrittenValuesReadBackToEqualLists)
{
    ShadowParameters inset;
    inset.colour = juce::Colours::red;
    inset.offset = {2, 3};
    inset.radius = 4;
    inset.inner = true;

    // The four numbers are x, y, radius and spread, and the bar closes one shadow.
    EXPECT_EQ(printShadows({inset}), "t:inset;c:ffff0000;p:[ 2 3 4 0 ]|");
    EXPECT_EQ(printShadows({}), "");

    ShadowParameters outer;
    outer.colour = juce::Colour(0x80102030);
    outer.offset = {-1, 5};
    outer.radius = 9;
    outer.spread = -2;

    // The parser hands out outer and inner shadows separately. The outer one stands first here, so
    // appending the inner list restores the order that the comparison by index relies on.
    const std::vector<ShadowParameters> shadows{outer, inset};
    const ShadowParser back(printShadows(shadows), {});
    auto all = back.getShadowParameters(false);
    const auto inner = back.getShadowParameters(true);
    all.insert(all.end(), inner.begin(), inner.end());
    ASSERT_EQ(all.size(), 2u);

    for (size_t i = 0; i < 2; i++)
    {
        EXPECT_EQ(all[i].colour, shadows[i].colour);
        EXPECT_EQ(all[i].offset, shadows[i].offset);
        EXPECT_EQ(all[i].radius, shadows[i].radius);
        EXPECT_EQ(all[i].spread, shadows[i].spread);
        EXPECT_EQ(all[i].inner, shadows[i].inner);
    }

    const juce::Rectangle<float> area(0, 0, 100, 100);
    // Angles are held in radians, so 45deg is printed as about 0.785.
    auto transforms = TransformParser::parse("rotate(45deg)scale(1.5, 2)", area, 16.0f);
    const auto text = printTransforms(transforms);
    const auto lines = juce::StringArray::fromLines(text.trimEnd());
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith("rotate(0.785")) << lines[0];
    // A rotation has a single value; a comma would mean that more than that one was printed.
    EXPECT_FALSE(lines[0].containsChar(','));
    EXPECT_EQ(lines[1], "scale(1.5,2)");
    EXPECT_EQ(printTransforms({}), "");
    EXPECT_EQ(printTransforms({TransformParser::TransformData(TransformParser::matrix)}), "none\n");

    // axis variants keep their names
    const auto axes = TransformParser::parse("scaleX(1.5)translateY(10px)skewX(0.5)rotate(90deg)", area, 16.0f);
    // The printed text has no units: 10px becomes 10, and 90deg becomes about 1.571 in radians.
    // Reading it back must give the same types and counts, while the values get a small tolerance
    // for digits lost in the text.
    const auto reread = TransformParser::parse(printTransforms(axes), area, 16.0f);
    EXPECT_TRUE(printTransforms(axes).startsWith("scaleX(1.5)\ntranslateY(10)\n"));
    ASSERT_EQ(reread.size(), axes.size());

    for (size_t i = 0; i < axes.size(); i++)
    {
        EXPECT_EQ(reread[i].type, axes[i].type) << i;
        EXPECT_EQ(reread[i].numValues, axes[i].numValues) << i;
        EXPECT_NEAR(reread[i].values[0], axes[i].values[0], 1.0e-4) << i;
    }
}

TEST(StyleSheetValueTest, ShadowBlends)
{
    auto shadow = [](int radius, bool inner)
    {
        ShadowParameters s;
        s.colour = juce::Colours::black;
        s.radius = radius;
        s.inner = inner;
        return s;
    };

    // The radius is a whole number, so a blend has to be rounded: 4 to 7 at 0.5 is 5.5 and gives
    // 6, while 4 to 5 is 4.5 and gives 4. Alpha 0 and 1 must return the end values exactly.
    struct Case
    {
        int from, to;
        float alpha;
        int radius;
    };

    // halves go to the even neighbour
    const Case cases[] = {{4, 7, 0.5f, 6}, {4, 5, 0.5f, 4}, {5, 6, 0.5f, 6}, {0, 10, 0.0f, 0}, {0, 10, 1.0f, 10}};

    for (const auto& c : cases)
    {
        const auto r = interpolateShadows({shadow(c.from, false)}, {shadow(c.to, false)}, c.alpha);
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(r[0].radius, c.radius) << c.from << " " << c.to << " " << c.alpha;
    }

    // Even at 0.1, close to the outer shadow, one inner partner is enough to make the result
    // inner.
    EXPECT_TRUE(interpolateShadows({shadow(4, false)}, {shadow(7, true)}, 0.1f)[0].inner) << "inner wins";
    EXPECT_TRUE(interpolateShadows({shadow(4, false)}, {}, 0.5f).empty()) << "different lengths blend to nothing";
    EXPECT_TRUE(interpolateShadows({}, {}, 0.5f).empty());
}

TEST(StyleSheetValueTest, AColourBlendsIntoAGradientOnItsStops)
{
    juce::ColourGradient g(juce::Colours::blue, 0.0f, 0.0f, juce::Colours::green, 0.0f, 10.0f, false);
    // The extra stop sits off the middle, so a blend that spread its stops evenly would fail the
    // position check.
    g.addColour(0.25, juce::Colours::white);

    // The plain red is blended with the colour at each stop of g, so the result keeps g's end
    // point and positions. Its single colour is transparent because the gradient carries the
    // result.
    const auto r = interpolateColourOrGradient({juce::Colours::red, {}}, {{}, g}, 0.5f);
    EXPECT_TRUE(r.first.isTransparent());
    ASSERT_EQ(r.second.getNumColours(), 3);
    EXPECT_EQ(r.second.point2, g.point2);

    for (int i = 0; i < 3; i++)
    {
        EXPECT_DOUBLE_EQ(r.second.getColourPosition(i), g.getColourPosition(i));
        EXPECT_EQ(r.second.getColour(i), juce::Colours::red.interpolatedWith(g.getColour(i), 0.5f)) << i;
    }

    // With no gradient on either side the colours blend directly and the gradient part has no
    // stops.
    const auto plain = interpolateColourOrGradient({juce::Colours::red, {}}, {juce::Colours::blue, {}}, 0.25f);
    EXPECT_EQ(plain.first, juce::Colours::red.interpolatedWith(juce::Colours::blue, 0.25f));
    EXPECT_EQ(plain.second.getNumColours(), 0);
}

TEST(StyleSheetValueTest, LongListsFromASheetAreCut)
{
    std::vector<juce::String> shadowTokens;
    juce::String transforms, stops;

    for (int i = 0; i < 200; i++)
    {
        // Three tokens make one shadow, and the comma on the colour ends it, so 200 rounds
        // describe 200 shadows.
        for (const char* t : {"1px", "1px", "red,"})
            shadowTokens.push_back(t);

        transforms << "rotate(1deg)";
        stops << ", red";
    }

    // Lists that are too long are cut at a limit rather than refused, which bounds the work that
    // one sheet can cause.
    EXPECT_EQ(ShadowParser(shadowTokens).shadows.size(), ShadowParser::maxShadows);
    EXPECT_EQ(TransformParser::parse(transforms, {}, 16.0f).size(), 64u);
    EXPECT_LE(parseColourValue({0, 0, 10, 10}, {}, "linear-gradient(to right" + stops + ")").second.getNumColours(),
              64);
}

} // namespace
} // namespace runa::simple_css

namespace runa::simple_css
{
namespace
{

TEST(StyleSheetValueTest, BorderSidesAndAutoLengths)
{
    Parser p(".a { border-left-width: 3px; border-middle-width: 9px; border-top-color: red; width: auto; }");
    ASSERT_TRUE(p.parse().wasOk());
    auto sheet = p.getCSSValues()[0];

    const juce::Rectangle<float> area(0.0f, 0.0f, 100.0f, 50.0f);
    // The border data is filled by hand here, without getBorder. The same b goes through the calls
    // below, so changed must be checked for false before the left width sets it.
    StyleSheet::BorderData b;
    b.totalArea = area;
    b.width = 1.0f;

    const PseudoState plain(0);
    sheet->applyBorderWidth(plain, area, b, "border-top-width");
    EXPECT_TRUE(b.sides[0].area.isEmpty()) << "nothing stored leaves the side as it was";
    EXPECT_FALSE(b.changed);

    sheet->applyBorderWidth(plain, area, b, "border-middle-width");
    for (const auto& side : b.sides)
        EXPECT_TRUE(side.area.isEmpty()) << "no known side, no strip";

    // The side follows from the property name: a left width of 3 gives a strip 3 wide over the
    // full height of 50.
    sheet->applyBorderWidth(plain, area, b, "border-left-width");
    EXPECT_EQ(b.sides[1].area, juce::Rectangle<float>(0.0f, 0.0f, 3.0f, 50.0f));
    EXPECT_TRUE(b.changed);

    sheet->applyBorderColour(plain, area, {}, b, "border-top-color");
    EXPECT_EQ(b.sides[0].colour, juce::Colours::red);

    // The fallback of 5 is not used, because "auto" is a stored value and not a missing one.
    EXPECT_FLOAT_EQ(sheet->getPixelValue(area, {"width", 0}, 5.0f), -1.0f) << "\"auto\" has no value";
    // The second part of the result tells whether a position was found; the sheet has no left, so
    // it is false.
    EXPECT_FALSE(sheet->getPositionValue(area, {"left", 0}, true).second);
}

} // namespace
} // namespace runa::simple_css
