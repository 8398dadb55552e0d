/*
 * Builds the creator list of the dynamics nodes, each entry holding a name, a creator for the
 * monophonic network and one for the polyphonic. Every node is wrapped in wrap::data with a
 * display buffer. Gate, comp and limiter share one template, while updown_comp brings its own
 * editor through updownNode.
 */
#include "weavenet/nodes/dynamics/DynamicsCreators.h"

#include "weavenet/dynamics/DynamicsWrapper.h"
#include "weavenet/dynamics/EnvelopeFollower.h"
#include "weavenet/nodes/dynamics/UpdownEditor.h"
#include "weavenet/wrappers/Data.h"
#include "weavenet/wrappers/IllegalPoly.h"

namespace weavenet
{
namespace dynamics
{

namespace dynamics_creators_cpp
{

using displayed = data::dynamic::displaybuffer;

template <class N>
using mono = wrap::data<N, displayed>;

// The order of the layers matters: the data wrapper stays outermost, so a refused node still has
// its display buffer.
template <class N>
using refused = wrap::data<wrap::illegal_poly<N>, displayed>;

template <class P>
NodeCreators processor(const char* name)
{
    return {name, NodeCreators::dataModNode<mono<dynamics_wrapper<P>>>(),
            NodeCreators::dataModNode<refused<dynamics_wrapper<P>>>()};
}

template <class W, class GetNode>
NodeCreators::Creator updownNode(GetNode get)
{
    return [get](DspNetwork* n, juce::ValueTree d)
    {
        auto editor = [get](void* o, runa::PooledUIUpdater* u) -> juce::Component*
        { return new updown_editor(get(*static_cast<W*>(o)), u); };

        return NodeCreators::createModNode<W>(n, d, editor);
    };
}

} // namespace dynamics_creators_cpp

std::vector<NodeCreators> DynamicsCreators::getAll()
{
    using namespace dynamics_creators_cpp;
    using C = NodeCreators;

    return {processor<runa::SimpleGate>("gate"),
            processor<runa::SimpleCompressor>("comp"),
            processor<runa::SimpleLimiter>("limiter"),
            {"updown_comp", updownNode<mono<updown_comp>>([](mono<updown_comp>& w) { return &w.obj; }),
             updownNode<refused<updown_comp>>([](refused<updown_comp>& w) { return &w.obj.obj; })},
            {"envelope_follower", C::dataModNode<mono<envelope_follower<1>>>(),
             C::dataModNode<mono<envelope_follower<256>>>()}};
}

} // namespace dynamics
} // namespace weavenet
