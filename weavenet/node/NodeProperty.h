#pragma once

#include "core/util/StoredNumber.h"
#include "core/valuetree/PropertyListener.h"

#include <functional>

namespace weavenet
{

class NodeBase;

/** A node property bound to the "Property" child of a node's "Properties"
    tree whose "ID" is the property id; the child is created with the
    default "Value" when missing. Every change of that "Value" calls the
    change callback, except a change made through storeValue(). */
class NodeProperty
{
public:
    using Callback = std::function<void(const juce::Identifier&, const juce::var&)>;

    NodeProperty(const juce::Identifier& id, const juce::var& defaultValue);
    virtual ~NodeProperty();

    void initialise(NodeBase* n);

    /** Writes the value without calling the change callback. */
    void storeValue(const juce::var& newValue, juce::UndoManager* um);

    /** Stores the change callback and, when it is not empty, calls it at once
        with "Value" and the current value, so the owner applies it there. */
    void setAdditionalCallback(const Callback& c);

    juce::var getValue() const { return currentValue; }
    juce::Identifier getId() const { return id; }
    juce::ValueTree getPropertyTree() const { return propertyTree; }
    bool isInitialised() const { return propertyTree.isValid(); }

private:
    const juce::Identifier id;
    const juce::var defaultValue;
    juce::var currentValue;
    juce::ValueTree propertyTree;
    runa::valuetree::PropertyListener valueListener;
    Callback additionalCallback;
    bool storing = false;

    JUCE_DECLARE_NON_COPYABLE(NodeProperty)
};

/** A node property read as one type. */
template <typename T>
class NodePropertyT : public NodeProperty
{
public:
    NodePropertyT(const juce::Identifier& id, const T& defaultValue) : NodeProperty(id, juce::var(defaultValue)) {}

    T getValue() const;
};

template <>
inline juce::String NodePropertyT<juce::String>::getValue() const
{
    return NodeProperty::getValue().toString();
}

template <>
inline int NodePropertyT<int>::getValue() const
{
    return runa::StoredNumber::toInt(NodeProperty::getValue());
}

template <>
inline bool NodePropertyT<bool>::getValue() const
{
    return static_cast<bool>(NodeProperty::getValue());
}

} // namespace weavenet
