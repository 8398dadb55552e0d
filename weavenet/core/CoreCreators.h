#pragma once

#include "weavenet/nodes/NodeCreators.h"

#include <vector>

namespace weavenet
{
namespace core
{

/** The creators of the "core" names in catalogue order: players, oscillators
    and ramps, gain and smoothing, delays, the table shaper, the peak meters
    and the readers of the hosting module's modulation. */
struct CoreCreators
{
    static std::vector<NodeCreators> getAll();
};

} // namespace core
} // namespace weavenet
