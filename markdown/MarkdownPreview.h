#pragma once

#include "markdown/MarkdownContentProcessor.h"
#include "markdown/MarkdownLink.h"
#include "markdown/MarkdownRenderer.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace runa
{

/** Shows a page of a documentation database: a strip for the top bar, the
    table of contents on the left and the page drawn by its renderer. The
    holder registers its link resolvers and image providers with it. */
class MarkdownPreview : public juce::Component, public MarkdownContentProcessor
{
public:
    /** Bits of the shown parts; 1 and 32 mean nothing. */
    enum ShownParts
    {
        PartBackForward = 2,
        PartSearch = 4,
        PartEdit = 8,
        PartNightMode = 16,
        PartToc = 64,
        PartHeader = 128
    };

    static constexpr int topbarHeight = 46;
    static constexpr int defaultTocWidth = 300;
    static constexpr int maxPageWidth = 800;

    explicit MarkdownPreview(MarkdownDatabaseHolder& h);
    ~MarkdownPreview() override;

    void setNewText(const juce::String& text, bool scrollToTop);

    /** Remembers the link as the page shown. */
    void gotoLink(const MarkdownLink& link);
    const MarkdownLink& getCurrentLink() const noexcept { return currentLink; }

    void setShownParts(int parts);
    int getShownParts() const noexcept { return shownParts; }

    /** -1 lets the table of contents take its default width. */
    void setTocWidth(int width);
    int getTocWidth() const noexcept { return tocWidth; }
    void setTocBackgroundColour(juce::Colour c);
    juce::Colour getTocBackgroundColour() const noexcept { return tocColour; }

    /** The page's style; its background fills the preview. */
    void setStyleData(const MarkdownStyle& s);
    const MarkdownStyle& getStyleData() const noexcept { return style; }

    MarkdownRenderer& getRenderer() noexcept { return renderer; }

    juce::Rectangle<int> getTopbarArea() const noexcept { return topbarArea; }
    juce::Rectangle<int> getTocArea() const noexcept { return tocArea; }
    juce::Rectangle<int> getPageArea() const noexcept { return pageArea; }

    /** Hooks of the hosts that edit pages; nothing here. */
    virtual void editCurrentPage(const MarkdownLink& link, bool showExactContent);
    virtual void requestRebuild();
    virtual void enableEditing(bool shouldBeEnabled);

    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    MarkdownRenderer renderer;
    MarkdownStyle style;
    MarkdownLink currentLink;
    int shownParts = 255;
    int tocWidth = -1;
    juce::Colour tocColour{0xff222222};
    juce::Rectangle<int> topbarArea, tocArea, pageArea;

    JUCE_DECLARE_NON_COPYABLE(MarkdownPreview)
};

} // namespace runa
