#include "markdown/ContentFooter.h"

namespace runa
{

juce::Path MarkdownParser::ContentFooter::Content::Factory::createPath(const juce::String& name)
{
    const auto url = name.startsWith("http") ? name : MarkdownLink::makeUrlId(MarkdownLink::cleanPath(name));
    juce::Path p;

    addId("next");

    if (url == "next")
    {
        // an arrow pointing right
        p.startNewSubPath(0.0f, 0.35f);
        p.lineTo(0.55f, 0.35f);
        p.lineTo(0.55f, 0.1f);
        p.lineTo(1.0f, 0.5f);
        p.lineTo(0.55f, 0.9f);
        p.lineTo(0.55f, 0.65f);
        p.lineTo(0.0f, 0.65f);
        p.closeSubPath();
    }

    addId("discussion");

    if (url == "discussion")
    {
        // a speech bubble
        p.addRoundedRectangle(0.0f, 0.0f, 1.0f, 0.7f, 0.15f);
        p.addTriangle(0.2f, 0.65f, 0.45f, 0.65f, 0.2f, 0.95f);
    }

    return p;
}

void MarkdownParser::ContentFooter::Content::ButtonLookAndFeel::drawButtonBackground(juce::Graphics& g, juce::Button& b,
                                                                                     const juce::Colour&, bool over,
                                                                                     bool down)
{
    const auto area = b.getLocalBounds().toFloat().reduced(1.0f);
    g.setColour(textColour.withAlpha(down ? 0.3f : (over ? 0.2f : 0.1f)));
    g.fillRoundedRectangle(area, 3.0f);
    g.setColour(textColour.withAlpha(0.4f));
    g.drawRoundedRectangle(area, 3.0f, 1.0f);
}

void MarkdownParser::ContentFooter::Content::ButtonLookAndFeel::drawButtonText(juce::Graphics& g, juce::TextButton& b,
                                                                               bool, bool)
{
    auto area = b.getLocalBounds().toFloat().reduced(font.getHeight() * 0.5f, 0.0f);
    const auto arrowSize = juce::jmin(area.getHeight() * 0.4f, area.getWidth());
    auto arrow = factory.createPath("next");
    const auto arrowArea = area.removeFromRight(arrowSize).withSizeKeepingCentre(arrowSize, arrowSize);
    arrow.scaleToFit(arrowArea.getX(), arrowArea.getY(), arrowArea.getWidth(), arrowArea.getHeight(), true);

    g.setColour(textColour);
    g.fillPath(arrow);
    g.setFont(font);
    g.drawText(b.getButtonText(), area, juce::Justification::centredLeft);
}

MarkdownParser::ContentFooter::Content::Content(const ContentFooter& footer)
    : nextButton("Next"), nextTitle(footer.getNextTitle()), text(footer.getText()), parser(footer.getParser()),
      nextLink(footer.getNextLink()), styleFontHeight(footer.getStyle().fontSize),
      textFont(footer.getStyle().f.withHeight(footer.getStyle().fontSize)), textColour(footer.getStyle().textColour)
{
    laf.font = footer.getStyle().getBoldFont().withHeight(styleFontHeight);
    laf.textColour = textColour;
    nextButton.setLookAndFeel(&laf);
    nextButton.setButtonText(nextTitle);
    nextButton.addListener(this);
    addChildComponent(nextButton);
    nextButton.setVisible(nextLink.isValid());
}

MarkdownParser::ContentFooter::Content::~Content()
{
    nextButton.setLookAndFeel(nullptr);
}

void MarkdownParser::ContentFooter::Content::resized()
{
    const int h = juce::jmin(getHeight(), juce::roundToInt(2.0f * styleFontHeight));
    const auto titleWidth = laf.font.getStringWidthFloat(nextTitle) + 6.0f * styleFontHeight;
    const int w = juce::jmin(getWidth(), juce::roundToInt(titleWidth));
    nextButton.setBounds(getWidth() - w, 0, w, h);
}

void MarkdownParser::ContentFooter::Content::paint(juce::Graphics& g)
{
    auto area = getLocalBounds().toFloat();
    area.removeFromTop(juce::jmin(area.getHeight(), 2.0f * styleFontHeight));
    area.removeFromTop(juce::jmin(area.getHeight(), 10.0f));
    const auto line = area.removeFromTop(juce::jmin(area.getHeight(), 2.0f));

    g.setColour(textColour.withAlpha(0.2f));
    g.fillRect(line);

    area.removeFromTop(juce::jmin(area.getHeight(), 6.0f));
    const auto textArea =
        area.reduced(juce::jmin(10.0f, area.getWidth() * 0.5f), juce::jmin(10.0f, area.getHeight() * 0.5f));

    g.setColour(textColour);
    g.setFont(textFont);
    g.drawFittedText(text, textArea.toNearestInt(), juce::Justification::topLeft, 4);
}

void MarkdownParser::ContentFooter::Content::buttonClicked(juce::Button*)
{
    juce::WeakReference<MarkdownParser> weak(parser);
    const auto link = nextLink;

    juce::MessageManager::callAsync(
        [weak, link]()
        {
            if (auto* p = weak.get())
                p->gotoLink(link);
        });
}

} // namespace runa
