#include "ui/frontend/SubmenuComboBox.h"

#include "resources/dialogs/DialogUtilities.h"

#include <map>
#include <memory>
#include <vector>

namespace runa
{

namespace submenu_combo_box_detail
{
/** One level of the grouped menu: items (text indices) and sub-menus in the
    order of their first text. */
struct MenuNode
{
    struct Entry
    {
        int textIndex = -1;
        MenuNode* child = nullptr;
    };

    MenuNode* getOrCreateChild(const juce::String& childName)
    {
        for (auto& c : children)
            if (c->name == childName)
                return c.get();

        children.push_back(std::make_unique<MenuNode>());
        children.back()->name = childName;
        entries.push_back({-1, children.back().get()});
        return children.back().get();
    }

    juce::String name;
    std::vector<Entry> entries;
    std::vector<std::unique_ptr<MenuNode>> children;
};

/** Fills the menu; true when any item in it is ticked. */
bool fillMenu(juce::PopupMenu& menu, const MenuNode& node, const juce::StringArray& leafTexts,
              const std::vector<int>& ids, const juce::Array<int>& tickedIndices)
{
    bool anyTicked = false;

    for (const auto& e : node.entries)
    {
        if (e.child != nullptr)
        {
            juce::PopupMenu sub;
            const bool ticked = fillMenu(sub, *e.child, leafTexts, ids, tickedIndices);
            menu.addSubMenu(e.child->name, sub, true, nullptr, ticked);
            anyTicked |= ticked;
            continue;
        }

        const auto& t = leafTexts[e.textIndex];
        const auto id = ids[(size_t)e.textIndex];

        if (t == "%SKIP%")
            continue;

        if (t.contains("**"))
        {
            menu.addSectionHeader(t.removeCharacters("*"));
            continue;
        }

        if (t.contains("___"))
        {
            menu.addSeparator();
            continue;
        }

        const bool ticked = tickedIndices.contains(id - 1);
        menu.addItem(id, t.removeCharacters("~|"), !t.contains("~~"), ticked);
        anyTicked |= ticked;

        if (t.endsWithChar('|'))
            menu.addColumnBreak();
    }

    return anyTicked;
}

/** The text an item shows in a grouped menu. */
juce::String shownText(const juce::String& t)
{
    return (t.contains("::") ? t.fromLastOccurrenceOf("::", false, false) : t).removeCharacters("~|");
}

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
            if (item.text == u->first || item.text == shownText(u->first) ||
                item.text == u->first.fromLastOccurrenceOf("/", false, false))
            {
                item.itemID = u->second;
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
    explicit Updater(SubmenuComboBox& o) : owner(o) {}

    ~Updater() override { masterReference.clear(); }

    void comboBoxChanged(juce::ComboBox*) override
    {
        if (juce::MessageManager::existsAndIsCurrentThread())
        {
            owner.refreshTickedSubMenus();
            return;
        }

        juce::WeakReference<Updater> safeThis(this);
        juce::MessageManager::callAsync(
            [safeThis]()
            {
                if (auto* u = safeThis.get())
                    u->owner.refreshTickedSubMenus();
            });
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
    for (juce::PopupMenu::MenuItemIterator it(menu, true); it.next();)
        if (it.getItem().itemID == id && it.getItem().subMenu == nullptr)
            return true;

    return false;
}

juce::PopupMenu SubmenuComboBox::buildMenuFromItems(const juce::StringArray& items,
                                                    const juce::Array<int>& tickedIndices, juce::LookAndFeel* laf)
{
    using namespace submenu_combo_box_detail;

    MenuNode root;
    juce::StringArray leafTexts;
    std::vector<int> ids;
    int nextId = 1;

    for (const auto& t : items)
    {
        auto* node = &root;
        auto leaf = t;

        if (t.contains("::"))
        {
            for (const auto& part : juce::StringArray::fromTokens(
                     t.upToLastOccurrenceOf("::", false, false).replace("::", "\n"), "\n", ""))
                node = node->getOrCreateChild(part);

            leaf = t.fromLastOccurrenceOf("::", false, false);
        }

        const bool isItem = leaf == "%SKIP%" || !(leaf.contains("**") || leaf.contains("___"));
        node->entries.push_back({leafTexts.size(), nullptr});
        leafTexts.add(leaf);
        ids.push_back(isItem ? nextId++ : 0);
    }

    juce::PopupMenu menu;
    fillMenu(menu, root, leafTexts, ids, tickedIndices);
    menu.setLookAndFeel(laf);
    return menu;
}

void SubmenuComboBox::showPopup()
{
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

    juce::Component::SafePointer<SubmenuComboBox> safeThis(this);
    const auto result = DialogPresenter::getCurrent().showMenu(menu, this);

    if (safeThis == nullptr)
        return;

    hidePopup();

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
    if (items.size() <= 7)
        return;

    juce::StringArray first{"Disconnect"};
    juce::StringArray others;

    for (const auto& t : items)
    {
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
