#include "markdown/MarkdownCodeComponentBase.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

juce::String linesOfCode(int n)
{
    juce::StringArray lines;
    for (int i = 0; i < n; ++i)
        lines.add("var x" + juce::String(i) + " = " + juce::String(i) + ";");
    return lines.joinIntoString("\n");
}

juce::Button* findExpandButton(juce::Component& c)
{
    for (auto* child : c.getChildren())
        if (auto* b = dynamic_cast<juce::TextButton*>(child); b != nullptr && b->getButtonText() == "Expand this code")
            return b;
    return nullptr;
}

TEST(MarkdownCodeComponentBase, LongCodeIsCoveredByTheOverlayWithTheButtonCentredOnIt)
{
    MarkdownCodeComponentBase code(linesOfCode(21), 14.0f);
    code.setSize(400, 300);

    ASSERT_TRUE(code.isCollapsed());
    const auto& overlay = code.getOverlay();
    const auto& button = code.getExpandButton();
    EXPECT_TRUE(overlay.isVisible());
    EXPECT_TRUE(button.isVisible());

    // The overlay leaves the line-number gutter free.
    const auto gutter = overlay.getX();
    EXPECT_GT(gutter, 0);
    EXPECT_EQ(overlay.getBounds(), juce::Rectangle<int>(gutter, 0, 400 - gutter, 300));

    const auto lineHeight = code.getEditor().getLineHeight();
    EXPECT_EQ(button.getBounds(),
              juce::Rectangle<int>(gutter + (400 - gutter - 130) / 2, (300 - lineHeight) / 2, 130, lineHeight));

    findExpandButton(code)->triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);

    EXPECT_FALSE(code.isCollapsed());
    EXPECT_FALSE(overlay.isVisible());
    EXPECT_FALSE(button.isVisible());
}

TEST(MarkdownCodeComponentBase, CodeOfTwentyLinesIsNeverCollapsed)
{
    MarkdownCodeComponentBase code(linesOfCode(20), 14.0f);
    code.setSize(400, 300);

    EXPECT_FALSE(code.isCollapsed());
    EXPECT_FALSE(code.getOverlay().isVisible());
    EXPECT_FALSE(code.getExpandButton().isVisible());
}

TEST(MarkdownCodeComponentBase, TheOverlayIsATranslucentDarkGrey)
{
    MarkdownCodeComponentBase::Overlay overlay;
    overlay.setSize(10, 10);

    juce::Image img(juce::Image::ARGB, 10, 10, true);
    {
        juce::Graphics g(img);
        overlay.paint(g);
    }

    const auto p = img.getPixelAt(5, 5);
    EXPECT_EQ(p.getAlpha(), 0xAA);
    EXPECT_NEAR(p.getRed(), 0x26, 1);
    EXPECT_NEAR(p.getGreen(), 0x26, 1);
    EXPECT_NEAR(p.getBlue(), 0x26, 1);
}

TEST(MarkdownCodeComponentBase, CopyIconFactory)
{
    MarkdownCodeComponentBase::Factory f;
    EXPECT_EQ(f.getId(), "Copy Icon");

    const struct
    {
        const char* name;
        bool hasIcon;
    } cases[] = {{"unknown", false}, {"copy", true}, {"Copy", false}, {"copy", true}, {"", false}};

    for (const auto& c : cases)
    {
        EXPECT_EQ(!f.createPath(c.name).isEmpty(), c.hasIcon) << c.name;
        EXPECT_EQ(f.getIds(), juce::StringArray({"copy"})) << c.name;
    }
}

} // namespace
} // namespace runa
