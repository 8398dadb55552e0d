#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace runa
{

/** Script values and value trees, both ways.

    An object is a node: plain properties become node properties, an object
    property a child typed by the property name, an array property a child
    typed by the property name holding one child of that same type per
    element. An array is such a container: an array element becomes a child
    holding the nested container, an object element a child carrying the
    object, any other element a child with the single property "value".

    Reading back, texts that look like numbers become numbers
    (numberFromText()); an array nested directly in an array comes back
    wrapped in one more array. Objects already being written (cycles) and
    contents nested deeper than maxDepth are left out. */
namespace var_tree
{
constexpr int maxDepth = 100;

/** The largest tree stream the Base64 readers inflate. */
constexpr juce::int64 maxStreamSize = 64 * 1024 * 1024;
} // namespace var_tree

/** An array gives its container of that type, an object a node of that type
    carrying it, anything else an empty node of that type. */
juce::ValueTree valueTreeFromVar(const juce::var& value, const juce::Identifier& treeType);

/** An object, or an array for a tree isArrayTree() accepts; an invalid tree
    gives an empty object. */
juce::var varFromValueTree(const juce::ValueTree& tree);

/** Integer texts (digits and minus signs only) become int, or int64 beyond
    the 32-bit range; texts of that kind with one dot become double. Other
    values come back unchanged. */
juce::var numberFromText(const juce::var& value);

/** Children, no property, and either one child of the tree's own type or two
    or more children all of the first child's type. */
bool isArrayTree(const juce::ValueTree& tree);

/** The tree's stream form, zlib-compressed at level 9 when asked, in the
    memory-block text form. */
juce::String writeValueTreeAsBase64(const juce::ValueTree& tree, bool compress);
juce::String varToBase64(const juce::var& value, const juce::Identifier& treeType, bool compress);

/** The tree of such a text, read through the checked tree reader; invalid for
    text that does not decode, a broken stream or one inflating beyond
    var_tree::maxStreamSize. */
juce::ValueTree base64ToValueTree(const juce::String& text, bool compressed);

/** varFromValueTree() of base64ToValueTree(); an empty object for bad text. */
juce::var varFromBase64(const juce::String& text, bool compressed);

/** One object per child holding its properties as they are (grandchildren
    are ignored). */
juce::var flatTreeToVarArray(const juce::ValueTree& tree);

/** A root node with one child per element carrying an object element's
    properties (other elements give empty children); an empty root for a
    value that is no array. */
juce::ValueTree varArrayToFlatTree(const juce::var& array, const juce::Identifier& rootType,
                                   const juce::Identifier& childType);

/** Sets each property of the object on the tree without undo; nothing for a
    value that is no object. */
void copyObjectPropertiesToTree(juce::ValueTree& tree, const juce::var& object, bool skipArrays);

/** Sets each property of the tree on the object; nothing for a value that is
    no object. */
void copyTreePropertiesToObject(const juce::ValueTree& tree, const juce::var& object);

/** A component property tree as an object, children under "childComponents". */
juce::var contentPropertiesToVar(const juce::ValueTree& tree);

/** An array gives a "ContentProperties" node, an object a "Component" node
    (arrays other than "childComponents" left out), anything else an invalid
    tree. */
juce::ValueTree varToContentProperties(const juce::var& value);

/** A weavenet node tree as an object: its properties, then "Parameters" and
    "Nodes" as arrays when not empty. */
juce::var networkTreeToVar(const juce::ValueTree& nodeTree);

/** A "Node" node from an object: its properties unchanged, then a "Nodes"
    child from the object under "Nodes" and a "Parameters" child from the one
    under "Parameters". */
juce::ValueTree varToNetworkTree(const juce::var& value);

} // namespace runa
