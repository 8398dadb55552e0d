#pragma once

#include "weavenet/node/ConnectionSourceManager.h"
#include "weavenet/node/WrapperNode.h"

namespace weavenet
{

namespace parameter
{
class dynamic_base_holder;
}

/** A wrapper node with one modulation output: its "ModulationTargets"
    become a connection chain that the wrapped object's output holder
    drives. No chain is built before the first prepare. */
class ModulationSourceNode : public WrapperNode, public ConnectionSourceManager
{
public:
    ModulationSourceNode(DspNetwork* network, juce::ValueTree nodeTree);
    ~ModulationSourceNode() override;

    void prepare(PrepareSpecs specs) override;
    juce::var addModulationConnection(const juce::var& source, Parameter* target) override;

    /** True when the output is a 0..1 value mapped into each target's range. */
    virtual bool isUsingNormalisedRange() const = 0;

    /** The wrapped object's output holder; null here. */
    virtual parameter::dynamic_base_holder* getParameterHolder() { return nullptr; }

    void rebuildModulationConnections() override;

    juce::ValueTree getModulationTargetTree();

    bool isPrepared() const noexcept { return prepared; }

protected:
    bool prepared = false;

private:
    static juce::ValueTree getOrCreateTargets(NodeBase& n);
};

} // namespace weavenet
