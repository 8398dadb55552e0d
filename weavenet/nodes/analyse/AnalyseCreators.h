#pragma once

#include "weavenet/nodes/NodeCreators.h"

#include <vector>

namespace weavenet
{
namespace analyse
{

/** The creators of the "analyse" names in catalogue order: fft,
    oscilloscope and goniometer (mono only) and specs (one creator for both
    lists). */
struct AnalyseCreators
{
    static std::vector<NodeCreators> getAll();
};

} // namespace analyse
} // namespace weavenet
