#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace runa::valuetree
{

/** Builds and frees value trees in time that grows with their size, whatever
    their depth. The toolkit tells every node of a subtree when the subtree's
    root gains or loses a parent, so juce::ValueTree::fromXml (which appends
    each finished child) and the release of a tree (which detaches each child
    with its subtree) cost the sum of the nodes' depths: a 4 MB document 250
    levels deep took seconds to read and again to free. */
struct DeepTree
{
    /** Deeper trees go the ways below; shallower ones cost little either way. */
    static constexpr int shallowDepth = 16;

    /** The tree juce::ValueTree::fromXml makes, except that of an attribute
        an element repeats only the first is kept (the one a lookup finds). */
    static juce::ValueTree fromXml(const juce::XmlElement& xml);

    /** The same with a root of the given type, as if the tree were copied
        into a tree of that type. */
    static juce::ValueTree fromXml(const juce::XmlElement& xml, const juce::Identifier& rootType);

    /** Lets the tree go, cutting it apart level by level first so that each
        node is told of few changes. Only a tree held by nothing but this
        handle, with no parent and no other handle to any of its nodes, is cut;
        any other is released as it is. The handle is invalid afterwards. */
    static void release(juce::ValueTree& tree);
};

} // namespace runa::valuetree
