/*
 * Binds the analyser names to creators that pair a data node holding a display buffer with the
 * component that draws it, and adds the specs node, which brings its own creator.
 */
#include "weavenet/nodes/analyse/AnalyseCreators.h"

#include "weavenet/nodes/analyse/SpecNode.h"
#include "weavenet/templates/AnalyseBase.h"
#include "weavenet/templates/AnalyserDisplays.h"
#include "weavenet/templates/AnalyserHelpers.h"
#include "weavenet/wrappers/Data.h"

namespace weavenet
{
namespace analyse
{

namespace analyse_creators_cpp
{

template <class H>
using analyser = wrap::data<analyse_base<H>, data::dynamic::displaybuffer>;

} // namespace analyse_creators_cpp

std::vector<NodeCreators> AnalyseCreators::getAll()
{
    using namespace analyse_creators_cpp;
    using C = NodeCreators;

    // The empty third field leaves the poly creator unset, which marks a name as mono only; specs
    // fills both with one function.
    return {{"fft", C::displayNode<analyser<Helpers::FFT>, ui::simple_fft_display>(), {}},
            {"oscilloscope", C::displayNode<analyser<Helpers::Oscilloscope>, ui::simple_osc_display>(), {}},
            {"goniometer", C::displayNode<analyser<Helpers::GonioMeter>, ui::simple_gon_display>(), {}},
            {"specs", SpecNode::createNode, SpecNode::createNode}};
}

} // namespace analyse
} // namespace weavenet
