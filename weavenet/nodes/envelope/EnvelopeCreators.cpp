/*
 * Builds the creator list of the envelope nodes and ties each one to its editor. simple_ar and
 * ahdsr are modulation nodes wrapped with a display buffer, whose editors reach through the
 * wrapper to the node. voice_manager and silent_killer are plain nodes that share one editor. The
 * editor lambdas get an untyped pointer, so each must be paired with the type its node was created
 * with.
 */
#include "weavenet/nodes/envelope/EnvelopeCreators.h"

#include "weavenet/nodes/envelope/Ahdsr.h"
#include "weavenet/nodes/envelope/EnvelopeDisplays.h"
#include "weavenet/nodes/envelope/SilentKiller.h"
#include "weavenet/nodes/envelope/SimpleAr.h"
#include "weavenet/nodes/envelope/VoiceManager.h"
#include "weavenet/wrappers/Data.h"

namespace weavenet
{
namespace envelope
{

namespace envelope_creators_cpp
{

using displayed = data::dynamic::displaybuffer;

template <int NV>
using ahdsrNode = wrap::data<ahdsr<NV, parameter::dynamic_list>, displayed>;

template <int NV>
using arNode = wrap::data<simple_ar<NV, parameter::dynamic_list>, displayed>;

template <class W>
NodeCreators::Creator ahdsrCreator()
{
    return [](DspNetwork* n, juce::ValueTree d)
    {
        auto editor = [](void* o, runa::PooledUIUpdater* u) -> juce::Component*
        {
            // The display needs both parts of the wrapper: the envelope for its settings and the
            // slot that holds its display buffer.
            auto* w = static_cast<W*>(o);
            return new dynamic::ahdsr_display(&w->obj, &w->slot, u);
        };

        return NodeCreators::createModNode<W>(n, d, editor);
    };
}

template <class W>
NodeCreators::Creator arCreator()
{
    return [](DspNetwork* n, juce::ValueTree d)
    {
        auto editor = [](void* o, runa::PooledUIUpdater* u) -> juce::Component*
        {
            // The display keeps calling the functions below, possibly after the node is deleted,
            // so they hold a weak reference and not the pointer.
            juce::WeakReference<mothernode> node(&static_cast<W*>(o)->obj);

            // The cast keeps null as null, which is why each function tests the result and falls
            // back to 0 or false.
            auto get = [node] { return static_cast<typename W::NodeType*>(node.get()); };

            dynamic::env_display::Source s;
            s.displayValue = [get](int i) { return get() != nullptr ? get()->getDisplayValue(i) : 0.0; };
            // Value and gate come from voice 0 in the polyphonic form too, so the display follows
            // that one voice.
            s.value = [get] { return get() != nullptr ? get()->getVoiceState(0).value : 0.0f; };
            s.gate = [get] { return get() != nullptr && get()->getVoiceState(0).targetValue == 1.0f; };
            return new dynamic::env_display(&static_cast<W*>(o)->obj, std::move(s), u);
        };

        return NodeCreators::createModNode<W>(n, d, editor);
    };
}

template <class T>
NodeCreators::Creator voiceEditorNode()
{
    return [](DspNetwork* n, juce::ValueTree d)
    {
        // These nodes have no data wrapper, and the object is recovered with fromHostPointer
        // instead of a cast to W.
        auto editor = [](void* o, runa::PooledUIUpdater* u) -> juce::Component*
        { return new voice_manager_base::editor(NodeCreators::fromHostPointer<T>(o), u); };

        return NodeCreators::createNode<T>(n, d, editor);
    };
}

} // namespace envelope_creators_cpp

std::vector<NodeCreators> EnvelopeCreators::getAll()
{
    using namespace envelope_creators_cpp;

    // The first creator is the monophonic form, the second the one with 256 voices. The empty
    // braces leave voice_manager without a polyphonic creator.
    return {{"simple_ar", arCreator<arNode<1>>(), arCreator<arNode<256>>()},
            {"ahdsr", ahdsrCreator<ahdsrNode<1>>(), ahdsrCreator<ahdsrNode<256>>()},
            {"voice_manager", voiceEditorNode<voice_manager>(), {}},
            {"silent_killer", voiceEditorNode<silent_killer<1>>(), voiceEditorNode<silent_killer<256>>()}};
}

} // namespace envelope
} // namespace weavenet
