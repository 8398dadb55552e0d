/*
 * Lets the user pick a node by text, tag, mouse or keys and inserts it into a container. Typing
 * and tag clicks both pass through setSearchText(), which rebuilds the rows, selects one and
 * scrolls to it. Selecting a row builds its preview node at once and its image a little later.
 * Insertion, closing and the rebuild after a deletion are posted to the message thread, so that
 * the event handler asking for them has returned before components are deleted. The posted calls
 * hold weak references and check them first.
 */
#include "editors/graph/KeyboardPopup.h"

#include "core/platform/Platform.h"
#include "core/util/Utf8.h"
#include "core/valuetree/VarTreeConversion.h"
#include "editors/graph/DspNetworkGraph.h"
#include "editors/graph/DspNetworkPathFactory.h"
#include "editors/graph/NodeComponent.h"
#include "markdown/DocUpdater.h"
#include "ui/widgets/ZoomableViewport.h"
#include "weavenet/containers/NodeContainer.h"
#include "weavenet/hosting/ParameterRange.h"
#include "weavenet/network/DspNetwork.h"
#include "weavenet/node/NodeBase.h"
#include "weavenet/node/Parameter.h"
#include "weavenet/node/PropertyIds.h"

namespace weavenet
{

namespace keyboard_popup_cpp
{

// One opener for the whole process, constructed on first use and shared by every popup; it starts
// out empty.
KeyboardPopup::UrlOpener& urlOpener()
{
    static KeyboardPopup::UrlOpener opener;
    return opener;
}

} // namespace keyboard_popup_cpp

// Knows the one name "help"; other names give an empty path. The icon is an open stroke for the
// hook of the question mark plus an ellipse for its dot, in unit coordinates.
juce::Path KeyboardPopup::Factory::createPath(const juce::String& name)
{
    if (name != "help")
        return {};

    addId(name);

    auto p = createLineIcon({{0.3f, 0.3f, 0.4f, 0.15f, 0.6f, 0.15f, 0.7f, 0.3f, 0.7f, 0.42f, 0.5f, 0.55f, 0.5f, 0.7f}},
                            0.12f);
    p.addEllipse(0.43f, 0.8f, 0.14f, 0.14f);
    return p;
}

void KeyboardPopup::setUrlOpener(UrlOpener opener)
{
    keyboard_popup_cpp::urlOpener() = std::move(opener);
}

juce::String KeyboardPopup::getHelpAddress(const juce::String& nodePath)
{
    auto site = runa::DocUpdater::onlineDocumentationAddress().trim();
    const auto scheme = site.upToFirstOccurrenceOf(":", false, false).toLowerCase();

    // A text without a colon comes back whole from upToFirstOccurrenceOf(), so a bare "http" would
    // pass the scheme comparison; the test for "://" rejects it.
    if (site.isEmpty() || !(scheme == "http" || scheme == "https") || !site.contains("://"))
        return {};

    if (!site.endsWithChar('/'))
        site << '/';

    // The two halves are escaped one by one, so the slashes that join them stay separators. The
    // split is at the first dot: "math.add" ends in "weavenet/list/math/add.html", and "a.b.c"
    // splits into "a" and "b.c".
    const auto segment = [](const juce::String& t) { return juce::URL::addEscapeChars(t, false); };
    const auto factoryId = nodePath.upToFirstOccurrenceOf(".", false, false);
    const auto nodeId = nodePath.fromFirstOccurrenceOf(".", false, false);
    return site + "weavenet/list/" + segment(factoryId) + "/" + segment(nodeId) + ".html";
}

// Returns false when there is no usable address, otherwise whatever the opener reports. A replaced
// opener takes precedence over the platform's.
bool KeyboardPopup::openHelp()
{
    const auto* item = list.getSelectedItem();
    const auto address = getHelpAddress(item != nullptr ? item->entry.displayString : juce::String());

    if (address.isEmpty())
        return false;

    if (auto& opener = keyboard_popup_cpp::urlOpener())
        return opener(address);

    return runa::Platform::openUrl(address);
}

//==============================================================================

KeyboardPopup::TagList::Tag::Tag(const juce::String& name, int i, int n)
    : juce::Component(name), index(i), numTags(juce::jmax(1, n))
{
    setRepaintsOnMouseActivity(true);
    // The 25 extra pixels leave room for the rounded ends. A height of 28 at the y offset of 2
    // used in TagList::resized() centres the pill in the 32 pixel row.
    setSize((int)NodeBase::getEditorTextWidth(name, 14.0f) + 25, 28);
}

juce::Colour KeyboardPopup::TagList::Tag::getColour() const
{
    // Spreads the hues evenly from 0.2 to just below 0.8: tag 2 of 4 gets 2 / 4 * 0.6 + 0.2 = 0.5.
    // The constructor keeps numTags at 1 or more, so the division is defined.
    return juce::Colour::fromHSV((float)index / (float)numTags * 0.6f + 0.2f, 0.3f, 1.0f, 1.0f);
}

void KeyboardPopup::TagList::Tag::mouseDown(const juce::MouseEvent&)
{
    if (auto* row = findParentComponentOfClass<TagList>())
        row->toggle(*this);
}

void KeyboardPopup::TagList::Tag::paint(juce::Graphics& g)
{
    const auto area = getLocalBounds().reduced(2).toFloat();
    const auto c = getColour();
    const auto corner = area.getHeight() / 2.0f;
    g.setFont(NodeBase::getEditorFont(14.0f));

    // An active tag is a filled pill with black text; an inactive one is an outline whose text
    // keeps the translucent tag colour set here.
    if (active)
    {
        g.setColour(c);
        g.fillRoundedRectangle(area, corner);
        g.setColour(juce::Colours::black);
    }
    else
    {
        g.setColour(c.withAlpha(0.7f));
        g.drawRoundedRectangle(area, corner, 1.5f);
    }

    g.drawText(getName(), area, juce::Justification::centred);
}

// A null network gives no tags and a width of 0; the popup then falls back to its own minimum
// width.
KeyboardPopup::TagList::TagList(DspNetwork* n)
{
    const auto ids = n != nullptr ? n->getFactoryList() : juce::StringArray();
    int width = 0;

    for (int i = 0; i < ids.size(); ++i)
    {
        auto* t = tags.add(new Tag(ids[i], i, ids.size()));
        addAndMakeVisible(t);
        // Must match the step in resized(). With tags 60 and 50 wide the sum is 63 + 53 = 116; the
        // second tag starts at 66 and ends exactly at 116.
        width += t->getWidth() + 3;
    }

    setSize(width, 32);
}

void KeyboardPopup::TagList::toggle(Tag& t)
{
    // A second click on the current tag leaves an empty text, which removes the filter.
    currentTag = currentTag == t.getName() ? juce::String() : t.getName();

    if (auto* popup = findParentComponentOfClass<KeyboardPopup>())
        popup->setSearchText(currentTag);

    // All tags are refreshed, not just the clicked one, because the tag that was active before has
    // to lose its highlight.
    for (auto* tag : tags)
    {
        tag->active = currentTag.isNotEmpty() && tag->getName() == currentTag;
        tag->repaint();
    }
}

void KeyboardPopup::TagList::resized()
{
    int x = 0;

    for (auto* t : tags)
    {
        t->setTopLeftPosition(x + 3, 2);
        x += t->getWidth() + 3;
    }
}

//==============================================================================

class KeyboardPopup::ImagePreviewCreator : public juce::Timer
{
public:
    // The display string decides what is previewed: without a dot it is looked up as the id of an
    // existing node, with a dot it is a type to create, and paths starting with "project" get no
    // preview. The node is ready when the constructor returns; only the image waits for the timer.
    ImagePreviewCreator(KeyboardPopup& p, const juce::String& displayString)
        : parent(p), network(p.network), path(displayString)
    {
        auto* n = network.get();

        if (n == nullptr || !n->isHolderAlive())
            return;

        if (!path.contains("."))
            node = n->getNodeWithId(path);
        else if (!path.startsWith("project"))
            node = createPreviewNode(*n);

        if (node == nullptr)
            return;

        component.reset(node->createComponent());

        if (component != nullptr)
        {
            // The component needs its bounds before the timer fires, because the snapshot scale is
            // computed from them.
            component->setBounds(node->getPositionInCanvas({0, 0}));
            startTimer(60);
        }
    }

