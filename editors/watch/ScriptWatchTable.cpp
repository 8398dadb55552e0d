/*
 * Shows a script's debug values as a searchable tree in a table and refreshes them while the
 * script runs. rebuildLines() reads the provider's debug rows into a tree of Info nodes,
 * applyFilter() flattens that tree into table rows by the rules in ViewSettings, and
 * updateValues() re-reads the visible rows on timer ticks. The tree is thrown away and rebuilt, so
 * pins, expansion, logging and the root are remembered by node name. Script data is read under a
 * try lock on the compile lock, so the table skips a turn rather than wait for a compile. Settings
 * are changed through two menus and travel as JSON.
 */
#include "editors/watch/ScriptWatchTable.h"

#include "core/gui/SafeAsyncCall.h"
#include "core/util/Utf8.h"
#include "resources/dialogs/DialogUtilities.h"
#include "scripting/interpreter/JsonReader.h"

#include <cmath>

namespace runa
{

namespace script_watch_table_cpp
{
const juce::Colour accent(0xff90ffb1);

/** Settings files nest two levels; deeper text is refused before it is read. */
constexpr int MaxSettingsNesting = 8;

juce::Colour white(float alpha)
{
    return juce::Colours::white.withAlpha(alpha);
}

juce::Font codeFont(float height)
{
    return juce::Font("Consolas", height, juce::Font::plain);
}

// Icon paths are drawn in small units of their own, so they are scaled here to the target area
// with their proportions kept. An empty path, such as createPath() gives for an unknown name, is
// left as it is.
void fitInto(juce::Path& p, juce::Rectangle<float> area)
{
    if (!p.getBounds().isEmpty() && !area.isEmpty())
        p.scaleToFit(area.getX(), area.getY(), area.getWidth(), area.getHeight(), true);
}

juce::var toArray(const juce::StringArray& list)
{
    juce::Array<juce::var> a;

    for (const auto& s : list)
        a.add(s);

    return a;
}

// A value that is no array, such as a property absent from a settings file, adds nothing, so
// callers need no check of their own.
void appendElements(const juce::var& from, juce::StringArray& to)
{
    if (auto* a = from.getArray())
        for (const auto& v : *a)
            to.add(v.toString());
}
} // namespace script_watch_table_cpp

using namespace script_watch_table_cpp;

//==============================================================================
ScriptWatchTable::Info::Info(DebugInformationBase::Ptr s, Info* p, int l, int* nodesLeft)
    : source(std::move(s)), level(l), parent(p)
{
    if (nodesLeft != nullptr)
        --*nodesLeft;

    typeIndex = source->kind();
    typeText = source->dataTypeText();

    auto n = source->nameText();

    // The parent's name is already complete here, because parents are constructed before their
    // children.
    if (p != nullptr)
        n = DebugInformationBase::resolveParentPlaceholder(n, p->name);

    // The indent is part of the name: a node at level 2 starts with two spaces. The lists and the
    // root in ViewSettings compare this indented form, so a trimmed name would not match.
    name = juce::String::repeatedString(" ", level) + n.trim();

    // A node at the deepest level is kept as a leaf, which also ends the recursion for data that
    // refers back to itself.
    if (level >= MaxLevel)
        return;

    for (int i = 0; i < source->childCount() && (nodesLeft == nullptr || *nodesLeft > 0); ++i)
        if (auto child = source->childAt(i); child != nullptr && child->showsInWatchTable())
            children.add(new Info(child, this, level + 1, nodesLeft));
}

ScriptWatchTable::Info::~Info()
{
    // Weak references to this node read null from here on, before its members are destroyed.
    masterReference.clear();
}

// Reads the source on first use and then returns the stored text. The first call touches script
// data, so callers hold the compile lock for it; updateValue() replaces the text later.
const juce::String& ScriptWatchTable::Info::getCachedValue()
{
    if (!valueCached && source != nullptr)
    {
        cachedValue = source->valueText();
        valueCached = true;
    }

    return cachedValue;
}

// Returns true if the text differs from the last one seen. It reads the source, so the compile
// lock must be held.
bool ScriptWatchTable::Info::updateValue()
{
    if (source == nullptr)
        return false;

    // Fills the cache on the first poll, so a value seen for the first time is compared with
    // itself and not with an empty text, which would count as a change.
    getCachedValue();
    const auto now = source->valueText();

    if (now == cachedValue)
        return false;

    cachedValue = now;
    return true;
}

// Visits a node before its children, so results come in the order of the tree.
void ScriptWatchTable::Info::forEachNode(const std::function<void(Info&)>& f)
{
    f(*this);

    for (auto* c : children)
        c->forEachNode(f);
}

//==============================================================================
bool ScriptWatchTable::ViewSettings::isInList(const Info& node, int listIndex) const
{
    return juce::isPositiveAndBelow(listIndex, static_cast<int>(NumLists)) && lists[listIndex].contains(node.name);
}

// Changes the list only. The caller must run applyFilter() or rebuildLines() afterwards to make
// the change visible.
void ScriptWatchTable::ViewSettings::toggleInList(const juce::String& name, int listIndex)
{
    if (!juce::isPositiveAndBelow(listIndex, static_cast<int>(NumLists)))
        return;

    auto& list = lists[listIndex];

    if (list.contains(name))
        list.removeString(name);
    else
        list.add(name);
}

void ScriptWatchTable::ViewSettings::clearList(int listIndex)
{
    if (juce::isPositiveAndBelow(listIndex, static_cast<int>(NumLists)))
        lists[listIndex].clear();

    // A full rebuild rather than a filter pass, because nodes keep their own expanded flag and
    // take it from the list when they are made.
    table.rebuildLines();
}

// Walks from the node up through its parents, so the root itself and all that lies below it pass.
// An empty root lets everything through.
bool ScriptWatchTable::ViewSettings::isUnderRoot(const Info& node) const
{
    if (root.isEmpty())
        return true;

    for (auto* n = &node; n != nullptr; n = n->parent.get())
        if (n->name == root)
            return true;

    return false;
}

void ScriptWatchTable::ViewSettings::toggleRoot(const juce::String& name)
{
    // Choosing the current root a second time clears it and shows the full tree again.
    root = root == name ? juce::String() : name;
    table.applyFilter();
}

bool ScriptWatchTable::ViewSettings::isDataTypeShown(const Info& node) const
{
    for (const auto& d : dataTypes)
        if (d.typeIndex == node.typeIndex)
            return d.shown;

    // A type without an entry in the list can't be switched off in the menu, so it stays visible.
    return true;
}

// An index out of range changes no flag, though the filter still runs.
void ScriptWatchTable::ViewSettings::setFlag(int index, bool value)
{
    if (juce::isPositiveAndBelow(index, static_cast<int>(NumFlags)))
        flags[index] = value;

    table.applyFilter();
}

void ScriptWatchTable::ViewSettings::toggleFlag(int index)
{
    setFlag(index, !getFlag(index));
}

void ScriptWatchTable::ViewSettings::addDataTypesToMenu(juce::PopupMenu& menu) const
{
    bool anyShown = false;

    for (const auto& d : dataTypes)
    {
        menu.addItem(DataTypeOffset + d.typeIndex, d.name, true, d.shown);
        anyShown |= d.shown;
    }

    // The tick says that at least one type is shown; it does not mean that all are.
    menu.addItem(ToggleAllDataTypes, "Toggle all", true, anyShown);
}

// Returns false for ids below DataTypeOffset, which tells handleSettingsMenuResult() to go on with
// its own ids. Any id from the offset up is taken as handled, even if no type matches, so the
// other settings ids must stay below it and ToggleAllDataTypes must not.
bool ScriptWatchTable::ViewSettings::handleDataTypeMenuResult(int id)
{
    if (id < DataTypeOffset)
        return false;

    if (id == ToggleAllDataTypes)
    {
        // Each type is flipped by itself: with one type on and another off, the first goes off and
        // the second comes on.
        for (auto& d : dataTypes)
            d.shown = !d.shown;
    }
    else
    {
        for (auto& d : dataTypes)
        {
            if (d.typeIndex == id - DataTypeOffset)
            {
                d.shown = !d.shown;
                break;
            }
        }
    }

    table.applyFilter();
    return true;
}

// The flags are not written, so a restored view starts with them off. Data types are stored by
// name, which keeps a file independent of the type indexes.
juce::var ScriptWatchTable::ViewSettings::exportState() const
{
    auto* o = new juce::DynamicObject();
    o->setProperty("Root", root);
    o->setProperty("DebugEntries", toArray(lists[LoggedEntries]));
    o->setProperty("PinnedEntries", toArray(lists[PinnedEntries]));
    o->setProperty("ExpandedEntries", toArray(lists[ExpandedEntries]));

    juce::StringArray shown;

    for (const auto& d : dataTypes)
        if (d.shown)
            shown.add(d.name);

    o->setProperty("DataTypes", toArray(shown));
    // The var takes a counted reference and so owns the object, which is why it is not deleted
    // here.
    return juce::var(o);
}

// Resets everything before it reads, so a state that is no object gives the default view and a
// property left out keeps its default.
void ScriptWatchTable::ViewSettings::restoreState(const juce::var& state)
{
    for (auto& l : lists)
        l.clear();

    root.clear();

    for (auto& f : flags)
        f = false;

    for (auto& d : dataTypes)
        d.shown = true;

    if (auto* o = state.getDynamicObject())
    {
        appendElements(o->getProperty("DebugEntries"), lists[LoggedEntries]);
        appendElements(o->getProperty("PinnedEntries"), lists[PinnedEntries]);
        appendElements(o->getProperty("ExpandedEntries"), lists[ExpandedEntries]);
        root = o->getProperty("Root").toString();

        // With no "DataTypes" array all types stay shown. With one, just the types named in it are
        // shown, so an empty array hides them all; names that match no known type are ignored.
        if (auto* shown = o->getProperty("DataTypes").getArray())
        {
            for (auto& d : dataTypes)
            {
                d.shown = false;

                for (const auto& s : *shown)
                    d.shown |= s.toString() == d.name;
            }
        }
    }

    // New nodes are needed here, since the expanded flags of the present ones come from the old
    // list.
    table.rebuildLines();
}

// Appends to the types already held, each one shown at first. If there are fewer indexes than
// names, the remaining names get index 0.
void ScriptWatchTable::ViewSettings::setDataTypes(const juce::StringArray& names, const juce::Array<int>& typeIndexes)
{
    for (int i = 0; i < names.size(); ++i)
        dataTypes.add({i < typeIndexes.size() ? typeIndexes[i] : 0, names[i], true});
}

//==============================================================================
juce::Path ScriptWatchTable::Factory::createPath(const juce::String& name)
{
    juce::Path p;

    if (name == "search")
    {
        juce::Path lines;
        lines.addEllipse(0.0f, 0.0f, 10.0f, 10.0f);
        lines.startNewSubPath(8.5f, 8.5f);
        lines.lineTo(14.0f, 14.0f);
        return createOutline(lines, 1.8f);
    }

    if (name == "pinned")
    {
        // a drawing pin: head, collar and needle
        p.addRoundedRectangle(3.0f, 0.0f, 6.0f, 5.0f, 1.0f);
        p.addRectangle(1.0f, 5.0f, 10.0f, 1.5f);
        p.addTriangle(5.0f, 6.5f, 7.0f, 6.5f, 6.0f, 13.0f);
        return p;
    }

    if (name == "refresh")
    {
        juce::Path arc;
        // Angles run clockwise from the top. The arc goes from 0.6 to just before a full turn and
        // leaves a gap at the top, where the arrow head below sits.
        arc.addCentredArc(6.0f, 6.0f, 5.0f, 5.0f, 0.0f, 0.6f, juce::MathConstants<float>::twoPi - 0.3f, true);
        p = createOutline(arc, 1.6f);
        p.addTriangle(6.5f, -2.0f, 6.5f, 4.0f, 10.0f, 1.0f);
        return p;
    }

    if (name == "expand")
    {
        juce::Path lines;
        lines.startNewSubPath(0.0f, 0.0f);
        lines.lineTo(1.0f, 0.5f);
        lines.lineTo(0.0f, 1.0f);
        // The stroke is 0.3 wide because this arrow is drawn in a unit square; the proportion
        // survives the scaling in fitInto().
        juce::PathStrokeType(0.3f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
            .createStrokedPath(p, lines);
        return p;
    }

    if (name == "menu")
    {
        for (float y : {0.0f, 2.0f, 4.0f})
            p.addRectangle(0.0f, y, 1.0f, 1.0f);
    }

    return p;
}

//==============================================================================
ScriptWatchTable::TooltipInfo::TooltipInfo(ScriptWatchTable& owner, const juce::String& t, juce::Rectangle<int> a,
                                           int c, int r)
    : table(owner), text(t), area(a), columnId(c), row(r)
{
    startTimer(800);
}

void ScriptWatchTable::TooltipInfo::timerCallback()
{
    visible = true;
    table.repaint();
    stopTimer();
}

// The key is reported as unused even after the selection is cleared, so others can still react to
// Escape.
bool ScriptWatchTable::keyPressed(const juce::KeyPress& key)
{
    if (key == juce::KeyPress::escapeKey)
        table.deselectAllRows();

    return false;
}

//==============================================================================
ScriptWatchTable::ScriptWatchTable()
    : ApiComponentBase(nullptr), refreshButton("refresh", this, factory), menuButton("menu", this, factory),
      expandButton("expand", this, factory), pinnedButton("pinned", this, factory)
{
    // the weak-reference master is made here, on the message thread:
    // providerCleared() watches the table from the compiling one
    const juce::Component::SafePointer<ScriptWatchTable> makesTheMaster(this);

    setName("Watch Script Variable");
    setOpaque(true);

    table.setModel(this);
    table.setMultipleSelectionEnabled(true);
    table.setOutlineThickness(0);
    table.getViewport()->setScrollBarsShown(true, false);
    table.setColour(juce::ListBox::backgroundColourId, juce::Colour(0x04ffffff));
    table.setHeaderHeight(HeaderHeight);
    // Rows and header are children of the table, so their mouse events reach this component only
    // through this listener. They carry the child's coordinates, and the handlers convert them
    // before looking up a row.
    table.addMouseListener(this, true);

    auto& header = table.getHeader();
    header.setLookAndFeel(&headerLaf);
    header.setStretchToFitActive(true);
    // The fixed width of 30 matches the test for x up to 29 in mouseDown(), which takes a click
    // there as expand or collapse.
    header.addColumn("", ExpandColumn, 30, 30, 30);
    header.addColumn("Type", TypeColumn, 30, 30, 30);
    header.addColumn("Data Type", DataTypeColumn, 100, 100, -1);
    header.addColumn("Name", NameColumn, 100, 60, -1);
    header.addColumn("Value", ValueColumn, 180, 100, -1);
    addAndMakeVisible(table);

    searchField.setColour(juce::TextEditor::textColourId, juce::Colours::black);
    searchField.setColour(juce::TextEditor::backgroundColourId, juce::Colours::white.withAlpha(0.45f));
    searchField.setColour(juce::TextEditor::outlineColourId, juce::Colours::black.withAlpha(0.8f));
    searchField.setColour(juce::TextEditor::focusedOutlineColourId, accent);
    searchField.setColour(juce::TextEditor::highlightColourId, accent);
    searchField.setFont(getCurrentBoldFont(14.0f));
    searchField.addListener(this);
    addAndMakeVisible(searchField);

    expandButton.setToggleModeWithColourChange(true);
    pinnedButton.setToggleModeWithColourChange(true);
    pinnedButton.setTooltip("Show only pinned values");
    expandButton.setTooltip("Expand all values");
    refreshButton.setTooltip("Rebuild all list items");

    for (auto* b : {&refreshButton, &menuButton, &expandButton, &pinnedButton})
        addAndMakeVisible(b);

    setRowHeight(21);
}

// The holder goes first and the timer next, so nothing starts a rebuild while the rest is taken
// apart. The look and feel must be off the header before it is destroyed, and the table must not
// ask this object for rows any more.
ScriptWatchTable::~ScriptWatchTable()
{
    // no clear message may reach the members while they go
    ApiComponentBase::setHolder(nullptr);
    stopTimer();
    table.getHeader().setLookAndFeel(nullptr);
    table.setModel(nullptr);
}

// Any name other than the three tested, "refresh" included, gives the refresh button.
RunaShapeButton& ScriptWatchTable::getButton(const juce::String& name)
{
    if (name == "menu")
        return menuButton;

    if (name == "expand")
        return expandButton;

    if (name == "pinned")
        return pinnedButton;

    return refreshButton;
}

// Connects the table to a script, or disconnects it on null. With a holder, the font size is set
// before the first rebuild so that a table resized to its rows uses the new row height.
void ScriptWatchTable::setHolder(ApiProviderBase::Holder* h)
{
    ApiComponentBase::setHolder(h);
    setName("Watch Script Variable");

    if (h != nullptr)
    {
        setFontSize(static_cast<float>(h->getCodeFontSize()));
        rebuildLines();
        startTimer(400);
    }
    else
    {
        // The nodes hold debug information of the old holder, so they go at once instead of on a
        // later tick.
        clearNodes();
        table.updateContent();
        stopTimer();
        repaint();
    }

    if (auto* p = getParentComponent())
        p->repaint();
}

// May be called from the compiling thread, so it touches nothing but the flag here and leaves the
// clearing to a call on the message thread.
void ScriptWatchTable::providerCleared()
{
    clearPending = true;

    SafeAsyncCall::callAsyncIfAlive(*this,
                                    [](ScriptWatchTable& t)
                                    {
                                        // The flag is taken and reset in one step. If two notices
                                        // queue two calls, the first clears and the second
                                        // returns. If rebuildLines() ran in between, the flag is
                                        // already false and the new nodes survive.
                                        if (!t.clearPending.exchange(false))
                                            return;

                                        t.clearNodes();
                                        t.table.updateContent();
                                        t.repaint();
                                    });
}

// Drops whatever refers to a row or node together, as row numbers mean nothing without the nodes.
// Callers must follow with table.updateContent(), directly or through applyFilter(), or the table
// keeps its old row count.
void ScriptWatchTable::clearNodes()
{
    currentTooltip = nullptr;
    allNodes.clear();
    visibleNodes.clear();
    changedRows.clear();
}

// The reverse of getCellFont(), which takes 0.7 of the row height: a size of 14 gives rows of 20
// pixels, and those give a font of 14 again.
void ScriptWatchTable::setFontSize(float size)
{
    setRowHeight(juce::roundToInt(size / 0.7f));
}

void ScriptWatchTable::setRowHeight(int height)
{
    table.setRowHeight(height);
    repaint();
}

juce::Font ScriptWatchTable::getCellFont() const
{
    return codeFont(static_cast<float>(table.getRowHeight()) * 0.7f);
}

void ScriptWatchTable::applyRefreshRate()
{
    startTimer(valueInterval);
    // The ticks counted so far had the old length, so the next list rebuild waits for a full
    // period at the new rate.
    tickCounter = 0;
}

//==============================================================================
void ScriptWatchTable::rebuildLines()
{
    // Cancels a clear still queued by providerCleared(), which would otherwise wipe the nodes made
    // below.
    clearPending = false;
    auto* h = getHolder();

    if (h == nullptr)
    {
        clearNodes();
        table.updateContent();
        repaint();
        return;
    }

    // the provider itself is replaced under the write side
    const ReadWriteSpinLock::ScopedTryReadLock sl(h->getCompileLock());

    // Both tests are needed before the provider is used: the lock may be free while the holder
    // still reports a compile.
    if (!sl.isLocked() || h->isCompiling())
    {
        // tried again once the compile has let go
        requestRebuild();
        return;
    }

    auto* provider = h->getProviderBase();

    if (provider == nullptr)
    {
        clearNodes();
        table.updateContent();
        repaint();
        return;
    }

    auto& vs = viewSettings;
    bool rootFound = vs.root.isEmpty();
    clearNodes();
    // One budget for all top rows together. Once it is spent, later top rows are still added, but
    // without children.
    int nodesLeft = MaxNodes;

    for (int i = 0; i < provider->getNumDebugRows(); ++i)
    {
        auto row = provider->getDebugRow(i);

        if (row == nullptr || !row->showsInWatchTable())
            continue;

        auto* node = allNodes.add(new Info(row, nullptr, 0, &nodesLeft));

        node->forEachNode(
            [&](Info& n)
            {
                rootFound |= n.name == vs.root;
                // Carries expansion over from the discarded nodes by name, for nodes on all
                // levels.
                n.expanded |= vs.lists[ExpandedEntries].contains(n.name);
                provider->getTypeColourAndLetter(n.typeIndex, n.typeColour, n.typeLetter);
            });
    }

    // A root whose name is not in the new tree would fail isUnderRoot() for all nodes and leave
    // the table empty, so it is dropped.
    if (!rootFound)
        vs.root.clear();

    applyFilter();
}

// Turns the tree into rows in two passes, pinned nodes first and the normal tree after them. A
// pinned node also keeps its place in the tree: with a, b and c at the top and b pinned, the rows
// are b, a, b, c. The values are not read again.
void ScriptWatchTable::applyFilter()
{
    auto& vs = viewSettings;
    visibleNodes.clear();

    if (!vs.lists[PinnedEntries].isEmpty())
    {
        auto addOnce = [&](Info& n)
        {
            // A pinned node below a pinned and expanded one is reached twice, and this keeps it to
            // one row in the pinned part. The search text and the data type filter do not apply
            // here, just the root.
            if (!visibleNodes.contains(&n) && vs.isUnderRoot(n))
                visibleNodes.add(&n);
        };

        std::function<void(Info&)> addExpandedChildren = [&](Info& n)
        {
            if (!n.expanded)
                return;

            for (auto* c : n.children)
            {
                addOnce(*c);
                addExpandedChildren(*c);
            }
        };

        for (auto* top : allNodes)
        {
            top->forEachNode(
                [&](Info& n)
                {
                    if (vs.isInList(n, PinnedEntries))
                    {
                        addOnce(n);
                        addExpandedChildren(n);
                    }
                });
        }
    }

    if (!vs.getFlag(ShowOnlyPinned))
    {
        const auto search = searchField.getText();
        // A match may lie under a collapsed node, so a search looks through the whole tree
        // whatever is expanded.
        const bool descendAlways = search.isNotEmpty() || vs.getFlag(ExpandAll);

        std::function<void(Info&)> visit = [&](Info& n)
        {
            // A node that fails the filter is left out by itself. Its children are still visited
            // below, so a match can show without its parent.
            if (vs.isDataTypeShown(n) && vs.isUnderRoot(n) &&
                (search.isEmpty() || n.name.containsIgnoreCase(search) || n.typeText.containsIgnoreCase(search)))
                visibleNodes.add(&n);

            if (n.expanded || descendAlways)
                for (auto* c : n.children)
                    visit(*c);
        };

        for (auto* top : allNodes)
            visit(*top);
    }

    // The table has to learn the new row count before it is painted, or it would ask for rows that
    // are gone.
    table.updateContent();

    if (resizeToFit)
        setSize(getWidth(), HeaderHeight + 24 + visibleNodes.size() * table.getRowHeight());

    repaint();
}

// Polls the values of the visible rows and marks those that changed. Nodes that are filtered out
// are not read, so their changes are not logged while hidden.
void ScriptWatchTable::updateValues()
{
    auto* h = getHolder();

    if (h == nullptr)
        return;

    const ReadWriteSpinLock::ScopedTryReadLock sl(h->getCompileLock());

    // A missed turn does no harm: cached values and marks stay as they are, and the next tick
    // tries again.
    if (!sl.isLocked() || h->isCompiling() || h->getProviderBase() == nullptr)
        return;

    // The old marks are needed to remove a highlight. If row 3 changes on one tick, the set is {3}
    // and a repaint shows it; on the next quiet tick the set is empty but differs from {3}, so one
    // more repaint drops the colour. After that nothing is painted until another change.
    const auto before = changedRows;
    changedRows.clear();

    for (int i = 0; i < visibleNodes.size(); ++i)
    {
        auto* n = visibleNodes.getUnchecked(i).get();

        if (n->source == nullptr || !n->updateValue())
            continue;

        changedRows.setBit(i);

        // The log function runs while the read lock is held, so it must not wait for a compile to
        // finish.
        if (logFunction && viewSettings.isInList(*n, LoggedEntries))
            logFunction(n->name + ": " + n->cachedValue);
    }

    if (changedRows != before || !changedRows.isZero())
        repaint();
}

DebugInformationBase::Ptr ScriptWatchTable::getDebugInformationForRow(int row) const
{
    auto* n = getVisibleNode(row);
    return n != nullptr ? n->source : nullptr;
}

// The pointers do not keep their nodes alive. Use them at once and don't hold them across a
// rebuild, a filter pass or a menu. Selected rows without a node are left out.
juce::Array<ScriptWatchTable::Info*> ScriptWatchTable::getSelectedInfos() const
{
    juce::Array<Info*> infos;
    const auto selection = table.getSelectedRows();

    for (int i = 0; i < selection.size(); ++i)
        if (auto* n = getVisibleNode(selection[i]))
            infos.add(n);

    return infos;
}

// Gives the text of a cell, and for tooltips the full form without the indent. A column other than
// data type and name gives the value.
juce::String ScriptWatchTable::getCellText(int columnId, Info& node, bool forTooltip) const
{
    if (columnId == DataTypeColumn)
        return node.typeText;

    if (columnId == NameColumn)
    {
        // A pinned row stands apart from its parent, so it shows the whole name.
        if (viewSettings.isInList(node, PinnedEntries) || forTooltip)
            return node.name.trim();

        // Below its parent, the last part of a dotted name is enough. Cutting at the dot loses the
        // leading spaces, so the level puts them back: " Knob.x" at level 1 becomes " x".
        if (node.name.containsChar('.'))
            return juce::String::repeatedString(" ", node.level) + node.name.fromLastOccurrenceOf(".", false, false);

        return node.name;
    }

    juce::String value;

    // A cached value is plain text in the node and needs no lock. Just the first read goes to the
    // script; if the lock can't be had, the text stays empty, nothing is cached and the next paint
    // tries again.
    if (node.valueCached)
    {
        value = node.cachedValue;
    }
    else if (auto* h = getHolder())
    {
        // the first read of a value meets no compile
        const ReadWriteSpinLock::ScopedTryReadLock sl(h->getCompileLock());

        if (sl.isLocked() && !h->isCompiling())
            value = node.getCachedValue();
    }

    if (columnId == ValueColumn && !forTooltip && viewSettings.isInList(node, LoggedEntries))
        value << "*";

    return value;
}

//==============================================================================
void ScriptWatchTable::timerCallback()
{
    if (isShowing())
        updateValues();

    if (listDivider != 0 && ++tickCounter >= listDivider)
    {
        tickCounter = 0;
        rebuildLines();
    }
}

void ScriptWatchTable::resized()
{
    table.setBounds(0, TopBarHeight, getWidth(), juce::jmax(0, getHeight() - TopBarHeight));

    auto bar = getLocalBounds().removeFromTop(23);
    // Keeps room for the search icon that paint() draws at the left edge.
    bar.removeFromLeft(24);

    // Space is taken from the right, so the first button in the list ends up outermost and the
    // search field gets what the four leave over.
    for (auto* b : {&menuButton, &expandButton, &pinnedButton, &refreshButton})
        b->setBounds(bar.removeFromRight(24).reduced(3));

    searchField.setBounds(bar);
}

void ScriptWatchTable::paint(juce::Graphics& g)
{
    g.setColour(juce::Colour(0xff353535));
    g.fillRect(0, 0, getWidth(), 25);
    g.setColour(bgColour);
    g.fillRect(0, 25, getWidth(), juce::jmax(0, getHeight() - 25));

    auto icon = factory.createPath("search");
    // Turns the handle to the upper left. The rotation is about the origin and moves the icon to
    // negative coordinates, so it has to come before fitInto(), which puts it in place.
    icon.applyTransform(juce::AffineTransform::rotation(juce::MathConstants<float>::pi));
    fitInto(icon, {4.0f, 4.0f, 16.0f, 16.0f});
    g.setColour(white(0.6f));
    g.fillPath(icon);

    if (!visibleNodes.isEmpty())
        return;

    auto area = table.getBounds();
    area.setHeight(juce::jmin(area.getHeight(), 80));
    g.setFont(getCurrentRegularFont(13.0f));
    g.setColour(white(0.4f));
    g.drawText(getEmptyMessage(), area, juce::Justification::centred, true);
}

// Used when there are no rows, and the order of the tests picks the reason. The last text is left
// for nodes that exist but are hidden by something other than the search.
juce::String ScriptWatchTable::getEmptyMessage() const
{
    if (viewSettings.getFlag(ShowOnlyPinned))
        return "No pinned values";

    if (allNodes.isEmpty())
        return "No data values";

    if (searchField.getText().isNotEmpty())
        return "No matching search results";

    return "No data";
}

void ScriptWatchTable::paintOverChildren(juce::Graphics& g)
{
    if (currentTooltip == nullptr || !currentTooltip->visible)
        return;

    const auto cell = currentTooltip->area;
    g.setColour(juce::Colours::black.withAlpha(0.7f));
    g.fillRect(cell);

    auto box = cell.expanded(3);
    // The box goes above a cell in the lower half of the component and below one in the upper
    // half. It is 6 pixels higher than the cell, and moving it by its own height leaves a gap of 3
    // pixels to the cell.
    box.translate(0, cell.getY() > getHeight() / 2 ? -box.getHeight() : box.getHeight());

    const auto font = getCurrentBoldFont(static_cast<float>(box.getHeight()) * 0.7f);
    const int w = font.getStringWidth(currentTooltip->text) + 10;
    box = box.withSizeKeepingCentre(w, box.getHeight()).withX(cell.getCentreX() - w / 2);

    if (box.getRight() > getWidth() - 2)
        box.setX(getWidth() - 2 - w);

    // The left edge is checked last, so a text wider than the component starts at x = 2 and its
    // beginning can be read.
    if (box.getX() < 0)
        box.setX(2);

    const auto b = box.toFloat();
    g.setColour(white(0.9f));
    g.fillRoundedRectangle(b, 3.0f);
    g.setColour(juce::Colours::black.withAlpha(0.8f));
    g.drawRoundedRectangle(b, 3.0f, 1.0f);
    g.setFont(font);
    g.drawText(currentTooltip->text, box, juce::Justification::centred, false);
}

void ScriptWatchTable::paintRowBackground(juce::Graphics& g, int row, int width, int height, bool selected)
{
    // The tints are translucent and laid over each other, so a row that is pinned, odd and
    // selected shows all three.
    if (auto* n = getVisibleNode(row); n != nullptr && viewSettings.isInList(*n, PinnedEntries))
        g.fillAll(accent.withAlpha(0.05f));

    if (row % 2 == 1)
        g.fillAll(white(0.01f));

    if (selected)
    {
        g.fillAll(accent.withAlpha(0.1f));
        g.setColour(accent);
        g.drawRect(0, 0, width - 1, height - 1, 1);
    }
}

void ScriptWatchTable::paintCell(juce::Graphics& g, int row, int columnId, int width, int height, bool)
{
    g.setColour(juce::Colours::black.withAlpha(0.1f));
    g.drawHorizontalLine(0, 0.0f, static_cast<float>(width));

    // nodes go with their provider (providerCleared()), so a node stands for one
    auto* n = getVisibleNode(row);

    if (getHolder() == nullptr || n == nullptr)
        return;

    const juce::Rectangle<float> cell(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height));

    // A node with children shows "R" if it is the root and an arrow otherwise, even when pinned.
    // The pin is drawn for leaves alone, and other leaves get a dot.
    if (columnId == ExpandColumn)
    {
        if (n->hasChildren())
        {
            if (viewSettings.isRoot(*n))
            {
                g.setColour(white(0.8f));
                g.setFont(getCurrentBoldFont(14.0f));
                g.drawText("R", cell, juce::Justification::centred, false);
                return;
            }

            const bool open = n->expanded || viewSettings.getFlag(ExpandAll);
            auto icon = factory.createPath("expand");

            // The arrow points right when drawn; a quarter turn clockwise makes it point down. As
            // with the search icon, it is turned before it is fitted.
            if (open)
                icon.applyTransform(juce::AffineTransform::rotation(juce::MathConstants<float>::halfPi));

            fitInto(icon, cell.reduced(7.0f));
            g.setColour(white(open ? 0.8f : 0.4f));
            g.fillPath(icon);
        }
        else if (viewSettings.isInList(*n, PinnedEntries))
        {
            auto icon = factory.createPath("pinned");
            fitInto(icon, cell.reduced(3.0f));
            g.setColour(white(0.8f));
            g.fillPath(icon);
        }
        else
        {
            g.setColour(white(0.3f));
            g.fillEllipse(juce::Rectangle<float>(3.0f, 3.0f).withCentre(cell.getCentre()));
        }

        return;
    }

    if (columnId == TypeColumn)
    {
        const auto c = n->typeColour;
        const auto box = juce::Rectangle<float>(18.0f, 18.0f).withCentre(cell.getCentre());
        g.setColour(c.withSaturation(c.getSaturation() * 0.5f));
        g.fillRoundedRectangle(box, 5.0f);
        g.setColour(white(0.4f));
        g.drawRoundedRectangle(box, 5.0f, 1.0f);
        g.setColour(juce::Colours::white);
        g.setFont(getCurrentBoldFont(14.0f));
        g.drawText(juce::String::charToString(static_cast<juce::juce_wchar>(n->typeLetter)), box,
                   juce::Justification::centred, false);
        return;
    }

    const bool changed = columnId == ValueColumn && changedRows[row];
    g.setColour(changed ? juce::Colour(0xffffffdd) : white(0.8f));
    g.setFont(getCellFont());
    g.drawText(getCellText(columnId, *n, false), juce::Rectangle<int>(5, 0, width - 10, height),
               juce::Justification::centredLeft, true);
}

// Gives a text just when the standard tooltips are on. mouseMove() then returns early, so a cell
// does not get both kinds.
juce::String ScriptWatchTable::getCellTooltip(int row, int columnId)
{
    auto* n = getVisibleNode(row);
    return standardTooltips && n != nullptr ? getCellText(columnId, *n, true) : juce::String();
}

//==============================================================================
bool ScriptWatchTable::isEventOnHeader(const juce::MouseEvent& e) const
{
    auto* header = &table.getHeader();
    return e.eventComponent == header || header->isParentOf(e.eventComponent);
}

void ScriptWatchTable::mouseMove(const juce::MouseEvent& e)
{
    if (standardTooltips)
        return;

    const auto te = e.getEventRelativeTo(&table);
    const int row = table.getRowContainingPosition(te.x, te.y);
    const int columnId = table.getHeader().getColumnIdAtX(te.x);

    // While the pointer stays in one cell the tooltip is kept, since a new one would start its
    // delay again with each small move.
    if (currentTooltip != nullptr && currentTooltip->row == row && currentTooltip->columnId == columnId)
        return;

    currentTooltip = nullptr;
    repaint();

    auto* n = getVisibleNode(row);

    // The header gives column id 0 where there is no column.
    if (n == nullptr || columnId == 0)
        return;

    const auto cell = getLocalArea(&table, table.getCellPosition(columnId, row, true));
    const auto text = getCellText(columnId, *n, true);

    // A tooltip is made just for text likely to be cut off: in a cell 180 pixels wide, text over
    // 150 pixels gets one.
    if (getCellFont().getStringWidthFloat(text) > static_cast<float>(cell.getWidth() - 30))
        currentTooltip = std::make_unique<TooltipInfo>(*this, text, cell, columnId, row);

    repaint();
}

// Exit events also arrive when the pointer passes from one child to another, so the tooltip goes
// only once the pointer has left the whole component.
void ScriptWatchTable::mouseExit(const juce::MouseEvent& e)
{
    if (!getLocalBounds().contains(e.getEventRelativeTo(this).getPosition()))
    {
        currentTooltip = nullptr;
        repaint();
    }
}

// The flag serves the present node and the list serves the nodes of later rebuilds, so both are
// changed. The caller must hold a reference to the node, as the filter run here may release it.
void ScriptWatchTable::toggleExpanded(Info& node)
{
    node.expanded = !node.expanded;
    viewSettings.toggleInList(node.name, ExpandedEntries);
    applyFilter();
}

// The listener also delivers header clicks, which belong to the header and are left alone. A popup
// click in the expand column opens the menu without expanding.
void ScriptWatchTable::mouseDown(const juce::MouseEvent& e)
{
    if (isEventOnHeader(e))
        return;

    const auto te = e.getEventRelativeTo(&table);
    const int row = table.getRowContainingPosition(te.x, te.y);

    if (auto* n = getVisibleNode(row); n != nullptr && te.x <= 29 && !e.mods.isPopupMenu())
    {
        // the filter below may drop the last reference otherwise
        const Info::Ptr keep(n);
        toggleExpanded(*n);
    }

    if (e.mods.isPopupMenu())
        showContextMenu(row, e);

    if (row < 0)
        table.deselectAllRows();
}

void ScriptWatchTable::mouseDoubleClick(const juce::MouseEvent& e)
{
    auto* h = getHolder();
    const auto selected = getSelectedInfos();

    if (isEventOnHeader(e) || h == nullptr || selected.isEmpty())
        return;

    const ReadWriteSpinLock::ScopedTryReadLock sl(h->getCompileLock());

    if (sl.isLocked() && !h->isCompiling())
        if (auto source = selected.getFirst()->source)
            source->handleDoubleClick(e, &table);
}

// With the command key the wheel changes the row height by one pixel a step, held between 24 and
// 60: 60 + 1 gives 60 again, and 24 - 1 gives 24.
void ScriptWatchTable::mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (!e.mods.isCommandDown())
        return;

