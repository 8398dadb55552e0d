/*
 * Follows style sheets from their text to the layout and pixels they produce. The first tests
 * parse a rule and read the juce::FlexBox, juce::FlexItem and position values derived from it; the
 * next ones set a sheet on a container inside a StyledRoot and check margins, bounds, visibility
 * and automatic sizes. The last ones paint a page into an image and count how often nested
 * containers are laid out. The container tests share a pattern: children and selectors are
 * attached first, then the sheet is set on a container, and the results are read straight
 * afterwards.
 */
#include "css/FlexboxComponent.h"
#include "css/ComponentSelectors.h"
#include "css/FlexboxViewport.h"
#include "tests/css/StyledRoot.h"

#include <gtest/gtest.h>

namespace runa::simple_css
{
namespace
{

StyleSheet::Ptr sheetFor(const juce::String& code, const Selector& s)
{
    Parser p(code);
    // EXPECT is used because ASSERT returns without a value and so does not compile in a function
    // that returns one.
    EXPECT_TRUE(p.parse().wasOk());
    auto css = p.getCSSValues();
    return css.getForSelector(s);
}

TEST(FlexPropertiesTest, ContainerSettings)
{
    const Selector div(ElementType::Div);

    // Without display: flex the direction is ignored, and the box keeps row and stretch.
    auto box = sheetFor("div { display: block; flex-direction: column; }", div)->getFlexBox();
    EXPECT_EQ(box.flexDirection, juce::FlexBox::Direction::row);
    EXPECT_EQ(box.alignItems, juce::FlexBox::AlignItems::stretch);

    // With display: flex alone, items and lines are centred, unlike the stretch of a box that is
    // not flex.
    box = sheetFor("div { display: flex; }", div)->getFlexBox();
    EXPECT_EQ(box.flexDirection, juce::FlexBox::Direction::row);
    EXPECT_EQ(box.flexWrap, juce::FlexBox::Wrap::noWrap);
    EXPECT_EQ(box.justifyContent, juce::FlexBox::JustifyContent::flexStart);
    EXPECT_EQ(box.alignItems, juce::FlexBox::AlignItems::center);
    EXPECT_EQ(box.alignContent, juce::FlexBox::AlignContent::center);

    box = sheetFor("div { display: flex; flex-direction: column-reverse; flex-wrap: wrap; justify-content: "
                   "space-between; align-items: stretch; align-content: flex-end; }",
                   div)
              ->getFlexBox();
    EXPECT_EQ(box.flexDirection, juce::FlexBox::Direction::columnReverse);
    EXPECT_EQ(box.flexWrap, juce::FlexBox::Wrap::wrap);
    EXPECT_EQ(box.justifyContent, juce::FlexBox::JustifyContent::spaceBetween);
    EXPECT_EQ(box.alignItems, juce::FlexBox::AlignItems::stretch);
    EXPECT_EQ(box.alignContent, juce::FlexBox::AlignContent::flexEnd);
}

TEST(FlexPropertiesTest, ItemSizesAndFactors)
{
    const Selector div(ElementType::Div);
    juce::Component c;
    const juce::Rectangle<float> area(0, 0, 200, 100);

    // Width and height percentages resolve against the area, giving 100 of 200 and 50 of 100. A
    // flex-basis percentage is kept as the fraction 0.5 instead, while a pixel basis further down
    // stays in pixels. Limits that are not given read as -1.
    auto item = sheetFor("div { width: 50%; height: 50%; flex-basis: 50%; flex-grow: 2; order: 3; align-self: "
                         "center; }",
                         div)
                    ->getFlexItem(&c, area);
    EXPECT_FLOAT_EQ(item.width, 100.0f);
    EXPECT_FLOAT_EQ(item.height, 50.0f);
    EXPECT_FLOAT_EQ(item.minWidth, -1.0f);
    EXPECT_FLOAT_EQ(item.maxHeight, -1.0f);
    EXPECT_FLOAT_EQ(item.flexBasis, 0.5f);
    EXPECT_FLOAT_EQ(item.flexGrow, 2.0f);
    EXPECT_EQ(item.order, 3);
    EXPECT_EQ(item.alignSelf, juce::FlexItem::AlignSelf::center);
    EXPECT_EQ(item.associatedComponent, &c);

    item = sheetFor("div { flex-basis: 100px; width: 1000000000px; }", div)->getFlexItem(&c, area);
    EXPECT_FLOAT_EQ(item.flexBasis, 100.0f);
    EXPECT_FLOAT_EQ(item.width, 100000.0f) << "lengths are clamped";

    // With no width or height in the sheet, the size comes from the button's text. The 12 px added
    // to the height equal 4 px of padding and 2 px of margin, each counted at top and bottom.
    juce::TextButton b("Hello");
    const auto buttonSheet = sheetFor("button { padding: 4px; margin: 2px; }", Selector(ElementType::Button));
    item = buttonSheet->getFlexItem(&b, area);
    const auto text = buttonSheet->getTextBounds("Hello");
    EXPECT_FLOAT_EQ(item.width, text.getWidth());
    EXPECT_FLOAT_EQ(item.height, 16.0f + 12.0f);

    FlexboxComponent::SimpleTextDisplay label(ElementType::Paragraph);
    label.setText("Some text");
    const auto labelSheet = sheetFor("p { color: red; }", Selector(ElementType::Paragraph));
    item = labelSheet->getFlexItem(&label, area);
    // A text display is measured by its own text and gets 4 px more than the text bounds.
    EXPECT_FLOAT_EQ(item.width, labelSheet->getTextBounds("Some text").getWidth() + 4.0f);
}

TEST(FlexPropertiesTest, ObjectFitAndPositionValues)
{
    const Selector div(ElementType::Div);
    EXPECT_EQ(sheetFor("div { color: red; }", div)->getObjectFit(), juce::RectanglePlacement::stretchToFit);
    EXPECT_EQ(sheetFor("div { object-fit: cover; }", div)->getObjectFit(), juce::RectanglePlacement::fillDestination);

    const auto s = sheetFor("div { top: 10%; left: auto; }", div);
    const juce::Rectangle<float> area(0, 0, 200, 100);
    // The second value of the pair tells whether the sheet gives the property. auto counts as
    // given and yields the full 200 px here, while right is absent from the sheet and reports
    // false.
    EXPECT_EQ(s->getPositionValue(area, {"top", 0}, false), std::make_pair(10.0f, true));
    EXPECT_EQ(s->getPositionValue(area, {"left", 0}, true), std::make_pair(200.0f, true));
    EXPECT_FALSE(s->getPositionValue(area, {"right", 0}, true).second);
}

/** A root holding one flexbox container with plain children. */
struct FlexRoot : public test::StyledRoot
{
    FlexRoot(const juce::String& code, int numChildren) : StyledRoot(code)
    {
        addAndMakeVisible(box);

        for (int i = 0; i < numChildren; i++)
        {
            auto* c = children.add(new juce::Component());
            // The shared class styles all children alike, and the numbered id lets a test single
            // one out, such as #c2 for the third.
            writeSelectorsToProperties(*c, {".item", "#c" + juce::String(i)});
            box.addFlexItem(*c);
        }

        // The size comes before the sheet because a container of zero width is not laid out.
        setSize(300, 200);
        box.setBounds(getLocalBounds());
        box.setCSS(css);
    }

