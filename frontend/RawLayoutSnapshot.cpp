/*
 * Prints a tree of named bounds as nested initializer text, or places live components by walking
 * that tree and the component tree together. Below the root, nodes and components are paired by
 * name; the root is applied to the passed component whatever its name. Applying also logs node
 * names, and that log keeps growing over repeated calls.
 */
#include "frontend/RawLayoutSnapshot.h"

namespace runa
{
namespace raw
{

namespace raw_layout_snapshot_helpers
{

juce::String indent(int depth)
{
    return juce::String::repeatedString(" ", depth);
}

/** The quoted name and the bounds: "name", { x, y, w, h },  */
juce::String nameAndBounds(const LayoutSnapshot::Node& n)
{
    const auto& b = n.bounds;
    return "\"" + n.name + "\", { " + juce::String(b.getX()) + ", " + juce::String(b.getY()) + ", " +
           juce::String(b.getWidth()) + ", " + juce::String(b.getHeight()) + " }, ";
}

juce::String nodeToString(const LayoutSnapshot::Node& n, int depth)
{
    // A leaf stays on one line; under a root at depth 0 it is printed at depth 2, so two spaces
    // in.
    if (n.children.empty())
        return indent(depth) + "{ " + nameAndBounds(n) + "{} }";

    juce::String s;
    s << indent(depth) << "{\n";
    s << indent(depth + 1) << nameAndBounds(n) << "\n";
    s << indent(depth + 1) << "{\n";

    for (size_t i = 0; i < n.children.size(); ++i)
    {
        s << nodeToString(n.children[i], depth + 2);

        if (i + 1 < n.children.size())
            s << ",";

        s << "\n";
    }

    s << indent(depth + 1) << "}\n";
    s << indent(depth) << "}";
    return s;
}

void collectNodeNames(const LayoutSnapshot::Node& n, juce::StringArray& names)
{
    names.add(n.name);

    for (const auto& c : n.children)
        collectNodeNames(c, names);
}

} // namespace raw_layout_snapshot_helpers

LayoutSnapshot::LayoutSnapshot(const Node& rootNode) : root(rootNode) {}

juce::String LayoutSnapshot::toString() const
{
    return raw_layout_snapshot_helpers::nodeToString(root, 0);
}

void LayoutSnapshot::apply(juce::Component& c)
{
    applyNode(c, root);
}

void LayoutSnapshot::applyToChildren(juce::Component& c)
{
    // Zero bounds in a copy make applyNode() skip setBounds() for the top component, while root
    // keeps its size.
    auto withoutBounds = root;
    withoutBounds.bounds = {};
    applyNode(c, withoutBounds);
}

void LayoutSnapshot::collectNames(juce::StringArray& names) const
{
    raw_layout_snapshot_helpers::collectNodeNames(root, names);
}

void LayoutSnapshot::applyNode(juce::Component& c, const Node& n)
{
    if (n.bounds.getWidth() > 0 && n.bounds.getHeight() > 0)
        c.setBounds(n.bounds);

    appliedNames.add(n.name);

    for (int i = 0; i < c.getNumChildComponents(); ++i)
    {
        auto* child = c.getChildComponent(i);

        // There is no break on a match: if sibling nodes share a name, each is applied and the
        // last one with a size wins.
        for (const auto& childNode : n.children)
            if (childNode.name == child->getName())
                applyNode(*child, childNode);
    }
}

} // namespace raw
} // namespace runa
