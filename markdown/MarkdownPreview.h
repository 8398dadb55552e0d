#pragma once

#include "core/gui/PathFactory.h"
#include "markdown/MarkdownContentProcessor.h"
#include "markdown/MarkdownLink.h"
#include "markdown/MarkdownRenderer.h"
#include "ui/laf/RunaShapeButton.h"
#include "ui/laf/ScrollbarFader.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace runa
{

/** Shows a page of a documentation database: a top bar with navigation
    and the search field, the table of contents on the left and the page in
    a scrolling view. Links on the page are followed through the link
    resolvers its holder registers, with a back and forward history. */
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

    /** The icons of the top bar. */
    class TopbarPaths : public PathFactory
    {
    public:
        juce::Path createPath(const juce::String& name) override;
    };

    /** The row of navigation buttons and the search field. */
    class Topbar : public juce::Component,
                   public juce::Button::Listener,
                   public juce::Label::Listener,
                   public juce::TextEditor::Listener,
                   public juce::KeyListener
    {
    public:
        /** The popup below the search field: steps through the places of
            the search text on the page shown. */
        class SearchResults : public juce::Component, public juce::Timer, public juce::Button::Listener
        {
        public:
            /** One matching page: its title beside its summary. */
            class ItemComponent : public juce::Component
            {
            public:
                ItemComponent(const MarkdownDataBase::Item& i, SearchResults& r);

                /** The height for the width, computed once and kept. */
                int calculateHeight(int width);
                void gotoLink();

                void paint(juce::Graphics& g) override;
                void mouseEnter(const juce::MouseEvent& e) override;
                void mouseExit(const juce::MouseEvent& e) override;
                void mouseDown(const juce::MouseEvent& e) override;
                void mouseUp(const juce::MouseEvent& e) override;

                const MarkdownDataBase::Item& getItem() const noexcept { return item; }

                bool hover = false;
                bool down = false;

            private:
                MarkdownDataBase::Item item;
                SearchResults& results;
                MarkdownRenderer renderer;
                juce::Rectangle<int> titleArea;
                int cachedHeight = 0;
            };

            static constexpr int maxRows = 50;

            explicit SearchResults(Topbar& t);

            /** Searches 200 ms after the last change. */
            void setSearchString(const juce::String& s);

            void timerCallback() override;
            void buttonClicked(juce::Button* b) override;
            void paint(juce::Graphics& g) override;
            void resized() override;

            int getNumPageMatches() const noexcept { return pageMatches.size(); }
            int getNumRows() const noexcept { return (int)displayedItems.size(); }
            ItemComponent* getRow(int index) const
            {
                return juce::isPositiveAndBelow(index, getNumRows()) ? displayedItems[(size_t)index] : nullptr;
            }
            int getPageMatchIndex() const noexcept { return pageMatchIndex; }

            /** Moves the arrow-key choice one row; backward from the first
                row chooses none. */
            void selectNext(bool forward);
            ItemComponent* getSelectedItem() const { return selectedItem.getComponent(); }

            Topbar& parent;
            TopbarPaths factory;
            RunaShapeButton nextButton, prevButton;
            juce::Label pageLabel;

        private:
            void updatePageLabel();
            void rebuildRows();

            std::vector<ItemComponent*> displayedItems;
            std::vector<std::unique_ptr<ItemComponent>> exactMatches;
            juce::Viewport viewport;
            juce::Component content;

            juce::String searchString;
            juce::Array<juce::Rectangle<float>> pageMatches;
            int pageMatchIndex = -1;
            int selectedIndex = 0;
            juce::Component::SafePointer<ItemComponent> selectedItem;
            juce::DropShadower shadower;
        };

        explicit Topbar(MarkdownPreview& p);
        ~Topbar() override;

        void buttonClicked(juce::Button* b) override;

        /** A text beginning with "/" opens that page of the root folder. */
        void labelTextChanged(juce::Label* l) override;
        void editorShown(juce::Label* l, juce::TextEditor& editor) override;
        void editorHidden(juce::Label* l, juce::TextEditor& editor) override;

        void textEditorTextChanged(juce::TextEditor& editor) override;
        void textEditorEscapeKeyPressed(juce::TextEditor& editor) override;

        /** Up and Down choose a row, Return opens it (or the "/" path
            typed), Tab steps to the next place on the page. */
        bool keyPressed(const juce::KeyPress& key, juce::Component* origin) override;

        /** Opens the popup unless it is open. */
        void showSearchResults();

        void mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails&) override {}
        void paint(juce::Graphics& g) override;
        void resized() override;

        MarkdownPreview& parent;
        TopbarPaths factory;
        RunaShapeButton tocButton, homeButton, backButton, forwardButton, lightSchemeButton, selectButton,
            refreshButton, editButton;
        juce::Label searchBar;
        juce::Path searchPath;
    };

    /** The page: draws the renderer and follows the links clicked on it. */
    class InternalComponent : public juce::Component,
                              public MarkdownRenderer::Listener,
                              public juce::SettableTooltipClient
    {
    public:
        explicit InternalComponent(MarkdownPreview& p);

        void setNewText(const juce::String& text, bool scrollToTop);

        /** Clamped to 0.5 .. 3; the font size becomes 18 times the zoom. */
        void setZoomFactor(float zoom);
        float getZoomFactor() const noexcept { return zoomFactor; }

        void setStyleData(const MarkdownStyle& s);
        const MarkdownStyle& getStyleData() const noexcept { return style; }

        /** Outlines the area and scrolls to 32 pixels above it. */
        void scrollToSearchResult(juce::Rectangle<float> area);
        juce::Rectangle<float> getHighlightArea() const noexcept { return highlightArea; }

        int getTextHeight();

        /** Sizes the page; a parse that worked selects its item in the tree. */
        void markdownParsed(const juce::Result& r) override;
        void markdownParsed();
        void scrollRequested(float y) override;

        void paint(juce::Graphics& g) override;
        void resized() override;
        void mouseMove(const juce::MouseEvent& e) override;
        void mouseEnter(const juce::MouseEvent& e) override;
        void mouseExit(const juce::MouseEvent& e) override;
        void mouseDown(const juce::MouseEvent& e) override;
        void mouseDrag(const juce::MouseEvent& e) override;
        void mouseUp(const juce::MouseEvent& e) override;
        void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& d) override;
        void mouseMagnify(const juce::MouseEvent& e, float scale) override;

        /** Dragging selects text instead of scrolling. */
        void setSelectMode(bool on) noexcept { selectMode = on; }
        bool isSelectMode() const noexcept { return selectMode; }
        juce::Rectangle<int> getSelectionArea() const noexcept { return selectionArea; }

        /** The last parse error, empty after a parse that worked. */
        const juce::String& getErrorMessage() const noexcept { return errorMessage; }

        /** Back, Forward and the editing entries. */
        juce::PopupMenu createContextMenu();

        /** The page's link with the anchor of the headline above the y. */
        MarkdownLink getContextMenuLink(float y);

        /** What a result of createContextMenu() does. */
        void performContextMenuResult(int result, const MarkdownLink& link);

    private:
        MarkdownLink getLinkAt(juce::Point<float> position);

        MarkdownPreview& parent;
        MarkdownRenderer& renderer;
        juce::String errorMessage;
        MarkdownStyle style;
        juce::Rectangle<float> highlightArea;
        juce::Rectangle<int> selectionArea;
        bool selectMode = false;
        float zoomFactor = 1.0f;
    };

    /** The table of contents: the database's items in a tree whose branches
        are built when they open, kept in step with the page shown. */
    class MarkdownDatabaseTreeview : public juce::Component, public MarkdownDatabaseHolder::DatabaseListener
    {
    public:
        /** One database item; every item hears Return in the tree and opens
            its page when it is the selected one. */
        class Item : public juce::TreeViewItem, public juce::KeyListener
        {
        public:
            Item(const MarkdownDataBase::Item& i, MarkdownPreview& p);
            ~Item() override;

            Item* findItem(const MarkdownLink& link);
            void gotoLink();

            bool mightContainSubItems() override { return item.hasChildren(); }
            juce::String getUniqueName() const override;
            void itemOpennessChanged(bool isNowOpen) override;
            int getItemWidth() const override;
            int getItemHeight() const override { return 26; }
            bool canBeSelected() const override { return true; }
            void paintItem(juce::Graphics& g, int width, int height) override;
            void itemClicked(const juce::MouseEvent& e) override;
            bool keyPressed(const juce::KeyPress& key, juce::Component* origin) override;

            const MarkdownDataBase::Item& getDatabaseItem() const noexcept { return item; }

        private:
            MarkdownDataBase::Item item;
            MarkdownPreview& parent;
        };

        explicit MarkdownDatabaseTreeview(MarkdownPreview& p);
        ~MarkdownDatabaseTreeview() override;

        void setBgColour(juce::Colour c);
        int getPreferredWidth() const;

        /** Opens the page's branch and selects its item; waits for the next
            rebuild while the tree has no items. Each rebuild selects the
            last page given again. */
        void setCurrentFile(const MarkdownLink& link);

        /** Selects the item of the anchor on the current page. */
        void selectAnchor(const juce::String& anchor);

        void databaseWasRebuilt() override;
        void paint(juce::Graphics& g) override { g.fillAll(bgColour); }
        void resized() override { tree.setBounds(getLocalBounds()); }

        juce::TreeView& getTreeView() noexcept { return tree; }
        Item* getRootItem() const noexcept { return rootItem.get(); }

        int fixedWidth = -1;

    private:
        void postRebuild();
        void rebuild();

        juce::Colour bgColour{0xff222222};
        juce::TreeView tree;
        std::unique_ptr<Item> rootItem;
        MarkdownPreview& parent;
        MarkdownLink currentLink;
        ScrollbarFader fader;

        JUCE_DECLARE_WEAK_REFERENCEABLE(MarkdownDatabaseTreeview)
    };

    /** The scrolling view of the page; tells the renderer where it is. */
    class CustomViewport : public juce::Viewport
    {
    public:
        explicit CustomViewport(MarkdownPreview& p);
        void visibleAreaChanged(const juce::Rectangle<int>& newVisibleArea) override;

    private:
        MarkdownPreview& parent;
        ScrollbarFader fader;
    };

    explicit MarkdownPreview(MarkdownDatabaseHolder& h);
    ~MarkdownPreview() override;

    void setNewText(const juce::String& text, bool scrollToTop);

    /** Set by an editor that follows this preview while it hands over new text. */
    bool updateInProgress = false;

    /** Follows the link as one step of the history. */
    void gotoLink(const MarkdownLink& link);
    const MarkdownLink& getCurrentLink() const noexcept { return renderer.getLastLink(); }

    void setShownParts(int parts);
    int getShownParts() const noexcept { return shownParts; }

    /** -1 lets the table of contents take its default width. */
    void setTocWidth(int width);
    int getTocWidth() const noexcept { return tocWidth; }
    void setTocBackgroundColour(juce::Colour c);
    juce::Colour getTocBackgroundColour() const noexcept { return tocColour; }

    /** Shows or hides the table of contents where the shown parts have it. */
    void setTocVisible(bool shouldBeVisible);

    /** The page's style; its background fills the preview. */
    void setStyleData(const MarkdownStyle& s);
    const MarkdownStyle& getStyleData() const noexcept { return internalComponent.getStyleData(); }

    MarkdownRenderer& getRenderer() noexcept { return renderer; }
    Topbar& getTopbar() noexcept { return topbar; }
    InternalComponent& getPage() noexcept { return internalComponent; }
    MarkdownDatabaseTreeview& getTreeview() noexcept { return toc; }
    juce::Viewport& getViewport() noexcept { return viewport; }

    /** The root that links followed from the page get. */
    const juce::File& getRootDirectory() const noexcept { return rootDirectory; }

    /** With select mode on, dragging selects text instead of scrolling. */
    void setSelectMode(bool on);

    /** "Copy link", and with editing on the "Editing Tools" entries. */
    void addEditingMenuItems(juce::PopupMenu& m) const;

    /** Runs an entry of addEditingMenuItems() for the link; false for any
        other result and for "Show file" of a link without a file. */
    bool performPopupMenuForEditingIcons(int result, const MarkdownLink& link);

    bool isEditingEnabled() const noexcept { return editingEnabled; }

    juce::Rectangle<int> getTopbarArea() const;
    juce::Rectangle<int> getTocArea() const;
    juce::Rectangle<int> getPageArea() const noexcept { return viewport.getBounds(); }

    /** The search popup while it is open, else null. */
    Topbar::SearchResults* getSearchResults() const noexcept { return currentSearchResults.get(); }
    void closeSearchResults() { currentSearchResults = nullptr; }

    void mouseDown(const juce::MouseEvent& e) override;

    /** Gives the renderer a copy of each resolver and image provider of this viewer. */
    void resolversUpdated() override;

    /** Reads the root folder again; a rebuild that found no cached database
        asks the host for one (later, on the message thread). */
    void databaseWasRebuilt() override;

    /** Hooks of the hosts that edit pages; nothing here. */
    virtual void editCurrentPage(const MarkdownLink& link, bool showExactContent);
    virtual void requestRebuild();
    virtual void enableEditing(bool shouldBeEnabled);

    bool keyPressed(const juce::KeyPress& key) override;
    void paint(juce::Graphics& g) override;
    void resized() override;

protected:
    /** The menus offer the editing entries; set by hosts that edit pages. */
    bool editingEnabled = false;

private:
    MarkdownRenderer renderer;
    MarkdownDatabaseTreeview toc;
    CustomViewport viewport;
    InternalComponent internalComponent;
    Topbar topbar;
    std::unique_ptr<Topbar::SearchResults> currentSearchResults;
    juce::File rootDirectory;
    int shownParts = 255;
    int tocWidth = -1;
    bool tocHidden = false;
    juce::Colour tocColour{0xff222222};

    JUCE_DECLARE_NON_COPYABLE(MarkdownPreview)
};

} // namespace runa
