/*
 * Paints what lies above the node components of a DspNetworkGraph: cables, probe markers, dots for
 * driven parameters, block size labels and the cable that follows a drag. paintOverChildren
 * collects the visible descendants into an OverlayComponents once per paint, then runs one pass
 * per kind of cable over those lists. The passes depend on their order, since earlier ones record
 * which sliders already have a cable and which cables count as hovered, and later ones read that.
 * getCircle places nearly all cable ends, and the lookups from parameters to nodes go through
 * value trees. Between paints only the drag source, the smoothed mouse position and a cache of
 * connection sources are kept here.
 */
#include "core/util/StoredNumber.h"
#include "editors/graph/DspNetworkGraph.h"

#include "editors/graph/LockedContainerExtraComponent.h"
#include "editors/graph/MacroParameterSlider.h"
#include "editors/graph/ParameterSlider.h"
#include "ui/widgets/ZoomableViewport.h"
#include "weavenet/containers/CloneNode.h"
#include "weavenet/containers/NodeContainer.h"
#include "weavenet/node/DynamicListEditor.h"
#include "weavenet/node/InterpretedNode.h"
#include "weavenet/node/ModulationSourceBaseComponent.h"
#include "weavenet/node/ModulationSourceNode.h"
#include "weavenet/node/NodeBase.h"
#include "weavenet/node/PropertyIds.h"
#include "weavenet/nodes/routing/DynamicCableEditor.h"

#include <map>

//==============================================================================
// The overlay over the node components

namespace weavenet
{

namespace graph_overlay_cpp
{

/** The descendants the overlay works on, each visible together with every
    component between it and the graph, collected in one walk. */
struct OverlayComponents
{
    // The graph itself is not tested, only what lies below it.
    explicit OverlayComponents(juce::Component& graph) { visit(graph); }

    // The lists borrow raw pointers and keep nothing alive, so the struct should not outlive the
    // paint call that builds it. Entries stand in tree order, a parent before its children, and
    // the passes that stop at a first match depend on that order.
    juce::Array<ParameterSlider*> sliders;
    juce::Array<ModulationSourceBaseComponent*> sources;
    juce::Array<MultiOutputDragSource*> outputs;
    juce::Array<NodeComponent::Header*> headers;
    juce::Array<cable::dynamic::editor*> editors;
    juce::Array<LockedContainerExtraComponent*> locked;

private:
    // The cast is made from juce::Component, so T may also be an interface that is no component
    // itself, as with MultiOutputDragSource. One component can land in several lists.
    template <class T>
    static void addIf(juce::Component* c, juce::Array<T*>& list)
    {
        if (auto* t = dynamic_cast<T*>(c))
            list.add(t);
    }

