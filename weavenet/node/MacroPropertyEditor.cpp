/*
 * Shows a property editor above a searchable, scrolling list of connections, which the user can
 * add, delete, follow or turn into local cables. The constructor chooses between two modes: a list
 * of the connections stored under a child tree, or the connections that feed one parameter. Both
 * fill the same array, and rebuild() makes a row for each entry that matches the search term. Row
 * buttons post their work to the message queue, because a change to the connections can delete the
 * very row that was clicked. The add button collects sources from the parent nodes, shows them in
 * a menu and maps the chosen item id back to its source.
 */
#include "weavenet/node/MacroPropertyEditor.h"

#include "core/util/StoredNumber.h"
#include "resources/dialogs/DialogUtilities.h"
#include "ui/laf/PopupLookAndFeel.h"
#include "ui/laf/PresetBrowserLookAndFeelMethods.h"
#include "weavenet/containers/NodeContainer.h"
#include "weavenet/network/DspNetwork.h"
#include "weavenet/node/ModulationSourceNode.h"
#include "weavenet/node/NodeBase.h"
#include "weavenet/node/NodeComponentCreator.h"
#include "weavenet/node/Parameter.h"
#include "weavenet/node/PropertyIds.h"
#include "weavenet/routing/LocalCableConversions.h"