    const int h = table.getRowHeight() + (wheel.deltaY > 0.0f ? 1 : -1);
    setRowHeight(h < 24 ? 24 : juce::jmin(h, 60));
}

void ScriptWatchTable::buttonClicked(juce::Button* b)
{
    if (b == &refreshButton)
        rebuildLines();
    else if (b == &expandButton)
        viewSettings.toggleFlag(ExpandAll);
    else if (b == &pinnedButton)
        viewSettings.setFlag(ShowOnlyPinned, pinnedButton.getToggleState());
    else if (b == &menuButton)
        showSettingsMenu();
}

//==============================================================================
void ScriptWatchTable::showContextMenu(int rowUnderMouse, const juce::MouseEvent& e)
{
    // The popup is made before the menu opens, because its presence decides whether "View in
    // popup" is enabled. If another item or none is chosen, the pointer deletes it.
    std::unique_ptr<juce::Component> popup;

    if (auto source = getDebugInformationForRow(rowUnderMouse))
    {
        if (auto* h = getHolder())
        {
            const ReadWriteSpinLock::ScopedTryReadLock sl(h->getCompileLock());

            if (sl.isLocked() && !h->isCompiling())
                popup.reset(source->makePopup(e, &table));
        }
    }

    // Names are copied because the menu may stay open across a rebuild, which replaces the nodes.
    juce::StringArray selectedNames;

    for (auto* n : getSelectedInfos())
        selectedNames.add(n->name);

    // With nothing selected this is an empty string, and "any" keeps the items that need a name
    // disabled. The ticks and "Set as root" follow this first name alone.
    const auto first = selectedNames[0];
    const bool any = !selectedNames.isEmpty();
    auto& vs = viewSettings;

    juce::PopupMenu m;
    m.setLookAndFeel(&popupLaf);
    m.addItem(ViewInPopup, "View in popup", popup != nullptr);
    m.addItem(SetAsRoot, "Set as root", any, any && vs.root == first);
    m.addSeparator();
    m.addItem(PinValue, "Pin value", any, any && vs.lists[PinnedEntries].contains(first));
    m.addItem(ClearPinned, "Clear all pinned values", !vs.lists[PinnedEntries].isEmpty());
    m.addSeparator();
    m.addItem(LogValue, "Log value changes", any, any && vs.lists[LoggedEntries].contains(first));
    m.addItem(ClearLogged, "Clear all value changes", !vs.lists[LoggedEntries].isEmpty());

    const juce::Component::SafePointer<ScriptWatchTable> safeThis(this);
    const int y = e.getEventRelativeTo(&table).y;
    const int result = DialogPresenter::getCurrent().showMenu(m, this);

    // The table may be deleted while the menu is open, so no member may be used before this test.
    if (safeThis == nullptr)
        return;

    switch (result)
    {
    case SetAsRoot:
        vs.toggleRoot(first);
        break;
    case ViewInPopup:
        if (popupFunction && popup != nullptr)
            popupFunction(*this, {table.getWidth() / 2, y + 16}, popup.release());
        break;
    case ClearLogged:
    case ClearPinned:
        // The selection is held by row number, and the rows are about to move, so it would end up
        // on other nodes.
        table.deselectAllRows();
        vs.clearList(result == ClearLogged ? LoggedEntries : PinnedEntries);
        break;
    case LogValue:
    case PinValue:
        table.deselectAllRows();

        // Each selected name is toggled by itself, so in a mixed selection the pinned ones are
        // unpinned and the others pinned; logging works alike.
        for (const auto& name : selectedNames)
            vs.toggleInList(name, result == LogValue ? LoggedEntries : PinnedEntries);

        applyFilter();
        break;
    default:
        break;
    }
}

