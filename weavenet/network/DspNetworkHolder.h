#pragma once

#include "core/threads/ReadWriteSpinLock.h"
#include "weavenet/network/DspNetwork.h"

namespace runtime_target
{
struct connection;
}

namespace runa
{
class MainController;
}

namespace weavenet
{

/** The role of a script processor that owns networks: a list of networks
    (one of them active), the child networks nodes embed, the voice resetter
    of polyphonic processors and the network lock that separates structural
    changes from audio processing. */
class DspNetwork::Holder
{
public:
    Holder();
    virtual ~Holder();

    virtual void connectRuntimeTargets(const runtime_target::connection& c);
    virtual void disconnectRuntimeTargets(const runtime_target::connection& c);
    virtual bool isPolyphonic() const { return false; }

    DspNetwork* getOrCreate(const juce::String& id);
    DspNetwork* getOrCreate(const juce::ValueTree& networkTree);
    DspNetwork* getActiveNetwork() const { return activeNetwork.get(); }
    DspNetwork* getActiveOrDebuggedNetwork() const;
    void setActiveNetwork(DspNetwork* n);
    juce::StringArray getIdList() const;
    void saveNetworks(juce::ValueTree& state) const;
    void restoreNetworks(const juce::ValueTree& state);
    void clearAllNetworks();
    runa::ScriptParameterHandler* getCurrentParameterHandler(runa::ScriptParameterHandler* fallback) const;
    void setVoiceKiller(kolt::Types::VoiceResetter* r);
    runa::ReadWriteSpinLock& getNetworkLock() { return networkLock; }
    DspNetwork* addEmbeddedNetwork(DspNetwork* parent, const juce::ValueTree& networkTree,
                                   kolt::ExternalDataHolder* dataHolder);

    int getNumNetworks() const { return networks.size(); }
    DspNetwork* getNetwork(int index) const { return networks[index].get(); }

    /** The tree an id-only saved entry stands for: the embedded network of
        that id from the active expansion's or the project's file handler. */
    virtual juce::ValueTree getEmbeddedNetworkTree(const juce::String& id);

private:
    DspNetwork* createNetwork(const juce::ValueTree& tree);

    juce::ReferenceCountedArray<DspNetwork> embeddedNetworks;
    runa::ReadWriteSpinLock networkLock;
    juce::WeakReference<kolt::Types::VoiceResetter> voiceResetter;
    juce::WeakReference<DspNetwork> debuggedNetwork;
    juce::WeakReference<DspNetwork> activeNetwork;
    juce::ReferenceCountedArray<DspNetwork> networks;
    runa::MainController* runtimeHostController = nullptr;

    JUCE_DECLARE_WEAK_REFERENCEABLE(Holder)
    JUCE_DECLARE_NON_COPYABLE(Holder)
};

} // namespace weavenet
