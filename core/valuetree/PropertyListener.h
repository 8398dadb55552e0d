#pragma once

#include "core/valuetree/Base.h"

#include <functional>

namespace runa::valuetree
{

/** Watches listed properties (all when the list is empty) of one tree and
    reports their current values as soon as the callback is set.

    A change whose new value equals the last reported value (of the same
    type) is ignored; one stored value serves all watched properties. Coalesced mode delivers one
    call with the identifier "Coallescated".
*/
class PropertyListener : public Base
{
public:
    using Callback = std::function<void(const juce::Identifier&, const juce::var&)>;

    PropertyListener() = default;
    ~PropertyListener() override;

    void setCallback(juce::ValueTree treeToWatch, const juce::Array<juce::Identifier>& ids, AsyncMode newMode,
                     const Callback& newCallback);

    /** The report that setCallback() makes: every watched property with its
        current value, in the listener's mode. */
    void sendMessageForAllProperties();

    void valueTreePropertyChanged(juce::ValueTree& t, const juce::Identifier& id) override;
    void handleAsyncUpdate() override;

    static const juce::Identifier coalescedId;

private:
    Callback callback;
    juce::ValueTree tree;
    juce::Array<juce::Identifier> ids;
    juce::Array<juce::Identifier> pending;
    juce::var lastValue = juce::var::undefined();
};

} // namespace runa::valuetree
