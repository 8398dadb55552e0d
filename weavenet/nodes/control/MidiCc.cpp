/*
 * Decides from a node's containers and its network whether note events can reach it.
 */
#include "weavenet/nodes/control/MidiCc.h"

#include "weavenet/network/DspNetwork.h"
#include "weavenet/node/NodeBase.h"
#include "weavenet/node/PropertyIds.h"

namespace weavenet
{
namespace control
{

bool isInMidiContext(NodeBase* n)
{
    if (n == nullptr)
        return false;

    bool passedMidiChain = false;

    // The walk starts at the parent, so the node's own path does not count. It goes on to the top
    // even after a MIDI chain, because a "no_midi" container at any level outweighs the chain.
    for (auto* p = n->getParentNode(); p != nullptr; p = p->getParentNode())
    {
        const auto path = p->getValueTree()[PropertyIds::FactoryPath].toString();

        if (path.contains("no_midi"))
            return false;

        passedMidiChain = passedMidiChain || path.contains("midichain");
    }

    auto* network = n->getRootNetwork();
    return passedMidiChain || (network != nullptr && network->isPolyphonic());
}

} // namespace control
} // namespace weavenet
