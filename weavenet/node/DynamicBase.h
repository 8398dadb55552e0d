#pragma once

#include "core/threads/ReadWriteSpinLock.h"
#include "weavenet/hosting/ParameterDescription.h"
#include "weavenet/hosting/ParameterRange.h"

#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>

namespace weavenet
{

class NodeBase;

namespace wrap
{
class clone_manager;
}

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

    /** A normalised value in this target's range (inversion applied): what
        a scaled chain sends it. Does what getRange().convertFrom0to1() does
        without copying the range. */
    virtual double fromNormalised(double normalised) const { return range.convertFrom0to1(normalised, true); }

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
    double fromNormalised(double normalised) const override;
    void updateRange(const juce::ValueTree& parameterTree) override;

    /** Points the holder at a new target (a transparent holder is collapsed
        to its own target) and resends the carried value to it. */
    virtual void setParameter(NodeBase* node, dynamic_base::Ptr newTarget);

    dynamic_base::Ptr getTarget() const { return target; }

    /** While set, range updates are ignored and the holder, given as the
        target of another holder, hands over its own target instead. */
    bool transparent = true;

protected:
    dynamic_base::Ptr target;
    mutable runa::ReadWriteSpinLock lock;
};

/** The output of a node that feeds every clone of a clone container: one
    target per clone (the connected parameters inside that clone), so that
    each clone can get a value of its own. call() still reaches the single
    target of all clones.

    Per-clone values are kept (up to MaxClones) and sent again whenever the
    per-clone targets are rebuilt. A connection to a node outside a clone
    container is error 22 and leaves the holder without targets. */
class clone_holder : public dynamic_base_holder
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<clone_holder>;

    static constexpr int MaxClones = 256;

    clone_holder();
    ~clone_holder() override;

    /** Installs the target and builds one target per clone from it. */
    void setParameter(NodeBase* node, dynamic_base::Ptr newTarget) override;

    /** Stores the value as clone i's and sends it to clone i's target,
        mapped from 0..1 into that target's range when the input is
        normalised. An index without a target only stores the value. */
    void callEachClone(int cloneIndex, double value);

    /** Builds the per-clone targets again from the current target and sends
        each clone its stored value. */
    void rebuildPerCloneTargets();

    int getNumCloneTargets() const;

    /** Clone i's last value; 0 when none was stored. */
    double getCloneValue(int index) const;

    /** The number of stored per-clone values (the highest index called + 1). */
    int getNumCloneValues() const noexcept { return numValues.load(); }

    bool normalisedInput = true;

    /** Called with the clone container of a newly installed target: the
        clone controllers join its count listeners through it. */
    std::function<void(wrap::clone_manager&)> onCloneContainer;

private:
    /** What the holder registers with its clone container's broadcaster:
        every structure check there rebuilds the per-clone targets. */
    struct CloneFollower
    {
        explicit CloneFollower(clone_holder& h) : holder(h) {}

        clone_holder& holder;
        JUCE_DECLARE_WEAK_REFERENCEABLE(CloneFollower)
    };

    std::unique_ptr<CloneFollower> cloneFollower;
    juce::WeakReference<NodeBase> followedClones; // a CloneNode
    juce::WeakReference<NodeBase> connectedNode;
    juce::Array<dynamic_base::Ptr> perCloneTargets;
    std::array<std::atomic<double>, MaxClones> perCloneValues{};
    std::atomic<int> numValues{0};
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
