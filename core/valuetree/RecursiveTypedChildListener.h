#pragma once

#include "core/valuetree/ChildListener.h"

namespace runa::valuetree
{

/** A ChildListener for the whole subtree that reports only children of the
    listed types. Set the types before the callback. */
class RecursiveTypedChildListener : public ChildListener
{
public:
    RecursiveTypedChildListener();

    void setTypesToWatch(const juce::Array<juce::Identifier>& newTypes) { types = newTypes; }
    void setTypeToWatch(const juce::Identifier& type) { types = {type}; }

    /** Synchronously: the watched tree and every descendant of a listed type,
        depth first, each node before its children. */
    void sendAddMessageForAllChildren() override;

    void valueTreeChildAdded(juce::ValueTree& parentTree, juce::ValueTree& child) override;
    void valueTreeChildRemoved(juce::ValueTree& parentTree, juce::ValueTree& child, int index) override;

private:
    void reportAdded(juce::ValueTree& node);

    juce::Array<juce::Identifier> types;
};

} // namespace runa::valuetree
