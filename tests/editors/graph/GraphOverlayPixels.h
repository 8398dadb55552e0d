#pragma once

// Snapshots of a graph and the pixel measures the overlay tests read them with.

#include "editors/graph/DspNetworkGraph.h"
#include "editors/graph/ParameterSlider.h"
#include "tests/TemporaryFolder.h"
#include "weavenet/node/NodeBase.h"
#include "weavenet/node/Parameter.h"

#include <functional>

namespace weavenet
{
namespace test
{

struct GraphOverlayPixels
{
    /** The graph with its children, also written to a PNG of the name in the
        temporary folder. */
    static juce::Image render(DspNetworkGraph& graph, const juce::String& name)
    {
        auto image = graph.createComponentSnapshot(graph.getLocalBounds(), true, 1.0f);
        const auto png = runa::test::pictureFile(name + ".png");
        juce::FileOutputStream out(png);
        juce::PNGImageFormat().writeImageToStream(image, out);
        return image;
    }

    /** The slider of the node's parameter, or of any of its parameters. */
    static ParameterSlider* sliderOf(juce::Component& graph, const juce::String& nodeId,
                                     const juce::String& parameterId = {})
    {
        ParameterSlider* found = nullptr;
        std::function<void(juce::Component&)> visit = [&](juce::Component& c)
        {
            for (auto* child : c.getChildren())
            {
                if (auto* s = dynamic_cast<ParameterSlider*>(child))
                    if (auto* p = s->getParameter(); p != nullptr && p->getParentNode()->getId() == nodeId &&
                                                     (parameterId.isEmpty() || p->getId() == parameterId))
                        found = s;

                visit(*child);
            }
        };
        visit(graph);
        return found;
    }

    /** The brightest channel in the 3 x 3 pixels around the centre of r. */
    static int brightness(const juce::Image& img, juce::Rectangle<int> r)
    {
        int best = 0;

        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
            {
                const auto c = img.getPixelAt(r.getCentreX() + dx, r.getCentreY() + dy);
                best = juce::jmax(best, (int)c.getRed(), (int)c.getGreen(), (int)c.getBlue());
            }

        return best;
    }
};

} // namespace test
} // namespace weavenet
