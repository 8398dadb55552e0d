#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace runa
{
namespace raw
{

/** A tree of named component positions that a native product can print as
    initializer text for its own layout table, or apply to its components by
    name. */
class LayoutSnapshot
{
public:
    struct Node
    {
        juce::String name;
        juce::Rectangle<int> bounds;
        std::vector<Node> children;
    };

    /** A deep copy of the node tree. */
    explicit LayoutSnapshot(const Node& rootNode);

    /** The tree as a nested initializer list, the root at depth 0. */
    juce::String toString() const;

    /** Places the component (when the root has a size) and, recursively,
        each child component at the child node of its name. The names of the
        nodes applied are appended to getAppliedNames(). */
    void apply(juce::Component& c);

    /** Like apply(), but the component keeps its own bounds: only its
        descendants are placed. */
    void applyToChildren(juce::Component& c);

    /** Appends the names of all nodes, parents before children. */
    void collectNames(juce::StringArray& names) const;

    const Node& getRoot() const noexcept { return root; }
    const juce::StringArray& getAppliedNames() const noexcept { return appliedNames; }

private:
    void applyNode(juce::Component& c, const Node& n);

    juce::StringArray appliedNames;
    Node root;
};

} // namespace raw
} // namespace runa
