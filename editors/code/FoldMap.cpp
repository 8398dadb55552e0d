/*
 * Draws a document's fold tree as an outline and keeps it in step through listener callbacks. A
 * changed tree or fold state makes rebuild discard the items and create them anew, with createItem
 * following the range hierarchy, while selection and scrolling changes just update marks on the
 * existing items. In the other direction, a double click or an arrow key makes an item's select
 * move the document. Collapsing a row concerns the outline alone: the flag lives in the item,
 * doesn't touch the ranges' folded state and is lost at the next rebuild.
 */
#include "editors/code/FoldMap.h"

#include "editors/code/FullEditor.h"
#include "editors/code/TextDocument.h"
#include "editors/code/TextEditor.h"

namespace mcl
{

namespace
{

juce::Colour getKindColour(FoldMap::ItemKind kind)
{
    switch (kind)
    {
    case FoldMap::ItemKind::classOrStruct:
        return juce::Colour(0xff3b4261);
    case FoldMap::ItemKind::namespaceBlock:
        return juce::Colour(0xff8d7b4f);
    case FoldMap::ItemKind::enumBlock:
        return juce::Colour(0xff6c8249);
    default:
        return juce::Colour(0xff76425a);
    }
}

bool startsWithAny(const juce::String& s, std::initializer_list<const char*> prefixes)
{
    for (auto* p : prefixes)
        if (s.startsWith(p))
            return true;

    return false;
}

} // namespace

//==============================================================================

FoldMap::Item::Item(FoldableLineRange::WeakPtr foldRange, const juce::String& itemTitle, ItemKind itemKind)
    : range(foldRange), title(itemTitle), kind(itemKind)
{
    setWantsKeyboardFocus(true);
}

// Recursive, so a collapsed child in an open parent adds just its own row: a parent with two
// children, one of them collapsed with three blocks inside, is 24 + 24 + 24 = 72 high.
int FoldMap::Item::computeHeight() const
{
    int h = rowHeight;

    if (!collapsed)
        for (auto* c : children)
            h += c->computeHeight();

    return h;
}

juce::Range<int> FoldMap::Item::getLineRange() const
{
    return range != nullptr ? range->getLineRange() : juce::Range<int>();
}

// Counts ranges, not components, so it works before the item has a parent; createItem relies on
// that for the preferred width.
int FoldMap::Item::getDepth() const
{
    int depth = 0;

    if (range != nullptr)
        for (auto p = range->getParent(); p != nullptr; p = p->getParent())
            ++depth;

    return depth;
}

void FoldMap::Item::toggleCollapsed()
{
    collapsed = !collapsed;

    // From this item outwards, each enclosing row takes its new height, and the size change makes
    // resized place its children again. The walk ends at the first component that isn't an Item,
    // which is the map's content.
    for (juce::Component* c = this; auto* item = dynamic_cast<Item*>(c); c = c->getParentComponent())
        item->setSize(item->getWidth(), item->computeHeight());

    if (auto* map = getMap())
        map->refreshLayout();

    repaint();
}

void FoldMap::Item::select()
{
    selected = true;

    if (auto* map = getMap(); map != nullptr && range != nullptr)
    {
        const auto lines = getLineRange();
        auto& doc = map->getDocument();
        doc.setDisplayedLineRange(lines);
        doc.jumpToLine(lines.getStart() + 1, false);
    }

    repaint();
}

void FoldMap::Item::resized()
{
    // Children start below this item's own row. A child whose size changes runs its own resized in
    // turn, which carries the layout down the subtree.
    int y = rowHeight;

    for (auto* c : children)
    {
        c->setVisible(!collapsed);

        if (collapsed)
            continue;

        c->setBounds(0, y, getWidth(), c->computeHeight());
        y += c->getHeight();
    }
}

void FoldMap::Item::paint(juce::Graphics& g)
{
    auto row = getLocalBounds().withHeight(rowHeight).toFloat();

    // A block wholly in view is filled twice and so looks brighter than one partly in view. A
    // block that encloses the whole view gets no shade, as updateVisibilityMarks leaves
    // partlyVisible false for it.
    if (partlyVisible)
    {
        g.setColour(juce::Colours::white.withAlpha(0.03f));
        g.fillRect(row);

        if (fullyVisible)
            g.fillRect(row);
    }

    // The item's bounds include its child rows, so the pointer must also lie within the first 24
    // pixels.
    if (isMouseOver(false) && getLocalBounds().withHeight(rowHeight).contains(getMouseXYRelative()))
    {
        g.setColour(juce::Colours::white.withAlpha(0.05f));
        g.fillRect(row);
        g.drawRect(row, 1.0f);
    }

    const float side = juce::jmin(row.getWidth(), row.getHeight());
    auto iconArea = row.removeFromLeft(side).reduced(5.0f);
    g.setColour(getKindColour(kind).brighter(0.2f));

    juce::Path icon;

    if (!children.isEmpty())
    {
        icon.addTriangle({0.0f, 0.0f}, {0.5f, 1.0f}, {1.0f, 0.0f});

        // The triangle points down; a quarter turn anticlockwise makes it point right for a
        // collapsed row.
        if (collapsed)
            icon.applyTransform(juce::AffineTransform::rotation(-juce::MathConstants<float>::halfPi));

        icon.scaleToFit(iconArea.getX(), iconArea.getY(), iconArea.getWidth(), iconArea.getHeight(), true);
    }
    else
    {
        icon.addEllipse(iconArea.reduced(2.0f));
    }

    g.fillPath(icon);

    if (containsCaret)
    {
        g.setColour(juce::Colours::white.withAlpha(0.5f));
        g.strokePath(icon, juce::PathStrokeType(1.0f));
    }

    g.setFont(getItemFont(selected || containsCaret));
    g.setColour(juce::Colours::white.withAlpha(containsCaret ? 1.0f : 0.6f));
    row.removeFromLeft(juce::jmin(row.getWidth(), (float)(getDepth() * 5)));
    g.drawText(title, row, juce::Justification::centredLeft, true);
}

void FoldMap::Item::mouseDown(const juce::MouseEvent& e)
{
    // a click on a child row reaches the child, not its parents
    if (e.eventComponent == this)
        toggleCollapsed();
}

// Both presses of the double click have already passed through mouseDown, so the row has been
// toggled twice and is back in its earlier state.
void FoldMap::Item::mouseDoubleClick(const juce::MouseEvent& e)
{
    if (e.eventComponent != this)
        return;

    select();

    if (auto* fe = findParentComponentOfClass<FullEditor>())
        fe->editor.grabKeyboardFocus();
}

bool FoldMap::Item::keyPressed(const juce::KeyPress& key)
{
    if (auto* map = getMap())
        return map->handleKey(key);

    return false;
}

TooltipWithArea::Data FoldMap::Item::getTooltip(juce::Point<float>)
{
    const auto titleWidth = getItemFont(false).getStringWidth(title);

    if (titleWidth > getWidth() && title.isNotEmpty())
        return {juce::Identifier(title), {getWidth() - titleWidth, rowHeight}, title, {}};

    return {};
}

//==============================================================================

FoldMap::FoldMap(TextDocument& d) : document(d)
{
    // The destructor undoes both registrations through the stored reference, so the document has
    // to outlive the map.
    document.addFoldListener(this);
    document.addSelectionListener(this);

    // Passing false leaves content owned by the map, where it is a member; the viewport must not
    // delete it.
    viewport.setViewedComponent(&content, false);
    viewport.setScrollBarsShown(true, false);
    viewport.setScrollBarThickness(scrollBarThickness);
    viewport.getVerticalScrollBar().setColour(juce::ScrollBar::thumbColourId, juce::Colours::white.withAlpha(0.2f));
    addAndMakeVisible(viewport);
}

FoldMap::~FoldMap()
{
    document.removeFoldListener(this);
    document.removeSelectionListener(this);
    items.clear();
}

juce::Font FoldMap::getItemFont(bool bold)
{
    return juce::Font(juce::Font::getDefaultMonospacedFontName(), 14.0f, bold ? juce::Font::bold : juce::Font::plain);
}

// Turns "template <typename T> class Foo" into "Foo" with the kind classOrStruct. The order
// matters: the template part goes first so that the class or struct behind it is seen.
FoldMap::ItemKind FoldMap::classify(juce::String& title)
{
    if (startsWithAny(title.trim(), {"for", "if", "else", "while", "switch", "/*", "```", "---"}))
        return ItemKind::skipped;

    if (title.startsWith("template"))
        title = title.contains(">") ? title.fromFirstOccurrenceOf(">", false, false).trim() : juce::String();

    for (auto* word : {"class", "struct"})
    {
        if (title.startsWith(word))
        {
            title = title.substring((int)strlen(word)).trim();
            return ItemKind::classOrStruct;
        }
    }

    // these keep the text after the word as it stands
    for (auto [word, kind] :
         {std::pair<const char*, ItemKind>{"namespace", ItemKind::namespaceBlock}, {"enum", ItemKind::enumBlock}})
    {
        if (title.startsWith(word))
        {
            title = title.substring((int)strlen(word));
            return kind;
        }
    }

    // Each word is tried once, in this order, on what the earlier ones left: "static inline int
    // gain()" becomes "inline int gain()", "int gain()" and then "gain()".
    for (auto* word : {"static", "inline", "function", "void", "int", "float", "double"})
        if (title.startsWith(word))
            title = title.substring((int)strlen(word)).trimStart();

    return ItemKind::other;
}

// Returns an item that the caller owns. The title comes from the range's first line; formatting it
// takes a FullEditor above the map and happens before classify, which therefore sees the formatted
// text.
FoldMap::Item* FoldMap::createItem(FoldableLineRange::WeakPtr r)
{
    const auto firstLine = r->getLineRange().getStart();
    auto title = document.getCodeDocument().getLine(firstLine);

    if (auto* fe = findParentComponentOfClass<FullEditor>())
        if (auto* lm = fe->editor.getLanguageManager())
            lm->formatBookmarkTitle(title);

    const auto kind = classify(title);
    auto item = std::make_unique<Item>(r, title, kind);
    item->preferredWidth = item->getDepth() * 5 + getItemFont(true).getStringWidth(title);

    for (auto* childRange : r->children)
    {
        auto* child = createItem(childRange);

        // A skipped block is deleted together with the items created below it, so a definition
        // nested in such a block doesn't appear in the map either.
        if (child->kind == ItemKind::skipped)
        {
            delete child;
            continue;
        }

        item->children.add(child);
        item->addAndMakeVisible(child);
        item->preferredWidth = juce::jmax(item->preferredWidth, child->preferredWidth + 10);
    }

    item->preferredWidth = juce::jmin(item->preferredWidth, maxPreferredWidth);
    return item.release();
}

void FoldMap::rebuild()
{
    items.clear();

    for (auto* r : document.getFoldableLineRangeHolder().roots)
    {
        std::unique_ptr<Item> item(createItem(r));

        if (item->kind != ItemKind::skipped)
            content.addAndMakeVisible(items.add(item.release()));
    }

    int h = 0;

    for (auto* i : items)
        h += i->computeHeight();

    // The size is set first, because layoutItems takes the width of the items from content.
    content.setSize(juce::jmax(0, getWidth() - scrollBarThickness), h);
    layoutItems();
    repaint();

    // New items start with their marks off, so these are worked out again, the visible lines from
    // the range that displayedLineRangeChanged stored.
    updateCaretMarks();
    updateVisibilityMarks(displayedRange);
}

// With no items the result is 10; with an item at the width cap it is 10 + 600 + 35 = 645.
int FoldMap::getBestWidth() const
{
    int w = 0;

    for (auto* i : items)
        w = juce::jmax(w, i->preferredWidth + 35);

    return 10 + w;
}

void FoldMap::layoutItems()
{
    int y = 0;

    for (auto* i : items)
    {
        i->setBounds(0, y, content.getWidth(), i->computeHeight());
        y += i->getHeight();
    }
}

void FoldMap::refreshLayout()
{
    layoutItems();
    repaint();
}

juce::Array<FoldMap::Item*> FoldMap::getAllItems() const
{
    juce::Array<Item*> list;

    for (auto* i : items)
        collectWithChildren(list, i);

    return list;
}

void FoldMap::updateCaretMarks()
{
    // With several selections, or none, the marks keep their last state.
    if (document.getNumSelections() != 1)
        return;

    const int caretLine = document.getSelection(0).head.x;

    for (auto* i : getAllItems())
    {
        const auto lines = i->getLineRange();
        // The end is exclusive. Enclosing blocks hold the caret line as well, so a caret in a
        // nested block marks a whole chain of items.
        i->containsCaret = i->range != nullptr && lines.getStart() <= caretLine && caretLine < lines.getEnd();
        i->repaint();
    }
}

void FoldMap::updateVisibilityMarks(juce::Range<int> r)
{
    for (auto* i : getAllItems())
    {
        const auto lines = i->getLineRange();
        const int s = lines.getStart(), e = lines.getEnd();
        i->fullyVisible = r.getStart() <= s && e <= r.getEnd();
        const bool overlaps = r.getStart() < e && s < r.getEnd();
        // For displayed lines [10, 20), a block [12, 15) is fully and partly visible, [15, 30) is
        // only partly visible, and [5, 30) is neither, since it covers the whole view.
        const bool containsAll = r.getStart() >= s && e >= r.getEnd();
        i->partlyVisible = overlaps && !containsAll;
        i->repaint();
    }

    repaint();
}

void FoldMap::selectionChanged()
{
    updateCaretMarks();
}

void FoldMap::displayedLineRangeChanged(juce::Range<int> newRange)
{
    displayedRange = newRange;
    updateVisibilityMarks(newRange);
}

bool FoldMap::handleKey(const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();

    if (mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown() || mods.isCommandDown())
        return false;

    const bool down = key.getKeyCode() == juce::KeyPress::downKey;
    const bool up = key.getKeyCode() == juce::KeyPress::upKey;

    if (!down && !up)
        return false;

    const auto list = getAllItems();
    int last = -1;

    // Parents come before their children in the list, so the last marked item is the innermost
    // block around the caret.
    for (int i = list.size() - 1; i >= 0; --i)
    {
        if (list[i]->containsCaret)
        {
            last = i;
            break;
        }
    }

    if (last < 0)
    {
        repaint();
        return false;
    }

    if (down)
    {
        if (last == list.size() - 1)
            return false;

        list[last]->selected = false;
        list[last + 1]->select();
        return true;
    }

    list[last]->selected = false;

    if (last == 0)
        return false;

    list[last - 1]->select();
    return true;
}

void FoldMap::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(0xe3212121));
}

void FoldMap::resized()
{
    layoutItems();
    viewport.setBounds(getLocalBounds().withTrimmedLeft(10));
}

void collectWithChildren(juce::Array<FoldMap::Item*>& list, FoldMap::Item* item)
{
    if (item == nullptr)
        return;

    list.add(item);

    for (auto* c : item->children)
        collectWithChildren(list, c);
}

} // namespace mcl
