#pragma once

#include "editors/code/FoldableLineRange.h"
#include "editors/code/Selection.h"
#include "editors/code/TooltipWithArea.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace mcl
{

class TextDocument;

/** The outline panel of the document's foldable blocks: one row per class,
    namespace, enumeration or definition, nested as the fold tree. Rows fold
    on click, jump the editor on double click and follow the caret and the
    visible lines. Message thread only.
*/
class FoldMap : public juce::Component, public FoldableLineRange::Listener, public Selection::Listener
{
public:
    enum class ItemKind
    {
        skipped = 0,
        classOrStruct,
        namespaceBlock,
        enumBlock,
        other
    };

    static constexpr int rowHeight = 24;
    static constexpr int scrollBarThickness = 10;
    static constexpr int maxPreferredWidth = 600;

    /** One row of the map with the items of its nested blocks. */
    class Item : public juce::Component, public TooltipWithArea::Client
    {
    public:
        Item(FoldableLineRange::WeakPtr foldRange, const juce::String& itemTitle, ItemKind itemKind);

        /** 24, plus the children's heights unless collapsed. */
        int computeHeight() const;

        /** The line range [first, max(first, last + 1)), empty once the range is gone. */
        juce::Range<int> getLineRange() const;

        /** The number of fold ranges around this item's range. */
        int getDepth() const;

        void toggleCollapsed();
        void select();

        void paint(juce::Graphics& g) override;
        void resized() override;
        void mouseDown(const juce::MouseEvent& e) override;
        void mouseDoubleClick(const juce::MouseEvent& e) override;
        void mouseEnter(const juce::MouseEvent&) override { repaint(); }
        void mouseExit(const juce::MouseEvent&) override { repaint(); }
        bool keyPressed(const juce::KeyPress& key) override;

        TooltipWithArea::Data getTooltip(juce::Point<float> position) override;

        FoldableLineRange::WeakPtr range;
        juce::String title;
        ItemKind kind = ItemKind::other;
        juce::OwnedArray<Item> children;
        bool collapsed = false, containsCaret = false, fullyVisible = false, partlyVisible = false, selected = false;
        int preferredWidth = 0;

    private:
        FoldMap* getMap() const { return findParentComponentOfClass<FoldMap>(); }
    };

    explicit FoldMap(TextDocument& document);
    ~FoldMap() override;

    /** Builds all items again from the document's fold tree. */
    void rebuild();

    /** 10 plus the widest top-level item's preferred width + 35. */
    int getBestWidth() const;

    /** Classifies a title by its plain prefix and shortens it in place. */
    static ItemKind classify(juce::String& title);

    /** The fonts of the rows: default monospaced at 14 points. */
    static juce::Font getItemFont(bool bold);

    const juce::OwnedArray<Item>& getItems() const noexcept { return items; }
    juce::Viewport& getViewport() noexcept { return viewport; }
    TextDocument& getDocument() noexcept { return document; }

    /** Up and Down over all items in pre-order; false when not consumed. */
    bool handleKey(const juce::KeyPress& key);

    /** Lays the items out again after a fold of one of them. */
    void refreshLayout();

    void paint(juce::Graphics& g) override;
    void resized() override;
    bool keyPressed(const juce::KeyPress& key) override { return handleKey(key); }

    void foldStateChanged(FoldableLineRange::WeakPtr) override { rebuild(); }
    void rootWasRebuilt(FoldableLineRange::WeakPtr) override { rebuild(); }
    void selectionChanged() override;
    void displayedLineRangeChanged(juce::Range<int> newRange) override;

private:
    Item* createItem(FoldableLineRange::WeakPtr r);
    void updateCaretMarks();
    void updateVisibilityMarks(juce::Range<int> range);
    void layoutItems();
    juce::Array<Item*> getAllItems() const;

    TextDocument& document;
    juce::Component content;
    juce::Viewport viewport;
    juce::OwnedArray<Item> items;
    juce::Range<int> displayedRange;

    JUCE_DECLARE_NON_COPYABLE(FoldMap)
};

/** Appends the item, then depth first and in order all of its child items:
    the order in which the map shows them. A null item appends nothing. */
void collectWithChildren(juce::Array<FoldMap::Item*>& list, FoldMap::Item* item);

} // namespace mcl
