#pragma once

#include "weavenet/nodes/NodeCreators.h"

#include <vector>

namespace weavenet
{
namespace dynamics
{

/** The creators of the "dynamics" names in catalogue order: gate, comp,
    limiter, updown_comp (the four refused in a polyphonic network) and the
    envelope follower. */
struct DynamicsCreators
{
    static std::vector<NodeCreators> getAll();
};

} // namespace dynamics
} // namespace weavenet
