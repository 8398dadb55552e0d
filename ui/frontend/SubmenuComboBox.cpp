/*
 * Groups a flat combo box list into nested sub-menus by the "::" paths in the item texts. A
 * rebuild reads the items out of the root menu, lets createPopupMenu() lay them out anew with
 * running numbers, then puts the original ids back by matching texts, so selection by id keeps
 * working. Ticks on sub-menus follow the selected id, refreshed through a listener on each change.
 * Showing the popup works on a copy of the root menu, ticked afresh, and selects the chosen id.
 * The index variant first rewrites its items into such paths.
 */
#include "ui/frontend/SubmenuComboBox.h"

#include "core/gui/SafeAsyncCall.h"

#include "resources/dialogs/DialogUtilities.h"

#include <map>
#include <memory>
#include <vector>

namespace runa
{

namespace submenu_combo_box_detail
{
/** Sub-menu paths nest this deep at most; deeper levels stay in the entry's
    text. */
constexpr int MaxSubmenuDepth = 32;

/** One sub-menu while the menu is built: its entry texts and child
    sub-menus in the order of their first item. */
struct MenuNode
{
    // Children are held by pointer, so a returned node stays valid when more siblings are added.
    MenuNode* findOrCreate(const juce::String& childName)
    {
        for (auto& c : children)
            if (c->name == childName)
                return c.get();

        children.push_back(std::make_unique<MenuNode>());
        children.back()->name = childName;
        return children.back().get();
    }

    juce::String name;
    juce::StringArray entries;
    std::vector<std::unique_ptr<MenuNode>> children;
    juce::PopupMenu menu;
    bool anyTicked = false;
};

/** Builds the menu in emission order, numbering entries from 1. */
class MenuBuilder
{
public:
    explicit MenuBuilder(const juce::Array<int>& ticked) : tickedPositions(ticked) {}

    // The whole tree is collected first, so that a group is complete when its first item is
    // reached. For "Osc::Sine", "Gain", "Osc::Saw" the Osc sub-menu comes first with Sine as 1 and
    // Saw as 2, then Gain as 3; the last item finds its group already emitted.
    void build(const juce::StringArray& items, juce::PopupMenu& menu)
    {
        for (const auto& item : items)
            addToTree(item);

        for (const auto& item : items)
        {
            if (item.contains("::"))
                emit(roots.findOrCreate(item.upToFirstOccurrenceOf("::", false, false)), menu);
            else
                addItem(item, menu);
        }
    }

private:
    void addToTree(const juce::String& item)
    {
        if (!item.contains("::"))
            return;

        auto entry = item.fromLastOccurrenceOf("::", false, false);
        const auto path = item.upToLastOccurrenceOf("::", false, false);

        // Texts such as "::Sine" or "Osc::" lack a group or an entry name and do not appear in the
        // menu.
        if (path.isEmpty() || entry.isEmpty())
            return;

        auto* node = &roots;
        auto rest = path;

        for (int depth = 0; depth < MaxSubmenuDepth && rest.isNotEmpty(); ++depth)
        {
            // For the path "A::B" the first round enters A and leaves "B", the second enters B and
            // leaves nothing, which ends the loop.
            const bool last = !rest.contains("::");
            node = node->findOrCreate(last ? rest : rest.upToFirstOccurrenceOf("::", false, false));
            rest = last ? juce::String() : rest.fromFirstOccurrenceOf("::", false, false);
        }

        // What is left beyond the depth limit is joined back to the entry, which also bounds the
        // recursion in emit().
        if (rest.isNotEmpty())
            entry = rest + "::" + entry;

        node->entries.add(entry);
    }

    /** Adds one plain item; true when it is a ticked entry. */
    bool addItem(const juce::String& item, juce::PopupMenu& menu)
    {
        if (item == "%SKIP%")
        {
            // Uses up a number without adding an entry; headers and separators below use none.
            ++nextId;
            return false;
        }

        if (item.contains("**"))
        {
            menu.addSectionHeader(item.removeCharacters("*"));
            return false;
        }

        if (item.contains("___"))
        {
            menu.addSeparator();
            return false;
        }

        const int id = nextId++;
        // Positions count from 0 in emission order, ids from 1, hence the offset.
        const bool ticked = tickedPositions.contains(id - 1);
        // A text of "~~Saw|" gives a disabled entry "Saw" with a column break after it.
        menu.addItem(id, item.removeCharacters("~|"), !item.contains("~~"), ticked);

        if (item.endsWithChar('|'))
            menu.addColumnBreak();

        return ticked;
    }

