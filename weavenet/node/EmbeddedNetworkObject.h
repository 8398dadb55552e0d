#pragma once

#include "weavenet/hosting/ExternalData.h"
#include "weavenet/hosting/ParameterDescription.h"
#include "weavenet/network/DspNetwork.h"

#include <utility>

namespace weavenet
{

class InterpretedNodeBase;
class NodeBase;
class OpaqueNode;

/** The object an opaque node hosts for a library entry that is a whole
    network: it holds the embedded network and forwards every call of the
    node's function table to it (its compiled counterpart when that is
    enabled, else its root node). */
class EmbeddedNetworkObject
{
public:
    /** Parameters of the root beyond this many get no callback. */
    static constexpr int MaxDrivenParameters = 13;

    EmbeddedNetworkObject() = default;
    ~EmbeddedNetworkObject();

    void prepare(PrepareSpecs* specs);
    void reset();
    void process(ProcessData& d);
    void processFrame(float* frame, int numChannels);
    void handleRunaEvent(runa::RunaEvent& e);
    bool handleModulation(double& value);

    /** Kept as the latest data of its slot (type and index), and handed to
        the compiled counterpart once there is a network. */
    void setExternalData(const kolt::ExternalData& d, int index);

    /** Stores the network and hands it the data kept so far, each under its
        data object's write lock; the list stays for a network set later. */
    void setNetwork(DspNetwork* n);
    DspNetwork* getNetwork() const noexcept { return network.get(); }

    /** One description per child of the root's "Parameters"; the first 13
        move the network's current parameter handler. */
    void createParameters(ParameterDescriptionList& list);

    int getNumPendingData() const noexcept { return pending.size(); }

    /** Constructs the object in the opaque node and fills its function table:
        no description, any channel count, no data slots. */
    static EmbeddedNetworkObject* initOpaqueNode(OpaqueNode& o);

    /** Builds the node for a library entry carrying the network tree: an
        interpreted node (a modulation node when isModNode is set) whose
        embedded network is made by the parent network's holder and takes its
        shared data from the node's own data slots. */
    static NodeBase* createNode(DspNetwork* parent, juce::ValueTree nodeTree, const juce::ValueTree& networkTree,
                                bool isModNode);

    /** Shared data indices at or past this are not given slots (a node
        asking for one keeps its embedded data). */
    static constexpr int MaxDataSlotsPerType = 64;

    /** The shared data objects of one type the nodes of a network tree refer
        to: one past the highest "Index" of their data entries. */
    static int countDataSlots(const juce::ValueTree& networkTree, kolt::ExternalData::DataType t);

private:
    /** Gives the node one data slot per shared data object of the network
        tree; the slots' holder (none without slots) serves the network. */
    static kolt::ExternalDataHolder* createDataHolder(InterpretedNodeBase& node, const juce::ValueTree& networkTree);

    void setParameter(int index, double value);

    template <int Index>
    static void parameterCallback(void* o, double v)
    {
        static_cast<EmbeddedNetworkObject*>(o)->setParameter(Index, v);
    }

    juce::Array<std::pair<kolt::ExternalData, int>> pending;
    DspNetwork::Ptr network;

    JUCE_DECLARE_NON_COPYABLE(EmbeddedNetworkObject)
};

} // namespace weavenet