void ScriptWatchTable::showSettingsMenu()
{
    juce::PopupMenu m;
    m.setLookAndFeel(&popupLaf);
    m.addSectionHeader("Refresh Rate");

    juce::PopupMenu values;

    // The item id is the interval itself. These ids end in 0, and handleSettingsMenuResult() tells
    // them by that from the list periods.
    for (const int ms : {50, 100, 500, 1000, 2000})
        values.addItem(ms, juce::String(ms) + " ms", true, ms == valueInterval);

    m.addSubMenu("Value Refresh rate", values);

    juce::PopupMenu lists;
    lists.addItem(ListOnlyOnCompilation, "Only on compilation", true, listDivider == 0);

    const std::pair<int, const char*> periods[] = {{50, "50 ms"},     {100, "100 ms"},   {500, "500 ms"},
                                                   {1000, "1000 ms"}, {2000, "2000 ms"}, {10000, "10 seconds"}};

    for (const auto& [period, text] : periods)
        lists.addItem(period + 1, text, valueInterval <= period,
                      listDivider != 0 && valueInterval * listDivider == period);

    m.addSubMenu("List refresh rate", lists);

    m.addSeparator();
    m.addSectionHeader("Displayed Data Types");
    viewSettings.addDataTypesToMenu(m);

    m.addSeparator();
    m.addSectionHeader("Load / Save Configuration");
    m.addItem(ResetSettings, "Reset view settings");
    m.addItem(ExportSettings, "Export view settings");
    m.addItem(ImportSettings, "Import view settings");

    const juce::Component::SafePointer<ScriptWatchTable> safeThis(this);
    const int result = DialogPresenter::getCurrent().showMenu(m, &menuButton);

    if (safeThis != nullptr && result != 0)
        handleSettingsMenuResult(result);
}

