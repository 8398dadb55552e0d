/*
 * Converts script values to value trees and back in three shapes: the general one behind
 * valueTreeFromVar() and varFromValueTree(), flat lists of property objects, and the component and
 * network trees. Writers that recurse into a var carry one VisitPath down from the public entry
 * point, which ends cycles and limits the depth. The Base64 functions stream a tree, optionally
 * compress it and encode the bytes, or undo these steps in reverse order. Number texts are
 * converted only when reading through fillFromTree(), not by the plain property copies.
 */
#include "core/valuetree/VarTreeConversion.h"

#include "core/util/MemoryBlockText.h"
#include "core/valuetree/BinaryTreeReader.h"

#include <limits>

namespace runa
{

namespace var_tree_conversion_cpp
{

const juce::Identifier& valueId()
{
    static const juce::Identifier id("value");
    return id;
}

/** The objects and arrays being written, from the top down: a value already
    on the path (a cycle) or one below maxDepth is left out. */
class VisitPath
{
public:
    /** False for a value already on the path or one level too deep. */
    bool allows(const juce::var& v) const { return path.size() < var_tree::maxDepth && !path.contains(keyOf(v)); }

    bool enter(const juce::var& v)
    {
        if (!allows(v))
            return false;

        path.add(keyOf(v));
        return true;
    }

    void leave() { path.removeLast(); }

private:
    // Identity is the address of the shared object or array, not its content: two equal but
    // separate objects do not count as a cycle. A plain value gives null, which is never entered,
    // so only the depth can refuse it.
    static const void* keyOf(const juce::var& v)
    {
        if (auto* o = v.getDynamicObject())
            return o;

        return v.getArray();
    }

    // Holds only the ancestors of the current value, so an object used by two siblings is written
    // twice.
    juce::Array<const void*> path;
};

// Pops the path on every way out of a function. The result of enter() must be remembered, as
// leaving after a refusal would remove the parent's key.
struct ScopedVisit
{
    ScopedVisit(VisitPath& p, const juce::var& v) : path(p), entered(p.enter(v)) {}
    ~ScopedVisit()
    {
        if (entered)
            path.leave();
    }

