#pragma once

#include <functional>

#include <juce_data_structures/juce_data_structures.h>

namespace runa::valuetree::Helpers
{

/** The visiting orders of forEach(). */
enum class TreeWalk
{
    PreOrder = 0,
    PreOrderReverse,
    PostOrder,
    PostOrderReverse,
    DirectChildren,
    DirectChildrenReverse
};

using Predicate = std::function<bool(juce::ValueTree&)>;

/** Visits the tree in the given order; true as soon as f returns true (the
    walk stops there), false when the walk ends. */
bool forEach(juce::ValueTree v, const Predicate& f, TreeWalk order = TreeWalk::PreOrder);

/** Calls f on the tree and then, depth first with parents before their
    children, on every descendant: the one pre-order walk of the listeners. */
void forEachTreeNode(const juce::ValueTree& v, const std::function<void(juce::ValueTree&)>& f);

/** The tree's properties plus one property per child named by its type or,
    when all children share one type, "ChildId" and a "Children" array. */
juce::var treeToJsonObject(const juce::ValueTree& v);

/** The inverse of treeToJsonObject(); with unwrap the object's property named
    by the type is converted instead. */
juce::ValueTree jsonObjectToTree(const juce::var& obj, const juce::Identifier& type, bool unwrap);

/** The nearest ancestor (not the tree itself) of that type, or an invalid tree. */
juce::ValueTree findParentWithType(const juce::ValueTree& v, const juce::Identifier& type);

bool isOrHasParentMatching(const juce::ValueTree& v, const std::function<bool(const juce::ValueTree&)>& f);

/** True when other is v itself or one of its ancestors. */
bool isSelfOrAncestor(const juce::ValueTree& v, const juce::ValueTree& other);

bool isLastChild(const juce::ValueTree& v);

int indexInParent(const juce::ValueTree& v);

/** The topmost ancestor, v itself when it has no parent. */
juce::ValueTree rootOf(const juce::ValueTree& v);

} // namespace runa::valuetree::Helpers
