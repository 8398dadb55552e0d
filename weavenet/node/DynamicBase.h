#pragma once

#include "core/threads/ReadWriteSpinLock.h"
#include "weavenet/hosting/ParameterDescription.h"
#include "weavenet/hosting/ParameterRange.h"

#include <juce_data_structures/juce_data_structures.h>

#include <atomic>

namespace weavenet
{

class NodeBase;

namespace parameter
{

/** The run-time end of a parameter value: a plain callback into the node
    object, the range of the driven parameter and the last value sent.

    call() only stores the value and calls the callback; it never locks,
    converts or allocates. A target without function or object only records
    values. */
class dynamic_base : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<dynamic_base>;
    using Function = void (*)(void* object, double value);

    dynamic_base() = default;
    dynamic_base(Function f, void* object) noexcept : function(f), callbackObject(object) {}

    /** The callback pair of a parameter description. */
    explicit dynamic_base(const ParameterDescription& d) noexcept
        : function(d.callbackFunction), callbackObject(d.callbackObject)
    {
    }

    ~dynamic_base() override;

    virtual void call(double value)
    {
        lastValue.store(value, std::memory_order_relaxed);

        if (callbackObject != nullptr && function != nullptr)
            function(callbackObject, value);
    }

    virtual double getDisplayValue() const { return lastValue; }

    virtual runa::ParameterRange getRange() const { return range; }

    /** Reads the range from a parameter tree and recomputes the identity flag. */
    virtual void updateRange(const juce::ValueTree& parameterTree);

    Function function = nullptr;
    void* callbackObject = nullptr;
    runa::ParameterRange range;
    // parameters may be set from the audio and the message thread at once
    std::atomic<double> lastValue{0.0};

    JUCE_DECLARE_WEAK_REFERENCEABLE(dynamic_base)
};

/** A target that forwards to another one chosen at run time. Re-pointing it
    never destroys the old target inside its lock. */
class dynamic_base_holder : public dynamic_base
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<dynamic_base_holder>;

    dynamic_base_holder() = default;
    ~dynamic_base_holder() override;

    void call(double value) override;
    double getDisplayValue() const override;
    runa::ParameterRange getRange() const override;
    void updateRange(const juce::ValueTree& parameterTree) override;

    /** Points the holder at a new target (a transparent holder is collapsed
        to its own target) and resends the carried value to it. */
    virtual void setParameter(NodeBase* node, dynamic_base::Ptr newTarget);

    dynamic_base::Ptr getTarget() const { return target; }

    bool transparent = true;

private:
    dynamic_base::Ptr target;
    mutable runa::ReadWriteSpinLock lock;
};

/** One value fanned out to several targets. With Scaled the value is
    normalised by the source range and mapped into each target's range;
    without it (and for unscaled targets) it passes unchanged. */
template <bool Scaled>
class dynamic_chain : public dynamic_base
{
public:
    dynamic_chain() = default;

    /** Reads the source range from the source parameter's tree. */
    void setSourceRange(const juce::ValueTree& sourceParameterTree);

    void call(double value) override;

    void addTarget(dynamic_base::Ptr t, bool isUnscaled);

    int getNumTargets() const noexcept { return targets.size(); }
    dynamic_base* getTarget(int index) const { return targets[index].target.get(); }
    bool isUnscaled(int index) const { return targets[index].unscaled; }

    runa::ParameterRange sourceRange;

private:
    struct Item
    {
        dynamic_base::Ptr target;
        bool unscaled = false;
    };

    juce::Array<Item> targets;
};

} // namespace parameter
} // namespace weavenet