// The order of the tests matters. Data type ids are taken first, then the item that stops timed
// rebuilds, then all ids from 50 up as rates, so the ids for reset, export and import must be
// below 50.
void ScriptWatchTable::handleSettingsMenuResult(int id)
{
    if (viewSettings.handleDataTypeMenuResult(id))
        return;

    if (id == ListOnlyOnCompilation)
    {
        listDivider = 0;
        applyRefreshRate();
    }
    else if (id >= 50)
    {
        if (id % 10 == 0)
            valueInterval = id;
        else
            listDivider = juce::roundToInt(static_cast<double>(id) / valueInterval);

        applyRefreshRate();
    }
    else if (id == ResetSettings)
    {
        viewSettings.resetState();
    }
    else if (id == ExportSettings)
    {
        exportSettings();
    }
    else if (id == ImportSettings)
    {
        importSettings();
    }
}

void ScriptWatchTable::exportSettings()
{
    const auto f = DialogPresenter::getCurrent().chooseFile(DialogPresenter::ChooserKind::SaveFile,
                                                            "Save watch table configuration", "*.json");

    // An empty file stands for a cancelled dialog, so nothing is written and no message appears.
    if (f == juce::File())
        return;

    // the settings are plain lists of names, never a script value
    if (!f.replaceWithText(juce::JSON::toString(viewSettings.exportState(), false, 15)))
        showMessageWithIcon("Save watch table configuration", "Can't write " + f.getFullPathName(), 3);
}

