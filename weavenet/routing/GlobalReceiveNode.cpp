/*
 * Mixes a global signal into the node's own audio. prepare sizes the voice data and resets the
 * read positions, a note-on sets the start position of a voice, and process pulls from there and
 * keeps the position that pull returns. The gain is written by the parameter and read by
 * processing through relaxed accesses.
 */
#include "weavenet/routing/GlobalReceiveNode.h"

#include "core/events/RunaEvent.h"
#include "core/util/RelaxedFloatAccess.h"
#include "frontend/MainController.h"
#include "weavenet/network/DspNetwork.h"
#include "weavenet/templates/NodePropertyRegistry.h"

#include <cmath>

namespace weavenet
{
namespace routing
{

template <int NV>
GlobalReceiveNode<NV>::GlobalReceiveNode(DspNetwork* n, juce::ValueTree d) : GlobalRoutingNodeBase(n, d)
{
    NodePropertyRegistry::addNodeId("global_receive", "UncompileableNode");

    for (auto& g : gain)
        g = 1.0f;

    // Runs in this constructor's body, where virtual calls already reach this class's overrides,
    // such as createInternalParameterList.
    initialiseNode();
}

template <int NV>
ParameterDescriptionList GlobalReceiveNode<NV>::createInternalParameterList()
{
    ParameterDescription d("Value", runa::ParameterRange(0.0, 1.0));
    d.defaultValue = 1.0f;
    d.setCallback<GlobalReceiveNode, &GlobalReceiveNode::setGain>(*this);
    return {d};
}

template <int NV>
void GlobalReceiveNode<NV>::setGain(double v)
{
    // read by the audio thread while another thread writes
    for (auto& g : gain)
        runa::RelaxedFloatAccess::store(&g, static_cast<float>(v));
}

template <int NV>
float GlobalReceiveNode<NV>::getMeterGain() const
{
    return const_cast<PolyData<float, NV>&>(gain).get();
}

template <int NV>
void GlobalReceiveNode<NV>::prepare(PrepareSpecs specs)
{
    GlobalRoutingNodeBase::prepare(specs);
    gain.prepare(specs);
    readOffset.prepare(specs);
    // Comes after readOffset.prepare, so the positions that are zeroed are those of the new setup.
    reset();
}

template <int NV>
void GlobalReceiveNode<NV>::reset()
{
    for (auto& o : readOffset)
        o = 0;
}

template <int NV>
void GlobalReceiveNode<NV>::process(ProcessData& data)
{
    // A try-lock, so the audio thread does not wait for a connection change; that block gets
    // nothing added.
    runa::ReadWriteSpinLock::ScopedTryReadLock sl(lock);

    if (!sl.isLocked() || currentSignal == nullptr || isBypassed())
        return;

    // a mismatching signal leaves the block as it is
    const auto s = currentSignal->getSpecs();

    if (s.sampleRate != lastSpecs.sampleRate || currentSignal->getBufferSize() < lastSpecs.blockSize ||
        s.numChannels != lastSpecs.numChannels)
        return;

    auto& offset = readOffset.get();
    offset = currentSignal->pull(data, runa::RelaxedFloatAccess::load(&gain.get()), offset);
}

template <int NV>
void GlobalReceiveNode<NV>::handleRunaEvent(runa::RunaEvent& e)
{
    // The one-voice form has no start positions for notes and goes on from its last one.
    if (NV == 1 || !e.isNoteOn())
        return;

    double hostRate = 0.0;

    if (auto* network = getRootNetwork())
        if (auto* mc = network->getMainController())
            hostRate = mc->getProcessingSampleRate();

    // Scales the time stamp to this node's rate: with 48000 outside and 96000 here the ratio is 2,
    // and stamp 100 becomes position 200. An unknown rate gives 1.
    const auto ratio = hostRate > 0.0 && lastSpecs.sampleRate > 0.0 ? lastSpecs.sampleRate / hostRate : 1.0;
    readOffset.get() = static_cast<int>(std::round(e.getTimeStamp() * ratio));
}

template class GlobalReceiveNode<1>;
template class GlobalReceiveNode<256>;

} // namespace routing
} // namespace weavenet
