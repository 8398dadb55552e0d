#pragma once

#include "markdown/MarkdownParser.h"
#include "ui/laf/PathFactory.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace runa
{

/** The footer row of a page: a separator line, the footer text and, when
    there is a following page, a "Next" button at the top right. */
class MarkdownParser::ContentFooter::Content : public juce::Component, public juce::Button::Listener
{
public:
    /** The icon of the button. */
    class Factory : public PathFactory
    {
    public:
        juce::String getId() const override { return "FooterFactory"; }
        juce::Path createPath(const juce::String& name) override;
    };

    /** Draws the button as a framed label with an arrow. */
    class ButtonLookAndFeel : public juce::LookAndFeel_V4
    {
    public:
        juce::Font font;
        juce::Colour textColour;
        Factory factory;

        void drawButtonBackground(juce::Graphics& g, juce::Button& b, const juce::Colour&, bool over,
                                  bool down) override;
        void drawButtonText(juce::Graphics& g, juce::TextButton& b, bool over, bool down) override;
    };

    explicit Content(const ContentFooter& footer);
    ~Content() override;

    juce::TextButton& getNextButton() noexcept { return nextButton; }

    void paint(juce::Graphics& g) override;
    void resized() override;

    /** Goes to the next page on the message thread, if the parser still exists. */
    void buttonClicked(juce::Button* b) override;

private:
    ButtonLookAndFeel laf;
    juce::TextButton nextButton;
    const juce::String nextTitle;
    const juce::String text;
    juce::WeakReference<MarkdownParser> parser;
    const MarkdownLink nextLink;
    const float styleFontHeight;
    const juce::Font textFont;
    const juce::Colour textColour;

    JUCE_DECLARE_NON_COPYABLE(Content)
};

} // namespace runa