    void visit(juce::Component& c)
    {
        for (auto* child : c.getChildren())
        {
            // Skipping a hidden child also skips its whole subtree. That is why a listed component
            // needs no further check of its parents' visibility.
            if (!child->isVisible())
                continue;

            addIf(child, sliders);
            addIf(child, sources);
            addIf(child, outputs);
            addIf(child, headers);
            addIf(child, editors);
            addIf(child, locked);
            visit(*child);
        }
    }
};

// Colour of the hole at a cable's end: red while the mouse is over the component or one of its
// children, grey otherwise and for null.
juce::Colour hole(juce::Component* c)
{
    return c != nullptr && c->isMouseOver(true) ? juce::Colour(0xffff0000) : juce::Colour(0xffaaaaaa);
}

void drawCable(juce::Graphics& g, juce::Rectangle<int> start, juce::Rectangle<int> end, juce::Colour c, float alpha,
               juce::Colour holeColour)
{
    auto s = start.toFloat();
    auto e = end.toFloat();
    runa::GlobalRunaLookAndFeel::paintCable(g, s, e, c, alpha, holeColour, false, true, {});
}

/** A small laboratory flask, 22 x 18 units. */
juce::Path createProbeIcon()
{
    juce::Path p;
    p.startNewSubPath(8.0f, 0.0f);
    p.lineTo(14.0f, 0.0f);
    p.lineTo(14.0f, 2.0f);
    p.lineTo(13.0f, 2.0f);
    p.lineTo(13.0f, 7.0f);
    p.lineTo(21.0f, 18.0f);
    p.lineTo(1.0f, 18.0f);
    p.lineTo(9.0f, 7.0f);
    p.lineTo(9.0f, 2.0f);
    p.lineTo(8.0f, 2.0f);
    p.closeSubPath();
    return p;
}

bool isVisibleNode(NodeBase* n)
{
    return n != nullptr && n->isVisibleInGraph();
}

// Null when the slider has no parameter, so a non-null result also tells the caller that
// getParameter() can be dereferenced.
NodeBase* nodeOf(ParameterSlider* s)
{
    auto* p = s->getParameter();
    return p != nullptr ? p->getParentNode() : nullptr;
}

juce::Colour outputColour(int index, int numOutputs)
{
    if (numOutputs <= 0)
        return juce::Colours::black;

    return juce::Colour::fromHSV((float)index / (float)numOutputs * 0.6f + 0.2f, 0.3f, 1.0f, 0.4f).withAlpha(1.0f);
}

/** The modulation source a cable node is fed from, followed through
    further cable nodes; the node itself when it is no cable node. */
NodeBase* realSourceOf(NodeBase* n)
{
    // The depth limit ends the walk when cable nodes feed each other in a ring. Such a ring gives
    // null after 64 steps instead of hanging the paint.
    for (int depth = 0; n != nullptr && depth < 64; ++depth)
    {
        if (dynamic_cast<InterpretedCableNode*>(n) == nullptr)
            return n;

        auto* network = n->getRootNetwork();
        auto* p = n->getParameterFromIndex(0);

        if (network == nullptr || p == nullptr)
            return nullptr;

        // The connection's tree sits somewhere inside the source node's tree, so the walk climbs
        // until it meets the enclosing Node tree. An unconnected cable node leaves the tree
        // invalid, which makes next null and ends the loop with a null result.
        auto source = p->getConnectionSourceTree(false);

        while (source.isValid() && !source.hasType(PropertyIds::Node))
            source = source.getParent();

        auto* next = source.isValid() ? network->getNodeForValueTree(source, false) : nullptr;

        if (next == n)
            return nullptr;

        n = next;
    }

    return nullptr;
}

// Null when the drag source is not a component or is null itself; callers either test the result
// or hand it to functions that accept null.
juce::Component* asComponent(MultiOutputDragSource* o)
{
    return dynamic_cast<juce::Component*>(o);
}

} // namespace graph_overlay_cpp

// The first two types decide alone and return early: a macro dragger counts only while its slider
// is being dragged, a breadcrumb only when it stands for a parameter. Null fails each cast and
// gives false.
bool DspNetworkGraph::isModulationDragSource(const juce::Component* c)
{
    if (auto* d = dynamic_cast<const MacroParameterSlider::Dragger*>(c))
        return d->parent.isDragging();

    if (auto* b = dynamic_cast<const BreadcrumbButton*>(c))
        return b->parameterIndex >= 0;

    return dynamic_cast<const ModulationSourceBaseComponent*>(c) != nullptr ||
           dynamic_cast<const MultiOutputDragSource*>(c) != nullptr;
}

// Returns the 6 x 6 square, in graph coordinates, where a cable meets the component. It is centred
// horizontally: a width of 100 gives x = 50 - 3 = 47. Vertically it starts 64 below the
// component's top with fromTop, or at its bottom edge without. A component can shift its own
// square through the circleOffsetX and circleOffsetY properties. Null, or a component outside a
// graph, gives an empty rectangle.
juce::Rectangle<int> DspNetworkGraph::getCircle(juce::Component* c, bool fromTop)
{
    if (c == nullptr)
        return {};

    auto* graph = c->findParentComponentOfClass<DspNetworkGraph>();

    if (graph == nullptr)
        return {};

    const auto& props = c->getProperties();
    const auto x = (int)((double)c->getWidth() / 2.0 - 3.0 + (double)props.getWithDefault("circleOffsetX", 0.0));
    const auto y =
        (int)((fromTop ? 64.0 : (double)c->getHeight()) + (double)props.getWithDefault("circleOffsetY", 0.0));
    return graph->getLocalArea(c, juce::Rectangle<int>(x, y, 6, 6));
}

// A header colour without saturation (grey, black or white) counts as no colour and gives way to
// the fallback, so cables from uncoloured nodes keep the hue of their kind.
juce::Colour DspNetworkGraph::getEnclosingNodeColour(juce::Component* c, juce::Colour fallback)
{
    if (c == nullptr)
        return fallback;

    if (auto* nc = c->findParentComponentOfClass<NodeComponent>())
    {
        const auto colour = nc->getHeaderColour();

        if (colour.getSaturation() != 0.0f)
            return colour;
    }

    return fallback;
}

// Finds the innermost container that holds both nodes, working on the value trees alone. Passing
// the same node twice returns that node, not its container. Nodes without a shared ancestor tree
// give null.
NodeBase* DspNetworkGraph::findBlockSizeContainer(NodeBase* source, NodeBase* target)
{
    if (source == nullptr || target == nullptr)
        return nullptr;

    if (source == target)
        return source;

    auto* network = source->getRootNetwork();

    if (network == nullptr)
        return nullptr;

    // Climbs from the source until the tree is, or contains, the target. For two siblings A and B
    // in one list, it goes from A to the list and stops there; the steps below then move from the
    // list to the container that owns it. If one node lies inside the other, the climb stops at
    // the outer node and the result is the container around that.
    auto common = source->getValueTree();

    while (common.isValid() && !(target->getValueTree() == common || target->getValueTree().isAChildOf(common)))
        common = common.getParent();

    // the common tree is a node list (or one of the nodes); its container holds both
    if (common.isValid())
        common = common.getParent();

    while (common.isValid() && !common.hasType(PropertyIds::Node))
        common = common.getParent();

    // painting only looks nodes up, it never creates one
    return common.isValid() ? network->getNodeForValueTree(common, false) : nullptr;
}

// Draws nothing when the two nodes share no container or the container's last sample count is not
// positive. The box follows the text, with 7.5 units of room on each side, and fades with the
// cable's alpha.
void DspNetworkGraph::drawBlockSizeLabel(juce::Graphics& g, juce::Point<float> centre, juce::Colour colour, float alpha,
                                         NodeBase* source, NodeBase* target)
{
    auto* container = findBlockSizeContainer(source, target);

    if (container == nullptr)
        return;

    const auto numSamples = container->getLastSampleCount();

    if (numSamples <= 0)
        return;

    const auto text = numSamples == 1 ? juce::String("1 sample") : juce::String(numSamples) + " samples";
    const auto font = NodeBase::getEditorFont(14.0f);
    const auto area = juce::Rectangle<float>(font.getStringWidthFloat(text) + 15.0f, 24.0f).withCentre(centre);

    g.setColour(juce::Colours::black.withAlpha(alpha));
    g.fillRoundedRectangle(area, 12.0f);
    g.setColour(colour.withAlpha(alpha));
    g.drawRoundedRectangle(area, 12.0f, 1.0f);
    g.setFont(font);
    g.drawText(text, area, juce::Justification::centred, true);
}

void DspNetworkGraph::dragOperationStarted(const juce::DragAndDropTarget::SourceDetails& details)
{
    // The overlay reads dragSource only while painting, so the cable appears with the repaint
    // requested here and vanishes with the one in dragOperationEnded.
    dragSource = details.sourceComponent.get();
    repaint();
}

void DspNetworkGraph::dragOperationEnded(const juce::DragAndDropTarget::SourceDetails&)
{
    dragSource = nullptr;
    repaint();
}

// Asks the parameter for its known source first, then the cache, and only then makes the call with
// true. That last result is stored even if it is an invalid tree, so a parameter without a source
// does not repeat the call on each paint.
juce::ValueTree DspNetworkGraph::findConnectionSource(Parameter* p) const
{
    if (p == nullptr)
        return {};

    // A source tree without a parent is not accepted here, because callers climb from the tree to
    // the node that owns it.
    if (auto known = p->getConnectionSourceTree(false); known.getParent().isValid())
        return known;

    if (auto it = connectionSources.find(p); it != connectionSources.end())
        return it->second;

    return connectionSources[p] = p->getConnectionSourceTree(true);
}

// Goes from the connection's source node outwards until a node has a component that is shown on
// screen. It returns null if no node on that path is shown, so callers must test the result.
juce::Component* DspNetworkGraph::findClosestShownSource(Parameter* p) const
{
    auto nodeTree = findConnectionSource(p);

    while (nodeTree.isValid() && !nodeTree.hasType(PropertyIds::Node))
        nodeTree = nodeTree.getParent();

    // Looked up only: painting never creates nodes.
    auto* n = nodeTree.isValid() && network != nullptr ? network->getNodeWithId(nodeTree[PropertyIds::ID].toString())
                                                       : nullptr;

    for (; n != nullptr; n = n->getParentNode())
    {
        auto* nc = getComponent(n);

        bool shown = nc != nullptr;

        // Visibility is checked up to, but not including, the graph, because a visible component
        // inside a hidden parent is still not on screen.
        for (juce::Component* c = nc; shown && c != nullptr && c != this; c = c->getParentComponent())
            shown = c->isVisible();

        if (!shown)
            continue;

        // Inside a folded ancestor the node's own component does not stand for the place on
        // screen, so the node component around it is returned. That one can be null.
        for (auto* above = n->getParentNode(); above != nullptr; above = above->getParentNode())
            if ((bool)above->getValueTree()[PropertyIds::Folded])
                return nc->findParentComponentOfClass<NodeComponent>();

        return nc;
    }

    return nullptr;
}

// The passes must keep their order. Macro cables may mark outputs and sources as hovered for the
// passes after them, and all cable passes up to the modulation cables fill the connected list that
// the dot and breadcrumb passes read. The drag cable comes last because its section leaves the
// method early when there is nothing to drag.
void DspNetworkGraph::paintOverChildren(juce::Graphics& g)
{
    using namespace graph_overlay_cpp;

    if (network == nullptr)
        return;

    // The strip and help of a sub-root.
    if (isShowingSubRoot())
    {
        auto strip = getLocalBounds().removeFromTop(juce::jmin(60, getHeight())).reduced(2).toFloat();
        g.setColour(juce::Colours::black.withAlpha(0.1f));
        g.fillRoundedRectangle(strip, 3.0f);

        // Two different things are needed: the node being shown, for its help, and the root
        // component, for its place in the graph.
        if (auto* r = getShownRoot(); r != nullptr && root != nullptr)
        {
            auto& help = r->getHelpManager();
            const auto size = help.getHelpSize().toNearestInt();

            if (size.getWidth() > 0 && size.getHeight() > 0)
            {
                const auto rb = getLocalArea(root.get(), root->getLocalBounds());
                // In a serial parent that is laid out horizontally the help goes below the root;
                // in other cases it goes to the right of it.
                auto* serialParent = dynamic_cast<SerialNode*>(r->getParentNode());
                const bool below =
                    serialParent != nullptr && !(bool)serialParent->getValueTree()[PropertyIds::IsVertical];
                const auto area =
                    below ? juce::Rectangle<int>(rb.getX(), rb.getBottom(), size.getWidth(), size.getHeight())
                          : juce::Rectangle<int>(rb.getRight(), rb.getY(), size.getWidth(), size.getHeight());
                help.render(g, area.toFloat());
            }
        }
    }

    // With showCables on, cables are drawn at 1.0 and the hover logic is skipped. With it off they
    // rest at 0.1 and rise to 0.5 on hover, or 0.6 while a mouse button is held.
    const float hoverAlpha = juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown() ? 0.6f : 0.5f;
    const float nonHoverAlpha = showCables ? 1.0f : 0.1f;

    // A frozen network still gets the strip and help above, but no cables, probe markers or dots.
    if (network->isFrozen())
        return;

    // Drag images of a running drag, from the component it started at.
    if (auto* from = dragSource.getComponent(); from != nullptr && isDragAndDropActive())
    {
        const auto start = getCircle(from, false);
        // withPosition keeps the 6 x 6 size and puts the square's top left corner at the mouse.
        drawCable(g, start, start.withPosition(getMouseXYRelative()), juce::Colours::white, 0.6f,
                  juce::Colour(0xffaaaaaa));
    }

    const OverlayComponents found(*this);
    const auto& sliders = found.sliders;
    const auto& sources = found.sources;
    const auto& outputs = found.outputs;

    // What the mouse hovers, only while the cables are faint.
    juce::Array<MacroParameterSlider*> hoveredMacros;
    juce::Array<ModulationSourceBaseComponent*> hoveredSources;
    juce::Array<MultiOutputDragSource*> hoveredOutputs;

    if (!showCables)
    {
        // The component under the mouse may belong to another window, so it counts only if it lies
        // inside this graph.
        if (auto* under = juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse();
            under != nullptr && isParentOf(under))
        {
            // The mouse is often over a child of the macro slider, so its parents are searched
            // too. Sources and outputs below must be hit directly.
            if (auto* m = dynamic_cast<MacroParameterSlider*>(under))
                hoveredMacros.add(m);
            else if (auto* pm = under->findParentComponentOfClass<MacroParameterSlider>())
                hoveredMacros.add(pm);

            if (auto* ms = dynamic_cast<ModulationSourceBaseComponent*>(under))
                hoveredSources.add(ms);

            if (auto* mo = dynamic_cast<MultiOutputDragSource*>(under))
                hoveredOutputs.add(mo);
        }
    }

    // a hovered path stays bright through cable nodes
    auto highlightCableNode = [&](ParameterSlider* t, bool allOutputs)
    {
        // Takes the slider a bright cable ends at. If that slider belongs to a cable node, the
        // node's own source, and with allOutputs its outputs, join the hovered lists, so the
        // cables leaving it turn bright as well. This only reaches cables that are painted after
        // the call.
        if (dynamic_cast<InterpretedCableNode*>(nodeOf(t)) == nullptr)
            return;

        auto* nc = t->findParentComponentOfClass<NodeComponent>();

        if (nc == nullptr)
            return;

        for (auto* s : sources)
            if (nc->isParentOf(s))
            {
                hoveredSources.addIfNotAlreadyThere(s);
                break;
            }

        if (allOutputs)
            for (auto* o : outputs)
                if (nc->isParentOf(asComponent(o)))
                    hoveredOutputs.addIfNotAlreadyThere(o);
    };

    // A macro's target can itself be a macro slider, whose own cables then brighten too when the
    // slider loop gets to it later.
    auto chainHighlight = [&](ParameterSlider* t)
    {
        if (auto* m = t->findParentComponentOfClass<MacroParameterSlider>())
            hoveredMacros.addIfNotAlreadyThere(m);

        highlightCableNode(t, true);
    };

    // Sliders that received a macro, output or modulation cable. The dot and breadcrumb passes
    // skip them, so a new cable pass that ends at sliders should add its targets here before those
    // passes run.
    juce::Array<ParameterSlider*> connected;

    // The visible sliders by node and parameter id, made at the first macro:
    // a macro's connections find their sliders without comparing every
    // connection with every slider.
    std::multimap<std::pair<juce::String, juce::String>, ParameterSlider*> slidersByTarget;
    // A flag is used instead of testing the map for emptiness, because a graph without matching
    // sliders leaves the map empty and would otherwise rebuild it for each macro.
    bool slidersByTargetMade = false;

    auto findMacroTargets = [&](const juce::ValueTree& connections)
    {
        if (!slidersByTargetMade)
        {
            slidersByTargetMade = true;

            // isVisibleNode also rejects a null parent node, which makes the getId() call in the
            // loop body valid.
            for (auto* t : sliders)
                if (auto* tp = t->getParameter(); tp != nullptr && isVisibleNode(tp->getParentNode()))
                    slidersByTarget.emplace(std::make_pair(tp->getParentNode()->getId(), tp->getId()), t);
        }

        juce::Array<ParameterSlider*> found;

        for (auto c : connections)
        {
            // a connection to a whole node matches every parameter inside it
            if (c.hasType(PropertyIds::Node))
            {
                for (auto& entry : slidersByTarget)
                    if (entry.second->getParameter()->matchesConnectionTree(c))
                        found.addIfNotAlreadyThere(entry.second);

                continue;
            }

            // More than one visible slider can carry the same node and parameter id, hence the
            // multimap and the whole range. For one connection with two such sliders, both are
            // returned.
            const auto range = slidersByTarget.equal_range(
                {c[PropertyIds::NodeId].toString(), c[PropertyIds::ParameterId].toString()});

            for (auto it = range.first; it != range.second; ++it)
                found.addIfNotAlreadyThere(it->second);
        }

        return found;
    };

    // Probe markers and macro cables.
    static const juce::Path probeIcon = createProbeIcon();

    for (auto* s : sliders)
    {
        auto* p = s->getParameter();

        if (p == nullptr)
            continue;

        if (probeSelectionEnabled || p->isProbed())
        {
            auto area = getLocalArea(s, s->getLocalBounds()).reduced(1);
            // A slider smaller than the trim would give a negative size, so both sides are held at
            // zero or above.
            area.setSize(juce::jmax(0, area.getWidth()), juce::jmax(0, area.getHeight()));
            float iconAlpha = 0.0f;

            if (probeSelectionEnabled)
            {
                g.setColour(juce::Colours::white.withAlpha(0.06f));
                g.fillRoundedRectangle(area.toFloat(), 5.0f);
                iconAlpha = 0.05f;
            }

            // The two states add up: 0.05 while selecting, 0.3 when probed, 0.35 when both apply.
            if (p->isProbed())
                iconAlpha += 0.3f;

            // The icon sits in the top right corner. For a wide slider side is 17, so the icon is
            // at most 13 wide and starts 15 left of the right edge, which leaves a gap of 2. It is
            // scaled on a copy, because scaleToFit changes the path in place and probeIcon is
            // shared by all paints.
            const auto side = juce::jmin(area.getWidth(), 17);
            const auto w = (float)juce::jmax(0, side - 4);
            const auto h = (float)juce::jmax(0, juce::jmin(area.getHeight(), 17) - 4);
            auto icon = probeIcon;
            icon.scaleToFit((float)(area.getRight() - side + 2), (float)(area.getY() + 2), w, h, true);
            g.setColour(juce::Colours::white.withAlpha(iconAlpha));
            g.fillPath(icon);
        }

        const auto sliderColour = getEnclosingNodeColour(s, juce::Colour(0xffc65638));
        auto* macro = dynamic_cast<NodeContainer::MacroParameter*>(p);

        // Probe markers apply to any parameter; from here on only macros matter.
        if (macro == nullptr)
            continue;

        bool hovered = false;

        if (!showCables)
            for (auto* m : hoveredMacros)
                if (&m->getSlider() == s)
                    hovered = true;

        // A macro without a Connections child gives an invalid tree, which iterates as empty and
        // yields no targets.
        const auto connections = p->getTreeData().getChildWithName(PropertyIds::Connections);
        const auto targets = findMacroTargets(connections);

        for (auto* t : sliders)
        {
            auto* tp = t->getParameter();

            // The test against s keeps a macro that matches its own connection from drawing a
            // cable to itself.
            if (tp == nullptr || t == s || !targets.contains(t))
                continue;

            auto colour = sliderColour;

            // The cable takes the colour of the node it ends at; the macro's colour remains only
            // if the target lies in no node component.
            if (auto* nc = t->findParentComponentOfClass<NodeComponent>())
                colour = nc->getHeaderColourOrWhite();

            connected.addIfNotAlreadyThere(t);
            auto alpha = hovered ? hoverAlpha : nonHoverAlpha;

            if (hovered)
                chainHighlight(t);

            // Hovering the target end brightens just this cable, without following the chain
            // further.
            if (!showCables && t->isMouseOverOrDragging(true))
                alpha = hoverAlpha;

            drawCable(g, getCircle(s, true), getCircle(t, true), colour, alpha, hole(t));
        }
    }

    // Cables from the outputs of nodes with several outputs.
    const bool profiling = network->isCpuProfilingEnabled();

    for (auto* o : outputs)
    {
        auto* oc = asComponent(o);

        if (oc == nullptr || !isVisibleNode(o->getNode()))
            continue;

        const bool hovered = !showCables && hoveredOutputs.contains(o);
        const auto colour = outputColour(o->getOutputIndex(), o->getNumOutputs());

        for (auto* t : sliders)
        {
            auto* tn = nodeOf(t);

            // A visible node implies a parameter, so getParameter() is not null in the second
            // test.
            if (!isVisibleNode(tn) || !o->isConnectedToSource(t->getParameter()))
                continue;

            auto alpha = hovered ? hoverAlpha : nonHoverAlpha;

            if (hovered)
                highlightCableNode(t, true);

            connected.addIfNotAlreadyThere(t);

            if (!showCables && t->isMouseOver(true))
                alpha = hoverAlpha;

            auto s = getCircle(oc, false).toFloat();
            auto e = getCircle(t, true).toFloat();
            const auto mid =
                runa::GlobalRunaLookAndFeel::paintCable(g, s, e, colour, alpha, hole(t), profiling, true, {});

            // paintCable returns the point for the label; the origin is taken to mean that there
            // is none.
            if (!mid.isOrigin())
                drawBlockSizeLabel(g, mid, colour, alpha, o->getNode(), tn);
        }
    }

    // Modulation cables, repeated faintly into the other clones.
    for (auto* m : sources)
    {
        auto* sourceNode = m->getSourceNodeFromParent();

        if (!isVisibleNode(sourceNode))
            continue;

        const bool hovered = !showCables && hoveredSources.contains(m);
        const auto colour = getEnclosingNodeColour(m, juce::Colour(0xffbe952c));
        const auto start = getCircle(m, false);

        for (auto entry : sourceNode->getModulationTargetTree())
        {
            ParameterSlider* target = nullptr;

            // Each target entry names a node and a parameter, and the first visible slider that
            // matches both takes the cable. If none is visible there is no cable here, and the dot
            // pass can mark the parameter if its slider shows up elsewhere.
            for (auto* t : sliders)
            {
                auto* tn = nodeOf(t);

                if (isVisibleNode(tn) && tn->getId() == entry[PropertyIds::NodeId].toString() &&
                    t->getParameter()->getId() == entry[PropertyIds::ParameterId].toString())
                {
                    target = t;
                    break;
                }
            }

            if (target == nullptr)
                continue;

            // Outputs are left out because their pass is already finished and could not pick up
            // the change.
            if (hovered)
                highlightCableNode(target, false);

            connected.addIfNotAlreadyThere(target);
            auto alpha = hovered ? hoverAlpha : nonHoverAlpha;

            if (!showCables && target->isMouseOver(true))
                alpha = hoverAlpha;

            auto s = start.toFloat();
            auto e = getCircle(target, true).toFloat();
            const auto mid =
                runa::GlobalRunaLookAndFeel::paintCable(g, s, e, colour, alpha, hole(target), profiling, true, {});

            if (!mid.isOrigin())
            {
                // Cable nodes are looked through on both ends, so the label refers to the nodes
                // that really produce the signal. If both ends resolve to the same node,
                // findBlockSizeContainer returns that node and its own sample count is shown.
                auto* from = realSourceOf(sourceNode);
                auto* to = realSourceOf(nodeOf(target));

                if (from != nullptr && to != nullptr)
                    drawBlockSizeLabel(g, mid, colour, alpha, from, to);
            }

            // Copies are drawn only when the target sits in a clone and the source does not share
            // that same clone node.
            auto* clone = nodeOf(target)->findParentCloneNode();

            if (clone == nullptr || sourceNode->findParentCloneNode() == clone)
                continue;

            const auto copies = clone->getTreesInOtherClones(target->getParameter()->getTreeData());
            const auto cloneCount = clone->getCloneCount();
            int drawn = 0;

            // ValueTree equality means the same underlying tree, not equal content, so each copy
            // finds precisely its own slider. drawn counts only copies with a visible slider: with
            // a clone count of 2 and three such copies, the first two keep the colour and the
            // third is grey.
            for (auto copy : copies)
                for (auto* c : sliders)
                    if (auto* cp = c->getParameter(); cp != nullptr && cp->getTreeData() == copy)
                    {
                        drawCable(g, start, getCircle(c, true), drawn < cloneCount ? colour : juce::Colour(0xff808080),
                                  alpha * 0.1f, hole(target));
                        ++drawn;
                        break;
                    }
        }
    }

    // Bypass cables from the parameter that drives a node's bypass state.
    for (auto* h : found.headers)
    {
        auto* nc = h->findParentComponentOfClass<NodeComponent>();
        auto* n = nc != nullptr ? nc->getNode() : nullptr;

        if (!isVisibleNode(n) || n->getRootNetwork() == nullptr)
            continue;

        const auto source = n->getDynamicBypassSource(false);

        if (source.isEmpty())
            continue;

        const auto colour = n->isBypassed() ? juce::Colour(0xff808080) : juce::Colour(0xff90ffb1).withAlpha(0.8f);
        // The fromTop circle lies 64 below the button's top, so moving it up by 60 puts the
        // cable's end 4 below that top, if the button sets no offset.
        const auto end = getCircle(&h->powerButton, true).translated(0, -60);

        // The source text has two forms. With a bracket, the node id stands before it and the
        // output index after it. Otherwise the first dot separates the two ids, so "a.b" means
        // parameter b of node a.
        if (source.contains("["))
        {
            const auto sourceId = source.upToFirstOccurrenceOf("[", false, false);
            const auto index = runa::StoredNumber::toInt(source.fromFirstOccurrenceOf("[", false, false));

            for (auto* o : outputs)
                if (auto* on = o->getNode();
                    isVisibleNode(on) && on->getId() == sourceId && o->getOutputIndex() == index)
                    drawCable(g, getCircle(asComponent(o), false), end, colour, nonHoverAlpha, hole(h));

            continue;
        }
        const auto nodeId = source.upToFirstOccurrenceOf(".", false, false);
        const auto parameterId = source.fromFirstOccurrenceOf(".", false, false);

        for (auto* t : sliders)
            if (auto* tn = nodeOf(t);
                tn != nullptr && tn->getId() == nodeId && t->getParameter()->getId() == parameterId)
            {
                drawCable(g, getCircle(t, true), end, getEnclosingNodeColour(t, colour), nonHoverAlpha, hole(h));
                break;
            }
    }

    // Driven parameters whose cable is not on screen get a dot.
    for (auto* t : sliders)
    {
        auto* p = t->getParameter();

        // Automated parameters without a drawn cable are those whose source is hidden, folded away
        // or outside the shown root. The connected list must be complete by now, or they would get
        // a dot on top of their cable.
        if (p == nullptr || connected.contains(t) || !(bool)p->getTreeData()[PropertyIds::Automated])
            continue;

        if (auto* owner = p->getParentNode(); owner != nullptr && (bool)owner->getValueTree()[PropertyIds::Folded])
            continue;

        const bool over = t->isMouseOver(true);
        g.setColour(over ? juce::Colours::red : juce::Colours::white);
        g.fillEllipse(getCircle(t, true).toFloat());

        // The search for the source runs only under the mouse, since it may need the slower lookup
        // in findConnectionSource.
        if (over)
            if (auto* c = findClosestShownSource(p))
            {
                g.setColour(juce::Colours::red.withAlpha(0.2f));
                g.fillRect(getLocalArea(c, c->getLocalBounds()));
            }
    }

    // Cables between connected send and receive nodes.
    const auto& editors = found.editors;

    // An editor can be visible as a component while its node is folded or its parent is not shown
    // in the graph; both cases count as not shown. A node without a parent passes.
    auto shownEditor = [](cable::dynamic::editor* e)
    {
        auto* n = e->getNode();

        if (n == nullptr || (bool)n->getValueTree()[PropertyIds::Folded])
            return false;

        auto* parent = n->getParentNode();
        return parent == nullptr || parent->isVisibleInGraph();
    };

    for (auto* e : editors)
    {
        auto* send = e->getSend();

        if (send == nullptr || !shownEditor(e))
            continue;

        const auto colour = getEnclosingNodeColour(e, juce::Colours::white);

        // Send and receive are paired by the address of the send's cable object, not by a name or
        // id. One send can therefore reach several receivers, and each gets its own cable.
        for (auto* r : editors)
            if (auto* receive = r->getReceive();
                receive != nullptr && receive->source == &send->cable && shownEditor(r))
                drawCable(g, getCircle(e, false), getCircle(r, false), colour, nonHoverAlpha, hole(r));
    }

    // Cables from outside into locked containers.
    for (auto* k : found.locked)
    {
        auto* container = k->findParentComponentOfClass<NodeComponent>();
        auto* cn = container != nullptr ? container->getNode() : nullptr;

        if (cn == nullptr || (bool)cn->getValueTree()[PropertyIds::Folded])
            continue;

        const auto end = getCircle(k, false);
        const juce::Colour holeColour(0xffaaaaaa);

        for (const auto& c : k->getOutsideConnections())
        {
            auto* named = network->getNodeWithId(c[PropertyIds::NodeId].toString());
            // A connection whose node is not found, or whose node has a transparent colour, is
            // drawn in white.
            auto nodeColour = named != nullptr ? named->getColour() : juce::Colours::transparentBlack;

            if (nodeColour.isTransparent())
                nodeColour = juce::Colours::white;

            // Where the connection's tree sits tells what drives it. Under a Parameter it is a
            // macro connection and starts at that parameter's slider; otherwise the modulation
            // sources are tried, then the outputs.
            if (c.getParent().getParent().hasType(PropertyIds::Parameter))
            {
                for (auto* t : sliders)
                    if (auto* tp = t->getParameter(); tp != nullptr && c.isAChildOf(tp->getTreeData()))
                    {
                        drawCable(g, getCircle(t, true), end, nodeColour, 0.5f, holeColour);
                        break;
                    }

                continue;
            }

            // The flag is needed because a break in the inner loop only leaves that loop, and the
            // output search below must not add a second cable.
            bool drawn = false;

            for (auto* m : sources)
                if (auto* sn = m->getSourceNodeFromParent(); sn != nullptr && c.isAChildOf(sn->getValueTree()))
                {
                    drawCable(g, getCircle(m, false), end, nodeColour, nonHoverAlpha * 0.5f, holeColour);
                    drawn = true;
                    break;
                }

            if (drawn)
                continue;

            // The connection's grandparent is one output's entry, and its position among its
            // siblings is the output index. The third entry therefore gives 2, which is compared
            // with getOutputIndex().
            const auto index = c.getParent().getParent().getParent().indexOf(c.getParent().getParent());

            for (auto* o : outputs)
                if (auto* on = o->getNode();
                    on != nullptr && c.isAChildOf(on->getValueTree()) && o->getOutputIndex() == index)
                {
                    drawCable(g, getCircle(asComponent(o), false), end, outputColour(index, o->getNumOutputs()),
                              nonHoverAlpha * 0.5f, holeColour);
                    break;
                }
        }
    }

    // Cables from the breadcrumbs into a sub-root, for parameters driven
    // from outside it.
    if (isShowingSubRoot() && getShownRoot() != nullptr)
    {
        const auto rootTree = getShownRoot()->getValueTree();

        for (auto* t : sliders)
        {
            auto* p = t->getParameter();

            if (p == nullptr || connected.contains(t) || !(bool)p->getTreeData()[PropertyIds::Automated])
                continue;

            const auto source = findConnectionSource(p);

            // A source inside the shown root has no breadcrumb to come from; the dot drawn earlier
            // is all it gets.
            if (!source.isValid() || source.isAChildOf(rootTree))
                continue;

            for (auto* b : breadcrumbs)
            {
                auto* bn = b->node.get();

                if (bn == nullptr || !source.isAChildOf(bn->getValueTree()))
                    continue;

                const auto& props = b->getProperties();
                // This repeats the arithmetic of getCircle for a bottom circle, so a change to the
                // circle's size or offsets has to be made in both places.
                const auto x =
                    (int)((double)b->getWidth() / 2.0 - 3.0 + (double)props.getWithDefault("circleOffsetX", 0.0));
                const auto y = (int)((double)b->getHeight() + (double)props.getWithDefault("circleOffsetY", 0.0));
                const auto start = getLocalArea(b, juce::Rectangle<int>(x, y, 6, 6));
                const auto grandParent = source.getParent().getParent();
                juce::Colour colour;

                if (grandParent.hasType(PropertyIds::Parameter))
                {
                    auto* nc = t->findParentComponentOfClass<NodeComponent>();
                    colour = nc != nullptr ? nc->getHeaderColourOrWhite() : juce::Colours::white;
                }
                else if (grandParent.hasType(PropertyIds::SwitchTarget))
                {
                    // Uses the same hue formula as outputColour, so a switch target keeps its
                    // cable colour when its node is only present as a breadcrumb. At least 1 is
                    // used as the count to avoid dividing by zero.
                    const auto siblings = grandParent.getParent();
                    const auto count = juce::jmax(1, siblings.getNumChildren());
                    colour = juce::Colour::fromHSV((float)siblings.indexOf(grandParent) / (float)count * 0.6f + 0.2f,
                                                   0.3f, 1.0f, 0.4f)
                                 .withAlpha(1.0f);
                }
                else
                {
                    auto nodeTree = source;

                    while (nodeTree.isValid() && !nodeTree.hasType(PropertyIds::Node))
                        nodeTree = nodeTree.getParent();

                    // The colour is read as 64 bits and then cut to 32, because an opaque ARGB
                    // value such as 0xffaaaaaa (4289374890) is larger than a signed 32-bit integer
                    // can hold.
                    colour = juce::Colour((juce::uint32)runa::StoredNumber::toInt64(nodeTree[PropertyIds::NodeColour]));
                }

                drawCable(g, start, getCircle(t, true), colour, nonHoverAlpha, juce::Colour(0xffaaaaaa));
                break;
            }
        }
    }

    // The cable that follows a connection drag.
    juce::Component* candidate = dragSource.getComponent();
    const auto& mouse = juce::Desktop::getInstance().getMainMouseSource();

    // Before a drag and drop operation has begun, or for drags that never start one, the component
    // under the pressed mouse stands in as the source.
    if (candidate == nullptr && isMouseButtonDown(true))
        candidate = mouse.getComponentUnderMouse();

    // Leaves the method when no connection is being dragged, so anything that must be painted on
    // each call belongs above this line.
    if (candidate == nullptr || !isParentOf(candidate) || !isModulationDragSource(candidate))
        return;

    const auto* dragger = dynamic_cast<MacroParameterSlider::Dragger*>(candidate);
    // A macro dragger is only a handle; the cable starts at the slider it belongs to.
    const auto start = dragger != nullptr ? getCircle(&dragger->parent.getSlider(), true) : getCircle(candidate, false);

    auto pos = getLocalPoint(nullptr, mouse.getScreenPosition());
    auto end = start.withCentre(pos.roundToInt());
    auto colour = juce::Colours::white;
    float alpha = 0.3f;
    bool hanging = false;

    if (auto* under = mouse.getComponentUnderMouse(); under != nullptr)
    {
        auto* p = dynamic_cast<ParameterSlider*>(under);

        if (p == nullptr)
            p = under->findParentComponentOfClass<ParameterSlider>();

        if (p != nullptr)
        {
            // Over a slider the cable turns opaque: green and snapped to the slider's circle if
            // the slider would accept the source, red and still at the mouse if not. Elsewhere it
            // stays white at 0.3.
            alpha = 1.0f;
            juce::DragAndDropTarget::SourceDetails details({}, candidate, {});

            if (p->isInterestedInDragSource(details))
            {
                colour = juce::Colour(0xff90ffb1);
                end = getCircle(p, true);
                pos = end.getCentre().toFloat();
                hanging = true;
            }
            else
                colour = juce::Colour(0xffbb3434);
        }
    }

    // The velocity is the distance to the smoothed position, held within 20 units per axis, and
    // must be taken before that position moves on. From 0 to a mouse at 100, the first paint gives
    // 20 and stores 60, the next gives 20 and stores 84, and the third gives 16, so the swing dies
    // down over repeated paints.
    const juce::Point<float> velocity(juce::jlimit(-20.0f, 20.0f, pos.x - lastMouseX),
                                      juce::jlimit(-20.0f, 20.0f, pos.y - lastMouseY));
    auto s = start.toFloat();
    auto e = end.toFloat();
    runa::GlobalRunaLookAndFeel::paintCable(g, s, e, colour, alpha, colour, false, hanging, velocity);
    lastMouseX = 0.6f * pos.x + 0.4f * lastMouseX;
    lastMouseY = 0.6f * pos.y + 0.4f * lastMouseY;
}

} // namespace weavenet