    void timerCallback() override
    {
        // Makes the timer fire once: a juce::Timer repeats until it is stopped.
        stopTimer();

        if (component == nullptr)
            return;

        // The target area is measured in the viewport's coordinates, so that a zoomed popup gets a
        // snapshot with matching resolution.
        auto a = parent.getPreviewArea();

        if (auto* vp = parent.findParentComponentOfClass<runa::ZoomableViewport>())
            a = vp->getLocalArea(&parent, a);

        // Empty areas are skipped because the scale divides by the height and width of the target
        // and is then inverted itself.
        if (!a.isEmpty() && !component->getBounds().isEmpty())
        {
            // The larger ratio wins, so the whole node fits. A 400 x 200 component in a 200 x 50
            // area gives max(200 / 50, 400 / 200) = 4, and the snapshot at 1 / 4 is 100 x 50. A
            // node smaller than the area is enlarged the same way.
            const auto scale = juce::jmax((float)component->getHeight() / (float)a.getHeight(),
                                          (float)component->getWidth() / (float)a.getWidth());

            // Has to be set before the snapshot is taken, which paints the header.
            if (auto* nc = dynamic_cast<NodeComponent*>(component.get()))
                nc->getHeader().colour = getHeaderColour();

            parent.previewImage = component->createComponentSnapshot(component->getLocalBounds(), true, 1.0f / scale);
            parent.repaint();
        }

        // The image is all that is needed from the component. The node stays, as getPreviewNode()
        // still hands it out.
        component = nullptr;
    }

