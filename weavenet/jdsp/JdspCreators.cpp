/*
 * Builds the table that maps each node name to a monophonic and a polyphonic creator. Nodes that
 * show data are wrapped so that a filter or display buffer object is attached to them.
 */
#include "weavenet/jdsp/JdspCreators.h"

#include "weavenet/jdsp/JChorus.h"
#include "weavenet/jdsp/JCompressor.h"
#include "weavenet/jdsp/JDelayBase.h"
#include "weavenet/jdsp/JLinkwitzRiley.h"
#include "weavenet/wrappers/Data.h"
#include "weavenet/wrappers/IllegalPoly.h"

namespace weavenet
{
namespace jdsp
{

namespace jdsp_creators_cpp
{

namespace I = juce::dsp::DelayLineInterpolationTypes;

// One template serves the three delay nodes, which differ in their interpolation type and name;
// the second creator gives each of them 256 voices.
template <class Interpolation>
NodeCreators delay(const char* name)
{
    using Line = juce::dsp::DelayLine<float, Interpolation>;
    return {name, NodeCreators::nodeWithoutEditor<jdelay_base<Line, 1>>(),
            NodeCreators::nodeWithoutEditor<jdelay_base<Line, 256>>()};
}

using displayed = data::dynamic::displaybuffer;

} // namespace jdsp_creators_cpp

std::vector<NodeCreators> JdspCreators::getAll()
{
    using namespace jdsp_creators_cpp;
    using C = NodeCreators;

    // The crossover has an empty polyphonic creator because it holds a single voice. For the
    // compressor the data wrapper stays outermost, around illegal_poly.
    return {{"jchorus", C::nodeWithoutEditor<jchorus>(), C::nodeWithoutEditor<wrap::illegal_poly<jchorus>>()},
            {"jlinkwitzriley",
             C::dataNode<wrap::data<jlinkwitzriley, data::pimpl::dynamicT<runa::FilterDataObject>>>(),
             {}},
            delay<I::Linear>("jdelay"),
            delay<I::Thiran>("jdelay_thiran"),
            delay<I::Lagrange3rd>("jdelay_cubic"),
            {"jcompressor", C::dataModNode<wrap::data<jcompressor, displayed>>(),
             C::dataModNode<wrap::data<wrap::illegal_poly<jcompressor>, displayed>>()},
            {"jpanner", C::nodeWithoutEditor<jpanner<1>>(), C::nodeWithoutEditor<jpanner<256>>()}};
}

} // namespace jdsp
} // namespace weavenet
