#pragma once

#include "weavenet/nodes/NodeCreators.h"

#include <vector>

namespace weavenet
{
namespace control
{

/** The creators of the "control" names: the ten combining nodes and the
    clock, timer and smoothing nodes in a mono and a poly variant, the
    others mono only. */
struct ControlCreators
{
    static std::vector<NodeCreators> getAll();
};

} // namespace control
} // namespace weavenet
