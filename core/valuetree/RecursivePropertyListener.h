#pragma once

#include "core/valuetree/Base.h"

#include <functional>

namespace runa::valuetree
{

/** Watches listed properties of a tree and all its descendants; an empty list
    reports nothing. No initial report. Coalesced mode queues each distinct
    (tree, id) once per delivery. */
class RecursivePropertyListener : public Base
{
public:
    using Callback = std::function<void(juce::ValueTree&, const juce::Identifier&)>;

    RecursivePropertyListener() = default;
    ~RecursivePropertyListener() override;

    void setCallback(juce::ValueTree treeToWatch, const juce::Array<juce::Identifier>& ids, AsyncMode newMode,
                     const Callback& newCallback);

    void valueTreePropertyChanged(juce::ValueTree& t, const juce::Identifier& id) override;
    void handleAsyncUpdate() override;

private:
    struct Entry
    {
        juce::ValueTree tree;
        juce::Identifier id;

        bool operator==(const Entry& other) const { return tree == other.tree && id == other.id; }
    };

    Callback callback;
    juce::ValueTree tree;
    juce::Array<juce::Identifier> ids;
    juce::Array<Entry> pending;
};

} // namespace runa::valuetree
