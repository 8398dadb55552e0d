#pragma once

#include "weavenet/nodes/NodeCreators.h"

#include <vector>

namespace weavenet
{
namespace jdsp
{

/** The creators of the "jdsp" names in catalogue order: chorus, crossover,
    the three delay lines, compressor and panner. Chorus and compressor
    refuse a polyphonic network. */
struct JdspCreators
{
    static std::vector<NodeCreators> getAll();
};

} // namespace jdsp
} // namespace weavenet
