/*
 * Paints a label into images that are compared pixel by pixel, and asks it for the text editor it
 * would open. The password test draws its own row of asterisks with the label's colours, font,
 * border and justification, so the count of asterisks is what decides a match. The editor test
 * makes one editor before the modes are set and one after.
 */
#include "ui/frontend/MultilineLabel.h"

#include "tests/RenderedImage.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

// Calls paint directly, so the component needs no window and its children are not drawn. The image
// takes the component's size, which must be set first.
juce::Image paintOf(juce::Component& c)
{
    juce::Image img(juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
    juce::Graphics g(img);
    c.paint(g);
    return img;
}

/** The asterisk row a password label of n characters should show. */
juce::Image asterisks(const MultilineLabel& like, int n)
{
    juce::Image img(juce::Image::ARGB, like.getWidth(), like.getHeight(), true);
    juce::Graphics g(img);
    g.fillAll(like.findColour(juce::Label::backgroundColourId));
    g.setColour(like.findColour(juce::Label::textColourId));
    g.setFont(like.getFont());
    // The border comes off the bounds before the text is fitted to one line, since a row placed
    // even a pixel elsewhere would fail the comparison.
    g.drawFittedText(juce::String::repeatedString("*", n), like.getBorderSize().subtractedFrom(like.getLocalBounds()),
                     like.getJustificationType(), 1);
    g.setColour(like.findColour(juce::Label::outlineColourId));
    g.drawRect(like.getLocalBounds(), 2);
    return img;
}

struct EditorLabel : public MultilineLabel
{
    using MultilineLabel::createEditorComponent;
    using MultilineLabel::MultilineLabel;
};

} // namespace

TEST(MultilineLabel, APasswordShowsOneAsteriskPerCharacter)
{
    MultilineLabel label("pw");
    label.setSize(200, 30);
    label.setColour(juce::Label::textColourId, juce::Colours::white);
    label.setColour(juce::Label::backgroundColourId, juce::Colours::black);
    label.setColour(juce::Label::outlineColourId, juce::Colours::grey);
    label.setText("secret", juce::dontSendNotification);

    const auto plain = paintOf(label);
    label.setPasswordMode(true);
    const auto hidden = paintOf(label);

    EXPECT_EQ(label.getText(), "secret");
    EXPECT_FALSE(test::samePixels(plain, hidden));
    EXPECT_TRUE(test::samePixels(hidden, asterisks(label, 6)));
    // One asterisk fewer or more must be visible, or the match with six, the length of "secret",
    // would prove little.
    EXPECT_FALSE(test::samePixels(hidden, asterisks(label, 5)));
    EXPECT_FALSE(test::samePixels(hidden, asterisks(label, 7)));

    // The row does not depend on what the characters are.
    label.setText("abcdef", juce::dontSendNotification);
    EXPECT_TRUE(test::samePixels(paintOf(label), hidden));
}

TEST(MultilineLabel, TheEditorFollowsTheModes)
{
    EditorLabel label("text");
    EXPECT_EQ(label.getText(), "");
    EXPECT_EQ(label.getProperties()["custom-type"].toString(), "label");

    // No label has taken this editor over, so the test has to delete it.
    std::unique_ptr<juce::TextEditor> single(label.createEditorComponent());
    EXPECT_FALSE(single->isMultiLine());
    EXPECT_FALSE(single->getReturnKeyStartsNewLine());
    // Zero is JUCE's value for showing the text as typed.
    EXPECT_EQ(single->getPasswordCharacter(), 0u);
    EXPECT_EQ(single->getJustificationType(), juce::Justification(juce::Justification::centred));

    label.setMultiline(true);
    label.setPasswordMode(true);
    label.setEditorJustification(juce::Justification::topLeft);
    std::unique_ptr<juce::TextEditor> multi(label.createEditorComponent());
    EXPECT_TRUE(multi->isMultiLine());
    EXPECT_TRUE(multi->getReturnKeyStartsNewLine());
    EXPECT_EQ(multi->getPasswordCharacter(), static_cast<juce::juce_wchar>('*'));
    EXPECT_EQ(multi->getJustificationType(), juce::Justification(juce::Justification::topLeft));
}

} // namespace runa