    juce::FlexItem::Margin marginOf(int i)
    {
        // The search goes by component, not by index, since the layout may leave children out or
        // hold them in another order.
        for (const auto& item : box.createLayoutData().box.items)
            if (item.associatedComponent == children[i])
                return item.margin;

        // A single value sets all four sides to -1, which matches none of the expected margins, so
        // a child left out of the layout fails the test.
        return {-1.0f};
    }

    FlexboxComponent box{Selector(".box")};
    juce::OwnedArray<juce::Component> children;
};

// The sides come as left, right, top, bottom, which is neither the CSS order nor that of the
// juce::FlexItem::Margin constructor.
void expectMargin(const juce::FlexItem::Margin& m, float l, float r, float t, float b)
{
    EXPECT_FLOAT_EQ(m.left, l);
    EXPECT_FLOAT_EQ(m.right, r);
    EXPECT_FLOAT_EQ(m.top, t);
    EXPECT_FLOAT_EQ(m.bottom, b);
}

TEST(FlexboxLayoutTest, GapsBecomeHalfMarginsZeroedAtTheEnds)
{
    // A 10 px gap becomes 5 px on each side of an item. Only the outer ends along the main axis
    // drop to zero; the cross axis keeps its 5 px. The second child therefore starts at 20 + 5 + 5
    // = 30.
    FlexRoot row(".box { display: flex; gap: 10px; } .item { width: 20px; height: 20px; }", 3);
    expectMargin(row.marginOf(0), 0, 5, 5, 5);
    expectMargin(row.marginOf(1), 5, 5, 5, 5);
    expectMargin(row.marginOf(2), 5, 0, 5, 5);
    EXPECT_EQ(row.children[1]->getX(), 30);
    EXPECT_TRUE(static_cast<bool>(row.children[0]->getProperties()["first-child"]));
    EXPECT_TRUE(static_cast<bool>(row.children[2]->getProperties()["last-child"]));

    FlexRoot column(".box { display: flex; flex-direction: column; gap: 10px; } .item { height: 20px; }", 3);
    expectMargin(column.marginOf(0), 5, 5, 0, 5);
    expectMargin(column.marginOf(2), 5, 5, 5, 0);

    // A lone child is first and last at once, so it loses both margins along the row.
    FlexRoot single(".box { display: flex; gap: 10px; }", 1);
    expectMargin(single.marginOf(0), 0, 0, 5, 5);
}

TEST(FlexboxLayoutTest, OrderAbsoluteChildrenAndVisibility)
{
    // Order 2 moves the first child behind the two that keep the default, so first and last follow
    // the layout order and not the order of adding.
    FlexRoot ordered(".box { display: flex; } .item { width: 20px; } #c0 { order: 2; }", 3);
    const auto [first, last] = ordered.box.getFirstAndLastChild();
    EXPECT_EQ(first, ordered.children[1]);
    EXPECT_EQ(last, ordered.children[0]);

    // An absolute child leaves the flow: its bounds are rounded from its own position, 10.4 to 10
    // and 20.6 to 21, and the child before it becomes the last one and loses its right margin. Its
    // index among the child components stays 2.
    FlexRoot absolute(".box { display: flex; gap: 10px; } .item { width: 20px; height: 20px; } #c2 { position: "
                      "absolute; left: 10.4px; top: 20.6px; width: 30px; height: 30px; }",
                      3);
    EXPECT_EQ(absolute.children[2]->getBounds(), juce::Rectangle<int>(10, 21, 30, 30));
    EXPECT_EQ(absolute.box.getFirstAndLastChild().second, absolute.children[1]);
    expectMargin(absolute.marginOf(1), 5, 0, 5, 5);
    EXPECT_EQ(absolute.box.getIndexOfChildComponent(absolute.children[2]), 2);

    FlexRoot hidden(".box { display: flex; } .item { width: 20px; height: 20px; } #c1 { display: none; }", 3);
    EXPECT_FALSE(hidden.children[1]->isVisible());
    // Hiding a child directly does not last, because a rebuild sets visibility again from the
    // sheet. Keeping it hidden takes an entry made with setChildVisibility, as the next step does.
    hidden.children[0]->setVisible(false);
    hidden.box.rebuildLayout();
    EXPECT_TRUE(hidden.children[0]->isVisible()) << "a sheet without display none shows the child again";

    hidden.box.setChildVisibility(hidden.children[0], {false, true, false});
    hidden.box.rebuildLayout();
    EXPECT_FALSE(hidden.children[0]->isVisible());

    // This child also has display: none in its sheet. The third flag keeps it in the layout, so it
    // gets its 20 px width, but does not show it.
    hidden.box.setChildVisibility(hidden.children[1], {false, false, true});
    hidden.box.rebuildLayout();
    EXPECT_FALSE(hidden.children[1]->isVisible());
    EXPECT_EQ(hidden.children[1]->getWidth(), 20) << "a forced child is laid out while hidden";
}

// The table fixes the precedence. The third flag wins over everything, then exclusion wins, and
// otherwise a child counts when it is visible or treated as visible. A child without an entry
// counts by its visibility alone, which is why hasEntry is separate from an entry whose flags are
// all false.
TEST(FlexboxLayoutTest, LayoutFlagsDecideWhichChildrenCount)
{
    struct Case
    {
        bool visible;
        bool hasEntry;
        FlexboxComponent::ChildVisibility flags;
        bool inLayout;
    };

    using V = FlexboxComponent::ChildVisibility;

    // flags: treated as visible, excluded, always in the layout
    const Case cases[] = {
        {true, false, {}, true},
        {false, false, {}, false},
        {false, true, V{true, false, false}, true},
        {false, true, V{false, false, false}, false},
        {true, true, V{false, false, false}, true},
        {true, true, V{false, true, false}, false},
        {false, true, V{true, true, false}, false},
        {false, true, V{false, true, true}, true},
        {false, true, V{false, false, true}, true},
    };

    for (size_t i = 0; i < std::size(cases); i++)
    {
        const auto& c = cases[i];
        FlexboxComponent box(Selector(SelectorType::Class, "box"));
        juce::Component child;
        // Added without being made visible, so that the case alone decides the child's visibility.
        box.addChildComponent(child);
        child.setVisible(c.visible);

        if (c.hasEntry)
            box.setChildVisibility(&child, c.flags);

        EXPECT_EQ(box.isVisibleForLayout(&child), c.inLayout) << "case " << i;
    }
}

TEST(FlexboxLayoutTest, AutomaticSizes)
{
    FlexRoot column(".box { display: flex; flex-direction: column; gap: 4px; } .item { height: 20px; }", 3);
    // Three items of 20 px and two gaps of 4 px make 68; the outer halves of the gaps are not
    // counted.
    EXPECT_FLOAT_EQ(column.box.getAutoHeightForWidth(300.0f), 68.0f);

    FlexRoot padded(".box { display: flex; padding: 5px; } .item { width: 20px; height: 30px; }", 2);
    // The padding is added on both sides: 30 + 10 = 40 high and 20 + 20 + 10 = 50 wide.
    EXPECT_FLOAT_EQ(padded.box.getAutoHeightForWidth(300.0f), 40.0f);
    EXPECT_FLOAT_EQ(padded.box.getAutoWidthForHeight(30.0f), 50.0f);

    FlexRoot wrapped(".box { display: flex; flex-direction: column; flex-wrap: wrap; } .item { height: 20px; }", 2);
    // The result is dropped on purpose, since the check is on what the call leaves behind: for a
    // wrapping column it sets the component's own height to 1000.
    wrapped.box.getAutoHeightForWidth(300.0f);
    EXPECT_EQ(wrapped.box.getHeight(), 1000);

    FlexRoot zero(".box { display: flex; }", 1);
    // With no width to work in, the rebuild leaves fullRebuild set, so the layout is still
    // pending.
    zero.box.setSize(0, 100);
    zero.box.rebuildLayout();
    EXPECT_TRUE(zero.box.fullRebuild) << "no layout at zero width";
}

TEST(FlexboxComponentTest, WrappersClassesAndTexts)
{
    test::StyledRoot root(".outer { display: flex; } .item { height: 30px; max-height: 20px; } .on { width: 10px; }");
    root.setSize(200, 100);
    FlexboxComponent wrapper(Selector(".item"));
    juce::Component inner;
    root.addAndMakeVisible(wrapper);
    wrapper.addFlexItem(inner);

    // Switching the wrapper on hands its class to the child and leaves an inline style in its
    // place, so the sheet's rules for .item now apply to the inner component.
    wrapper.setIsInvisibleWrapper(true);
    EXPECT_EQ(getClassSelectors(inner).size(), 1);
    EXPECT_TRUE(getClassSelectors(wrapper).isEmpty());
    EXPECT_EQ(wrapper.getProperties()["inline-style"].toString(),
              "display: flex; gap: 0px; width: auto; height: auto;");
    wrapper.setIsInvisibleWrapper(true);
    EXPECT_EQ(getClassSelectors(inner).size(), 1) << "a second switch changes nothing";
    wrapper.setCSS(root.css);
    // The child asks for 30 px but its max-height caps it at 20, and the wrapper adds no gap or
    // padding of its own.
    EXPECT_FLOAT_EQ(wrapper.getAutoHeightForWidth(100.0f), 20.0f);

    FlexboxComponent box(Selector(".outer"));
    root.addAndMakeVisible(box);
    box.toggleClass(Selector(SelectorType::Class, "on"), true);
    // Switching on a class that is already there adds no duplicate: the count is .outer and .on.
    box.toggleClass(Selector(SelectorType::Class, "on"), true);
    EXPECT_EQ(getClassSelectors(box).size(), 2);
    // Switching off the universal selector removes all classes at once, including the .outer given
    // at construction.
    box.toggleClass(Selector(SelectorType::All, "*"), false);
    EXPECT_TRUE(getClassSelectors(box).isEmpty());

    auto* text = box.addTextElement({".label"}, "Hi");
    EXPECT_EQ(text->getText(), "Hi");
    EXPECT_EQ(getTypeSelector(*text).toString(), "p");
    EXPECT_EQ(getClassSelectors(*text).getFirst().name, "label");

    // This container has neither a parent nor a sheet, yet addFlexItem still makes the child
    // visible.
    FlexboxComponent outside(Selector(".outer"));
    juce::Component child;
    outside.addFlexItem(child);
    EXPECT_TRUE(child.isVisible());
}

TEST(FlexboxViewportTest, ContentNarrowsWhenItScrolls)
{
    // 500 px of content in a 300 px viewport has to scroll and leaves 287 px of width. 200 px
    // fits, so the width stays at 300 and the height stays at the content's own 200 instead of
    // filling the viewport.
    for (const auto& [needed, expectedWidth] : {std::pair{500, 287}, std::pair{200, 300}})
    {
        test::StyledRoot root(
            ".list { display: flex; flex-direction: column; } .item { height: " + juce::String(needed) + "px; }");
        root.setSize(300, 300);
        FlexboxViewport viewport(Selector(".list"));
        juce::Component item;
        writeSelectorsToProperties(item, {".item"});
        root.addAndMakeVisible(viewport);
        viewport.addFlexItem(item);
        viewport.setCSS(root.css);
        viewport.setBounds(root.getLocalBounds());

        EXPECT_EQ(viewport.getContent().getWidth(), expectedWidth) << needed;
        EXPECT_EQ(viewport.getContent().getHeight(), needed);
    }
}

} // namespace
} // namespace runa::simple_css

