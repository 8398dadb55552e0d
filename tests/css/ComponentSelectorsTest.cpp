/*
 * Covers the link between components and selectors: type, classes, id and inline style are read
 * from a component's class and its property set, and the pseudo state from its flags, its
 * properties and a value set by hand. The overlay tests then show those selectors as labels over a
 * root component. Item counts and label positions are checked once the root is on the desktop, so
 * these parts are skipped without a display.
 */
#include "css/ComponentSelectors.h"
#include "tests/css/StyledRoot.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace runa::simple_css
{
namespace
{

TEST(ComponentSelectorsTest, TypeSelectorsFollowTheComponentClass)
{
    juce::Component plain;
    juce::TextButton text;
    juce::ToggleButton toggle;
    juce::ComboBox combo;
    juce::TextEditor editor;

    EXPECT_EQ(getTypeSelector(plain).toString(), "div");
    EXPECT_EQ(getTypeSelector(text).toString(), "button");
    EXPECT_EQ(getTypeSelector(toggle).toString(), "button");
    EXPECT_EQ(getTypeSelector(combo).toString(), "select");
    EXPECT_EQ(getTypeSelector(editor).toString(), "input");

    // A custom type takes the place of the one derived from the C++ class, and may be a selector
    // of another kind, here an id.
    setCustomType(plain, Selector(SelectorType::ID, "special"));
    EXPECT_EQ(getTypeSelector(plain).type, SelectorType::ID);
    EXPECT_EQ(getTypeSelector(plain).name, "special");
}

TEST(ComponentSelectorsTest, ClassesAndIdsRoundTrip)
{
    juce::Component c;
    // A class property held as plain text makes one selector: the leading dot is dropped and the
    // rest is not split at the blank.
    c.getProperties().set("class", ".a .b");
    auto classes = getClassSelectors(c);
    ASSERT_EQ(classes.size(), 1);
    EXPECT_EQ(classes[0].name, "a .b");

    writeClassSelectors(c, {Selector(SelectorType::Class, "x")}, false);
    ASSERT_TRUE(c.getProperties()["class"].isArray());
    EXPECT_EQ(c.getProperties()["class"].size(), 1);
    classes = getClassSelectors(c);
    ASSERT_EQ(classes.size(), 1);
    EXPECT_EQ(classes[0].name, "x");

    // With true the new class joins the old one, so x and y are both present.
    writeClassSelectors(c, {Selector(SelectorType::Class, "y")}, true);
    EXPECT_EQ(getClassSelectors(c).size(), 2);

    // The last id wins, the classes written before are replaced, and the type selector "div"
    // leaves no trace in the properties.
    writeSelectorsToProperties(c, {"#first", ".one", "#second", "div"});
    EXPECT_EQ(c.getProperties()["id"].toString(), "second");
    ASSERT_EQ(getClassSelectors(c).size(), 1);
    EXPECT_EQ(getClassSelectors(c)[0].name, "one");

    // The list runs type, classes, id, whereas the printed string puts the id before the classes.
    const auto all = getSelectorsForComponent(c);
    ASSERT_EQ(all.size(), 3);
    EXPECT_EQ(all[0].toString(), "div");
    EXPECT_EQ(all[1].toString(), ".one");
    EXPECT_EQ(all[2].toString(), "#second");
    EXPECT_EQ(getSelectorString(c), "div #second .one");
}

TEST(ComponentSelectorsTest, InlineStyleWriters)
{
    juce::Component c;
    // An empty style still counts as set, so the default is not written over it. Only a component
    // without the property receives it.
    c.getProperties().set("style", "");
    writeInlineStyleDefault(c, "color: red;");
    EXPECT_EQ(c.getProperties()["style"].toString(), "");

    juce::Component fresh;
    writeInlineStyleDefault(fresh, "color: red;");
    // The text is joined with nothing in between, so the earlier part has to end in its own
    // semicolon.
    appendInlineStyle(fresh, "width: 2px;");
    EXPECT_EQ(fresh.getProperties()["style"].toString(), "color: red;width: 2px;");
}

// States are bits that are combined with OR. Some follow the component itself, such as Checked and
// Disabled, one comes from the "first-child" property, and the manual state is added on top.
TEST(ComponentSelectorsTest, PseudoStatesCombine)
{
    juce::ToggleButton b;
    EXPECT_EQ(getPseudoState(b), 0);

    setManualPseudoState(b, PseudoClassType::Hover);
    EXPECT_EQ(getPseudoState(b), PseudoClassType::Hover);

    b.setToggleState(true, juce::dontSendNotification);
    b.getProperties().set("first-child", true);
    EXPECT_EQ(getPseudoState(b), PseudoClassType::Hover | PseudoClassType::Checked | PseudoClassType::First);

    b.setEnabled(false);
    // Clears only the state set by hand: Hover goes, while the bits taken from the component and
    // its properties stay.
    setManualPseudoState(b, 0);
    EXPECT_EQ(getPseudoState(b), PseudoClassType::Disabled | PseudoClassType::Checked | PseudoClassType::First);
}

TEST(ComponentSelectorsTest, RootsAreFoundUpTheParentChain)
{
    test::StyledRoot root;
    juce::Component child, outside;
    root.addChildComponent(child);

    EXPECT_EQ(CSSRootComponent::find(&root), &root);
    EXPECT_EQ(CSSRootComponent::find(&child), &root);
    EXPECT_EQ(CSSRootComponent::find(&outside), nullptr);

    // Classes can be written and read without any root above the component.
    writeClassSelectors(outside, {Selector(SelectorType::Class, "x")}, false);
    EXPECT_EQ(getClassSelectors(outside).size(), 1);
}

} // namespace
} // namespace runa::simple_css

