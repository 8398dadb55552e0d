/*
 * Builds the table that ties the names of the routing nodes to the functions creating them. Most
 * entries wrap a node class in a creator template, while the global and local cable nodes bring
 * their own createNode.
 */
#include "weavenet/nodes/routing/RoutingCreators.h"

#include "weavenet/nodes/control/Forwarder.h"
#include "weavenet/nodes/routing/DynamicCable.h"
#include "weavenet/nodes/routing/DynamicCableEditor.h"
#include "weavenet/nodes/routing/EventData.h"
#include "weavenet/nodes/routing/MidSide.h"
#include "weavenet/nodes/routing/Selector.h"
#include "weavenet/routing/DynamicMatrix.h"
#include "weavenet/routing/GlobalCableNode.h"
#include "weavenet/routing/GlobalReceiveNode.h"
#include "weavenet/routing/GlobalRoutingNodeBase.h"
#include "weavenet/routing/LocalCableBase.h"

namespace weavenet
{
namespace routing
{

namespace routing_creators_cpp
{

// For nodes that send modulation, such as the event data reader with its handleModulation(); the
// writer has none and uses the plain C::node.
template <class T>
NodeCreators::Creator modNode()
{
    return [](DspNetwork* n, juce::ValueTree d) { return NodeCreators::createModNode<T>(n, d); };
}

/** Send and receive, with the cable editor. */
template <class T>
NodeCreators::Creator cableNode()
{
    // The editor factory goes along with the node type, so send and receive get the same editor
    // class, which finds out its side by itself.
    return [](DspNetwork* n, juce::ValueTree d)
    { return NodeCreators::createNode<T>(n, d, cable::dynamic::editor::createExtraComponent); };
}

} // namespace routing_creators_cpp

std::vector<NodeCreators> RoutingCreators::getAll()
{
    using namespace routing_creators_cpp;
    using C = NodeCreators;

    // Each entry holds the name, the creator and a second creator for the polyphonic version, here
    // the 256-voice instantiation; {} means that there is none.
    return {{"matrix", C::node<dynamic_matrix>(), {}},
            {"send", cableNode<send<cable::dynamic>>(), {}},
            {"receive", cableNode<receive<cable::dynamic>>(), {}},
            {"ms_encode", C::node<ms_encode>(), {}},
            {"ms_decode", C::node<ms_decode>(), {}},
            {"public_mod", C::node<control::public_mod>(), {}},
            {"selector", C::node<selector<1>>(), C::node<selector<256>>()},
            {"global_send", GlobalSendNode::createNode, {}},
            {"global_receive", GlobalReceiveNode<1>::createNode, GlobalReceiveNode<256>::createNode},
            {"global_cable", GlobalCableNode::createNode, {}},
            {"local_cable", local_cable::createNode, {}},
            {"local_cable_unscaled", local_cable_unscaled::createNode, {}},
            {"event_data_reader", modNode<event_data_reader<1, ProcessingCheck>>(),
             modNode<event_data_reader<256, ProcessingCheck>>()},
            {"event_data_writer", C::node<event_data_writer<1, ProcessingCheck>>(),
             C::node<event_data_writer<256, ProcessingCheck>>()}};
}

} // namespace routing
} // namespace weavenet
