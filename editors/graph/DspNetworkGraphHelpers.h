#pragma once

#include "editors/graph/DspNetworkGraph.h"

namespace runa
{
class ZoomableViewport;
}

namespace weavenet
{

/** Helpers the graph's source files share. */
namespace dsp_network_graph_cpp
{
runa::ZoomableViewport* findViewport(juce::Component& c);
juce::Array<NodeBase*> getSelection(DspNetworkGraph& g);
} // namespace dsp_network_graph_cpp

} // namespace weavenet