namespace runa::simple_css
{
namespace
{

// Three named components share the corner (10, 10), so their labels step down by 18: y 10, 28 and
// 46. The fourth has neither class nor id and gets no item.
TEST(InfoOverlayTest, LabelsStaggerAtTheSameCorner)
{
    test::StyledRoot root;
    root.setSize(200, 200);
    root.setVisible(true);
    juce::Component a, b, c, unnamed;

    for (auto* comp : {&a, &b, &c, &unnamed})
    {
        root.addAndMakeVisible(comp);
        comp->setBounds(10, 10, 100, 40);
    }

    writeClassSelectors(a, {Selector(SelectorType::Class, "a")}, false);
    writeClassSelectors(b, {Selector(SelectorType::Class, "b")}, false);
    c.getProperties().set("id", "c");

    root.showInfo(true);
    ASSERT_NE(root.infoOverlay, nullptr);
    // Both start as true, so the check fails unless the overlay really reports false for each.
    bool clicks = true, childClicks = true;
    root.infoOverlay->getInterceptsMouseClicks(clicks, childClicks);
    EXPECT_FALSE(clicks || childClicks);
    EXPECT_EQ(root.infoOverlay->getBounds(), root.getLocalBounds());

    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no display";

    root.addToDesktop(0);
    // The overlay was made before the root was on the desktop, so its items are collected anew
    // before they are counted.
    root.infoOverlay->rebuild();

    auto& items = root.infoOverlay->items;
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0]->labelArea.getY(), 10.0f);
    EXPECT_EQ(items[1]->labelArea.getY(), 28.0f);
    EXPECT_EQ(items[2]->labelArea.getY(), 46.0f);
    // Only the id is listed first here; the type "div" is not.
    EXPECT_EQ(items[2]->selectors[0].toString(), "#c");

    root.showInfo(false);
    EXPECT_EQ(root.infoOverlay, nullptr);
    root.removeFromDesktop();
}

TEST(InfoOverlayTest, PaintsTheVeilOutlinesAndLabels)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no display";

    test::StyledRoot root(".card { background: #335; }");
    root.setSize(240, 160);
    juce::Component card, title, button, thin, unnamed;

    // Components are added in this order, and the items keep it. card and title share a corner, so
    // the label of title moves down 18 to y 28; title ends at y 30, which leaves a label area 2
    // high.
    const std::pair<juce::Component*, juce::Rectangle<int>> layout[] = {
        {&card, {10, 10, 150, 60}}, {&title, {10, 10, 150, 20}},    {&button, {20, 100, 80, 24}},
        {&thin, {180, 20, 50, 5}},  {&unnamed, {180, 100, 40, 40}},
    };

    for (const auto& [c, bounds] : layout)
    {
        root.addAndMakeVisible(c);
        c->setBounds(bounds);
    }

    writeClassSelectors(card, {Selector(SelectorType::Class, "card")}, false);
    title.getProperties().set("id", "title");
    writeClassSelectors(button, {Selector(SelectorType::Class, "ok"), Selector(SelectorType::Class, "wide")}, false);
    writeClassSelectors(thin, {Selector(SelectorType::Class, "thin")}, false);

    root.addToDesktop(0);
    root.setVisible(true);
    root.showInfo(true);
    auto& overlay = *root.infoOverlay;
    ASSERT_EQ(overlay.items.size(), 4) << "a component without selectors gets no item";
    EXPECT_EQ(overlay.items[1]->labelArea, juce::Rectangle<float>(10.0f, 28.0f, 150.0f, 2.0f));

    // Starts out transparent, and only the overlay is painted into it. A pixel that the veil alone
    // touches therefore has exactly the veil's colour.
    juce::Image image(juce::Image::ARGB, 240, 160, true);
    {
        juce::Graphics g(image);
        overlay.paintEntireComponent(g, false);
    }

    // Saves the picture for viewing only if the variable names a file.
    if (const auto out = juce::SystemStats::getEnvironmentVariable("RUNA_OVERLAY_PNG", {}); out.isNotEmpty())
    {
        juce::FileOutputStream stream{juce::File(out)};
        // A JUCE file stream opens an existing file at its end, so without these two calls the new
        // picture would be appended to the old one.
        stream.setPosition(0);
        stream.truncate();
        juce::PNGImageFormat().writeImageToStream(image, stream);
    }

    const auto veil = juce::Colour(0x99444444);
    // (235, 155) lies outside all items, while (20, 115) is on the left edge of the button.
    EXPECT_EQ(image.getPixelAt(235, 155), veil);
    EXPECT_NE(image.getPixelAt(20, 115), veil) << "outline";

    const auto label = juce::Colour::fromHSL(0.27f, 0.7f, 0.8f, 1.0f);
    // Counts the pixels whose green is above the midpoint of veil and label colour, about (68 +
    // 240) / 2 = 154. Text edges are blended, so an exact colour match would miss them.
    auto labelPixels = [&](juce::Rectangle<int> area)
    {
        int n = 0;

        for (int y = area.getY(); y < area.getBottom(); y++)
            for (int x = area.getX(); x < area.getRight(); x++)
                n += image.getPixelAt(x, y).getGreen() > (veil.getGreen() + label.getGreen()) / 2 ? 1 : 0;

        return n;
    };

    // The areas are one pixel smaller on each side than the components, so that outlines are not
    // counted as text.
    EXPECT_GT(labelPixels({21, 101, 78, 22}), 10) << "the button's classes are written";
    EXPECT_EQ(labelPixels({181, 21, 48, 3}), 0) << "a 5 px label area leaves no room for text";
    EXPECT_EQ(image.getPixelAt(200, 22), veil);

    root.showInfo(false);
    root.removeFromDesktop();
}

} // namespace
} // namespace runa::simple_css
