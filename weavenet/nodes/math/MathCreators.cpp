/*
 * Lists the creators of the math nodes. An entry holds an id and two creators, the second left
 * empty where there is only one variant; getAll builds the list anew on each call. The mono and
 * pair templates take the id from the operation type, while the last four entries spell theirs
 * out.
 */
#include "weavenet/nodes/math/MathCreators.h"

#include "weavenet/nodes/math/ComplexDataLut.h"
#include "weavenet/nodes/math/Map.h"
#include "weavenet/nodes/math/MapEditor.h"
#include "weavenet/nodes/math/NeuralNode.h"
#include "weavenet/nodes/math/OpNode.h"
#include "weavenet/wrappers/Data.h"

namespace weavenet
{
namespace math
{

namespace math_creators_cpp
{

template <class Op>
NodeCreators mono()
{
    return {Op::getId(), NodeCreators::node<OpNode<Op, 1>>(), {}};
}

// Offers the same operation with 1 and with 256 as the second template argument; mono leaves the
// second creator empty.
template <class Op>
NodeCreators pair()
{
    return {Op::getId(), NodeCreators::node<OpNode<Op, 1>>(), NodeCreators::node<OpNode<Op, 256>>()};
}

NodeBase* createMap(DspNetwork* n, juce::ValueTree d)
{
    // The lambda captures nothing: the node arrives as a void pointer, is cast to mothernode, and
    // map_editor finds the map in it by dynamic_cast.
    return NodeCreators::createNode<map>(n, d,
                                         [](void* object, runa::PooledUIUpdater* u) -> juce::Component*
                                         { return new map_editor(static_cast<mothernode*>(object), u); });
}

} // namespace math_creators_cpp

std::vector<NodeCreators> MathCreators::getAll()
{
    using namespace Operations;
    using namespace math_creators_cpp;

    using Table = wrap::data<complex_data_lut<512>, data::dynamic::table>;
    using Pack = wrap::data<complex_data_lut<0>, data::dynamic::sliderpack>;

    // table looks up at most 512 points, while pack runs over all its sliders: with 4 of them, a
    // sample of 0.5 reads the one at index 2.
    return {pair<add>(),
            mono<fill1>(),
            pair<tanh>(),
            pair<fmod>(),
            pair<mul>(),
            pair<sub>(),
            pair<div>(),
            pair<clip>(),
            mono<clear>(),
            mono<sin>(),
            mono<pi>(),
            mono<sig2mod>(),
            mono<mod2sig>(),
            mono<rect>(),
            mono<mod_inv>(),
            mono<inv>(),
            mono<abs>(),
            pair<square>(),
            pair<sqrt>(),
            pair<pow>(),
            pair<intensity>(),
            {"map", createMap, {}},
            {"table", NodeCreators::dataNode<Table>(), {}},
            {"pack", NodeCreators::dataNode<Pack>(), {}},
            {"neural", NeuralNode<1>::createNode, NeuralNode<256>::createNode}};
}

} // namespace math
} // namespace weavenet
