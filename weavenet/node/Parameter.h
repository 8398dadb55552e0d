#pragma once

#include "core/valuetree/PropertyListener.h"
#include "core/valuetree/RemoveListener.h"
#include "scripting/objects/ScriptingObject.h"
#include "weavenet/node/DynamicBase.h"

namespace weavenet
{

class NodeBase;

/** The object behind one "Parameter" tree of a node: a value written into
    the tree reaches the node's run-time target synchronously on the writing
    thread, a range written into the tree reaches the target's range, and a
    value sent with setValueAsync() reaches the target for all voices without
    touching the tree. */
class Parameter : public runa::ConstScriptingObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<Parameter>;

    Parameter(NodeBase* parent, const juce::ValueTree& parameterTree);
    ~Parameter() override;

    juce::Identifier objectTypeId() const override { return "Parameter"; }

    juce::String getId() const;
    double getValue() const;
    void setValueAsync(double value);
    void storeValueInTree(double value);

    /** Installs a new run-time target (null is allowed), under the network
        lock while the network is prepared and the node is part of it. */
    virtual void setDynamicParameter(parameter::dynamic_base::Ptr newTarget);
    parameter::dynamic_base::Ptr getDynamicParameter() const { return dynamicParameter; }

    juce::var getRangeObject() const;
    void setRangeFromObject(const juce::var& object);
    void setRangeProperty(const juce::String& id, const juce::var& value);

    bool isProbed() const noexcept { return probed; }
    void setProbed(bool shouldBeProbed) noexcept { probed = shouldBeProbed; }

    const juce::StringArray& getValueNames() const { return valueNames; }
    void setValueNames(const juce::StringArray& names) { valueNames = names; }

    //==========================================================================
    // Connections that drive the parameter

    juce::ValueTree getConnectionSourceTree(bool forceSearch);

    /** The remembered source while it is still part of the network (an undo
        can take it out), else the result of a search. */
    juce::ValueTree findConnectionSourceTree();
    juce::var addConnectionFrom(const juce::var& source);
    bool matchesConnectionTree(const juce::ValueTree& t) const;
    juce::Array<Parameter*> getConnectedMacroParameters() const;

    NodeBase* getParentNode() const noexcept { return parent; }
    juce::ValueTree getTreeData() const { return data; }

protected:
    juce::StringArray valueNames;
    NodeBase* parent;
    juce::ValueTree data;

private:
    bool probed = false;
    parameter::dynamic_base::Ptr dynamicParameter;
    juce::ValueTree connectionSourceTree;
    runa::valuetree::PropertyListener rangeListener;
    runa::valuetree::PropertyListener valueListener;
    runa::valuetree::RemoveListener removeListener;

    JUCE_DECLARE_WEAK_REFERENCEABLE(Parameter)
    JUCE_DECLARE_NON_COPYABLE(Parameter)
};

} // namespace weavenet
