#pragma once

#include "weavenet/node/NodeBase.h"

#include <functional>

namespace runa
{
class PooledUIUpdater;
}

namespace weavenet
{

/** A node that wraps a compiled node object: its parameters come from the
    object's descriptions, its editor (the extra component) from a function
    of the object, and output i of an object with several outputs connects
    through "SwitchTargets". */
class WrapperNode : public NodeBase
{
public:
    using ExtraComponentFunction = std::function<juce::Component*(void* object, runa::PooledUIUpdater* updater)>;

    WrapperNode(DspNetwork* network, juce::ValueTree nodeTree);
    ~WrapperNode() override;

    juce::Component* createComponent() override;
    juce::Rectangle<int> getPositionInCanvas(juce::Point<int> topLeft) const override;
    juce::var addModulationConnection(const juce::var& source, Parameter* target) override;
    juce::Rectangle<int> getExtraComponentBounds() const override;

    /** The wrapped object's address. */
    virtual void* getObjectPtr() const = 0;

    /** What the editor function is given (plus the editor offset): the
        object's mothernode part when it has one, else the object. */
    virtual void* getEditorObjectPtr() const { return getObjectPtr(); }

    /** Builds the parameters from the descriptions; a stored list in another
        order is reported as error 8 and matched by id. */
    void initParameterData(const ParameterDescriptionList& descriptions);

    /** The editor of the object, or null when the node type has none. */
    juce::Component* createExtraComponent() const;

    void setExtraComponentFunction(int offset, ExtraComponentFunction f);

    /** The main controller's pooled updater, null without one. */
    runa::PooledUIUpdater* getUIUpdater() const;

    /** The text error 8 reports when a stored parameter list does not match. */
    static juce::String getWrongParameterListMessage(const juce::String& nodeId, const juce::StringArray& stored,
                                                     const juce::StringArray& expected);

protected:
    ExtraComponentFunction extraComponentFunction;
    int objectOffset = 0;
    mutable int cachedExtraWidth = -1;
    mutable int cachedExtraHeight = -1;
};

} // namespace weavenet
