#pragma once

#include "markdown/MarkdownParser.h"
#include "markdown/MarkdownStyle.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_graphics/juce_graphics.h>

#include <memory>
#include <vector>

namespace runa
{

/** Lays out and draws a markdown text: paragraphs (a single line feed breaks the line, an empty line
    starts a new paragraph), "#" headlines, fenced code blocks, image lines ("![text](link)", drawn with
    the picture the image providers give at the layout width) and inline bold, code and link text. */
class MarkdownRenderer : public MarkdownParser
{
public:
    enum class ElementType
    {
        Paragraph,
        Headline,
        Code,
        Image
    };

    /** Told about parses and scroll requests; held weakly. */
    class Listener
    {
    public:
        virtual ~Listener();

        /** After a new text was given and after the layout width changed. */
        virtual void markdownParsed() = 0;

        /** A y to show at the top; sent through the message queue. */
        virtual void scrollRequested(float) {}

    private:
        JUCE_DECLARE_WEAK_REFERENCEABLE(Listener)
    };

    explicit MarkdownRenderer(const juce::String& markdownText);
    ~MarkdownRenderer() override;

    const juce::String& getText() const noexcept { return text; }

    /** Replaces the text; it is parsed again when next used. */
    void setNewText(const juce::String& newText) override;

    /** Follows the link as one step of the navigation history. */
    bool gotoLink(const MarkdownLink& link) override;

    /** Scrolls to the headline the last link's anchor names, or to the top. */
    void jumpToCurrentAnchor() override;

    /** Whether the history can go back (or forward). */
    bool canNavigate(bool back) const;
    bool navigate(bool back);

    /** Held once each. */
    void addListener(Listener* l);
    void removeListener(Listener* l);

    /** While set, scroll requests are dropped. */
    void setScrollLock(bool shouldLock) noexcept { scrollLock = shouldLock; }
    bool isScrollLocked() const noexcept { return scrollLock; }

    /** The view's visible area moved: its top is the y the history remembers. */
    void scrolled(juce::Rectangle<int> visibleArea) noexcept { lastScrollY = (float)visibleArea.getY(); }

    /** Posts a scroll request to the listeners. */
    void scrollToY(float y);

    /** The link of the text at the position, for the layout at the area's
        width drawn from the area's top; invalid where there is none. */
    MarkdownLink getLinkAt(juce::Point<float> position, juce::Rectangle<float> area, const juce::File& root);

    /** The lines of the page that hold the text (any case), in page
        coordinates of the last layout width, from the top. */
    juce::Array<juce::Rectangle<float>> searchInContent(const juce::String& searchText);

    /** The top of the headline whose anchor ("#" and its slug) is given, or -1. */
    float getAnchorY(const juce::String& anchor);

    /** The anchor of the last headline at or above the y, or empty. */
    juce::String getAnchorForY(float y);

    /** Replaces the style; the text is parsed again when next used. */
    void setStyleData(const MarkdownStyle& newStyle);
    const MarkdownStyle& getStyleData() const noexcept { return style; }

    /** Parses the text into its elements (done on demand by the other calls). */
    void parse();

    int getNumElements();
    ElementType getElementType(int index);

    /** The text of an element without its markdown marks. */
    juce::String getElementText(int index);

    /** The height of all elements laid out at the width. */
    float getHeightForWidth(float width);

    /** Draws the elements from the top of the area, laid out at its width. */
    void draw(juce::Graphics& g, juce::Rectangle<float> area);

private:
    struct Element;
    struct NavigationAction;

    void updateLayout(float width);
    void followWithoutHistory(const MarkdownLink& link);

    juce::String text;
    MarkdownStyle style;
    std::vector<std::unique_ptr<Element>> elements;
    bool parsed = false;
    float lastWidth = -1.0f;
    float lastHeight = 0.0f;
    float lastScrollY = 0.0f;
    bool scrollLock = false;
    juce::UndoManager history{30000, 30};
    float pageWidth = -1.0f;
    juce::Array<juce::WeakReference<Listener>> listeners;

    JUCE_DECLARE_NON_COPYABLE(MarkdownRenderer)
};

} // namespace runa
