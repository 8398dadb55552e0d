#pragma once

#include "core/valuetree/ChildListener.h"
#include "weavenet/node/ConnectionSourceManager.h"
#include "weavenet/node/DynamicBase.h"
#include "weavenet/node/NodeProperty.h"

#include <array>
#include <atomic>
#include <vector>

namespace weavenet
{

class NodeBase;

namespace parameter
{

/** The outputs of a node with several outputs: one slot per "SwitchTarget"
    child of the node's "SwitchTargets", their number kept in the node
    property "NumParameters" (0 to 256). */
class dynamic_list
{
public:
    static constexpr int MaxOutputs = 256;

    /** One output: its connections drive other parameters through a holder
        the node calls. */
    class MultiOutputSlot : public ConnectionSourceManager
    {
    public:
        MultiOutputSlot(NodeBase* n, juce::ValueTree switchTarget);
        ~MultiOutputSlot() override;

        void rebuildModulationConnections() override;

        juce::ValueTree switchTarget;
        juce::WeakReference<NodeBase> parentNode;
        dynamic_base_holder::Ptr output;
    };

    dynamic_list();
    ~dynamic_list();

    void initialise(NodeBase* n);
    bool rebuildMultiOutputSlots();
    int getNumParameters() const { return targets.size(); }
    void updateNumParameters(const juce::Identifier& id, const juce::var& newValue);

    /** The holder of output i, null without such a slot. */
    dynamic_base_holder* getOutput(int index) const;

    /** Sends a value to output i when it exists. */
    void call(int index, double value);

private:
    runa::valuetree::ChildListener switchListener;
    NodePropertyT<int> numParameters;
    bool rebuilding = false;
    juce::ValueTree switchTree;
    NodeBase* parentNode = nullptr;
    // written by whichever thread sends, read by the rebuild
    std::array<std::atomic<double>, MaxOutputs> lastValues{};
    std::atomic<int> numValues{0};
    juce::OwnedArray<MultiOutputSlot> targets;

    JUCE_DECLARE_WEAK_REFERENCEABLE(dynamic_list)
    JUCE_DECLARE_NON_COPYABLE(dynamic_list)
};

} // namespace parameter
} // namespace weavenet