void ScriptWatchTable::importSettings()
{
    const auto f = DialogPresenter::getCurrent().chooseFile(DialogPresenter::ChooserKind::LoadFile,
                                                            "Load watch table configuration", "*.json");

    if (f == juce::File())
        return;

    juce::String error;
    juce::MemoryBlock bytes;
    juce::String text;

    // The size is tested before loading, so an oversized file is not read into memory. Each step
    // runs only if the ones before it passed, and the one error text is shown at the end.
    if (f.getSize() > MaxSettingsFileBytes)
        error = "The file is too large for a watch table configuration";
    else if (!f.loadFileAsData(bytes))
        error = "Can't read " + f.getFullPathName();
    else if (!Utf8::toText(bytes.getData(), bytes.getSize(), text))
        error = "The file is no UTF-8 text";
    else
        restoreSettingsFromText(text, error);

    if (error.isNotEmpty())
        showMessageWithIcon("Load watch table configuration", error, 3);
}

// All checks come before the settings are touched, so text that is refused leaves the view as it
// was. The error is set on failure and not changed on success.
bool ScriptWatchTable::restoreSettingsFromText(const juce::String& text, juce::String& error)
{
    if (JsonReader::nestsDeeperThan(text, MaxSettingsNesting))
    {
        error = "The configuration nests too deep";
        return false;
    }

    juce::var state;
    const auto r = JsonReader::parse(text, state);

    if (r.failed())
    {
        error = r.getErrorMessage();
        return false;
    }

    // Valid JSON may still be an array or a number. restoreState() would treat that as a reset, so
    // it is refused here.
    if (state.getDynamicObject() == nullptr)
    {
        error = "The file holds no watch table configuration";
        return false;
    }

    viewSettings.restoreState(state);
    return true;
}

