/*
 * Instantiates the filter node template explicitly for nine sub-types, each with 1 and with 256
 * voices, so the code of its members is generated in this translation unit.
 */
#include "weavenet/filters/FilterNodeBase.h"

#include "modules/dsp/LadderSubType.h"
#include "modules/dsp/LinkwitzRiley.h"
#include "modules/dsp/MoogFilterSubType.h"
#include "modules/dsp/PhaseAllpassSubType.h"
#include "modules/dsp/RingmodFilterSubType.h"
#include "modules/dsp/SimpleOnePoleSubType.h"
#include "modules/dsp/StateVariableEqSubType.h"
#include "modules/dsp/StateVariableFilterSubType.h"
#include "modules/dsp/StaticBiquadSubType.h"

namespace weavenet
{
namespace filters
{

// the eighteen nodes of the "filters" family: each sub-type mono and with 256 voices
#define RUNA_FILTER_NODE(SubType)                                                                                      \
    template class FilterNodeBase<runa::MultiChannelFilter<runa::SubType>, 1>;                                         \
    template class FilterNodeBase<runa::MultiChannelFilter<runa::SubType>, 256>;

// Expands to two instantiations over runa::MultiChannelFilter<runa::SimpleOnePoleSubType>, one
// with 1 voice and one with 256. Explicit instantiation also compiles member functions that nobody
// calls, so a sub-type must offer everything the template's non-template members use.
RUNA_FILTER_NODE(SimpleOnePoleSubType)
RUNA_FILTER_NODE(StateVariableFilterSubType)
RUNA_FILTER_NODE(StateVariableEqSubType)
RUNA_FILTER_NODE(StaticBiquadSubType)
RUNA_FILTER_NODE(LadderSubType)
RUNA_FILTER_NODE(RingmodFilterSubType)
RUNA_FILTER_NODE(MoogFilterSubType)
RUNA_FILTER_NODE(PhaseAllpassSubType)
RUNA_FILTER_NODE(LinkwitzRiley)

#undef RUNA_FILTER_NODE

} // namespace filters
} // namespace weavenet
