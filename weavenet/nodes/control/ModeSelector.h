#pragma once

#include "weavenet/node/NodeProperty.h"

#include <atomic>
#include <functional>

namespace weavenet
{
namespace control
{

/** The string node property "Mode" of a control node, read as the index of
    its text in a fixed list of mode names (exact match; any other text
    gives -1). The index is a relaxed atomic: the property changes on the
    message thread while the audio thread reads it. */
class ModeSelector
{
public:
    using Callback = std::function<void(int)>;

    ModeSelector(juce::StringArray modeNames, const juce::String& defaultMode)
        : names(std::move(modeNames)), property("Mode", defaultMode), index(names.indexOf(defaultMode))
    {
    }

    /** Binds "Mode" to the node and applies its current text (the default
        without a node). */
    void initialise(NodeBase* n, Callback onChange = {})
    {
        callback = std::move(onChange);

        if (n == nullptr)
        {
            setMode(property.getValue());
            return;
        }

        property.initialise(n);
        property.setAdditionalCallback([this](const juce::Identifier&, const juce::var& v) { setMode(v.toString()); });
    }

    void setMode(const juce::String& name)
    {
        const auto i = names.indexOf(name);
        index.store(i, std::memory_order_relaxed);

        if (callback)
            callback(i);
    }

    int getMode() const noexcept { return index.load(std::memory_order_relaxed); }
    const juce::StringArray& getModeNames() const noexcept { return names; }

private:
    const juce::StringArray names;
    NodePropertyT<juce::String> property;
    std::atomic<int> index;
    Callback callback;
};

} // namespace control
} // namespace weavenet