    /** The colour of the factory's tag, darkened; none for a node id. */
    juce::Colour getHeaderColour() const
    {
        if (!path.contains("."))
            return juce::Colours::transparentBlack;

        const auto factoryId = path.upToFirstOccurrenceOf(".", false, false);

        for (auto* t : parent.tagList.tags)
            if (t->getName() == factoryId)
                return t->getColour().withMultipliedBrightness(0.6f);

        return juce::Colours::transparentBlack;
    }

    KeyboardPopup& parent;
    // owns a node made for the preview, which never joins the network; it
    // goes after the component and the node
    NodeBase::Holder holder;
    juce::WeakReference<DspNetwork> network;
    NodeBase::Ptr node;
    std::unique_ptr<juce::Component> component;
    juce::String path;

private:
    // Creates a node of the type in this object's holder and gives its parameters random values.
    // Returns null when creation yields no node; otherwise the caller stores the result in its
    // reference-counted pointer.
    NodeBase* createPreviewNode(DspNetwork& n)
    {
        // Must be in place before create() runs, so that the new node goes to the preview's
        // holder; the switch lasts until the function returns.
        DspNetwork::ScopedNodeHolderSwitch s(n, &holder);
        auto* created =
            dynamic_cast<NodeBase*>(n.create(path, path.fromFirstOccurrenceOf(".", false, false)).getObject());

        if (created == nullptr)
            return nullptr;

        // Takes the errors of this temporary node out of the network's shared handler, where they
        // would otherwise outlive the preview attempt.
        n.getErrorHandler().removeError(created, NetworkErrorHandler::AllClearable);
        auto& r = juce::Random::getSystemRandom();

        for (int i = 0; i < created->getNumParameters(); ++i)
        {
            if (auto* p = created->getParameterFromIndex(i))
            {
                // The random number lies between 0 and 1 and is mapped into the parameter's own
                // range, so the stored value suits that parameter.
                const auto range = runa::ParameterRange::fromValueTree(p->getTreeData());
                p->storeValueInTree(range.convertFrom0to1(r.nextDouble(), false));
            }
        }

        return created;
    }
};

//==============================================================================

KeyboardPopup::OneLiner::OneLiner(const juce::String& description) : text(description) {}

void KeyboardPopup::OneLiner::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colours::black.withAlpha(0.1f));
    g.setColour(juce::Colours::white);
    g.setFont(NodeBase::getEditorFont(14.0f));
    g.drawText(text, getLocalBounds(), juce::Justification::centred, true);
}

