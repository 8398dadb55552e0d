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

    setCustomType(plain, Selector(SelectorType::ID, "special"));
    EXPECT_EQ(getTypeSelector(plain).type, SelectorType::ID);
    EXPECT_EQ(getTypeSelector(plain).name, "special");
}

TEST(ComponentSelectorsTest, ClassesAndIdsRoundTrip)
{
    juce::Component c;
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

    writeClassSelectors(c, {Selector(SelectorType::Class, "y")}, true);
    EXPECT_EQ(getClassSelectors(c).size(), 2);

    writeSelectorsToProperties(c, {"#first", ".one", "#second", "div"});
    EXPECT_EQ(c.getProperties()["id"].toString(), "second");
    ASSERT_EQ(getClassSelectors(c).size(), 1);
    EXPECT_EQ(getClassSelectors(c)[0].name, "one");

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
    c.getProperties().set("style", "");
    writeInlineStyleDefault(c, "color: red;");
    EXPECT_EQ(c.getProperties()["style"].toString(), "");

    juce::Component fresh;
    writeInlineStyleDefault(fresh, "color: red;");
    appendInlineStyle(fresh, "width: 2px;");
    EXPECT_EQ(fresh.getProperties()["style"].toString(), "color: red;width: 2px;");
}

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

    writeClassSelectors(outside, {Selector(SelectorType::Class, "x")}, false);
    EXPECT_EQ(getClassSelectors(outside).size(), 1);
}

} // namespace
} // namespace runa::simple_css

namespace runa::simple_css
{
namespace
{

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
    bool clicks = true, childClicks = true;
    root.infoOverlay->getInterceptsMouseClicks(clicks, childClicks);
    EXPECT_FALSE(clicks || childClicks);
    EXPECT_EQ(root.infoOverlay->getBounds(), root.getLocalBounds());

    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no display";

    root.addToDesktop(0);
    root.infoOverlay->rebuild();

    auto& items = root.infoOverlay->items;
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0]->labelArea.getY(), 10.0f);
    EXPECT_EQ(items[1]->labelArea.getY(), 28.0f);
    EXPECT_EQ(items[2]->labelArea.getY(), 46.0f);
    EXPECT_EQ(items[2]->selectors[0].toString(), "#c");

    root.showInfo(false);
    EXPECT_EQ(root.infoOverlay, nullptr);
    root.removeFromDesktop();
}

} // namespace
} // namespace runa::simple_css
