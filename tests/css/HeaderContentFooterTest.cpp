/*
 * Drives a HeaderContentFooter through a small subclass that adds one component to the header and
 * one to the footer and counts style sheet changes. The tests check the default selectors and
 * inline styles, how the height is divided, and which collection is in effect after update and
 * setStyleSheet are called in turn.
 */
#include "css/HeaderContentFooter.h"
#include "css/ComponentSelectors.h"
#include "css/Parser.h"

#include <gtest/gtest.h>

namespace runa::simple_css
{
namespace
{

StyleSheet::Collection parse(const juce::String& code)
{
    Parser p(code);
    EXPECT_TRUE(p.parse().wasOk());
    return p.getCSSValues();
}

struct Frame : public HeaderContentFooter
{
    Frame() : HeaderContentFooter(false)
    {
        writeSelectorsToProperties(title, {".title"});
        writeSelectorsToProperties(buttons, {".buttons"});
        // Both components are members of the subclass, so they are destroyed before the base that
        // lays them out.
        getHeader().addFlexItem(title);
        getFooter().addFlexItem(buttons);
    }

    void styleSheetCollectionChanged() override { changes++; }

    juce::Component title, buttons;
    int changes = 0;
};

TEST(HeaderContentFooterTest, PartsHaveTheirSelectorsAndDefaultStyles)
{
    Frame f;
    EXPECT_EQ(getTypeSelector(f.getBody()).toString(), "body");
    EXPECT_EQ(getIdSelector(f.getHeader()).toString(), "#header");
    EXPECT_EQ(getIdSelector(f.getContentComponent()).toString(), "#content");
    EXPECT_EQ(getIdSelector(f.getFooter()).toString(), "#footer");
    // The styles are compared as exact text, so even a changed space fails.
    EXPECT_EQ(f.getBody().getProperties()["style"].toString(), "display: flex; flex-direction: column;");
    EXPECT_EQ(f.getHeader().getProperties()["style"].toString(), "width: 100%;height: auto;");
    EXPECT_EQ(f.getContentComponent().getProperties()["style"].toString(), "width: 100%;flex-grow: 1;display: flex;");
    EXPECT_EQ(f.getFooter().getProperties()["style"].toString(), "width: 100%; height: auto; display:flex;");

    f.setStyleSheetCode(".title { width: 100px; height: 40px; } .buttons { width: 50px; height: 30px; }");
    f.setSize(400, 300);

    EXPECT_EQ(f.getHeader().getBounds(), juce::Rectangle<int>(0, 0, 400, 40));
    // Header and footer take the automatic heights 40 and 30 from their items, and the growing
    // content gets the remaining 230 of 300.
    EXPECT_EQ(f.getContentComponent().getBounds(), juce::Rectangle<int>(0, 40, 400, 230));
    EXPECT_EQ(f.getFooter().getBounds(), juce::Rectangle<int>(0, 270, 400, 30));
}

TEST(HeaderContentFooterTest, OwnStyleSheetsOutliveDefaultUpdates)
{
    Frame f;
    f.setSize(400, 300);

    const auto defaults = parse(".title { height: 10px; }");
    f.update(defaults);
    EXPECT_EQ(f.changes, 1);
    f.update(defaults);
    EXPECT_EQ(f.changes, 1) << "the same first sheet keeps the look";

    f.setStyleSheet(parse(".title { height: 40px; width: 10px; }"));
    EXPECT_EQ(f.changes, 2);
    // Once a sheet has been set through setStyleSheet, update neither replaces it nor reports a
    // change, so the title keeps 40 px instead of 20.
    f.update(parse(".title { height: 20px; }"));
    EXPECT_EQ(f.changes, 2);
    EXPECT_EQ(f.title.getHeight(), 40);
}

TEST(HeaderContentFooterTest, DefaultVariablesReachEveryCollection)
{
    Frame f;
    f.setSize(400, 300);
    juce::DynamicObject::Ptr vars(new juce::DynamicObject());
    // The name is stored without the dashes that var(--h) uses.
    vars->setProperty("h", "25px");
    f.setDefaultVariables(vars);

    f.update(parse(".title { height: var(--h); width: 10px; }"));
    EXPECT_EQ(f.title.getHeight(), 25);

    f.setStyleSheet(parse(".title { height: var(--h); width: 20px; }"));
    // The frame gets its own current collection back; the variable must still resolve to 25 px.
    f.update(f.css);
    EXPECT_EQ(f.title.getHeight(), 25);
    EXPECT_EQ(f.title.getWidth(), 20);
}

} // namespace
} // namespace runa::simple_css