//==============================================================================

juce::ValueTree KeyboardPopup::decodeSnippet(const juce::String& text)
{
    // clipboard bytes arrive unchecked: broken UTF-8 would lead the string
    // walks below past the end. The length caps the Base64 text before it is
    // decoded; the reader caps the gzip expansion.
    if (!runa::Utf8::isWellFormed(text) || text.length() > maxSnippetLength || !text.contains("WeaveNet"))
        return {};

    // Text in front of the marker is dropped: "abc WeaveNetXYZ" passes on just "XYZ".
    auto tree = runa::base64ToValueTree(text.fromFirstOccurrenceOf("WeaveNet", false, false), true);
    // A tree of another type may decode without trouble, so the type is checked before the tree
    // can become a row.
    return tree.hasType(PropertyIds::Node) ? tree : juce::ValueTree();
}

//==============================================================================

KeyboardPopup::PopupList::Item::Item(const Entry& e, bool isSelected)
    : selected(isSelected), entry(e), deleteButton("delete", this, factory)
{
    // Indexed by Entry::type, so the order must follow 0 clipboard, 1 unused node, 2 node type.
    // The limit keeps any other value inside the array.
    const char* names[] = {"clipboard", "oldnode", "newnode"};
    icon = factory.createPath(names[juce::jlimit(0, 2, e.type)]);
    addChildComponent(deleteButton);
    // Only an unused node exists in the network and can be deleted; snippets and types have
    // nothing to remove.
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

    // rebuild() deletes all rows, including this one and the button whose click is being handled,
    // so it has to wait until the handler has returned. The popup may be closed in the meantime,
    // which the pointer detects.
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
    // The list scrolls when dragged, so a press that moved is not taken as a request to insert.
    if (e.mouseWasDraggedSinceMouseDown())
        return;

    if (auto* popup = findParentComponentOfClass<KeyboardPopup>())
        popup->addNodeAndClose(entry);
}

// Handles the keys while a row has the focus instead of the search field. Unlike the popup's own
// handler, the arrow keys here leave the search text and the scroll position alone.
bool KeyboardPopup::PopupList::Item::keyPressed(const juce::KeyPress& k)
{
    auto* popup = findParentComponentOfClass<KeyboardPopup>();

    if (popup == nullptr)
        return false;

    if (k == juce::KeyPress::F1Key)
        return popup->keyPressed(k, this);

    if (k == juce::KeyPress::upKey || k == juce::KeyPress::downKey)
    {
        popup->list.moveSelection(k == juce::KeyPress::upKey ? -1 : 1);
        return true;
    }

    if (k == juce::KeyPress::returnKey)
    {
        // Inserts the selected row, which need not be the row that has the focus. With no
        // selection the empty entry just closes the popup.
        auto* item = popup->list.getSelectedItem();
        popup->addNodeAndClose(item != nullptr ? item->entry : Entry());
        return true;
    }

    return false;
}

