#pragma once

#include "weavenet/nodes/NodeCreators.h"

#include <vector>

namespace weavenet
{
namespace envelope
{

/** The creators of the "envelope" names in catalogue order: simple_ar,
    ahdsr, voice_manager (mono only) and silent_killer. */
struct EnvelopeCreators
{
    static std::vector<NodeCreators> getAll();
};

} // namespace envelope
} // namespace weavenet
