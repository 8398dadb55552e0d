#pragma once

#include "weavenet/nodes/NodeCreators.h"

#include <vector>

namespace weavenet
{
namespace fx
{

/** The creators of the "fx" names in catalogue order: reverb (refused in a
    polyphonic network), sample and hold, bit crusher, Haas delay and phase
    delay. */
struct FxCreators
{
    static std::vector<NodeCreators> getAll();
};

} // namespace fx
} // namespace weavenet
