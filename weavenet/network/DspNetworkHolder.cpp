/*
 * Keeps the networks of a script processor in a reference-counted list and points weakly at the
 * one that is active. Asking for a network by id or tree reuses a match or builds a new one, and
 * every build registers the network in the list and makes it active. Saving copies the network
 * trees into one child of the processor state; restoring empties the list and builds again from
 * that child. Networks embedded by nodes live in a separate list and take no part in lookup,
 * saving or activation.
 */
#include "weavenet/network/DspNetworkHolder.h"

#include "frontend/MainController.h"
#include "frontend/SampleManager.h"
#include "modules/core/Processor.h"
#include "resources/expansions/Expansion.h"
#include "resources/expansions/ExpansionHandler.h"
#include "resources/files/FrontendHandler.h"
#include "scripting/objects/ProcessorWithScriptingContent.h"
#include "weavenet/kolt/VoiceResetter.h"
#include "weavenet/node/PropertyIds.h"

namespace weavenet
{

DspNetwork::Holder::Holder()
{
    networkLock.setEnabled(true);
}

DspNetwork::Holder::~Holder()
{
    // The host holds a callback that captures this object, so it has to be unregistered before any
    // member it uses is torn down.
    if (runtimeHostController != nullptr)
        runtimeHostController->removeRuntimeTargetHost(this);

    // Weak references to this holder turn null here, before the networks go, so code run by their
    // destructors cannot reach a half-destroyed holder through one.
    masterReference.clear();
    clearAllNetworks();
    debuggedNetwork = nullptr;
    voiceResetter = nullptr;
    embeddedNetworks.clear();
}

void DspNetwork::Holder::connectRuntimeTargets(const runtime_target::connection& c)
{
    if (auto* n = getActiveNetwork())
        for (auto* node : n->nodes)
            node->connectToRuntimeTarget(true, c);
}

void DspNetwork::Holder::disconnectRuntimeTargets(const runtime_target::connection& c)
{
    if (auto* n = getActiveNetwork())
        for (auto* node : n->nodes)
            node->connectToRuntimeTarget(false, c);
}

DspNetwork* DspNetwork::Holder::createNetwork(const juce::ValueTree& tree)
{
    // The holder is one base of a larger object, so this casts across to the processor side. It
    // gives null for a holder that is no script processor, which then skips the runtime target
    // registration.
    auto* sp = dynamic_cast<runa::ProcessorWithScriptingContent*>(this);
    DspNetwork::Ptr n = new DspNetwork(sp, tree, isPolyphonic());

    // the active network's nodes hear of cables made after they were built
    if (sp != nullptr && runtimeHostController == nullptr)
    {
        if (auto* mc = sp->getMainController())
        {
            // The stored pointer marks the registration as done, so later networks don't register
            // again, and it tells the destructor where to unregister.
            runtimeHostController = mc;
            mc->addRuntimeTargetHost(this,
                                     [this](bool add, const runtime_target::connection& c)
                                     {
                                         if (add)
                                             connectRuntimeTargets(c);
                                         else
                                             disconnectRuntimeTargets(c);
                                     });
        }
    }

    if (auto* r = voiceResetter.get(); r != nullptr && n->isPolyphonic())
        n->setVoiceKiller(r);

    // The list takes the owning reference. Adding must come before activation and before the local
    // pointer ends, because the active pointer is weak and the caller gets a raw one.
    networks.add(n.get());
    setActiveNetwork(n.get());
    return n.get();
}

DspNetwork* DspNetwork::Holder::getOrCreate(const juce::String& id)
{
    for (auto* n : networks)
    {
        if (n->getValueTree()[PropertyIds::ID].toString() == id)
        {
            setActiveNetwork(n);
            return n;
        }
    }

    // An unknown id gets the smallest usable tree: for "synth", a network with that id holding one
    // container.chain root node, also called "synth".
    juce::ValueTree tree(PropertyIds::Network);
    tree.setProperty(PropertyIds::ID, id, nullptr);
    juce::ValueTree root(PropertyIds::Node);
    root.setProperty(PropertyIds::FactoryPath, "container.chain", nullptr);
    root.setProperty(PropertyIds::ID, id, nullptr);
    tree.addChild(root, -1, nullptr);

    return createNetwork(tree);
}

DspNetwork* DspNetwork::Holder::getOrCreate(const juce::ValueTree& networkTree)
{
    const auto id = networkTree[PropertyIds::ID].toString();

    // A match is returned as it is, without becoming active, unlike in the overload that takes an
    // id.
    for (auto* n : networks)
        if (n->getValueTree()[PropertyIds::ID].toString() == id)
            return n;

    return createNetwork(networkTree);
}

DspNetwork* DspNetwork::Holder::getActiveOrDebuggedNetwork() const
{
    if (auto* n = activeNetwork.get())
        return n;

    return debuggedNetwork.get();
}

void DspNetwork::Holder::setActiveNetwork(DspNetwork* n)
{
    runa::ReadWriteSpinLock::ScopedWriteLock sl(networkLock);
    activeNetwork = n;

    // The count is read after the switch, with the lock still held. Clamping at zero matters
    // because -1 cast to 16 unsigned bits would become 65535.
    if (auto* p = dynamic_cast<runa::Processor*>(this))
        p->getDispatcher().setNumAttributes(static_cast<std::uint16_t>(juce::jmax(0, p->getNumParameters())));
}

juce::StringArray DspNetwork::Holder::getIdList() const
{
    juce::StringArray l;

    for (auto* n : networks)
        l.add(n->getValueTree()[PropertyIds::ID].toString());

    return l;
}

void DspNetwork::Holder::saveNetworks(juce::ValueTree& state) const
{
    if (networks.isEmpty())
        return;

    juce::ValueTree v(PropertyIds::Networks);

    // A tree can have only one parent, so the state receives copies and later edits to a network
    // don't reach it.
    for (auto* n : networks)
        v.addChild(n->getValueTree().createCopy(), -1, nullptr);

    state.addChild(v, -1, nullptr);
}

juce::ValueTree DspNetwork::Holder::getEmbeddedNetworkTree(const juce::String& id)
{
    auto* sp = dynamic_cast<runa::ProcessorWithScriptingContent*>(this);
    auto* mc = sp != nullptr ? sp->getMainController() : nullptr;

    if (mc == nullptr)
        return {};

    // A current expansion decides alone: its answer is returned even when invalid, without trying
    // the project.
    if (auto* eh = mc->getExpansionHandlerIfAlive())
        if (auto* e = eh->getCurrentExpansion())
            return e->getEmbeddedNetwork(id);

    return mc->getSampleManager().getProjectHandler().getEmbeddedNetwork(id);
}

void DspNetwork::Holder::restoreNetworks(const juce::ValueTree& state)
{
    auto saved = state.getChildWithName(PropertyIds::Networks);

    // State without saved networks leaves the present ones in place.
    if (!saved.isValid())
        return;

    clearAllNetworks();

    for (auto entry : saved)
    {
        auto tree = entry;

        if (tree.getNumChildren() == 0)
        {
            auto embedded = getEmbeddedNetworkTree(tree[PropertyIds::ID].toString());

            // an entry nothing can supply restores as an empty network
            if (embedded.isValid() && embedded.getNumChildren() > 0)
                tree = embedded;
        }

        // The copy keeps the network's edits out of the saved state. Each build activates its
        // network, so after restoring A, B and C, C is active.
        createNetwork(tree.createCopy());
    }
}

void DspNetwork::Holder::clearAllNetworks()
{
    juce::ReferenceCountedArray<DspNetwork> old;

    {
        // Only the swap happens under the lock. The old networks are destroyed after it is
        // released, last one first, so their destructors don't hold up readers.
        runa::ReadWriteSpinLock::ScopedWriteLock sl(networkLock);
        old.swapWith(networks);
        networks.clear();
        activeNetwork = nullptr;
    }

    for (int i = old.size() - 1; i >= 0; --i)
        old.remove(i);
}

runa::ScriptParameterHandler*
DspNetwork::Holder::getCurrentParameterHandler(runa::ScriptParameterHandler* fallback) const
{
    if (auto* n = getActiveOrDebuggedNetwork(); n != nullptr && n->isForwardingControlsToParameters())
        return n->getParameterHandler();

    return fallback;
}

void DspNetwork::Holder::setVoiceKiller(kolt::Types::VoiceResetter* r)
{
    if (!isPolyphonic())
        return;

    // Kept for networks created later, since the resetter may arrive before there is an active
    // network.
    voiceResetter = r;

    if (auto* n = getActiveNetwork())
        n->setVoiceKiller(r);
}

DspNetwork* DspNetwork::Holder::addEmbeddedNetwork(DspNetwork* parent, const juce::ValueTree& networkTree,
                                                   kolt::ExternalDataHolder* dataHolder)
{
    // Without a parent the network has no script processor and is monophonic.
    DspNetwork::Ptr n = new DspNetwork(parent != nullptr ? parent->getScriptProcessor() : nullptr, networkTree,
                                       parent != nullptr && parent->isPolyphonic(), dataHolder);
    embeddedNetworks.add(n.get());
    n->setParentNetwork(parent);
    return n.get();
}

} // namespace weavenet