void KeyboardPopup::PopupList::Item::paint(juce::Graphics& g)
{
    // The highlights add up: a selected row under the mouse gets 0.06 + 0.02 = 0.08, and pressing
    // it adds 0.05.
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
    // scaleToFit() changes the path itself, so a copy is scaled and the original stays intact for
    // the next size.
    auto p = icon;
    p.scaleToFit(box.getX(), box.getY(), box.getWidth(), box.getHeight(), true);

    g.setColour(juce::Colours::white.withAlpha(selected ? 1.0f : 0.7f));
    g.setFont(juce::Font(14.0f));
    // For a row of 200 x 24, s is 24 and the gap 10: the text starts at 37 and is 160 wide, ending
    // 3 pixels before the edge. The limits keep the sizes from going negative in very narrow rows.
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
    // Forced so that the preview and description are cleared even when no row was selected. It
    // comes after the rows are gone, and leaves selectedIndex at -1.
    setSelected(nullptr, true);
    minimumWidth = 0;
    auto* n = parent.network.get();

    if (n == nullptr)
        return;

    juce::Array<Entry> entries;

    // the clipboard is read once, here: insertion uses the tree of the row
    const auto clip = juce::SystemClipboard::getTextFromClipboard();

    // The order of these three blocks is the order of the rows: snippet first, then unused nodes,
    // then types. The snippet row shows the id of its root node.
    if (auto tree = decodeSnippet(clip); tree.isValid())
        entries.add({0, "WeaveNet", tree[PropertyIds::ID].toString(), tree});

    for (const auto& id : n->getListOfUnusedNodeIds())
        entries.add({1, id, id, {}});

    for (const auto& path : n->getListOfAllAvailableModuleIds())
        entries.add({2, path, path, {}});

    const juce::Font rowFont("Consolas", 14.0f, juce::Font::plain);

    for (const auto& e : entries)
    {
        if (filter.isEmpty() || e.displayString.containsIgnoreCase(filter))
        {
            addAndMakeVisible(items.add(new Item(e, false)));
            minimumWidth =
                juce::jmax(minimumWidth, juce::roundToInt(rowFont.getStringWidthFloat(e.displayString)) + 20);
        }
    }

    // The width can only grow here; the popup's resized() sets the final one. Ten rows make a
    // height of 10 * 24 = 240.
    setSize(juce::jmax(getWidth(), minimumWidth), items.size() * RowHeight);
    // setSize() calls resized() only when the size changes, yet the new rows need positions even
    // if their number is the same as before.
    resized();

    // Filtering accepts partial matches, but selection needs the whole text, ignoring case. If
    // several rows are equal, the first one wins.
    if (filter.isNotEmpty())
        for (auto* item : items)
            if (item->entry.displayString.equalsIgnoreCase(filter))
            {
                setSelected(item);
                break;
            }
}

KeyboardPopup::PopupList::Item* KeyboardPopup::PopupList::moveSelection(int delta)
{
    // An index outside the array yields null, which deselects. With three rows, going down from 2
    // gives 3, so nothing is selected and the index becomes -1; going down again gives 0. Going up
    // from -1 is limited to 0 as well.
    setSelected(items[juce::jlimit(0, items.size(), selectedIndex + delta)]);
    return getSelectedItem();
}

// Brings the preview, the description strip and the highlights in line with the given row; null
// clears them. Selecting the current row again does nothing unless forced, so its preview is not
// rebuilt.
void KeyboardPopup::PopupList::setSelected(Item* item, bool force)
{
    const auto i = items.indexOf(item);

    if (i == selectedIndex && !force)
        return;

    selectedIndex = i;

    if (auto* item = items[selectedIndex])
    {
        // the old preview goes before it renders
        parent.previewCreator = nullptr;
        // Assigning without the reset above would construct the new preview while the old one
        // still existed, because the right-hand side is evaluated first.
        parent.previewCreator = std::make_unique<ImagePreviewCreator>(parent, item->entry.displayString);

        auto* n = parent.previewCreator->node.get();

        // a row without a node shows nothing, not the preview of the row before
        if (n == nullptr)
            parent.previewImage = {};

        parent.oneLiner = std::make_unique<OneLiner>(n != nullptr ? n->getNodeDescription() : juce::String());
        parent.addAndMakeVisible(*parent.oneLiner);
        // The new description strip has no bounds until the popup lays itself out.
        parent.resized();
        parent.repaint();

        juce::Component::SafePointer<PopupList> safe(this);
        juce::MessageManager::callAsync(
            [safe]
            {
                if (safe != nullptr)
                    safe->resized();
            });
    }
    else
    {
        parent.previewCreator = nullptr;
        parent.previewImage = {};
        parent.oneLiner = nullptr;
        parent.repaint();
    }

    // The flags are derived from selectedIndex for all rows, so no more than one row can be
    // marked.
    for (int k = 0; k < items.size(); ++k)
    {
        items[k]->selected = k == selectedIndex;
        items[k]->repaint();
    }
}

