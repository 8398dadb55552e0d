/*
 * Lays the children of a container out from left to right and draws the signal lines between the
 * container's input, its children and its output. resized() walks the row and sets the positions
 * that the insert methods and the drawing read later. paint() draws the background, then one route
 * per channel, then the help and markers. The pattern of the lines depends on the concrete type of
 * the node.
 */
#include "editors/graph/ParallelNodeComponent.h"

#include "weavenet/containers/ChainNode.h"
#include "weavenet/containers/CloneNode.h"
#include "weavenet/containers/SplitNode.h"
#include "weavenet/node/NodeBase.h"
#include "weavenet/node/Parameter.h"
#include "weavenet/node/PropertyIds.h"

namespace weavenet
{

ParallelNodeComponent::ParallelNodeComponent(NodeBase* n) : ContainerComponent(n) {}

// Finds the first child whose horizontal middle lies right of the position. With children at x =
// 10 and x = 130, both 100 wide, the middles are 60 and 180: x = 50 gives 0, x = 70 gives 1 and x
// = 200 gives 2, which means append. This relies on the children being ordered by x.
int ParallelNodeComponent::getInsertPosition(juce::Point<int> position) const
{
    for (int i = 0; i < childNodeComponents.size(); ++i)
    {
        const auto* c = childNodeComponents[i];

        if (position.x < c->getX() + c->getWidth() / 2)
            return i;
    }

    return childNodeComponents.size();
}

// Takes an index as returned by getInsertPosition. One past the last child marks the right end of
// the container.
juce::Rectangle<int> ParallelNodeComponent::getInsertRuler(int index) const
{
    int x0 =
        juce::isPositiveAndBelow(index, childNodeComponents.size()) ? childNodeComponents[index]->getX() : getWidth();

    // An empty container shows the ruler near its middle. Otherwise it moves 7 pixels to the left,
    // where its 5 pixels fit into the 10 pixel gap between children.
    if (childNodeComponents.isEmpty())
        x0 = getWidth() / 2 - 2;
    else
        x0 -= 7;

    return {x0, 24, 5, getHeight() - 24};
}

void ParallelNodeComponent::resized()
{
    ContainerComponent::resized();

    // The row starts 106 pixels lower while the parameters are shown. Only x advances in the loop,
    // so the children share this top position.
    juce::Point<int> start(10, static_cast<bool>(dataReference[PropertyIds::ShowParameters]) ? 164 : 58);

    for (auto* c : childNodeComponents)
    {
        auto* n = c->getNode();

        if (n == nullptr)
            continue;

        // The position depends on the running start point, so children must be placed in order. A
        // child without a node is skipped and takes no room.
        const auto b = n->getBoundsWithoutHelp(n->getPositionInCanvas(start));
        c->setBounds(b);
        // Help text shown beside a node needs its width reserved before the next child; help below
        // the node does not.
        start.x = b.getRight() + 10 + (n->getHelpManager().isBelowNode() ? 0 : getHelpSize(n).getWidth());
    }

    // A strip at the right edge, from 10 pixels above the row of children down to 24 above the
    // bottom.
    if (duplicateDisplay != nullptr)
        duplicateDisplay->setBounds(
            getLocalBounds().withTrimmedTop(start.y - 10).withTrimmedBottom(24).removeFromRight(CloneDisplaySize));
}

// Collects the lines of one channel in a single path and fills it once at the end. The input and
// output dots are drawn straight away, so they remain visible on a bypassed node.
void ParallelNodeComponent::drawChannelRoute(juce::Graphics& g, int channel)
{
    auto* n = node.get();

    if (n == nullptr)
        return;

    const auto dx = getChannelOffset(channel);
    auto area = getLocalBounds().withTrimmedTop(24);

    if (static_cast<bool>(dataReference[PropertyIds::ShowParameters]))
        area.removeFromTop(ParameterHeight);

    area = area.withTrimmedTop(5).withTrimmedBottom(5);
    const auto x = (float)getWidth() / 2.0f + dx;
    // removeFromTop and removeFromBottom shrink the area as they go. Without parameters the input
    // dot lies at y = 24 + 5 + 12 = 41 and the output dot 17 pixels above the bottom edge.
    const juce::Point<float> input(x, (float)area.removeFromTop(24).getCentreY());
    const juce::Point<float> output(x, (float)area.removeFromBottom(24).getCentreY());
    const bool modChain = dynamic_cast<ModulationChainNode*>(n) != nullptr;

    auto marker = NodeComponentFactory::createShape(NodeComponentFactory::Shape::ParallelMarker);
    g.setColour(juce::Colour(0xff888888));

    for (auto p : {input, output})
    {
        // scaleToFit changes the path itself, so each dot starts from a fresh copy of the unit
        // circle.
        auto m = marker;
        m.scaleToFit(p.x - 5.0f, p.y - 5.0f, 10.0f, 10.0f, true);
        g.fillPath(m);
    }

    auto top = [](NodeComponent* c, float offset)
    { return juce::Point<float>((float)c->getX() + (float)c->getWidth() * 0.5f + offset, (float)c->getY()); };
    auto bottom = [](NodeComponent* c, float offset)
    { return juce::Point<float>((float)c->getX() + (float)c->getWidth() * 0.5f + offset, (float)c->getBottom()); };

    juce::Path route;
    // The line is 2 pixels wide in every case; the thickness argument goes to the arrows alone.
    auto add = [&](juce::Point<float> a, juce::Point<float> b, float thickness)
    {
        route.addLineSegment({a, b}, 2.0f);
        addArrows(route, {a, b}, thickness);
    };

    const auto& children = childNodeComponents;
    auto* clone = dynamic_cast<CloneNode*>(n);
    bool fanOut = dynamic_cast<SplitNode*>(n) != nullptr;

    // For a CloneNode the parameter at index 1 decides: non-zero fans out, zero leaves the choice
    // to the branches below.
    if (clone != nullptr)
        if (auto* p = clone->getParameterFromIndex(1))
            fanOut = p->getValue() != 0.0;

    if (fanOut)
    {
        // Beyond seven children the lines would crowd, so the first and last child and one direct
        // line from input to output stand for the whole row.
        if (children.size() > 7)
        {
            for (auto* c : {children.getFirst(), children.getLast()})
            {
                add(input, top(c, dx), 0.0f);

                if (!modChain)
                    add(bottom(c, dx), output, 0.0f);
            }

            add(input, output, 0.0f);
        }
        else
        {
            for (int i = 0; i < children.size(); ++i)
            {
                add(input, top(children[i], dx), getSignalThickness(-1, channel, false));

                // A ModulationChainNode gets no lines to the output here, whatever the number of
                // children.
                if (!modChain)
                    add(bottom(children[i], dx), output, getSignalThickness(i, channel, true));
            }
        }
    }
    else if (auto* branch = dynamic_cast<BranchNode*>(n))
    {
        // An index outside the children yields null, and then no line is drawn.
        if (auto* c = children[branch->getCurrentIndex()])
        {
            add(input, top(c, dx), 0.0f);
            add(bottom(c, dx), output, 0.0f);
        }
    }
    else if (dynamic_cast<MultiChannelNode*>(n) != nullptr)
    {
        // k is the first channel that belongs to the current child. With two stereo children,
        // channel 3 passes the first (0 and 1), k becomes 2, and the second child receives it as
        // its own channel 1.
        int k = 0;

        for (auto* c : children)
        {
            auto* cn = c->getNode();
            const auto numChannels = cn != nullptr ? cn->getNumChannelsToDisplay() : 0;

            if (channel >= k && channel < k + numChannels)
            {
                // A bypassed child still occupies its channels but gets no lines. cn cannot be
                // null here, because a missing node counts as zero channels and so fails the range
                // test.
                if (!cn->isBypassed())
                {
                    const auto offset = getChannelOffset(channel - k);
                    add(input, top(c, offset), getSignalThickness(-1, channel, false));
                    add(bottom(c, offset), output, getSignalThickness(-1, channel, true));
                }

                break;
            }

            k += numChannels;
        }
    }
    else if (dynamic_cast<SerialNode*>(n) != nullptr)
    {
        if (!children.isEmpty())
        {
            add(input, top(children.getFirst(), dx), 0.0f);
            add(bottom(children.getLast(), dx), output, 0.0f);

            for (int i = 0; i + 1 < children.size(); ++i)
            {
                // Links neighbours from the right edge of one to the centre of the next. Child
                // components paint over their parent, so the part inside the next child is hidden.
                const auto a =
                    juce::Point<float>((float)children[i]->getRight(), (float)children[i]->getBounds().getCentreY());
                add(a, children[i + 1]->getBounds().getCentre().toFloat(), 0.0f);
            }
        }
    }

    // Leaves after the dots are drawn and before the route is filled.
    if (n->isBypassed())
        return;

    auto colour = n->getColour().withMultipliedBrightness(0.7f);

    // A node without a colour of its own would give invisible lines, so grey takes over.
    if (colour.isTransparent())
        colour = juce::Colour(0xffaaaaaa);

    g.setColour(colour);
    g.fillPath(route);
}

// While the header is dragged the container is drawn half transparent. The layer has to be closed
// under the same condition that opened it.
void ParallelNodeComponent::paint(juce::Graphics& g)
{
    if (header.isDragging)
        g.beginTransparencyLayer(0.5f);

    drawBackground(g, false);

    if (node != nullptr)
        for (int c = 0; c < node->getNumChannelsToDisplay(); ++c)
            drawChannelRoute(g, c);

    drawHelpAndMarkers(g, 0.8f);

    if (header.isDragging)
        g.endTransparencyLayer();
}

} // namespace weavenet
