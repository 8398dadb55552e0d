/*
 * Draws how the map's input range leads to its output range. On each timer tick the four end
 * points are read from the node, normalised and turned into two paths in the unit square; paint
 * only scales and strokes them. The node is held weakly, so once it is gone the end points read as
 * 0.
 */
#include "weavenet/nodes/math/MapEditor.h"

#include "core/util/RelaxedFloatAccess.h"
#include "weavenet/node/NodeBase.h"
#include "weavenet/node/NodeComponentCreator.h"
#include "weavenet/node/Parameter.h"
#include "weavenet/nodes/math/Map.h"

namespace weavenet
{
namespace math
{

map_editor::map_editor(mothernode* mapNode, runa::PooledUIUpdater* updater) : SimpleTimer(updater), node(mapNode)
{
    setSize(256, 100);
    // Built before the timer starts, so that a first paint already has lines to show.
    rebuildPaths();
    start();
}

map_editor::~map_editor() = default;

void map_editor::timerCallback()
{
    rebuildPaths();
    repaint();
}

float map_editor::getNormalisedValue(int index) const
{
    auto* m = dynamic_cast<map*>(node.get());

    if (m == nullptr)
        return 0.0f;

    const auto v = static_cast<double>(runa::RelaxedFloatAccess::load(&m->ends[static_cast<size_t>(index)]));

    if (auto* n = NodeComponentInterface::findNodeOf(this))
        if (auto* p = n->getParameterFromIndex(index))
            return static_cast<float>(
                runa::ParameterRange::fromValueTree(p->getTreeData(), runa::ParameterRange::NodeParameters)
                    .convertTo0to1(v, false));

    // Without a node component or a matching parameter the raw value is used, which may lie
    // outside 0..1.
    return static_cast<float>(v);
}

void map_editor::rebuildPaths()
{
    const auto inStart = getNormalisedValue(map::InputStart);
    const auto inEnd = getNormalisedValue(map::InputEnd);
    const auto outStart = getNormalisedValue(map::OutputStart);
    const auto outEnd = getNormalisedValue(map::OutputEnd);

    for (auto* p : {&rangePath, &centrePath})
    {
        p->clear();
        // The two bare starting points draw nothing, but make the path's bounds cover at least the
        // unit square.
        p->startNewSubPath(0.0f, 0.0f);
        p->startNewSubPath(1.0f, 1.0f);
    }

    // Input 0.2..0.6 and output 0..1 give lines from y 0.8 to 1 and from 0.4 to 0, and a centre
    // line from 0.6 to 0.5.
    rangePath.startNewSubPath(0.0f, 1.0f - inStart);
    rangePath.lineTo(1.0f, 1.0f - outStart);
    rangePath.startNewSubPath(0.0f, 1.0f - inEnd);
    rangePath.lineTo(1.0f, 1.0f - outEnd);

    centrePath.startNewSubPath(0.0f, 1.0f - 0.5f * (inStart + inEnd));
    centrePath.lineTo(1.0f, 1.0f - 0.5f * (outStart + outEnd));
}

void map_editor::paint(juce::Graphics& g)
{
    auto area = getLocalBounds().toFloat().reduced(4.0f);
    g.setColour(juce::Colour(0xff262626));
    g.fillRect(getLocalBounds());

    if (area.isEmpty())
        return;

    // At 256 × 100 the unit square covers 248 × 92 pixels. strokePath transforms the points before
    // stroking, so the line thickness is not stretched.
    const auto toArea = juce::AffineTransform::scale(area.getWidth(), area.getHeight()).translated(area.getTopLeft());

    g.setColour(juce::Colour(0xffaaaaaa).withAlpha(0.5f));
    g.strokePath(rangePath, juce::PathStrokeType(1.0f), toArea);
    g.setColour(juce::Colour(0xffaaaaaa));
    g.strokePath(centrePath, juce::PathStrokeType(2.0f), toArea);
}

} // namespace math
} // namespace weavenet
