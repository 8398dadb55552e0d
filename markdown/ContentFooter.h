#pragma once

#include "core/gui/PathFactory.h"
#include "markdown/MarkdownDataBase.h"
#include "markdown/MarkdownElement.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace runa
{

/** The last element of a documentation page: author and date, and a
    "Next" button to the page that follows in the documentation database. */
class MarkdownParser::ContentFooter : public Element
{
public:
    class Content;

    /** The page the footer belongs to is the parser's last link. */
    ContentFooter(MarkdownParser& p, int line, const MarkdownPageHeader& pageHeader);
    ~ContentFooter() override;

    void draw(juce::Graphics&, juce::Rectangle<float>) override {}

    /** Eight times the style font height; makes the row under the
        message-manager lock, as workers ask too. */
    float getHeightForWidth(float width) override;
    float getTopMargin() const override { return 30.0f; }
    juce::Component* createComponent(int maxWidth) override;
    juce::String getTextToCopy() const override { return footerText.getText(); }
    juce::String generateHtml() override;

    const juce::AttributedString& getFooterText() const noexcept { return footerText; }

    /** The current, next and discussion links; looked up in the database
        of the parser's holder once, on first use. */
    const MarkdownDataBase::NeighbourLinks& getLinks();

    Content* getContent() const noexcept { return footerComponent.get(); }
    int getRowHeight() const;

private:
    std::unique_ptr<Content> footerComponent;
    juce::AttributedString footerText;
    const MarkdownPageHeader header;
    MarkdownDataBase::NeighbourLinks links;
    bool linksFound = false;
};

/** The footer row: a separator line, the footer text and the "Next"
    button at the top right, enabled when there is a following page. */
class MarkdownParser::ContentFooter::Content : public juce::Component, public juce::Button::Listener
{
public:
    /** The icons of footer buttons. */
    class Factory : public PathFactory
    {
    public:
        juce::String getId() const override { return "FooterFactory"; }
        juce::Path createPath(const juce::String& name) override;
    };

    /** Draws a footer button: a faint background on hover, the icon named
        after the button text and "Next: " with the page title. */
    class ButtonLookAndFeel : public juce::LookAndFeel_V3
    {
    public:
        juce::Font font;
        juce::Colour textColour;
        juce::String title;
        float styleFontHeight = 18.0f;
        Factory factory;

        void drawButtonBackground(juce::Graphics& g, juce::Button& b, const juce::Colour&, bool over,
                                  bool down) override;
        void drawButtonText(juce::Graphics& g, juce::TextButton& b, bool over, bool down) override;
    };

    Content(ContentFooter& footer, const MarkdownLink& current, const MarkdownLink& next,
            const juce::String& nextTitle);
    ~Content() override;

    juce::TextButton& getNextButton() noexcept { return nextButton; }
    const MarkdownLink& getNextLink() const noexcept { return nextLink; }

    void paint(juce::Graphics& g) override;
    void resized() override;

    /** Goes to the next page on the message thread, if the parser still exists. */
    void buttonClicked(juce::Button* b) override;

private:
    ButtonLookAndFeel laf;
    juce::TextButton nextButton;
    ContentFooter& footer;
    const MarkdownLink currentLink;
    const MarkdownLink nextLink;
    const juce::String nextTitle;
    juce::WeakReference<MarkdownParser> parser;
    const juce::Colour textColour;

    JUCE_DECLARE_NON_COPYABLE(Content)
};

} // namespace runa