// Lists the visible columns by name in header order, in the form setColumnVisibility() reads.
juce::var ScriptWatchTable::getColumnVisibility() const
{
    auto& header = const_cast<juce::TableListBox&>(table).getHeader();
    juce::Array<juce::var> names;

    for (int i = 0; i < header.getNumColumns(true); ++i)
        names.add(header.getColumnName(header.getColumnIdOfIndex(i, true)));

    return names;
}

// Hides all columns and then shows those named. A value that is no array changes nothing, an empty
// array hides every column, and unknown names are skipped. The order of the names does not move
// columns.
void ScriptWatchTable::setColumnVisibility(const juce::var& value)
{
    if (!value.isArray())
        return;

    auto& header = table.getHeader();
    // Hidden columns are counted too, here and in the lookups below; otherwise the indexes would
    // shift as columns are hidden in the loop.
    const auto numColumns = header.getNumColumns(false);

    for (int i = 0; i < numColumns; ++i)
        header.setColumnVisible(header.getColumnIdOfIndex(i, false), false);

    for (const auto& name : *value.getArray())
    {
        for (int i = 0; i < numColumns; ++i)
        {
            const auto id = header.getColumnIdOfIndex(i, false);

            if (header.getColumnName(id) == name.toString())
            {
                header.setColumnVisible(id, true);
                break;
            }
        }
    }
}

} // namespace runa
