#pragma once

#include "weavenet/nodes/NodeCreators.h"

#include <vector>

namespace weavenet
{
namespace routing
{

/** The creators of the "routing" names: the channel nodes (matrix,
    selector, mid-side), send and receive, the public modulation slot, the
    global and local cables and the event data nodes. */
struct RoutingCreators
{
    static std::vector<NodeCreators> getAll();
};

} // namespace routing
} // namespace weavenet
