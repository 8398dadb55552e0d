#pragma once

#include "weavenet/nodes/NodeCreators.h"

#include <vector>

namespace weavenet
{
namespace math
{

/** The creators of the "math" names: the 21 operators (mono, and poly for
    the eleven with per-voice operands), "map", "table", "pack" and
    "neural". */
struct MathCreators
{
    static std::vector<NodeCreators> getAll();
};

} // namespace math
} // namespace weavenet
