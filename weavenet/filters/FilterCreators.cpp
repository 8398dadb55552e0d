/*
 * Lists the creators of the filter nodes. Nine filters share one template that pairs a monophonic
 * with a polyphonic version, while the convolution is added by hand with an audio file slot.
 */
#include "weavenet/filters/FilterCreators.h"

#include "modules/dsp/LadderSubType.h"
#include "modules/dsp/LinkwitzRiley.h"
#include "modules/dsp/MoogFilterSubType.h"
#include "modules/dsp/PhaseAllpassSubType.h"
#include "modules/dsp/RingmodFilterSubType.h"
#include "modules/dsp/SimpleOnePoleSubType.h"
#include "modules/dsp/StateVariableEqSubType.h"
#include "modules/dsp/StateVariableFilterSubType.h"
#include "modules/dsp/StaticBiquadSubType.h"
#include "weavenet/filters/Convolution.h"
#include "weavenet/filters/FilterNodeBase.h"
#include "weavenet/wrappers/Data.h"

namespace weavenet
{
namespace filters
{

namespace filter_creators_cpp
{

// The node for one filter type and voice count, wrapped so that it also carries a filter data
// object.
template <class SubType, int NV>
using filterNode =
    wrap::data<FilterNodeBase<runa::MultiChannelFilter<SubType>, NV>, data::pimpl::dynamicT<runa::FilterDataObject>>;

// The name comes from the filter type itself, so changing that static id renames the node. The
// first creator is built for 1 voice, the second for 256.
template <class SubType>
NodeCreators filter()
{
    return {SubType::getStaticId().toString(), NodeCreators::dataNode<filterNode<SubType, 1>>(),
            NodeCreators::dataNode<filterNode<SubType, 256>>()};
}

} // namespace filter_creators_cpp

// The empty last entry of the convolution means that it has no polyphonic creator. A new filter
// type needs a static id and a line here.
std::vector<NodeCreators> FilterCreators::getAll()
{
    using namespace filter_creators_cpp;

    return {filter<runa::SimpleOnePoleSubType>(),
            filter<runa::StateVariableFilterSubType>(),
            filter<runa::StateVariableEqSubType>(),
            filter<runa::StaticBiquadSubType>(),
            filter<runa::LadderSubType>(),
            filter<runa::RingmodFilterSubType>(),
            filter<runa::MoogFilterSubType>(),
            filter<runa::PhaseAllpassSubType>(),
            filter<runa::LinkwitzRiley>(),
            {"convolution", NodeCreators::dataNode<wrap::data<convolution, data::dynamic::audiofile>>(), {}}};
}

} // namespace filters
} // namespace weavenet
