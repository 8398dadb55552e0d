/*
 * Lays out and paints a container's children as a centred column joined by vertical signal cables.
 * resized() places the children from top to bottom; the insert functions and the cable drawing
 * read those positions back, so they depend on a finished layout. paint() draws one route per
 * displayed channel between the background and the help and markers.
 */
#include "editors/graph/SerialNodeComponent.h"

#include "weavenet/containers/ChainNode.h"
#include "weavenet/node/NodeBase.h"
#include "weavenet/node/PropertyIds.h"

namespace weavenet
{

SerialNodeComponent::SerialNodeComponent(NodeBase* n) : ContainerComponent(n) {}

// Walks down the column to the first child whose middle lies below the position, which relies on
// the children being ordered by y. A child at y 60 with height 100 has its middle at 110: y 109
// gives its index, y 110 moves on to the next. Past the last middle, or without children, the
// result is the append index.
int SerialNodeComponent::getInsertPosition(juce::Point<int> position) const
{
    for (int i = 0; i < childNodeComponents.size(); ++i)
    {
        const auto* c = childNodeComponents[i];

        if (position.y < c->getY() + c->getHeight() / 2)
            return i;
    }

    return childNodeComponents.size();
}

// An index outside the children, such as the append index, puts the ruler near the bottom edge.
// The five pixel bar starts seven pixels above its target, so two pixels stay free.
juce::Rectangle<int> SerialNodeComponent::getInsertRuler(int index) const
{
    const int y0 = juce::isPositiveAndBelow(index, childNodeComponents.size()) ? childNodeComponents[index]->getY()
                                                                               : getHeight() - 24;
    return {10, y0 - 7, getWidth() - 20, 5};
}

void SerialNodeComponent::resized()
{
    ContainerComponent::resized();

    juce::Point<int> start(10, static_cast<bool>(dataReference[PropertyIds::ShowParameters]) ? 164 : 58);

    for (auto* c : childNodeComponents)
    {
        auto* n = c->getNode();

        if (n == nullptr)
            continue;

        const auto b = n->getBoundsWithoutHelp(n->getPositionInCanvas(start));
        c->setBounds(b);
        const auto help = getHelpSize(n);
        const bool below = n->getHelpManager().isBelowNode();
        // Node and help are centred as one block. In a width of 300, a node 100 wide with 80 of
        // help beside it makes 180 and starts at x 60.
        const auto totalW = below ? juce::jmax(b.getWidth(), help.getWidth()) : b.getWidth() + help.getWidth();
        const auto totalH = below ? b.getHeight() + help.getHeight() : juce::jmax(b.getHeight(), help.getHeight());
        c->setTopLeftPosition((getWidth() - totalW) / 2, b.getY());
        start.y = b.getY() + totalH + 10;
    }

    if (duplicateDisplay != nullptr)
        duplicateDisplay->setBounds(getLocalBounds().withTrimmedBottom(24).removeFromBottom(CloneDisplaySize));
}

void SerialNodeComponent::drawChannelRoute(juce::Graphics& g, int channel)
{
    const auto dx = getChannelOffset(channel);
    const bool showParameters = static_cast<bool>(dataReference[PropertyIds::ShowParameters]);
    const bool modChain = dynamic_cast<ModulationChainNode*>(node.get()) != nullptr;
    const auto x = (float)getWidth() / 2.0f + dx;
    const juce::Point<float> input(x, showParameters ? 142.0f : 36.0f);
    const juce::Point<float> output(x, (float)getHeight() - 10.0f);

    auto top = [dx](NodeComponent* c)
    { return juce::Point<float>((float)c->getX() + (float)c->getWidth() * 0.5f + dx, (float)c->getY()); };
    auto bottom = [dx](NodeComponent* c)
    { return juce::Point<float>((float)c->getX() + (float)c->getWidth() * 0.5f + dx, (float)c->getBottom()); };

    auto marker = NodeComponentFactory::createShape(NodeComponentFactory::Shape::InputMarker);
    g.setColour(juce::Colour(0xff888888));

    for (auto p : {input, output})
    {
        if (p == output && modChain)
            continue;

        // scaleToFit changes the path itself, so each marker starts from a fresh copy.
        auto m = marker;
        m.scaleToFit(p.x - 5.0f, p.y - 5.0f, 10.0f, 10.0f, true);
        g.fillPath(m);
    }

    juce::Path route;
    auto addSegment = [&](juce::Point<float> a, juce::Point<float> b, float thickness)
    {
        route.startNewSubPath(a);
        route.lineTo(b);
        addArrows(route, {a, b}, thickness);
    };

    const auto numChildren = childNodeComponents.size();
    // An empty container gets a 22 pixel stub below the input instead of a cable to a first child.
    const auto firstEnd = numChildren > 0 ? top(childNodeComponents.getFirst()) : input.translated(0.0f, 22.0f);
    addSegment(input, firstEnd, getSignalThickness(-1, channel, false));

    if (!modChain)
    {
        const auto lastStart =
            numChildren > 0 ? bottom(childNodeComponents.getLast()) : juce::Point<float>(x, (float)getHeight() - 34.0f);
        addSegment(lastStart, output, getSignalThickness(numChildren - 1, channel, true));
    }

    for (int i = 0; i + 1 < numChildren; ++i)
        addSegment(bottom(childNodeComponents[i]), top(childNodeComponents[i + 1]),
                   getSignalThickness(i, channel, true));

    // Without a node the default colour is transparent, which the check below turns into grey.
    auto colour = node != nullptr ? node->getColour().withMultipliedBrightness(0.7f) : juce::Colour();

    if (colour == juce::Colours::transparentBlack || colour.isTransparent())
        colour = juce::Colour(0xffaaaaaa);

    // The wider dark stroke goes first and remains as a one pixel outline on both sides of the
    // coloured one.
    g.setColour(juce::Colour(0xff262626));
    g.strokePath(route, juce::PathStrokeType(4.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.setColour(colour);
    g.strokePath(route, juce::PathStrokeType(2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void SerialNodeComponent::paint(juce::Graphics& g)
{
    drawBackground(g, true);

    if (node != nullptr)
        for (int c = 0; c < node->getNumChannelsToDisplay(); ++c)
            drawChannelRoute(g, c);

    drawHelpAndMarkers(g, 1.0f);
}

} // namespace weavenet
