#pragma once

#include "markdown/MarkdownParser.h"
#include "markdown/MarkdownStyle.h"
#include "markdown/ViewportWithScrollCallback.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace runa
{

/** Lays the elements of a parsed page out for a width, draws them, places
    their components in a target component, answers searches and selections
    and keeps a back and forward history of the links followed. */
class MarkdownRenderer : public MarkdownParser, public ViewportWithScrollCallback::Listener
{
public:
    /** Told about parses and scroll requests; held weakly. */
    class Listener
    {
    public:
        virtual ~Listener();

        /** After every parse and height update. */
        virtual void markdownParsed(const juce::Result& result) = 0;

        /** A y to show at the top; sent through the message queue. */
        virtual void scrollRequested(float) {}

    private:
        JUCE_DECLARE_WEAK_REFERENCEABLE(Listener)
    };

    /** Layouts of texts at widths, kept while the cache lives. */
    class LayoutCache
    {
    public:
        const MarkdownTextLayout& getLayout(const juce::AttributedString& text, float width);
        int getNumEntries() const noexcept { return (int)entries.size(); }

    private:
        struct Entry
        {
            MarkdownTextLayout layout;
            juce::int64 hash;
            float width;
        };

        std::vector<std::unique_ptr<Entry>> entries;
        JUCE_DECLARE_WEAK_REFERENCEABLE(LayoutCache)
    };

    explicit MarkdownRenderer(const juce::String& markdownText, StringWidthFunction widthFunction = {},
                              LayoutCache* cache = nullptr);
    ~MarkdownRenderer() override;

    const juce::String& getText() const noexcept { return markdownCode; }

    void parse() override;

    /** Follows the link as one step of the history ("New Link"). */
    bool gotoLink(const MarkdownLink& link) override;

    /** Scrolls to the headline the last link's anchor names, or to the top. */
    void jumpToCurrentAnchor() override;

    bool canNavigate(bool back) const;
    bool navigate(bool back);
    bool navigateFromXButtons(const juce::MouseEvent& e);

    /** Follows the link under a left click, rebuilt against the root. */
    bool gotoLinkFromMouseEvent(const juce::MouseEvent& e, juce::Rectangle<float> markdownBounds,
                                const juce::File& rootDirectory);

    void addListener(Listener* l);
    void removeListener(Listener* l);

    /** While set, scroll requests are dropped. */
    void setScrollLock(bool shouldLock) noexcept { scrollLock = shouldLock; }
    bool isScrollLocked() const noexcept { return scrollLock; }

    void scrolled(juce::Rectangle<int> visibleArea) override { lastScrollY = (float)visibleArea.getY(); }

    /** Posts a scroll request to the listeners. */
    void scrollToY(float y);

    /** The link at the position for the layout at the area's width, rebuilt
        against the root; invalid where there is none. */
    MarkdownLink getLinkAt(juce::Point<float> position, juce::Rectangle<float> area, const juce::File& root);

    /** Hits in page coordinates. */
    juce::RectangleList<float> searchInContent(const juce::String& searchText);

    /** The top of the headline whose anchor ("#" and its slug) is given, or -1. */
    float getAnchorY(const juce::String& anchor);

    /** The anchor of the last headline above the y, or empty. */
    juce::String getAnchorForY(int y);

    juce::String getSelectionContent() const;
    void updateSelection(juce::Rectangle<float> area);

    /** Replaces the style and parses again. */
    void setStyleData(const MarkdownStyle& newStyle) { setStyle(newStyle); }
    const MarkdownStyle& getStyleData() const noexcept { return style; }

    float getHeightForWidth(float width, bool forceUpdate = false);

    /** Draws the elements from the top of the area; after the first draw,
        elements outside the visible area are skipped. */
    void draw(juce::Graphics& g, juce::Rectangle<float> area, juce::Rectangle<int> visibleArea = {});

    /** The component that holds the elements' components. */
    void setTargetComponent(juce::Component* c);
    void updateCreatedComponents();

    /** Measures again after a component changed size, and places them. */
    void updateHeight();
    void updateComponentLayout();

    void setComponentOffset(int x, int y) noexcept
    {
        componentOffsetX = x;
        componentOffsetY = y;
    }
    void setComponentWidth(int w) noexcept { componentWidth = w; }

private:
    struct NavigationAction;

    /** Parses a text given at construction before its first use. */
    void parseIfNeeded();

    bool scrollLock = false;
    float lastScrollY = 0.0f;
    juce::UndoManager undoManager{30000, 30};
    juce::WeakReference<LayoutCache> layoutCache;
    juce::Component::SafePointer<juce::Component> targetComponent;
    juce::Array<juce::WeakReference<Listener>> listeners;
    bool firstDraw = true;
    float lastHeight = -1.0f;
    int componentOffsetX = 0, componentOffsetY = 0;
    int componentWidth = 0;
    float lastWidth = -1.0f;

    JUCE_DECLARE_WEAK_REFERENCEABLE(MarkdownRenderer)
    JUCE_DECLARE_NON_COPYABLE(MarkdownRenderer)
};

} // namespace runa