    /** The node's entries, then its sub-menus, as a sub-menu of parent; a
        node emits once, so later items of the same group add nothing. */
    void emit(MenuNode* node, juce::PopupMenu& parent)
    {
        if (node->entries.isEmpty() && node->children.empty())
            return;

        for (const auto& entry : node->entries)
            node->anyTicked |= addItem(entry, node->menu);

        // Children go into this node's menu before it is added to the parent, since addSubMenu()
        // takes the menu by value and later additions would not reach it.
        for (auto& child : node->children)
            emit(child.get(), node->menu);

        parent.addSubMenu(node->name, node->menu, true, nullptr, node->anyTicked);
        // Emptying the node is what makes the check at the top return early the next time.
        node->entries.clear();
        node->children.clear();
    }

    // Held by reference, so the array must outlive the builder.
    const juce::Array<int>& tickedPositions;
    MenuNode roots;
    int nextId = 1;
};

/** The text an item shows in a grouped menu. */
juce::String shownText(const juce::String& t)
{
    return (t.contains("::") ? t.fromLastOccurrenceOf("::", false, false) : t).removeCharacters("~|");
}

// Walks the menu in display order and replaces the builder's running numbers with the ids the
// items had before.
void setIdsByText(juce::PopupMenu& menu, std::vector<std::pair<juce::String, int>>& unused)
{
    for (juce::PopupMenu::MenuItemIterator it(menu, false); it.next();)
    {
        auto& item = it.getItem();

        if (auto* sub = item.subMenu.get())
        {
            setIdsByText(*sub, unused);
            continue;
        }

        if (item.itemID == 0)
            continue;

        // the first unused item whose text this entry shows keeps its id
        for (auto u = unused.begin(); u != unused.end(); ++u)
        {
            // An entry may show the full text, the part after the last "::" without its markers,
            // or the part after the last "/", as with "Osc/Gain" shown as Gain in a group Osc.
            if (item.text == u->first || item.text == shownText(u->first) ||
                item.text == u->first.fromLastOccurrenceOf("/", false, false))
            {
                item.itemID = u->second;
                // Each item is used once, so two entries with the same text get different ids, in
                // list order.
                unused.erase(u);
                break;
            }
        }
    }
}

/** Ticks the sub-menu entries of this level that hold the id. */
void tickSubMenus(juce::PopupMenu& menu, int id)
{
    for (juce::PopupMenu::MenuItemIterator it(menu, false); it.next();)
        if (auto* sub = it.getItem().subMenu.get())
            it.getItem().isTicked = SubmenuComboBox::menuContainsId(*sub, id);
}
} // namespace submenu_combo_box_detail

//==============================================================================
class SubmenuComboBox::Updater : public juce::ComboBox::Listener
{
public:
    explicit Updater(SubmenuComboBox& o) : owner(o)
    {
        // the weak-reference master is made here, on the message thread
        juce::WeakReference<Updater> first(this);
    }

    ~Updater() override { masterReference.clear(); }

    // a change reported on another thread is posted and dropped once the box is gone
    void comboBoxChanged(juce::ComboBox*) override
    {
        SafeAsyncCall::call(*this, [](Updater& u) { u.owner.refreshTickedSubMenus(); });
    }