namespace weavenet
{

// The colour and the local cable button follow the target node of the connection, even when the
// row names its source. If the network or the target cannot be found, the button stays visible and
// the colour keeps its default.
MacroPropertyEditor::ConnectionEditor::ConnectionEditor(NodeBase* n, juce::ValueTree connection, bool source)
    : factory(NodeComponentCreator::iconFactory()), deleteButton("delete", this, *factory),
      gotoButton("goto", this, *factory), localButton("local", this, *factory), node(n), data(connection),
      showSource(source)
{
    deleteButton.setTooltip("Delete connection");
    gotoButton.setTooltip("Show target");
    localButton.setTooltip("Replace connection with local cable node");

    // Comes before the setVisible() call below, as addAndMakeVisible() would show a hidden button
    // again.
    for (auto* b : {&deleteButton, &gotoButton, &localButton})
        addAndMakeVisible(b);

    if (n != nullptr)
        if (auto* network = n->getRootNetwork())
            if (auto* target = network->getNodeWithId(data[PropertyIds::NodeId].toString()))
            {
                // Takes the part after the last dot, so "a.local_cable" gives "local_cable"; a
                // path without a dot is used whole.
                const auto type =
                    target->getValueTree()[PropertyIds::FactoryPath].toString().fromLastOccurrenceOf(".", false, false);
                // A target that already is a local cable has nothing to convert. Testing with
                // contains() covers longer names with the same stem too.
                localButton.setVisible(!type.contains("local_cable"));
                colour = findRowColour(target->getValueTree());
            }

    setSize(RowWidth, RowHeight);
}

// Gives "node.parameter" for one end of the connection. The target end is stored in the connection
// itself, while the source end is read from its position in the tree.
juce::String MacroPropertyEditor::ConnectionEditor::getRowText(const juce::ValueTree& c, bool showSource)
{
    if (showSource)
    {
        // Two steps up lead from the connection over its list to the parameter, and two more over
        // the parameter list to the node.
        const auto parameter = c.getParent().getParent();
        const auto sourceNode = parameter.getParent().getParent();
        return sourceNode[PropertyIds::ID].toString() + "." + parameter[PropertyIds::ID].toString();
    }

    return c[PropertyIds::NodeId].toString() + "." + c[PropertyIds::ParameterId].toString();
}

// Searches from the node outwards and returns the first colour whose alpha is not zero, so a node
// without its own colour takes that of the nearest coloured parent. The loop ends at a tree
// without a parent, so the root itself is not checked. Zero means that no colour was found.
juce::uint32 MacroPropertyEditor::ConnectionEditor::findRowColour(juce::ValueTree t)
{
    for (; t.isValid() && t.getParent().isValid(); t = t.getParent())
    {
        if (!t.hasProperty(PropertyIds::NodeColour))
            continue;

        const auto v = t[PropertyIds::NodeColour];
        juce::int64 c = 0;

        // Colours may be stored as integers, as "0x" strings in hex or as decimal strings. Values
        // of another type leave c at zero, which counts as no colour.
        if (v.isInt() || v.isInt64())
            c = runa::StoredNumber::toInt64(v);
        else if (v.isString())
            c = v.toString().startsWith("0x") ? v.toString().substring(2).getHexValue64()
                                              : runa::StoredNumber::toInt64(v.toString());

        // Keeps the low 32 bits, so a colour stored as a negative int comes out right: -7274575
        // becomes 0xff90ffb1.
        const auto colour = (juce::uint32)c;

        // A fully transparent colour such as 0x00ff0000 counts as unset, and the search goes on
        // with the parent.
        if ((colour & 0xff000000u) != 0)
            return colour;
    }

    return 0;
}

void MacroPropertyEditor::ConnectionEditor::buttonClicked(juce::Button* b)
{
    // The posted actions capture a weak node reference and a handle to the connection tree instead
    // of this row, which may be gone by the time they run.
    juce::WeakReference<NodeBase> n = node;
    auto c = data;

    if (b == &deleteButton)
    {
        // In list mode, removing the connection calls rebuild() synchronously and deletes this
        // row, so it must not happen inside the button's own callback.
        juce::MessageManager::callAsync(
            [n, c]() mutable
            {
                // If the node or its network is gone, the connection is still removed, but without
                // an undo step.
                auto* um = n.get() != nullptr && n->getRootNetwork() != nullptr ? n->getRootNetwork()->getUndoManager()
                                                                                : nullptr;
                // If the connection was detached in the meantime, the parent is invalid and
                // removeChild() does nothing.
                auto parent = c.getParent();
                parent.removeChild(c, um);
            });
    }
    else if (b == &gotoButton)
    {
        const bool source = showSource;
        juce::Component::SafePointer<juce::Component> self(this);

        juce::MessageManager::callAsync(
            [n, c, source, self]()
            {
                auto* network = n.get() != nullptr ? n->getRootNetwork() : nullptr;

                // The row is passed to showNode() below, so it has to exist still, as well as the
                // network.
                if (network == nullptr || self == nullptr)
                    return;

                NodeBase* target = nullptr;

                if (source)
                {
                    auto t = c.getParent();

                    // Climbs to the enclosing node instead of counting levels, so the depth at
                    // which the connection is stored does not matter.
                    while (t.isValid() && !t.hasType(PropertyIds::Node))
                        t = t.getParent();

                    target = network->getNodeWithId(t[PropertyIds::ID].toString());
                }
                else
                    target = network->getNodeWithId(c[PropertyIds::NodeId].toString());

                if (target != nullptr)
                    NodeComponentCreator::showNode(target, self.getComponent());
            });
    }
    else if (b == &localButton)
    {
        juce::MessageManager::callAsync(
            [n, c]()
            {
                // The connection may have been removed between the click and this message; only
                // one that is still in a tree is converted.
                if (auto* network = n.get() != nullptr ? n->getRootNetwork() : nullptr)
                    if (c.getParent().isValid())
                        routing::createLocalCableFromConnection(*network, c);
            });
    }
}

void MacroPropertyEditor::ConnectionEditor::paint(juce::Graphics& g)
{
    auto b = getLocalBounds().toFloat();
    g.setColour(juce::Colours::white.withAlpha(0.05f));
    g.fillRoundedRectangle(b, 3.0f);

    // Only the top strip of at most RowHeight is used for text and bars, matching the header that
    // resized() lays out.
    const float h = (float)juce::jmin(getHeight(), RowHeight);
    const auto text = getRowText(data, showSource);
    g.setFont(juce::Font("Consolas", 15.0f, juce::Font::plain));

    if ((colour & 0xff000000u) != 0)
    {
        // Computes a coloured bar on each side of the centred text. With w = 300, tw = 100 and h =
        // 24, the margin m is 92.5, so the left bar ends at 95.5, the right one starts at 204.5,
        // and both are 16 high at y = 4. A text 290 wide makes m -2.5, start and end then
        // coincide, and no bar is drawn.
        const float w = b.getWidth();
        const float tw = (float)g.getCurrentFont().getStringWidth(text);
        const float o = juce::jmax(w - 6.0f, 0.0f);
        const float m = (w - (tw + 15.0f)) * 0.5f;
        const float t = juce::jmin(o, m);
        const float m2 = juce::jmin(m, o - t);
        const float a = juce::jmax(h - 6.0f, 0.0f);
        const float bb = juce::jmin(a, 1.0f);
        const float barH = a - bb - juce::jmin(a - bb, 1.0f);
        const float y = 3.0f + bb;

        auto leftStart = 3.0f + juce::jmin(t, 20.0f);
        const auto leftEnd = 3.0f + t;

        // Moves the bar clear of the local button, but not past its end, so a short bar shrinks to
        // nothing.
        if (localButton.isVisible())
            leftStart = juce::jmin(leftStart + (float)localButton.getWidth(), leftEnd);

        const auto rightStart = 3.0f + o - m2;
        const auto rightEnd = 3.0f + o - juce::jmin(m2, (float)deleteButton.getWidth());

        g.setColour(juce::Colour(colour));

        if (leftEnd > leftStart)
            g.fillRoundedRectangle(leftStart, y, leftEnd - leftStart, barH, 3.0f);

        if (rightEnd > rightStart)
            g.fillRoundedRectangle(rightStart, y, rightEnd - rightStart, barH, 3.0f);
    }

    g.setColour(juce::Colours::white);
    g.drawText(text, b.withHeight(h), juce::Justification::centred, true);
}

void MacroPropertyEditor::ConnectionEditor::resized()
{
    auto header = getLocalBounds().removeFromTop(juce::jmin(getHeight(), RowHeight));
    const int h = header.getHeight();

    // Insets each cell by 2 pixels per side, or by half its size when it is smaller: a cell 3 wide
    // is inset by 1 and keeps a width of 1.
    auto place = [](juce::Button& b, juce::Rectangle<int> cell)
    { b.setBounds(cell.reduced(juce::jmin(2, cell.getWidth() / 2), juce::jmin(2, cell.getHeight() / 2))); };

    // The delete button is served first when space is short. In a row 30 wide and 24 high it gets
    // 24, the goto cell the remaining 6 and the local cell 0.
    place(deleteButton, header.removeFromRight(juce::jmin(header.getWidth(), 24)));
    place(gotoButton, header.removeFromLeft(juce::jmin(header.getWidth(), h)));
    place(localButton, header.removeFromLeft(juce::jmin(header.getWidth(), h)));
}

MacroPropertyEditor::Content::Content(MacroPropertyEditor& e) : parent(e)
{
    searchBox.setName("Search");
    searchBox.setColour(juce::TextEditor::backgroundColourId, juce::Colours::white.withAlpha(0.2f));
    searchBox.setColour(juce::TextEditor::focusedOutlineColourId, juce::Colour(0xff90ffb1));
    searchBox.setFont(runa::getCurrentRegularFont(13.0f));
    searchBox.setSelectAllWhenFocused(true);
    addAndMakeVisible(searchBox);
}

void MacroPropertyEditor::Content::paint(juce::Graphics& g)
{
    g.setColour(juce::Colours::white);
    g.setFont(NodeBase::getEditorFont(15.0f));
    // Keeps the title's width from going negative: at a width of 10, x is 10 and the width 0.
    const int x = juce::jmin(16, getWidth());
    g.drawText("Connections", juce::Rectangle<int>(x, 5, getWidth() - x, 30), juce::Justification::centred);

    // Static, so the path is built once at the first paint and shared by all editors.
    static const auto icon = runa::PresetBrowserLookAndFeelMethods().createPresetBrowserIcons("searchIcon");
    g.setColour(juce::Colours::white.withAlpha(0.6f));
    g.fillPath(icon, icon.getTransformToScaleToFit({4.0f, 44.0f, 16.0f, 16.0f}, true));
}

void MacroPropertyEditor::Content::resized()
{
    // Leaves 24 pixels on the left for the search icon; the intersection trims the box when the
    // content is smaller.
    searchBox.setBounds(juce::Rectangle<int>(24, 40, getWidth() - 24, 24).getIntersection(getLocalBounds()));
}

// With no connections the list is hidden and only 10 pixels remain. One connection gives 210, five
// give 650, and six would give 760 but are capped at 700.
int MacroPropertyEditor::getListHeight(int numConnections)
{
    return numConnections == 0 ? 10 : juce::jmin(numConnections * 110 + 100, 700);
}

// List mode applies to containers and to modulation targets, and reads the connections from the
// child of d named childId. Otherwise d is matched to a parameter of the node, and the connections
// that drive it are collected.
MacroPropertyEditor::MacroPropertyEditor(NodeBase* n, juce::ValueTree d, const juce::Identifier& childId)
    : listMode(dynamic_cast<NodeContainer*>(n) != nullptr || childId == PropertyIds::ModulationTargets), node(n),
      data(d), content(*this)
{
    propertyEditor = NodeComponentCreator::propertyEditor(n, d);

    if (listMode)
    {
        connectionTree = d.getChildWithName(childId);

        for (const auto& c : connectionTree)
            connections.addIfNotAlreadyThere(c);

        if (connectionTree.isValid())
            connectionListener.setCallback(connectionTree, runa::valuetree::AsyncMode::Synchronously,
                                           [this](juce::ValueTree& c, bool wasAdded)
                                           {
                                               // The array is a separate copy of the list, so a
                                               // removed connection has to leave it before the rows
                                               // are rebuilt from it.
                                               if (!wasAdded)
                                                   connections.removeAllInstancesOf(c);

                                               rebuild();
                                           });
    }
    else if (n != nullptr)
    {
        // Comparing ValueTrees tests whether both refer to the same tree, so another parameter
        // with equal content does not match.
        for (auto* p : n->getParameterList())
            if (p->getTreeData() == d)
                parameter = p;

        // A macro can drive many parameters, so both the node id and the parameter id must match.
        // For this, each macro's own connection list is searched.
        if (auto* p = parameter.get())
            for (auto* m : p->getConnectedMacroParameters())
                for (const auto& c : m->getTreeData().getChildWithName(PropertyIds::Connections))
                    if (c[PropertyIds::NodeId].toString() == n->getId() &&
                        c[PropertyIds::ParameterId].toString() == p->getId())
                        connections.addIfNotAlreadyThere(c);
    }

    content.searchBox.addListener(this);

    if (propertyEditor != nullptr)
        addAndMakeVisible(*propertyEditor);

    addAndMakeVisible(viewport);
    // The false keeps ownership here, since content is a member and the viewport must not delete
    // it.
    viewport.setViewedComponent(&content, false);
    addChildComponent(resizer);

    if (auto* p = parameter.get())
    {
        // An automated parameter lists its source and gets no add button; any other parameter gets
        // the button. This has to precede the size calculation below, which depends on the
        // connection count and on the button being visible.
        if (static_cast<bool>(d[PropertyIds::Automated]))
        {
            auto source = p->findConnectionSourceTree();

            if (source.isValid())
                connections.addIfNotAlreadyThere(source);
        }
        else
        {
            addButton.setLookAndFeel(&buttonLook);
            addButton.addListener(this);
            addAndMakeVisible(addButton);
        }
    }

    // The scroll bar's thickness is added so that it does not cover the rows. Equal minimum and
    // maximum widths leave only the height free to change.
    const int editorWidth = propertyEditor != nullptr ? propertyEditor->getWidth() : RowWidth;
    const int editorHeight = propertyEditor != nullptr ? propertyEditor->getHeight() : 0;
    const int width = editorWidth + viewport.getScrollBarThickness();
    constrainer.setMinimumWidth(width);
    constrainer.setMaximumWidth(width);
    setSize(width, getListHeight(getNumConnections()) + (addButton.isVisible() ? ButtonHeight : 0) + editorHeight);
    rebuild();
}

MacroPropertyEditor::~MacroPropertyEditor()
{
    content.searchBox.removeListener(this);
    addButton.removeListener(this);
    // Detaches the look and feel before the member that provides it is destroyed.
    addButton.setLookAndFeel(nullptr);
    rows.clear();
}

NodeBase* MacroPropertyEditor::getNode() const
{
    return node.get();
}

Parameter* MacroPropertyEditor::getParameter() const
{
    return parameter.get();
}

void MacroPropertyEditor::textEditorTextChanged(juce::TextEditor& e)
{
    // Lower case here and in rebuild() makes the search ignore case.
    searchTerm = e.getText().toLowerCase();
    rebuild();
}

// Walks from the parent of the parameter's node up to the outermost one, so nearer sources come
// first. Each parent adds its own parameters as macros, and each container also adds its direct
// children that are modulation sources. A null parameter gives two empty lists.
std::pair<juce::Array<MacroPropertyEditor::SourceEntry>, juce::Array<MacroPropertyEditor::SourceEntry>>
MacroPropertyEditor::findSources(Parameter* p)
{
    juce::Array<SourceEntry> macros, modulation;
    auto* n = p != nullptr ? p->getParentNode() : nullptr;

    for (auto* c = n != nullptr ? n->getParentNode() : nullptr; c != nullptr; c = c->getParentNode())
    {
        if (auto* container = dynamic_cast<NodeContainer*>(c))
            for (auto* child : container->getNodeList())
                if (dynamic_cast<ModulationSourceNode*>(child) != nullptr)
                    modulation.add({c->getId(), child->getId()});

        for (auto* cp : c->getParameterList())
            macros.add({c->getId(), cp->getId()});
    }

    return {macros, modulation};
}

// Each item id is an offset plus the index in its array, so the third macro gets MacroMenuOffset +
// 2. There must be no more macros than the gap between the two offsets, or their ids would be read
// as modulation entries.
juce::PopupMenu MacroPropertyEditor::createConnectionMenu(const juce::Array<SourceEntry>& macros,
                                                          const juce::Array<SourceEntry>& modulation)
{
    juce::PopupMenu m;

    if (!macros.isEmpty())
    {
        m.addSectionHeader("Connect to Macro Parameter");

        for (int i = 0; i < macros.size(); ++i)
            m.addItem(MacroMenuOffset + i, macros[i].containerId + macros[i].sourceId);
    }

    if (!modulation.isEmpty())
    {
        m.addSectionHeader("Connect to Modulation");

        for (int i = 0; i < modulation.size(); ++i)
            m.addItem(ModulationMenuOffset + i, modulation[i].containerId + modulation[i].sourceId);
    }

    return m;
}

// Expects the same arrays that the menu was built from, since the result is turned back into an
// index. Results below the macro offset, such as the 0 of a dismissed menu, change nothing.
void MacroPropertyEditor::connectMenuResult(Parameter* p, int result, const juce::Array<SourceEntry>& macros,
                                            const juce::Array<SourceEntry>& modulation)
{
    if (p == nullptr || result < MacroMenuOffset)
        return;

    auto* o = new juce::DynamicObject();
    // The var shares ownership of the object, so the early returns below release it.
    juce::var description(o);

    // The higher range is tested first, as its ids lie above the macro offset too.
    if (result >= ModulationMenuOffset)
    {
        const auto i = result - ModulationMenuOffset;

        if (!juce::isPositiveAndBelow(i, modulation.size()))
            return;

        o->setProperty(PropertyIds::Automated, true);
        o->setProperty(PropertyIds::ID, modulation[i].sourceId);
        o->setProperty(PropertyIds::ParameterId, "");
    }
    else
    {
        const auto i = result - MacroMenuOffset;

        if (!juce::isPositiveAndBelow(i, macros.size()))
            return;

        // A macro is named by its container and its parameter, whereas a modulation source is
        // identified by its node id.
        o->setProperty(PropertyIds::Automated, false);
        o->setProperty(PropertyIds::ID, macros[i].containerId);
        o->setProperty(PropertyIds::ParameterId, macros[i].sourceId);
    }

    p->addConnectionFrom(description);
}

void MacroPropertyEditor::buttonClicked(juce::Button* b)
{
    auto* p = parameter.get();

    if (b != &addButton || p == nullptr)
        return;

    // The arrays stay unchanged while the menu is open, so the result still points to the entry
    // that was shown.
    const auto [macros, modulation] = findSources(p);
    auto m = createConnectionMenu(macros, modulation);
    // The menu keeps only a pointer to the look and feel, so it has to outlive the menu.
    static runa::PopupLookAndFeel plaf;
    m.setLookAndFeel(&plaf);

    juce::Component::SafePointer<MacroPropertyEditor> self(this);
    const auto result = runa::DialogPresenter::getCurrent().showMenu(m, &addButton);

    // The editor may have been deleted while the menu was open. The parameter is fetched again for
    // the same reason, instead of reusing p.
    if (self != nullptr)
        connectMenuResult(parameter.get(), result, macros, modulation);
}

// Deletes all rows and creates new ones, so no pointer to a row may be kept across this call.
void MacroPropertyEditor::rebuild()
{
    rows.clear();
    int y = FirstRowY;
    const bool hasParameter = parameter.get() != nullptr;
    const auto parameterTree = hasParameter ? parameter->getTreeData() : juce::ValueTree();

    for (const auto& c : connections)
    {
        if (searchTerm.isNotEmpty() && !ConnectionEditor::getRowText(c, !listMode).toLowerCase().contains(searchTerm))
            continue;

        // A connection stored inside the parameter's own tree is outgoing and shows its target;
        // one from elsewhere shows its source. List mode has no parameter and shows targets.
        const bool showSource = hasParameter && !c.isAChildOf(parameterTree);
        auto* row = rows.add(new ConnectionEditor(node.get(), c, showSource));
        content.addAndMakeVisible(row);
        row->setBounds(0, y, RowWidth, RowHeight);
        y += RowHeight + RowGap;
    }

    // After the loop, y is the bottom of the list. Without a matching row it is still FirstRowY,
    // which keeps the space above the rows.
    content.setSize(propertyEditor != nullptr ? propertyEditor->getWidth() : RowWidth, y);
    // Called directly, because the number of connections may have changed while the editor's own
    // size has not.
    resized();
}

void MacroPropertyEditor::resized()
{
    // Depends on the connections, not on the rows, so a search without a match does not hide the
    // search box.
    viewport.setVisible(!connections.isEmpty());
    resizer.setVisible(connections.size() > 2);

    auto area = getLocalBounds();

    if (propertyEditor != nullptr)
    {
        propertyEditor->setTopLeftPosition(0, 0);
        area.setTop(propertyEditor->getBottom());
    }

    // The button takes its strip from the bottom before the viewport gets the rest.
    if (addButton.isVisible())
        addButton.setBounds(area.removeFromBottom(ButtonHeight));

    viewport.setBounds(area);
    const int t = viewport.getScrollBarThickness();
    resizer.setBounds(getWidth() - t, getHeight() - t, t, t);
}

} // namespace weavenet
