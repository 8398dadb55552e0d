#pragma once

#include "weavenet/hosting/ParameterRange.h"

#include <juce_core/juce_core.h>

#include <cstdint>

namespace juce
{
class ValueTree;
}

namespace weavenet
{

/** The compact, fixed-size description of one parameter that a compiled node
    hands to its host inside an opaque node: index, short id, float range,
    default value and the callback that sets the value on the node.

    Copied freely between host and node, so the fields and their order are a
    binary interface.
*/
struct ParameterDescription
{
    /** The function that sets the parameter on the node object. */
    using Callback = void (*)(void* object, double value);

    static constexpr int MaxIdLength = 32;

    ParameterDescription() = default;

    /** All defaults with the id copied; hasId is true when the id is not
        empty (even when it is too long to be stored). */
    explicit ParameterDescription(const juce::String& parameterId);

    /** As above, with min, max, interval, skew and inverted from the range. */
    ParameterDescription(const juce::String& parameterId, const runa::ParameterRange& range);

    /** The stored id text; empty when none was stored. */
    juce::String getId() const;

    /** Copies start, end, interval, skew and inverted; keeps the default. */
    void setRange(const runa::ParameterRange& range);

    /** The range as a ParameterRange (not symmetric, identity flag clear). */
    runa::ParameterRange toRange() const;

    /** A copy with the range replaced. */
    ParameterDescription withRange(const runa::ParameterRange& range) const;

    /** Sets the skew so that the value centre lies at position 0.5. */
    void setSkewForCentre(double centre);

    /** Stores the step names; two or more make the range 0..count-1, step 1. */
    void setValueNames(const juce::StringArray& names);

    void setCallback(void* object, Callback function) noexcept
    {
        callbackObject = object;
        callbackFunction = function;
    }

    /** Binds the callback to a member function of the node object. */
    template <class T, void (T::*Method)(double)>
    void setCallback(T& object) noexcept
    {
        setCallback(&object, [](void* o, double v) { (static_cast<T*>(o)->*Method)(v); });
    }

    /** Calls the callback when both its object and its function are set. */
    void call(double value) const
    {
        if (callbackObject != nullptr && callbackFunction != nullptr)
            callbackFunction(callbackObject, value);
    }

    /** From a network parameter tree: the index is the tree's position in its
        parent, the range is read with the node-parameter ids. */
    static ParameterDescription fromValueTree(const juce::ValueTree& parameterTree);

    /** The same for a tree whose position in its parent the caller knows: the
        position is searched for along the parent's children otherwise, so a
        walk over many parameters would cost the square of their count. */
    static ParameterDescription fromValueTree(const juce::ValueTree& parameterTree, int indexInParent);

    /** A "Parameter" tree with the range, "ID", "Value" and "DefaultValue". */
    juce::ValueTree toValueTree() const;

    std::int32_t index = -1;
    char id[MaxIdLength] = {};
    float min = 0.0f;
    float max = 1.0f;
    float defaultValue = 0.0f;
    float skew = 1.0f;
    float interval = 0.0f;
    bool inverted = false;
    bool hasId = false;
    void* callbackObject = nullptr;
    Callback callbackFunction = nullptr;
    juce::StringArray valueNames;

private:
    void copyId(const juce::String& parameterId);
};

/** A growable array of descriptions; growing to n reserves
    (n + n / 2 + 8) rounded down to a multiple of 8. */
using ParameterDescriptionList = juce::Array<ParameterDescription>;

} // namespace weavenet
