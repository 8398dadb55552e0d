#include "editors/graph/KeyboardPopup.h"

#include "core/valuetree/VarTreeConversion.h"
#include "weavenet/containers/NodeContainer.h"
#include "weavenet/network/DspNetwork.h"
#include "weavenet/node/NodeBase.h"
#include "weavenet/node/PropertyIds.h"

namespace weavenet
{

juce::ValueTree KeyboardPopup::decodeSnippet(const juce::String& text)
{
    if (text.length() > maxSnippetLength || !text.startsWith("WeaveNet"))
        return {};

    auto tree = runa::base64ToValueTree(text.fromFirstOccurrenceOf("WeaveNet", false, false), true);
    return tree.hasType(PropertyIds::Node) ? tree : juce::ValueTree();
}

//==============================================================================

KeyboardPopup::PopupList::Item::Item(const Entry& e, bool isSelected)
    : selected(isSelected), entry(e), deleteButton("delete", this, factory)
{
    const char* names[] = {"clipboard", "oldnode", "newnode"};
    icon = factory.createPath(names[juce::jlimit(0, 2, e.type)]);
    addChildComponent(deleteButton);
    deleteButton.setVisible(e.type == 1);
    setWantsKeyboardFocus(true);
    setRepaintsOnMouseActivity(true);
}

void KeyboardPopup::PopupList::Item::buttonClicked(juce::Button*)
{
    auto* popup = findParentComponentOfClass<KeyboardPopup>();

    if (popup == nullptr)
        return;

    if (auto* n = popup->network.get())
        n->deleteIfUnused(entry.insertString);

    juce::Component::SafePointer<KeyboardPopup> safe(popup);
    juce::MessageManager::callAsync(
        [safe]
        {
            if (safe != nullptr)
                safe->list.rebuild(safe->searchField.getText());
        });
}

void KeyboardPopup::PopupList::Item::mouseDown(const juce::MouseEvent&)
{
    if (auto* l = findParentComponentOfClass<PopupList>())
        l->setSelected(this);
}

void KeyboardPopup::PopupList::Item::mouseDoubleClick(const juce::MouseEvent& e)
{
    if (e.mouseWasDraggedSinceMouseDown())
        return;

    if (auto* popup = findParentComponentOfClass<KeyboardPopup>())
        popup->addNodeAndClose(entry);
}

void KeyboardPopup::PopupList::Item::paint(juce::Graphics& g)
{
    float a = isMouseOver(true) ? 0.02f : 0.0f;
    a += isMouseButtonDown() ? 0.05f : 0.0f;
    a += selected ? 0.06f : 0.0f;

    if (a != 0.0f)
    {
        g.setColour(juce::Colours::white.withAlpha(a));
        g.fillRoundedRectangle(getLocalBounds().toFloat(), (float)getHeight() / 2.0f);
    }

    const auto s = juce::jmin(getWidth(), getHeight());
    const auto box = juce::Rectangle<int>(6, 6, juce::jmax(0, s - 12), juce::jmax(0, getHeight() - 12)).toFloat();
    auto p = icon;
    p.scaleToFit(box.getX(), box.getY(), box.getWidth(), box.getHeight(), true);

    g.setColour(juce::Colours::white.withAlpha(selected ? 1.0f : 0.7f));
    g.setFont(juce::Font(14.0f));
    const auto gap = juce::jmin(10, juce::jmax(0, getWidth() - s));
    g.drawText(
        entry.displayString,
        juce::Rectangle<int>(s + gap + 3, 3, juce::jmax(0, getWidth() - s - gap - 6), juce::jmax(0, getHeight() - 6)),
        juce::Justification::centredLeft, true);
    g.setColour(juce::Colours::white.withAlpha(selected ? 0.6f : 0.3f));
    g.fillPath(p);
}

void KeyboardPopup::PopupList::Item::resized()
{
    const auto s = juce::jmin(getHeight(), getWidth());
    deleteButton.setBounds(juce::Rectangle<int>(getWidth() - s, 0, s, s).reduced(3));
}

void KeyboardPopup::PopupList::rebuild(const juce::String& filter)
{
    items.clear();
    selectedIndex = -1;
    auto* n = parent.network.get();

    if (n == nullptr)
        return;

    juce::Array<Entry> entries;

    // the clipboard is read once, here: insertion uses the tree of the row
    const auto clip = juce::SystemClipboard::getTextFromClipboard();

    if (clip.startsWith("WeaveNet"))
        if (auto tree = decodeSnippet(clip); tree.isValid())
            entries.add({0, "WeaveNet", tree[PropertyIds::ID].toString(), tree});

    for (const auto& id : n->getListOfUnusedNodeIds())
        entries.add({1, id, id, {}});

    for (const auto& path : n->getListOfAllAvailableModuleIds())
        entries.add({2, path, path, {}});

    for (const auto& e : entries)
        if (filter.isEmpty() || e.displayString.containsIgnoreCase(filter))
            addAndMakeVisible(items.add(new Item(e, false)));

    setSize(getWidth(), items.size() * 28);
    resized();
}

void KeyboardPopup::PopupList::setSelected(Item* item, bool force)
{
    const auto i = items.indexOf(item);

    if (i == selectedIndex && !force)
        return;

    selectedIndex = i;

    for (int k = 0; k < items.size(); ++k)
    {
        items[k]->selected = k == selectedIndex;
        items[k]->repaint();
    }

    parent.repaint();
}

void KeyboardPopup::PopupList::resized()
{
    int y = 0;

    for (auto* i : items)
    {
        i->setBounds(0, y, getWidth(), 28);
        y += 28;
    }
}

//==============================================================================

KeyboardPopup::KeyboardPopup(NodeBase* c, int index)
    : container(c), insertIndex(index), network(c != nullptr ? c->getRootNetwork() : nullptr)
{
    addAndMakeVisible(searchField);
    searchField.addListener(this);
    searchField.addKeyListener(this);
    addAndMakeVisible(listViewport);
    listViewport.setViewedComponent(&list, false);
    setSize(600, 400);
    list.rebuild({});
    setName("Create Node");
}

KeyboardPopup::~KeyboardPopup()
{
    searchField.removeKeyListener(this);
}

void KeyboardPopup::addNodeAndClose(const Entry& e)
{
    if (e.insertString.isEmpty() && !e.snippet.isValid())
        return;

    juce::WeakReference<NodeBase> target = container;
    const auto index = insertIndex;

    juce::MessageManager::callAsync(
        [target, index, e]
        {
            auto* c = target.get();
            auto* n = c != nullptr ? c->getRootNetwork() : nullptr;
            auto* nc = dynamic_cast<NodeContainer*>(c);

            if (n == nullptr || nc == nullptr)
                return;

            NodeBase* newNode = nullptr;

            if (e.type == 0 && e.snippet.isValid())
            {
                juce::Array<DspNetwork::IdChange> changes;
                auto copy = n->copyTreeWithUniqueIds(e.snippet.createCopy(), changes, true);
                newNode = n->createFromValueTree(nc->isPolyphonicContainer(), copy, true);
            }
            else if (e.type != 0)
            {
                newNode = n->getNodeWithId(e.insertString);

                if (newNode == nullptr)
                    newNode = dynamic_cast<NodeBase*>(n->create(e.insertString, {}).getObject());
            }

            if (newNode == nullptr)
                return;

            nc->assignByIndex(index, juce::var(newNode));
            n->getSelection().deselectAll();
            n->addToSelection(newNode, 0);
            n->runPostInitFunctions();
        });
}

bool KeyboardPopup::keyPressed(const juce::KeyPress& k, juce::Component*)
{
    if (k == juce::KeyPress::escapeKey)
    {
        addNodeAndClose({});
        return true;
    }

    if (k == juce::KeyPress::upKey || k == juce::KeyPress::downKey)
    {
        const auto next =
            juce::jlimit(0, list.items.size(), list.selectedIndex + (k == juce::KeyPress::upKey ? -1 : 1));
        list.setSelected(list.items[next]);

        if (auto* item = list.getSelectedItem())
        {
            listViewport.setViewPosition(0, juce::jmax(0, item->getY() - listViewport.getHeight() / 2));
            searchField.setText(item->entry.displayString, juce::dontSendNotification);
        }
        else
            searchField.setText({}, juce::dontSendNotification);

        return true;
    }

    if (k == juce::KeyPress::returnKey)
    {
        if (auto* item = list.getSelectedItem())
            addNodeAndClose(item->entry);

        return true;
    }

    return false;
}

void KeyboardPopup::textEditorTextChanged(juce::TextEditor&)
{
    list.rebuild(searchField.getText());
}

void KeyboardPopup::paint(juce::Graphics& g)
{
    const auto area =
        juce::Rectangle<int>(getWidth() / 2 + 10, listViewport.getY() + 10, juce::jmax(0, listViewport.getWidth() - 20),
                             juce::jmax(0, listViewport.getHeight() - 20));
    g.setColour(juce::Colours::black.withAlpha(0.05f));
    g.fillRoundedRectangle(area.reduced(3).toFloat(), 10.0f);
    g.setColour(juce::Colours::white.withAlpha(0.3f));
    g.setFont(juce::Font(14.0f));
    g.drawText("Nothing selected", area, juce::Justification::centred, true);
}

void KeyboardPopup::resized()
{
    auto b = getLocalBounds();
    searchField.setBounds(b.removeFromTop(32).withTrimmedLeft(32));
    listViewport.setBounds(b.removeFromLeft(getWidth() / 2));
    list.setSize(listViewport.getWidth() - listViewport.getScrollBarThickness(), list.getHeight());
    list.resized();
}

} // namespace weavenet
