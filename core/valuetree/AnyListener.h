#pragma once

#include "core/valuetree/Base.h"

#include <array>
#include <functional>

namespace runa::valuetree
{

/** Reports that something changed in a tree or below it, with the heaviest
    kind of change since the last report. Coalesced mode reports through a
    timer, at most once per update interval. */
class AnyListener : public Base, private juce::Timer
{
public:
    /** By weight. */
    enum CallbackType
    {
        Nothing = 0,
        ChildOrderChanged,
        PropertyChange,
        ChildAdded,
        ChildDeleted,
        ParentChanged,
        numCallbackTypes
    };

    using PropertyCondition = std::function<bool(const juce::ValueTree&, const juce::Identifier&)>;

    static constexpr int DefaultUpdateInterval = 500;

    explicit AnyListener(AsyncMode initialMode);
    ~AnyListener() override;

    virtual void anythingChanged(CallbackType t) = 0;

    /** Watches the tree and reports the pending type at once. */
    void setRootValueTree(juce::ValueTree newRoot);

    /** Above 0 reports through the timer at that interval (coalesced); 0
        reports through an async update. */
    void setMillisecondsBetweenUpdate(int milliseconds);

    void setEnableCallback(CallbackType t, bool shouldBeEnabled);

    /** Property changes count only when the condition returns true. */
    void setPropertyCondition(const PropertyCondition& condition);

    void valueTreePropertyChanged(juce::ValueTree& t, const juce::Identifier& id) override;
    void valueTreeChildAdded(juce::ValueTree&, juce::ValueTree&) override;
    void valueTreeChildRemoved(juce::ValueTree&, juce::ValueTree&, int) override;
    void valueTreeChildOrderChanged(juce::ValueTree&, int, int) override;
    void valueTreeParentChanged(juce::ValueTree&) override;

    void handleAsyncUpdate() override;

private:
    void timerCallback() override;

    void raise(CallbackType t);
    void deliver();

    juce::ValueTree root;
    CallbackType pending = Nothing;
    std::array<bool, numCallbackTypes> enabled;
    PropertyCondition propertyCondition;
    int updateInterval = DefaultUpdateInterval;
};

} // namespace runa::valuetree