namespace runa::simple_css
{
namespace
{

TEST(FlexboxComponentTest, AStyledPageDrawsCardsWithShadows)
{
    test::StyledRoot root(R"(
        .page { display: flex; gap: 20px; padding: 30px; background: #e8e8e8; align-items: stretch; }
        .card { flex-grow: 1; margin: 12px; background: white; border-radius: 8px; box-shadow: 0px 6px 16px 2px rgba(0, 0, 0, 0.5); }
        .inset { flex-grow: 1; background: #4080ff; border-radius: 8px; box-shadow: inset 4px 4px 10px 0px black; }
        p { color: #202020; font-size: 20px; text-shadow: 2px 2px 4px rgba(255, 0, 0, 0.8); }
    )");
    root.setSize(480, 200);

    FlexboxComponent page(Selector(".page"));
    FlexboxComponent card(Selector(".card"));
    FlexboxComponent inset(Selector(".inset"));
    root.addAndMakeVisible(page);
    page.addFlexItem(card);
    page.addFlexItem(inset);
    page.setBounds(root.getLocalBounds());
    // The text gets no class, so its colour, size and shadow come from the p rule.
    card.addTextElement({}, "Bowed strings");
    page.setCSS(root.css);
    card.setCSS(root.css);

    juce::Image picture(juce::Image::ARGB, 480, 200, true);
    {
        // The braces end the Graphics object before any pixel is read, so drawing into the image
        // is finished by then.
        juce::Graphics g(picture);
        root.paintEntireComponent(g, false);
    }

    juce::FileOutputStream out(juce::File::getCurrentWorkingDirectory().getChildFile("css_flexbox_cards.png"));
    // juce::FileOutputStream appends to an existing file, so without the rewind and truncation a
    // second run would write its picture behind the first.
    out.setPosition(0);
    out.truncate();
    juce::PNGImageFormat().writeImageToStream(picture, out);

    // The component's bounds include the 12 px margin, so the painted card starts at 30 + 12 = 42.
    // From its right edge, the margin and the 20 px gap lead to the next card.
    const auto cardBounds = card.getBoundsInParent().reduced(12);
    EXPECT_EQ(cardBounds.getX(), 42);
    EXPECT_EQ(cardBounds.getRight() + 12 + 20, inset.getX());

    // the text shadow shows red beside the dark glyphs
    auto redPixels = 0;
    // The label's bounds are relative to the card. Adding the card's position makes them picture
    // coordinates, because page and root both start at 0, 0.
    const auto label = card.getChildComponent(0)->getBoundsInParent() + card.getPosition();

    // The white card, the dark glyphs and the greys between them have equal red and green, so only
    // pixels tinted by the shadow pass the margin of 40.
    for (int y = label.getY(); y < label.getBottom(); y++)
        for (int x = label.getX(); x < label.getRight(); x++)
            if (const auto c = picture.getPixelAt(x, y); c.getRed() > c.getGreen() + 40)
                redPixels++;

    EXPECT_GT(redPixels, 20);

    const auto centre = cardBounds.getCentre();
    // Inside the card the colour must be pure white, so the outer shadow may not show through the
    // fill.
    EXPECT_EQ(picture.getPixelAt(centre.x, cardBounds.getBottom() - 10).getARGB(), 0xffffffffu);

    // below the card its shadow darkens the page, fading with the distance
    const auto near = picture.getPixelAt(centre.x, cardBounds.getBottom() + 4).getBrightness();
    const auto far = picture.getPixelAt(centre.x, cardBounds.getBottom() + 25).getBrightness();
    const auto pageColour = juce::Colour(0xffe8e8e8).getBrightness();
    EXPECT_LT(near, pageColour - 0.1f);
    EXPECT_GT(far, near);

    // the inner shadow darkens the top-left inside of the blue card only
    const auto insetBounds = inset.getBoundsInParent();
    // Sampled at half height to stay clear of the rounded corners, and 3 px in, where the shadow
    // shifted by 4 px is strong.
    const auto edge = picture.getPixelAt(insetBounds.getX() + 3, insetBounds.getCentreY());
    const auto middle = picture.getPixelAt(insetBounds.getCentreX(), insetBounds.getCentreY());
    EXPECT_LT(edge.getBrightness(), middle.getBrightness() - 0.1f);
    EXPECT_EQ(middle.getARGB(), 0xff4080ffu);
}

// a container that counts its layouts
struct Counted : public FlexboxComponent
{
    explicit Counted(const juce::String& selector = ".box") : FlexboxComponent(Selector(selector)) {}

    void resized() override
    {
        // Calls with an empty size are not counted, as they lay nothing out.
        if (getWidth() > 0 && getHeight() > 0)
            ++layouts;

        FlexboxComponent::resized();
    }

    int layouts = 0;
};

TEST(FlexboxComponentTest, SheetsSetOnNestedContainersLayEachOutOnceAndKeepWhatTheyHide)
{
    test::StyledRoot root(".box { display: flex; flex-direction: column; width: 100%; height: 20px; } "
                          ".gone { display: none; }");
    juce::OwnedArray<Counted> chain;
    juce::Component* parent = &root;

    // Each container becomes the parent of the next, giving 30 nested levels inside the root.
    for (int i = 0; i < 30; ++i)
    {
        auto* c = chain.add(new Counted());
        parent->addAndMakeVisible(c);
        c->setSize(200, 20);
        parent = c;
    }

    juce::Component hidden;
    writeSelectorsToProperties(hidden, {".gone"});
    chain.getLast()->addAndMakeVisible(hidden);
    root.setSize(200, 20);

    // Sizing and adding already ran layouts, so the counters restart here and show only what
    // setting the sheet causes.
    for (auto* c : chain)
        c->layouts = 0;

    // Only the outermost container is given the sheet; the inner ones have to receive it through
    // the chain.
    chain.getFirst()->setCSS(root.css);

    // each one laid out its whole chain below again before: 30 layouts at the end of the chain
    EXPECT_LE(chain.getLast()->layouts, 2);
    EXPECT_FALSE(hidden.isVisible()) << "the innermost container still hides what its sheet hides";
}

TEST(FlexboxComponentTest, AClassChangeLaysOutTheLevelsAboveButNotTheirOtherChildren)
{
    test::StyledRoot root(".outer, .inner { display: flex; flex-direction: column; width: 100%; height: auto; } "
                          ".item { display: flex; width: 100%; height: 20px; } .item.big { height: 50px; }");
    Counted outer(".outer"), inner(".inner"), a(".item"), b(".item");
    root.addAndMakeVisible(outer);
    outer.addFlexItem(inner);
    inner.addFlexItem(a);
    inner.addFlexItem(b);
    root.setSize(200, 200);
    outer.setBounds(0, 0, 200, 200);
    outer.setCSS(root.css);
    // The height is automatic, so it is computed for the width first: two items of 20 px give 40,
    // which puts b at 20.
    inner.setSize(200, juce::roundToInt(inner.getAutoHeightForWidth(200.0f)));
    ASSERT_EQ(b.getY(), 20);

    a.layouts = b.layouts = inner.layouts = outer.layouts = 0;
    // The added class makes .item.big match, raising the wanted height of a from 20 to 50 px; b
    // keeps its own size.
    a.toggleClass(Selector(SelectorType::Class, "big"), true);

    EXPECT_GE(a.layouts, 1);
    EXPECT_GE(inner.layouts, 1) << "the levels above lay their children out again";
    EXPECT_GE(outer.layouts, 1);
    // JUCE calls resized only when the size changes, so a mere move of b would not raise its count
    // either.
    EXPECT_EQ(b.layouts, 0) << "a sibling of an unchanged size keeps its layout";
    EXPECT_EQ(b.getY(), 20);
}

} // namespace
} // namespace runa::simple_css
