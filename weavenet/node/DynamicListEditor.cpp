/*
 * Draws a draggable handle for each output of a node and offers popups that list, delete or
 * convert the connections of those outputs. The buttons write only the node's output count; the
 * list changes its slots in response, and timerCallback notices the new number and rebuilds the
 * handles. The popups work directly on the node's value tree, where an output is found by its
 * index below the switch targets. Their rows are rebuilt synchronously when a connection is added
 * or removed, so a row can be deleted by its own button's edit.
 */
#include "weavenet/node/DynamicListEditor.h"

#include "ui/widgets/ZoomableViewport.h"
#include "weavenet/network/DspNetwork.h"
#include "weavenet/node/NodeBase.h"
#include "weavenet/node/Parameter.h"
#include "weavenet/node/PropertyIds.h"
#include "weavenet/routing/LocalCableConversions.h"

namespace weavenet
{

namespace dynamic_list_editor_cpp
{

// Looks the output up afresh on each call, since an index can stop existing when the count
// shrinks. A missing node, list or child gives an invalid tree, on which further lookups find
// nothing.
juce::ValueTree getOutputTree(NodeBase* node, int index)
{
    if (node == nullptr)
        return {};

    return node->getValueTree().getChildWithName(PropertyIds::SwitchTargets).getChild(index);
}

/** The outermost drag container above c: the root container component. */
juce::DragAndDropContainer* findRootDragContainer(juce::Component* c)
{
    // The walk goes on to the top and overwrites each hit, so the last one found is the outermost;
    // nested containers are passed over.
    juce::DragAndDropContainer* found = nullptr;

    for (auto* p = c != nullptr ? c->getParentComponent() : nullptr; p != nullptr; p = p->getParentComponent())
        if (auto* d = dynamic_cast<juce::DragAndDropContainer*>(p))
            found = d;

    return found;
}

} // namespace dynamic_list_editor_cpp

MultiOutputDragSource::~MultiOutputDragSource() = default;

// True if one entry of this output covers the parameter. A Connection entry must match both node
// and parameter id, while a Node entry covers every parameter of that node and of the nodes nested
// inside it.
bool MultiOutputDragSource::isConnectedToSource(const Parameter* p) const
{
    auto* node = getNode();

    if (node == nullptr || p == nullptr || p->getParentNode() == nullptr)
        return false;

    auto output = dynamic_list_editor_cpp::getOutputTree(node, getOutputIndex());
    auto connections = output.getChildWithName(PropertyIds::Connections);
    auto* target = p->getParentNode();

    for (auto c : connections)
    {
        if (c.hasType(PropertyIds::Connection))
        {
            if (c[PropertyIds::NodeId].toString() == target->getId() &&
                c[PropertyIds::ParameterId].toString() == p->getId())
                return true;
        }
        else if (c.hasType(PropertyIds::Node))
        {
            // Climbs from the parameter's node through its parents. The comparison is by identity:
            // two trees are equal only if they refer to the same underlying data, not if their
            // contents match.
            for (auto* n = target; n != nullptr; n = n->getParentNode())
                if (n->getValueTree() == c)
                    return true;
        }
    }

    return false;
}

namespace parameter
{
namespace ui
{

// Paths are drawn on a grid of about 24 units and scaled by whoever shows them. An unknown name
// gives an empty path.
juce::Path Factory::createPath(const juce::String& name)
{
    addId(name);

    if (name == "add")
        return createLineIcon({{12.0f, 4.0f, 12.0f, 20.0f}, {4.0f, 12.0f, 20.0f, 12.0f}}, 2.5f);

    if (name == "delete")
        return createLineIcon({{4.0f, 12.0f, 20.0f, 12.0f}}, 2.5f);

    if (name == "edit")
        return createLineIcon({{5.0f, 19.0f, 7.0f, 13.0f, 16.0f, 4.0f, 20.0f, 8.0f, 11.0f, 17.0f, 5.0f, 19.0f}}, 2.0f);

    if (name == "local")
    {
        // two plugs joined by a dashed cable
        juce::Path p;
        p.addEllipse(1.0f, 8.0f, 8.0f, 8.0f);
        p.addEllipse(15.0f, 8.0f, 8.0f, 8.0f);
        p.addRectangle(10.0f, 11.0f, 1.5f, 2.0f);
        p.addRectangle(12.0f, 11.0f, 1.5f, 2.0f);
        return p;
    }

    if (name == "drag")
    {
        // a socket: ring with a dot, as the modulation drag strip shows it
        juce::Path p;
        p.addEllipse(0.0f, 0.0f, 24.0f, 24.0f);
        p.addEllipse(3.0f, 3.0f, 18.0f, 18.0f);
        p.addEllipse(8.0f, 8.0f, 8.0f, 8.0f);
        // Even-odd filling makes the overlapping circles alternate: filled between radius 12 and
        // 9, empty between 9 and 4, filled inside 4. With non-zero winding the result would be one
        // solid disc.
        p.setUsingNonZeroWinding(false);
        return p;
    }

    return {};
}

//==============================================================================

dynamic_list_editor::DragComponent::DragComponent(dynamic_list* l, int i) : index(i), list(l)
{
    Factory f;
    dragPath = f.createPath("drag");
    // paint picks its opacity from the hover and button state, so the handle must be redrawn when
    // either changes.
    setRepaintsOnMouseActivity(true);
    setMouseCursor(ExtraComponentHelpers::createIconCursor(dragPath));
}

NodeBase* dynamic_list_editor::DragComponent::getNode() const
{
    return ExtraComponentHelpers::findNode(this);
}

int dynamic_list_editor::DragComponent::getNumOutputs() const
{
    return list != nullptr ? list->getNumParameters() : 0;
}

bool dynamic_list_editor::DragComponent::isConnectedToSource(const Parameter* p) const
{
    return MultiOutputDragSource::isConnectedToSource(p);
}

// Spreads the hues from 0.2 up to, but not including, 0.8: four outputs get 0.2, 0.35, 0.5 and
// 0.65. The lower bound of 1 avoids a division by zero without outputs. getRowColour uses the same
// formula, so rows and handles match.
juce::Colour dynamic_list_editor::DragComponent::getOutputColour(int i, int numOutputs)
{
    const float hue = static_cast<float>(i) / static_cast<float>(juce::jmax(1, numOutputs)) * 0.6f + 0.2f;
    return juce::Colour::fromHSV(hue, 0.3f, 1.0f, 1.0f);
}

void dynamic_list_editor::DragComponent::resized()
{
    const int w = getWidth(), h = getHeight();
    // Puts the 20 pixel icon 10 pixels from the left once the width reaches 40 and centres it
    // below that: width 100 gives x = 10, width 30 gives x = 5.
    const auto x = (w - juce::jmax(w - 20, 20)) / 2;
    iconArea = juce::Rectangle<float>(static_cast<float>(x), static_cast<float>((h - 20) / 2), 20.0f, 20.0f);

    if (w < h)
        textArea = iconArea.translated(0.0f, 26.0f);
    else
    {
        // Text gets what is left beside the icon. At width 100, wp is 60 and the gap 10, so it
        // runs from x = 40 to 90; at width 40 or less nothing remains and only the icon shows.
        const float wp = w - 20 > 20 ? static_cast<float>(w - 40) : 0.0f;
        const float gap = juce::jmin(wp, 10.0f);
        textArea = {iconArea.getRight() + gap, iconArea.getY(), wp - gap, 20.0f};
    }

    // The target is always 20 by 20, so the path can be refitted on every resize without
    // collapsing.
    dragPath.scaleToFit(iconArea.getX(), iconArea.getY(), iconArea.getWidth(), iconArea.getHeight(), true);
    // The icon's centre is stored relative to the middle of the width, and to a point 3 pixels
    // below the bottom edge. For 100 by 40 that gives -30 and -23.
    getProperties().set("circleOffsetX", iconArea.getX() + 10.0f - w * 0.5f);
    getProperties().set("circleOffsetY", iconArea.getY() + 10.0f - h - 3.0f);
}

void dynamic_list_editor::DragComponent::paint(juce::Graphics& g)
{
    auto b = getLocalBounds().toFloat().reduced(1.0f);
    g.setColour(juce::Colours::black.withAlpha(0.1f));
    g.fillRoundedRectangle(b, juce::jmin(b.getWidth(), b.getHeight()) * 0.5f);

    // Opacity is 0.5 at rest, 0.6 under the mouse and 0.8 when also pressed.
    float alpha = isMouseOver(true) ? 0.6f : 0.5f;

    if (isMouseButtonDown(true))
        alpha += 0.2f;

    const auto c = getOutputColour(index, getNumOutputs());
    g.setColour(c.withAlpha(alpha));
    g.fillPath(dragPath);

    g.setFont(ExtraComponentHelpers::getBoldFont(14.0f));
    g.drawText(getText(), textArea,
               getWidth() < getHeight() ? juce::Justification::centredTop : juce::Justification::centredLeft);
}

// Describes the drag by node id and output index; ParameterId holds a number here, not a parameter
// name, and the SwitchTarget flag marks that case. Without a node the result is void, which
// mouseDrag takes as a reason not to start.
juce::var dynamic_list_editor::DragComponent::createDragDescription() const
{
    auto* n = getNode();

    if (n == nullptr)
        return {};

    auto* o = new juce::DynamicObject();
    o->setProperty(PropertyIds::ID, n->getId());
    o->setProperty(PropertyIds::ParameterId, index);
    o->setProperty(PropertyIds::SwitchTarget, true);
    return juce::var(o);
}

void dynamic_list_editor::DragComponent::mouseDown(const juce::MouseEvent& e)
{
    if (!e.mods.isRightButtonDown())
        return;

    auto* vp = findParentComponentOfClass<runa::ZoomableViewport>();
    auto* n = getNode();

    if (vp == nullptr || n == nullptr)
        return;

    auto output = dynamic_list_editor_cpp::getOutputTree(n, index);
    auto* editor =
        new MultiConnectionEditor::WrappedOutputEditor(n, output, index, output.getParent().getNumChildren());
    // The handle's bounds are converted to the viewport's coordinates, because the popup is placed
    // there and not inside this component.
    vp->setCurrentModalWindow(editor, vp->getLocalArea(this, getLocalBounds()));
}

void dynamic_list_editor::DragComponent::mouseDrag(const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
        return;

    auto* container = dynamic_list_editor_cpp::findRootDragContainer(this);
    auto description = createDragDescription();

    if (container == nullptr || description.isVoid())
        return;

    // mouseDrag arrives for every movement, but a drag may start only once; later calls only
    // scroll and repaint. The drag image is fully transparent, 28 units wide whatever the display
    // scale: at scale 2 it has 56 pixels.
    if (!container->isDragAndDropActive())
    {
        const float scale = ExtraComponentHelpers::getDisplayScale();
        const int size = juce::roundToInt(28.0f * scale);
        container->startDragging(description, this,
                                 juce::ScaledImage(juce::Image(juce::Image::ARGB, size, size, true), scale), false);
    }

    runa::ZoomableViewport::checkDragScroll(e, false);

    if (auto* c = dynamic_cast<juce::Component*>(container))
        c->repaint();
}

void dynamic_list_editor::DragComponent::mouseUp(const juce::MouseEvent& e)
{
    runa::ZoomableViewport::checkDragScroll(e, true);

    if (auto* c = dynamic_cast<juce::Component*>(dynamic_list_editor_cpp::findRootDragContainer(this)))
        c->repaint();
}

//==============================================================================

dynamic_list_editor::MultiConnectionEditor::ConnectionEditor::ConnectionEditor(NodeBase* n, juce::ValueTree c, int i,
                                                                               int count)
    : index(i), numOutputs(count), node(n), connection(c), deleteButton("delete", this, factory),
      localButton("local", this, factory)
{
    deleteButton.setTooltip("Remove connection");
    localButton.setTooltip("Replace connection with local cable node");
    addAndMakeVisible(deleteButton);
    addAndMakeVisible(localButton);

    // A target that is already a local cable needs no conversion, so the button is hidden. This
    // has to follow addAndMakeVisible, which would show it again. If the target can't be found,
    // the button stays.
    if (auto* network = n != nullptr ? n->getRootNetwork() : nullptr)
        if (auto* target = network->getNodeWithId(connection[PropertyIds::NodeId].toString()))
            localButton.setVisible(!target->getPath().contains("local_cable"));

    setSize(Width, Height);
}

dynamic_list_editor::MultiConnectionEditor::ConnectionEditor::~ConnectionEditor() = default;

juce::Colour dynamic_list_editor::MultiConnectionEditor::ConnectionEditor::getRowColour(int i, int count)
{
    if (count <= 0)
        return juce::Colours::transparentBlack;

    const float hue = static_cast<float>(i) / static_cast<float>(count) * 0.6f + 0.2f;
    return juce::Colour::fromHSV(hue, 0.3f, 1.0f, 0.4f);
}

juce::String dynamic_list_editor::MultiConnectionEditor::ConnectionEditor::getText() const
{
    return connection[PropertyIds::NodeId].toString() + "." + connection[PropertyIds::ParameterId].toString();
}

// A square as long as the row has room, otherwise as narrow as the row. paint and resized both use
// it, so the text and buttons start where the colour ends.
int dynamic_list_editor::MultiConnectionEditor::ConnectionEditor::getColourCellWidth() const
{
    return juce::jmin(getWidth(), juce::jmin(getHeight(), Height));
}

void dynamic_list_editor::MultiConnectionEditor::ConnectionEditor::paint(juce::Graphics& g)
{
    const int h = juce::jmin(getHeight(), Height);
    const int c = getColourCellWidth();

    g.setColour(getRowColour(index, numOutputs));
    g.fillRoundedRectangle(1.0f, 1.0f, static_cast<float>(juce::jmax(c - 2, 0)),
                           static_cast<float>(juce::jmax(h - 2, 0)), 2.0f);

    g.setColour(juce::Colours::white);
    g.setFont(ExtraComponentHelpers::getBoldFont(14.0f));
    g.drawText(getText(), juce::Rectangle<int>(c, 0, getWidth() - c, h), juce::Justification::centred, true);
}

void dynamic_list_editor::MultiConnectionEditor::ConnectionEditor::resized()
{
    const int h = juce::jmin(getHeight(), Height);
    const int c = getColourCellWidth();
    // The colour cell takes its width first, then the delete button, then the local button. In a
    // row 2.5 times Height wide, the first two get Height each and the last gets half of it.
    const int deleteWidth = juce::jmin(getWidth() - c, Height);
    const int localWidth = juce::jmin(getWidth() - c - deleteWidth, Height);

    // Leaves a 2 pixel margin on each side; the lower bound of 0 keeps a cell narrower than 4
    // pixels from getting a negative size.
    const auto place = [h](juce::Component& b, int x, int w)
    { b.setBounds(x + 2, 2, juce::jmax(0, w - 4), juce::jmax(0, h - 4)); };

    place(deleteButton, getWidth() - deleteWidth, deleteWidth);
    place(localButton, c, localWidth);
}

void dynamic_list_editor::MultiConnectionEditor::ConnectionEditor::buttonClicked(juce::Button* b)
{
    // the edit rebuilds the output's rows, this one among them: only locals from here on
    auto c = connection;
    auto* n = node.get();

    // A connection without a parent has already been taken out of the tree, so there is nothing
    // left to edit.
    if (n == nullptr || !c.getParent().isValid())
        return;

    if (b == &deleteButton)
    {
        auto* um = n->getUndoManager();

        // Opens a new transaction so that one undo brings back just this connection.
        if (um != nullptr)
            um->beginNewTransaction();

        // Calls OutputEditor::rebuild before it returns, which deletes this row; no member may be
        // used after it.
        c.getParent().removeChild(c, um);
    }
    else if (b == &localButton)
    {
        if (auto* network = n->getRootNetwork())
            routing::createLocalCableFromConnection(*network, c);
    }
}

//==============================================================================

dynamic_list_editor::MultiConnectionEditor::OutputEditor::OutputEditor(NodeBase* n, juce::ValueTree o, int i, int count)
    : node(n), output(o), index(i), numOutputs(count)
{
    connections = findConnections();
    // reports the existing rows at once, then every added or removed one
    connectionListener.setCallback(connections, runa::valuetree::AsyncMode::Synchronously,
                                   [this](juce::ValueTree&, bool) { rebuild(); });
    // Needed for an output without connections: the listener then has no row to report, and the
    // size would never be set.
    rebuild();
}

dynamic_list_editor::MultiConnectionEditor::OutputEditor::~OutputEditor() = default;

// Adds a missing connections list so that the listener has a real tree to follow. An invalid
// output stays untouched and simply yields no rows.
juce::ValueTree dynamic_list_editor::MultiConnectionEditor::OutputEditor::findConnections()
{
    auto c = output.getChildWithName(PropertyIds::Connections);

    if (!c.isValid() && output.isValid())
    {
        c = juce::ValueTree(PropertyIds::Connections);
        // no undo manager while it undoes or redoes: it would drop the new child
        output.addChild(c, -1, node != nullptr ? node->getUndoManager() : nullptr);
    }

    return c;
}

// Starts over from the tree each time, stacking the rows from y = 0 and taking their summed height
// as its own; without rows the height is 0. It may run inside a click on one of the rows it
// deletes.
void dynamic_list_editor::MultiConnectionEditor::OutputEditor::rebuild()
{
    rows.clear();
    connections = findConnections();
    int y = 0;

    for (auto c : connections)
    {
        auto* row = rows.add(new ConnectionEditor(node.get(), c, index, numOutputs));
        row->setTopLeftPosition(0, y);
        y += row->getHeight();
        addAndMakeVisible(row);
    }

    setSize(ConnectionEditor::Width, y);
}

dynamic_list_editor::MultiConnectionEditor::WrappedOutputEditor::WrappedOutputEditor(NodeBase* node,
                                                                                     juce::ValueTree output, int i,
                                                                                     int n)
{
    // Titles count from 1, so the child at index 0 becomes "Output 1".
    setName("Output " + juce::String(output.getParent().indexOf(output) + 1));
    auto* e = new OutputEditor(node, output, i, n);
    // Read once here for MultiConnectionEditor, which leaves out empty outputs; it does not follow
    // later edits.
    hasConnections = e->getNumRows() > 0;
    // Passing true makes the viewport delete the editor, so it is not kept in an owning member
    // here.
    viewport.setViewedComponent(e, true);
    viewport.setScrollBarsShown(true, false);
    addAndMakeVisible(viewport);
    setSize(EditorWidth, juce::jmin(e->getHeight(), MaxHeight));
}

dynamic_list_editor::MultiConnectionEditor::MultiConnectionEditor(NodeBase* node)
{
    setName("Edit Connections");
    int height = 0;

    if (node != nullptr)
    {
        auto outputs = node->getValueTree().getChildWithName(PropertyIds::SwitchTargets);

        // Shows one column per output that has connections. The original index is passed on, so
        // with outputs 1 and 3 of four connected there are two columns, titled "Output 2" and
        // "Output 4", in the colours of their handles.
        for (int i = 0; i < outputs.getNumChildren(); ++i)
        {
            auto e = std::make_unique<WrappedOutputEditor>(node, outputs.getChild(i), i, outputs.getNumChildren());

            // The unique_ptr deletes a skipped editor; a kept one is handed over to editors by
            // release below.
            if (!e->hasConnections)
                continue;

            height = juce::jmax(height, e->getHeight());
            addAndMakeVisible(*e);
            editors.add(e.release());
        }
    }

    setSize(editors.size() * EditorWidth, juce::jmin(height, MaxHeight));
}

void dynamic_list_editor::MultiConnectionEditor::resized()
{
    auto b = getLocalBounds();

    for (auto* e : editors)
        e->setBounds(b.removeFromLeft(EditorWidth));
}

//==============================================================================

dynamic_list_editor::dynamic_list_editor(dynamic_list* l, runa::PooledUIUpdater* u)
    : WeavenetExtraComponent<dynamic_list>(l, u), addButton("add", this, factory),
      removeButton("delete", this, factory), editButton("edit", this, factory)
{
    addButton.setTooltip("Add a connection output");
    removeButton.setTooltip("Remove the last connection output");

    for (auto* b : {&addButton, &removeButton, &editButton})
        addAndMakeVisible(b);

    // Built before setSize, whose resized then lays out the handles that exist already.
    rebuildDragComponents(l != nullptr ? juce::jmin(l->getNumParameters(), MaxOutputs) : 0);
    setSize(256, 90);
    start();
}

dynamic_list_editor::~dynamic_list_editor() = default;

void dynamic_list_editor::setTextFunction(int index, TextFunction f)
{
    // Pads with empty functions up to the index: with one entry and index 3, three are added. The
    // functions are kept here rather than only in the handles because rebuildDragComponents
    // deletes those and needs to set the text again.
    while (textFunctions.size() <= index)
        textFunctions.add({});

    textFunctions.set(index, std::move(f));

    if (auto* d = dragComponents[index]; d != nullptr && textFunctions[index])
        d->setTextFunction(textFunctions[index]);
}

void dynamic_list_editor::showButtons(bool shouldShow)
{
    buttonsShown = shouldShow;

    for (auto* b : {&addButton, &removeButton, &editButton})
        b->setVisible(shouldShow);

    // Hiding the buttons returns 37 pixels of height to the handles: 22 and 5 at the top, 10 at
    // the bottom.
    resized();
}

void dynamic_list_editor::rebuildDragComponents(int numOutputs)
{
    dragComponents.clear();

    for (int i = 0; i < numOutputs; ++i)
    {
        auto* d = new DragComponent(getObject(), i);

        if (i < textFunctions.size() && textFunctions[i])
            d->setTextFunction(textFunctions[i]);

        addAndMakeVisible(d);
        dragComponents.add(d);
    }

    resized();
}

// Polls the count, so changes made elsewhere, such as an undo, show up too. The same cap is
// applied as when building; otherwise a longer list would never match and the handles would be
// rebuilt on every tick.
void dynamic_list_editor::timerCallback()
{
    auto* l = getObject();
    const int n = l != nullptr ? juce::jmin(l->getNumParameters(), MaxOutputs) : 0;

    if (n != dragComponents.size())
        rebuildDragComponents(n);
}

void dynamic_list_editor::buttonClicked(juce::Button* b)
{
    auto* l = getObject();
    auto* n = getNode();

    if (l == nullptr || n == nullptr)
        return;

    // Counts the slots that exist, not the stored property. Only the property is written, limited
    // to 0 and MaxOutputs; the handles follow at the next timerCallback.
    const int count = l->getNumParameters();

    if (b == &addButton)
        n->setNodeProperty(PropertyIds::NumParameters, juce::jmin(MaxOutputs, count + 1));
    else if (b == &removeButton)
        n->setNodeProperty(PropertyIds::NumParameters, juce::jmax(0, count - 1));
    else if (b == &editButton)
    {
        if (auto* vp = findParentComponentOfClass<runa::ZoomableViewport>())
            vp->setCurrentModalWindow(new MultiConnectionEditor(n), vp->getLocalArea(this, editButton.getBounds()));
    }
}

void dynamic_list_editor::resized()
{
    auto b = getLocalBounds();
    b.removeFromTop(5);

    if (buttonsShown)
    {
        auto row = b.removeFromTop(22);

        for (auto* button : {&addButton, &removeButton, &editButton})
            button->setBounds(row.removeFromLeft(22).reduced(2));

        b.removeFromTop(5);
        b.removeFromBottom(10);
    }

    // Also guards the division below, which would otherwise be by zero.
    if (dragComponents.isEmpty())
        return;

    // Whole pixels only: three handles in 256 get 85 each, and the last pixel on the right stays
    // empty.
    const int w = b.getWidth() / dragComponents.size();

    for (auto* d : dragComponents)
        d->setBounds(b.removeFromLeft(w));
}

// Returns the connections child, creating it through the network's undo manager if absent. Value
// trees are handles to shared data, so the child also appears in the caller's tree although the
// argument is passed by value.
juce::ValueTree dynamic_list_editor::getConnectionTree(NodeBase* node, juce::ValueTree parameterTree)
{
    auto c = parameterTree.getChildWithName(PropertyIds::Connections);

    if (!c.isValid())
    {
        c = juce::ValueTree(PropertyIds::Connections);
        auto* network = node != nullptr ? node->getRootNetwork() : nullptr;
        parameterTree.addChild(c, -1, network != nullptr ? network->getUndoManager() : nullptr);
    }

    return c;
}

} // namespace ui
} // namespace parameter
} // namespace weavenet