    SubmenuComboBox& owner;
    bool registered = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE(Updater)
};

SubmenuComboBox::SubmenuComboBox(const juce::String& name)
    : juce::ComboBox(name), updater(std::make_unique<Updater>(*this))
{
}

SubmenuComboBox::~SubmenuComboBox()
{
    // The listener must leave the combo box before the updater member is destroyed.
    if (updater->registered)
        removeListener(updater.get());
}

void SubmenuComboBox::setUseSubmenus(bool shouldUseSubmenus)
{
    if (useSubmenus == shouldUseSubmenus)
        return;

    useSubmenus = shouldUseSubmenus;
    savedMenu = *getRootMenu();

    const auto using_ = isUsingSubmenus();

    // The registered flag keeps adding and removing paired, so the updater is listed at most once.
    if (using_ != updater->registered)
    {
        updater->registered = using_;

        if (using_)
            addListener(updater.get());
        else
            removeListener(updater.get());
    }

    rebuildPopupMenu();
}

// Expects the root menu to hold the flat items with their paths still in the text, because a
// grouped entry keeps just its last part. Texts and ids are copied out first, as createPopupMenu()
// may overwrite the menu being read.
void SubmenuComboBox::rebuildPopupMenu()
{
    if (!isUsingSubmenus())
        return;

    juce::StringArray texts;
    std::vector<std::pair<juce::String, int>> items;
    juce::Array<int> ticked;
    const auto selectedId = getSelectedId();

    for (juce::PopupMenu::MenuItemIterator it(*getRootMenu(), true); it.next();)
    {
        const auto& item = it.getItem();

        if (item.itemID == 0)
            continue;

        if (item.itemID == selectedId)
            ticked.add(texts.size());

        texts.add(item.text);
        items.push_back({item.text, item.itemID});
    }

    auto& root = *getRootMenu();
    createPopupMenu(root, texts, ticked);
    submenu_combo_box_detail::setIdsByText(root, items);

    refreshTickedSubMenus();
}

void SubmenuComboBox::createPopupMenu(juce::PopupMenu& menu, const juce::StringArray& items,
                                      const juce::Array<int>& tickedIndices)
{
    menu = buildMenuFromItems(items, tickedIndices, &getLookAndFeel());
}

void SubmenuComboBox::refreshTickedSubMenus()
{
    submenu_combo_box_detail::tickSubMenus(*getRootMenu(), getSelectedId());
}

bool SubmenuComboBox::menuContainsId(const juce::PopupMenu& menu, int id)
{
    // The search goes into nested menus, so an outer group is ticked even when the selected entry
    // lies several levels down.
    for (juce::PopupMenu::MenuItemIterator it(menu, true); it.next();)
        if (it.getItem().itemID == id && it.getItem().subMenu == nullptr)
            return true;

    return false;
}

juce::PopupMenu SubmenuComboBox::buildMenuFromItems(const juce::StringArray& items,
                                                    const juce::Array<int>& tickedIndices, juce::LookAndFeel* laf)
{
    juce::PopupMenu menu;
    submenu_combo_box_detail::MenuBuilder(tickedIndices).build(items, menu);
    menu.setLookAndFeel(laf);
    return menu;
}

void SubmenuComboBox::showPopup()
{
    // Ticks and the placeholder go into this copy; the stored root menu stays unchanged.
    auto menu = *getRootMenu();
    const auto selectedId = getSelectedId();

    if (menu.getNumItems() == 0)
    {
        menu.addItem(1, getTextWhenNoChoicesAvailable(), false, false);
    }
    else
    {
        for (juce::PopupMenu::MenuItemIterator it(menu, true); it.next();)
            if (it.getItem().itemID != 0 && it.getItem().subMenu == nullptr)
                it.getItem().isTicked = it.getItem().itemID == selectedId;

        submenu_combo_box_detail::tickSubMenus(menu, selectedId);
    }

    menu.setLookAndFeel(&getLookAndFeel());

    // The box may be deleted while the menu is open, so no member is touched afterwards until this
    // pointer has been checked.
    juce::Component::SafePointer<SubmenuComboBox> safeThis(this);
    const auto result = DialogPresenter::getCurrent().showMenu(menu, this);

    if (safeThis == nullptr)
        return;

    // Clears the combo box's own menu-open state, so that a later click can open it again.
    hidePopup();

    // 0 means the menu was dismissed. The item count keeps the placeholder's id 1 from ever being
    // selected in an empty box.
    if (result != 0 && getNumItems() > 0)
        setSelectedId(result, juce::sendNotificationSync);
}

//==============================================================================
IndexComboBox::IndexComboBox(const juce::String& name) : SubmenuComboBox(name)
{
    setUseSubmenus(true);
}

void IndexComboBox::createPopupMenu(juce::PopupMenu& menu, const juce::StringArray& items,
                                    const juce::Array<int>& tickedIndices)
{
    // Up to seven items the menu is left flat as it is; grouping starts at eight.
    if (items.size() <= 7)
        return;

    // Disconnect leads the menu whether or not the items contain it; the loop drops an incoming
    // one so it shows once.
    juce::StringArray first{"Disconnect"};
    juce::StringArray others;

    for (const auto& t : items)
    {
        // The test is case-sensitive, and these entries keep their given order, while the others
        // are sorted below without regard to case.
        if (t.startsWith("on"))
            first.add("Callbacks::" + t);
        else if (t != "Disconnect")
            others.add(t.replace("/", "::"));
    }

    others.sort(true);
    first.addArray(others);

    menu = buildMenuFromItems(first, tickedIndices, &getLookAndFeel());
}

} // namespace runa