void KeyboardPopup::PopupList::resized()
{
    int y = 0;

    for (auto* i : items)
    {
        i->setBounds(0, y, getWidth(), RowHeight);
        y += RowHeight;
    }
}

//==============================================================================

KeyboardPopup::KeyboardPopup(NodeBase* c, int index)
    : insertIndex(index), container(c), network(c != nullptr ? c->getRootNetwork() : nullptr),
      tagList(c != nullptr ? c->getRootNetwork() : nullptr), helpButton("help", this, factory)
{
    // Fills the rows before the first layout, since setSize() below triggers resized(), which asks
    // the list for its minimum width.
    list.rebuild({});
    setName("Create Node");

    addAndMakeVisible(helpButton);
    helpButton.setTooltip("Show the documentation of the selected node [F1]");
    addAndMakeVisible(tagList);
    addAndMakeVisible(searchField);
    searchField.setFont(juce::Font("Consolas", 14.0f, juce::Font::plain));
    searchField.setColour(juce::TextEditor::backgroundColourId, juce::Colours::white.withAlpha(0.8f));
    searchField.setColour(juce::TextEditor::textColourId, juce::Colours::black);
    searchField.setColour(juce::TextEditor::highlightColourId, juce::Colour(0xff90ffb1).withAlpha(0.5f));
    searchField.setColour(juce::TextEditor::focusedOutlineColourId, juce::Colour(0xff90ffb1));
    searchField.addListener(this);

    addAndMakeVisible(listViewport);
    // The list is a member of the popup, so the viewport is told not to delete it.
    listViewport.setViewedComponent(&list, false);
    listViewport.setScrollBarThickness(14);
    listViewport.getVerticalScrollBar().setLookAndFeel(&viewportLaf);
    listViewport.getHorizontalScrollBar().setLookAndFeel(&viewportLaf);
    listViewport.setScrollOnDragMode(juce::Viewport::ScrollOnDragMode::all);

    searchIcon = DspNetworkPathFactory().createPath("zoom");
    searchIcon.applyTransform(juce::AffineTransform::rotation(juce::MathConstants<float>::pi));

    setSize(juce::jmax(tagList.getWidth(), 200), PopupHeight);
    // Key listeners are asked before the component itself, so the popup gets the arrow, Return and
    // Escape keys ahead of the text editor.
    searchField.addKeyListener(this);
}

KeyboardPopup::~KeyboardPopup()
{
    searchField.removeKeyListener(this);
}

// Takes the right half, inset by 10 pixels, with 32 kept free for the description. A popup of 600
// x 324 has its list at y 84, 300 x 240 in size, so the area is x 310, y 94, 280 x 188. Sizes stop
// at 0 when the popup is too small.
juce::Rectangle<int> KeyboardPopup::getPreviewArea() const
{
    const auto inner = [](int size) { return size > 20 ? size - 20 : 0; };
    const auto h = inner(listViewport.getHeight());
    return {getWidth() / 2 + 10, listViewport.getY() + 10, inner(listViewport.getWidth()), h - juce::jmin(h, 32)};
}

NodeBase* KeyboardPopup::getPreviewNode() const
{
    return previewCreator != nullptr ? previewCreator->node.get() : nullptr;
}

