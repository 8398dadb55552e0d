/*
 * Builds the table of effect nodes, pairing each name with a single-voice and a polyphonic
 * creator. withEditor() wraps a typed editor factory into a creator that works on an untyped node
 * pointer. The editors poll their node through lambdas that hold a reference to it, so the node
 * must outlive those calls.
 */
#include "weavenet/nodes/fx/FxCreators.h"

#include "weavenet/nodes/fx/Bitcrush.h"
#include "weavenet/nodes/fx/FxEditors.h"
#include "weavenet/nodes/fx/Haas.h"
#include "weavenet/nodes/fx/PhaseDelay.h"
#include "weavenet/nodes/fx/Reverb.h"
#include "weavenet/nodes/fx/SampleAndHold.h"
#include "weavenet/wrappers/IllegalPoly.h"

namespace weavenet
{
namespace fx
{

namespace fx_creators_cpp
{

/** The creator of T with an editor made from the node object. */
template <class T, class MakeEditor>
NodeCreators::Creator withEditor(MakeEditor make)
{
    // The factory is copied into both lambdas because they are called after withEditor() has
    // returned.
    return [make](DspNetwork* n, juce::ValueTree d)
    {
        // The cast relies on the pointer being the T that createNode<T>() made.
        return NodeCreators::createNode<T>(n, d,
                                           [make](void* o, runa::PooledUIUpdater* u) -> juce::Component*
                                           { return make(*static_cast<T*>(o), u); });
    };
}

// Shared by the plain and the wrapped reverb; the caller takes over the new editor.
reverb_editor* makeReverbEditor(reverb& r, runa::PooledUIUpdater* u)
{
    return new reverb_editor([&r] { return reverb_editor::Settings{r.getDamping(), r.getWidth(), r.getSize()}; }, u);
}

NodeCreators sampleAndHold()
{
    // A generic lambda, so one factory serves both voice counts.
    auto make = [](auto& node, runa::PooledUIUpdater* u)
    {
        // The editor shows voice 0, also for the polyphonic node.
        return new sampleandhold_editor(
            [&node] { return node.voices.getVoice(0).holdLength.load(std::memory_order_relaxed); }, u);
    };

    return {"sampleandhold", withEditor<sampleandhold<1>>(make), withEditor<sampleandhold<256>>(make)};
}

NodeCreators bitcrusher()
{
    auto make = [](auto& node, runa::PooledUIUpdater* u) {
        return new bitcrush_editor(
            [&node] {
                // getBitDepth() without an argument reads voice 0.
                return bitcrush_editor::Settings{node.getBitDepth(), node.isBipolar()};
            },
            u);
    };

    return {"bitcrush", withEditor<bitcrush<1>>(make), withEditor<bitcrush<256>>(make)};
}

NodeCreators phaseDelay()
{
    auto make = [](auto& node, runa::PooledUIUpdater* u)
    {
        return new phase_delay_editor(
            [&node] { return node.voices.getVoice(0).frequency.load(std::memory_order_relaxed); }, u);
    };

    return {"phase_delay", withEditor<phase_delay<1>>(make), withEditor<phase_delay<256>>(make)};
}

} // namespace fx_creators_cpp

std::vector<NodeCreators> FxCreators::getAll()
{
    using namespace fx_creators_cpp;
    using C = NodeCreators;

    // The wrapped reverb is a different type, so its factory reaches through p.obj to the reverb
    // inside.
    return {{"reverb", withEditor<reverb>(makeReverbEditor),
             withEditor<wrap::illegal_poly<reverb>>([](wrap::illegal_poly<reverb>& p, runa::PooledUIUpdater* u)
                                                    { return makeReverbEditor(p.obj, u); })},
            sampleAndHold(),
            bitcrusher(),
            {"haas", C::nodeWithoutEditor<haas<1>>(), C::nodeWithoutEditor<haas<256>>()},
            phaseDelay()};
}

} // namespace fx
} // namespace weavenet