    VisitPath& path;
    const bool entered;
};

void fillFromObject(juce::ValueTree& node, const juce::var& object, VisitPath& path);

juce::ValueTree containerFromArray(const juce::var& array, const juce::Identifier& type, VisitPath& path)
{
    juce::ValueTree container(type);
    const ScopedVisit visit(path, array);

    if (!visit.entered)
        return container;

    for (const auto& element : *array.getArray())
    {
        // Tested before the child is made, so a refused element leaves no empty child and the
        // elements after it move up.
        if ((element.isArray() || element.getDynamicObject() != nullptr) && !path.allows(element))
            continue;

        // For type x, the array [1, [2]] gives one x with value 1 and a second x that holds a
        // container x, which in turn holds an x with value 2.
        juce::ValueTree child(type);

        if (element.isArray())
            child.appendChild(containerFromArray(element, type, path), nullptr);
        else if (element.getDynamicObject() != nullptr)
            fillFromObject(child, element, path);
        else
            child.setProperty(valueId(), element, nullptr);

        container.appendChild(child, nullptr);
    }

    return container;
}

void fillFromObject(juce::ValueTree& node, const juce::var& object, VisitPath& path)
{
    const ScopedVisit visit(path, object);

    if (!visit.entered)
        return;

    for (const auto& nv : object.getDynamicObject()->getProperties())
    {
        if ((nv.value.isArray() || nv.value.getDynamicObject() != nullptr) && !path.allows(nv.value))
            continue;

        if (nv.value.isArray())
        {
            node.appendChild(containerFromArray(nv.value, nv.name, path), nullptr);
        }
        else if (nv.value.isObject())
        {
            juce::ValueTree child(nv.name);

            if (nv.value.getDynamicObject() != nullptr)
                fillFromObject(child, nv.value, path);

            node.appendChild(child, nullptr);
        }
        else if (!nv.value.isMethod())
        {
            node.setProperty(nv.name, nv.value, nullptr);
        }
    }
}

juce::var fillFromTree(const juce::ValueTree& tree)
{
    if (isArrayTree(tree))
    {
        juce::Array<juce::var> elements;

        for (const auto& child : tree)
        {
            if (child.getNumProperties() == 1 && child.getPropertyName(0) == valueId())
                elements.add(numberFromText(child.getProperty(valueId())));
            else
                elements.add(fillFromTree(child));
        }

        return elements;
    }

    auto* object = new juce::DynamicObject();
    juce::var result(object);

    for (int i = 0; i < tree.getNumProperties(); ++i)
    {
        const auto name = tree.getPropertyName(i);
        object->setProperty(name, numberFromText(tree.getProperty(name)));
    }

    // Set after the properties, so a child replaces a property of the same name, and of several
    // children with one type the last remains.
    for (const auto& child : tree)
        object->setProperty(child.getType(), fillFromTree(child));

    return result;
}

/** Leading blanks, a sign and digits, as int64 (saturating). */
juce::int64 readLargeInt(const juce::String& text)
{
    auto t = text.getCharPointer();

    while (t.isWhitespace())
        ++t;

    const bool negative = *t == '-';

    if (*t == '-' || *t == '+')
        ++t;

    constexpr auto limit = std::numeric_limits<juce::int64>::max();
    juce::int64 magnitude = 0;

    // Stops at the first character that is no digit: 12-3 gives 12 and a lone minus gives 0.
    while (t.isDigit())
    {
        const auto digit = static_cast<juce::int64>(*t - '0');

        // Tested before multiplying, so the product cannot overflow. At magnitude
        // 922337203685477580 a digit 7 passes and gives exactly the limit, while 8 saturates; for
        // a negative text the minimum is then the exact value.
        if (magnitude > (limit - digit) / 10)
            return negative ? std::numeric_limits<juce::int64>::min() : limit;

        magnitude = magnitude * 10 + digit;
        ++t;
    }

    return negative ? -magnitude : magnitude;
}

juce::ValueTree contentPropertiesFromVar(const juce::var& value, VisitPath& path);

juce::ValueTree networkTreeFromVar(const juce::var& value, VisitPath& path);

} // namespace var_tree_conversion_cpp

juce::ValueTree valueTreeFromVar(const juce::var& value, const juce::Identifier& treeType)
{
    using namespace var_tree_conversion_cpp;
    VisitPath path;

    if (value.isArray())
        return containerFromArray(value, treeType, path);

    juce::ValueTree node(treeType);

    if (value.getDynamicObject() != nullptr)
        fillFromObject(node, value, path);

    return node;
}

juce::var varFromValueTree(const juce::ValueTree& tree)
{
    if (!tree.isValid())
        return juce::var(new juce::DynamicObject());

    return var_tree_conversion_cpp::fillFromTree(tree);
}

juce::var numberFromText(const juce::var& value)
{
    if (!value.isString())
        return value;

    const auto text = value.toString();
    int numeric = 0;
    int other = 0;
    int dots = 0;

    // A second other character already rules out both number forms, so counting ends there.
    for (auto t = text.getCharPointer(); !t.isEmpty() && other <= 1; ++t)
    {
        const auto c = *t;

        if ((c >= '0' && c <= '9') || c == '-')
            ++numeric;
        else
        {
            ++other;

            if (c == '.')
                ++dots;
        }
    }

    if (numeric > 0 && other == 0)
    {
        const auto n = var_tree_conversion_cpp::readLargeInt(text);

        // 2147483647 becomes an int and 2147483648 an int64; at the lower end -2147483648 is
        // already an int64.
        if (n > 2147483647 || n < -2147483647)
            return juce::var(n);

        return juce::var(static_cast<int>(n));
    }

    // The one other character must be the dot: 1.5 and .5 become doubles, while 1e5, +5 and 1.2.3
    // stay text.
    if (numeric > 0 && other == 1 && dots == 1)
        return text.getDoubleValue();

    return value;
}

bool isArrayTree(const juce::ValueTree& tree)
{
    const int numChildren = tree.getNumChildren();

    // An array without elements is written as a bare container, so it reads back as an empty
    // object.
    if (numChildren == 0 || tree.getNumProperties() != 0)
        return false;

    // An array property a is written as a holding a, whereas an object a with one object property
    // b gives a holding b; with a single child only the type tells them apart.
    if (numChildren == 1)
        return tree.getChild(0).getType() == tree.getType();

    const auto firstType = tree.getChild(0).getType();

    for (const auto& child : tree)
        if (child.getType() != firstType)
            return false;

    return true;
}

juce::String writeValueTreeAsBase64(const juce::ValueTree& tree, bool compress)
{
    juce::MemoryOutputStream raw(256);
    tree.writeToStream(raw);

    if (!compress)
        return MemoryBlockText::encode(raw.getData(), raw.getDataSize());

    juce::MemoryOutputStream packed;

    {
        // flush() finishes the compressed stream, and the block destroys the zipper before packed
        // is read.
        juce::GZIPCompressorOutputStream zipper(packed, 9);
        zipper.write(raw.getData(), raw.getDataSize());
        zipper.flush();
    }

    return MemoryBlockText::encode(packed.getData(), packed.getDataSize());
}

juce::String varToBase64(const juce::var& value, const juce::Identifier& treeType, bool compress)
{
    return writeValueTreeAsBase64(valueTreeFromVar(value, treeType), compress);
}

// The flag must match the one used for writing; the text itself is not examined for compression.
juce::ValueTree base64ToValueTree(const juce::String& text, bool compressed)
{
    juce::MemoryBlock bytes;

    if (!MemoryBlockText::decode(text, bytes) || bytes.getSize() == 0)
        return {};

    if (!compressed)
        return valuetree::BinaryTreeReader::read(bytes.getData(), bytes.getSize());

    // Reads from bytes without a copy, so bytes must outlive both streams.
    juce::MemoryInputStream source(bytes, false);
    juce::GZIPDecompressorInputStream unzipper(source);
    // One byte more than the limit is requested, so a stream of exactly 67108864 bytes passes and
    // a longer one is recognised without inflating the rest.
    juce::MemoryOutputStream raw;

    // a small text must not inflate without bound
    if (raw.writeFromInputStream(unzipper, var_tree::maxStreamSize + 1) > var_tree::maxStreamSize ||
        raw.getDataSize() == 0)
        return {};

    return valuetree::BinaryTreeReader::read(raw.getData(), raw.getDataSize());
}

juce::var varFromBase64(const juce::String& text, bool compressed)
{
    return varFromValueTree(base64ToValueTree(text, compressed));
}

juce::var flatTreeToVarArray(const juce::ValueTree& tree)
{
    juce::Array<juce::var> elements;

    for (const auto& child : tree)
    {
        juce::var object(new juce::DynamicObject());
        copyTreePropertiesToObject(child, object);
        elements.add(object);
    }

    return elements;
}

juce::ValueTree varArrayToFlatTree(const juce::var& array, const juce::Identifier& rootType,
                                   const juce::Identifier& childType)
{
    juce::ValueTree root(rootType);

    if (auto* elements = array.getArray())
    {
        for (const auto& element : *elements)
        {
            juce::ValueTree child(childType);
            copyObjectPropertiesToTree(child, element, false);
            root.appendChild(child, nullptr);
        }
    }

    return root;
}

// Nested objects, and arrays unless skipped, are stored as property values, not turned into child
// nodes.
void copyObjectPropertiesToTree(juce::ValueTree& tree, const juce::var& object, bool skipArrays)
{
    auto* o = object.getDynamicObject();

    if (o == nullptr)
        return;

    for (const auto& nv : o->getProperties())
        if (!skipArrays || !nv.value.isArray())
            tree.setProperty(nv.name, nv.value, nullptr);
}

// The const reference does not protect the object: a var only points to its shared DynamicObject,
// so the caller's object is changed.
void copyTreePropertiesToObject(const juce::ValueTree& tree, const juce::var& object)
{
    auto* o = object.getDynamicObject();

    if (o == nullptr)
        return;

    for (int i = 0; i < tree.getNumProperties(); ++i)
    {
        const auto name = tree.getPropertyName(i);
        o->setProperty(name, tree.getProperty(name));
    }
}

juce::var contentPropertiesToVar(const juce::ValueTree& tree)
{
    juce::var object(new juce::DynamicObject());
    copyTreePropertiesToObject(tree, object);

    if (tree.getNumChildren() > 0)
    {
        juce::Array<juce::var> children;

        for (const auto& child : tree)
            children.add(contentPropertiesToVar(child));

        // Written last, so the list replaces a copied property of that name.
        object.getDynamicObject()->setProperty("childComponents", children);
    }

    return object;
}

juce::ValueTree var_tree_conversion_cpp::contentPropertiesFromVar(const juce::var& value, VisitPath& path)
{
    static const juce::Identifier childComponents("childComponents");

    // The invalid tree tells the recursive callers below to skip the element, so numbers and texts
    // in a list leave nothing.
    if (!value.isArray() && value.getDynamicObject() == nullptr)
        return {};

    const ScopedVisit visit(path, value);

    if (auto* elements = value.getArray())
    {
        juce::ValueTree list("ContentProperties");

        // allows() is asked before the call, because a refused object would still return a
        // Component with its plain properties. An element that is itself an array becomes a nested
        // ContentProperties node.
        if (visit.entered)
            for (const auto& element : *elements)
                if (auto child = path.allows(element) ? contentPropertiesFromVar(element, path) : juce::ValueTree();
                    child.isValid())
                    list.appendChild(child, nullptr);

        return list;
    }

    juce::ValueTree component("Component");
    // Leaving arrays out keeps childComponents from being stored both as a property and as child
    // nodes.
    copyObjectPropertiesToTree(component, value, true);

    // getProperty() returns a temporary var, but the array stays alive because the object still
    // holds it.
    if (auto* children = value.getProperty(childComponents, {}).getArray(); children != nullptr && visit.entered)
        for (const auto& element : *children)
            if (auto child = path.allows(element) ? contentPropertiesFromVar(element, path) : juce::ValueTree();
                child.isValid())
                component.appendChild(child, nullptr);

    return component;
}

juce::ValueTree varToContentProperties(const juce::var& value)
{
    var_tree_conversion_cpp::VisitPath path;
    return var_tree_conversion_cpp::contentPropertiesFromVar(value, path);
}

juce::var networkTreeToVar(const juce::ValueTree& nodeTree)
{
    juce::var object(new juce::DynamicObject());
    copyTreePropertiesToObject(nodeTree, object);

    juce::Array<juce::var> parameters;

    // A missing child gives an invalid tree, over which the loop runs zero times. Parameters have
    // their number texts converted by varFromValueTree(), unlike the node's own properties.
    for (const auto& p : nodeTree.getChildWithName("Parameters"))
        parameters.add(varFromValueTree(p));

    if (!parameters.isEmpty())
        object.getDynamicObject()->setProperty("Parameters", parameters);

    juce::Array<juce::var> nodes;

    for (const auto& n : nodeTree.getChildWithName("Nodes"))
        nodes.add(networkTreeToVar(n));

    if (!nodes.isEmpty())
        object.getDynamicObject()->setProperty("Nodes", nodes);

    return object;
}

juce::ValueTree var_tree_conversion_cpp::networkTreeFromVar(const juce::var& value, VisitPath& path)
{
    juce::ValueTree node("Node");
    auto* o = value.getDynamicObject();

    if (o == nullptr)
        return node;

    const ScopedVisit visit(path, value);

    for (const auto& nv : o->getProperties())
        node.setProperty(nv.name, nv.value, nullptr);

    juce::ValueTree nodes("Nodes");
    juce::ValueTree parameters("Parameters");

    if (visit.entered)
    {
        // Nodes is read as an object whose property values are the nodes; their names are dropped
        // and their order is kept. A value that is no object gives an empty Node.
        if (auto* childNodes = o->getProperty("Nodes").getDynamicObject())
            for (const auto& nv : childNodes->getProperties())
                if (path.allows(nv.value))
                    nodes.appendChild(networkTreeFromVar(nv.value, path), nullptr);

        copyObjectPropertiesToTree(parameters, o->getProperty("Parameters"), false);
    }

    // Both children are added even when empty, so a Node made from an object has them in this
    // order.
    node.appendChild(nodes, nullptr);
    node.appendChild(parameters, nullptr);
    return node;
}

juce::ValueTree varToNetworkTree(const juce::var& value)
{
    var_tree_conversion_cpp::VisitPath path;
    return var_tree_conversion_cpp::networkTreeFromVar(value, path);
}

} // namespace runa