void KeyboardPopup::close()
{
    // Posted because the callers are usually handlers of components inside the popup, which go
    // when the window does.
    juce::Component::SafePointer<KeyboardPopup> safe(this);
    juce::MessageManager::callAsync(
        [safe]
        {
            if (safe == nullptr)
                return;

            // only while the viewport still shows this popup
            if (auto* vp = safe->findParentComponentOfClass<runa::ZoomableViewport>())
                if (auto* h = vp->getCurrentModalWindow(); h != nullptr && h->getContent() == safe.getComponent())
                    vp->setCurrentModalWindow(nullptr, {});
        });
}

void KeyboardPopup::addNodeAndClose(const Entry& e)
{
    // Escape, and Return without a selection, arrive here as an empty entry.
    if (e.insertString.isEmpty() && !e.snippet.isValid())
    {
        close();
        return;
    }

    // The posted call works on a weak container and on copies of the index and entry, since the
    // popup and the row that supplied e may be deleted before it runs.
    juce::WeakReference<NodeBase> target = container;
    const auto index = insertIndex;

    juce::MessageManager::callAsync(
        [target, index, e]
        {
            auto* c = target.get();
            auto* n = c != nullptr ? c->getRootNetwork() : nullptr;
            // The target has to be a container that is still alive; otherwise nothing is inserted.
            auto* nc = dynamic_cast<NodeContainer*>(c);

            if (n == nullptr || nc == nullptr)
                return;

            if (e.type == 0)
            {
                DspNetworkGraph::Actions::pasteTree(c, index, e.snippet);
                return;
            }

            // An unused node is found by its id and reused; a new one is created only when the
            // lookup fails.
            auto* newNode = n->getNodeWithId(e.insertString);

            if (newNode == nullptr)
                newNode = dynamic_cast<NodeBase*>(n->create(e.insertString, {}).getObject());

            if (newNode == nullptr)
                return;

            // The node joins the container first, then becomes the sole selection, and the pending
            // post-init functions run last.
            nc->assignByIndex(index, juce::var(newNode));
            n->getSelection().deselectAll();
            n->addToSelection(newNode, 0);
            n->runPostInitFunctions();
        });

    // after the insertion, which holds the container, not the popup
    close();
}

void KeyboardPopup::buttonClicked(juce::Button* b)
{
    if (b == &helpButton)
        openHelp();
}

void KeyboardPopup::setSearchText(const juce::String& text)
{
    // No notification, or the change would come back through textEditorTextChanged() and filter a
    // second time.
    searchField.setText(text, juce::dontSendNotification);
    list.rebuild(text.toLowerCase());

    // Without an exact match the first row is taken, so Return has something to insert whenever
    // the list is not empty.
    if (list.getSelectedItem() == nullptr)
        if (auto* first = list.items.getFirst())
            list.setSelected(first);

    // The filtered rows may need another list width; the layout is settled before the row's
    // position is used for scrolling.
    resized();

    if (auto* row = list.getSelectedItem())
        scrollToRow(*row, true);
}

void KeyboardPopup::scrollToRow(const juce::Component& row, bool centre)
{
    const auto h = listViewport.getViewHeight();
    auto y = listViewport.getViewPositionY();

    if (centre)
    {
        y = row.getBounds().getCentreY() - h / 2;
    }
    else
    {
        constexpr int margin = 24;

        // With a view 240 high at position 0, row 10 spans 240 to 264; 264 + 24 exceeds 240, so
        // the view moves to 288 - 240 = 48. A row already inside the margins moves nothing.
        if (row.getY() - margin < y)
            y = row.getY() - margin;
        else if (row.getBottom() + margin > y + h)
            y = row.getBottom() + margin - h;
    }

    // Centring one of the first rows gives a negative position, which is limited to the top.
    listViewport.setViewPosition(0, juce::jmax(0, y));
}

