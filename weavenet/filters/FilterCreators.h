#pragma once

#include "weavenet/nodes/NodeCreators.h"

#include <vector>

namespace weavenet
{
namespace filters
{

/** The creators of the "filters" names in catalogue order: the nine filter
    types, mono and with 256 voices, then the mono convolution reverb. */
struct FilterCreators
{
    static std::vector<NodeCreators> getAll();
};

} // namespace filters
} // namespace weavenet