// Receives the search field's keys before the field does; returning true keeps a handled key from
// it, and false lets normal typing through.
bool KeyboardPopup::keyPressed(const juce::KeyPress& k, juce::Component*)
{
    if (k == juce::KeyPress::F1Key)
    {
        openHelp();
        return true;
    }

    if (k == juce::KeyPress::escapeKey)
    {
        addNodeAndClose({});
        return true;
    }

    if (k == juce::KeyPress::upKey || k == juce::KeyPress::downKey)
    {
        if (auto* item = list.moveSelection(k == juce::KeyPress::upKey ? -1 : 1))
        {
            scrollToRow(*item, false);
            // The field shows the chosen row without a notification, so the list is not filtered
            // down to that row and the next arrow key can move on.
            searchField.setText(item->entry.displayString, juce::dontSendNotification);
        }
        else
            searchField.setText({}, juce::dontSendNotification);

        return true;
    }

    if (k == juce::KeyPress::returnKey)
    {
        auto* item = list.getSelectedItem();
        addNodeAndClose(item != nullptr ? item->entry : Entry());
        return true;
    }

    return false;
}

bool KeyboardPopup::keyPressed(const juce::KeyPress& k)
{
    if (k == juce::KeyPress::escapeKey)
    {
        addNodeAndClose({});
        return true;
    }

    return false;
}

void KeyboardPopup::parentHierarchyChanged()
{
    // the viewport focuses the popup's frame when it shows it; typing goes to
    // the search field
    juce::Component::SafePointer<juce::TextEditor> field(&searchField);
    juce::MessageManager::callAsync(
        [field]
        {
            // The hierarchy also changes when the popup is removed, so the field must still exist
            // and be showing before it takes the focus.
            if (field != nullptr && field->isShowing() && !field->hasKeyboardFocus(false))
                field->grabKeyboardFocus();
        });
}

void KeyboardPopup::textEditorTextChanged(juce::TextEditor&)
{
    setSearchText(searchField.getText());
}

void KeyboardPopup::paint(juce::Graphics& g)
{
    auto icon = searchIcon;
    icon.scaleToFit(6.0f, 6.0f, 20.0f, 20.0f, true);
    g.setColour(juce::Colours::white.withAlpha(0.8f));
    g.fillPath(icon);

    const auto area = getPreviewArea();

    if (previewImage.isValid())
    {
        // Fits the image into the area with its proportions kept, whatever resolution the
        // viewport's zoom gave the snapshot.
        g.drawImageWithin(previewImage, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                          juce::RectanglePlacement::centred);
        return;
    }

    g.setColour(juce::Colours::black.withAlpha(0.05f));
    g.fillRoundedRectangle(area.reduced(3).toFloat(), 10.0f);
    g.setColour(juce::Colours::white.withAlpha(0.3f));
    g.setFont(NodeBase::getEditorFont(14.0f));
    g.drawText("Nothing selected", area, juce::Justification::centred, true);
}

void KeyboardPopup::resized()
{
    auto b = getLocalBounds();
    auto top = b.removeFromTop(juce::jmin(32, b.getHeight())).reduced(3);
    // The bar is 32 high and 26 after the inset, so a 26 pixel square is cut off at the right for
    // the help button and at the left for the search icon that paint() draws.
    const auto side = juce::jmax(0, top.getHeight());
    helpButton.setBounds(top.removeFromRight(side).reduced(2));
    top.removeFromLeft(side);
    searchField.setBounds(top.withTrimmedLeft(8).withTrimmedRight(8));

    b.removeFromTop(10);
    tagList.setBounds(b.removeFromTop(32));
    b.removeFromTop(10);

    // Must be cut off before the description strip, which then spans just the part to the right of
    // the list.
    listViewport.setBounds(b.removeFromLeft(juce::jmin(b.getWidth(), getWidth() / 2)));

    if (oneLiner != nullptr)
        oneLiner->setBounds(b.removeFromBottom(juce::jmin(32, b.getHeight())));

    // Rows wider than the viewport keep their full width and can be scrolled sideways: a 300 pixel
    // viewport less its 14 pixel bar leaves 286, but a minimum of 320 wins.
    list.setSize(juce::jmax(listViewport.getWidth() - listViewport.getScrollBarThickness(), list.getMinimumWidth()),
                 list.getHeight());
    list.resized();
}

} // namespace weavenet
