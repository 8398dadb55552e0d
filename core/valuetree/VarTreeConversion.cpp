#include "core/valuetree/VarTreeConversion.h"

namespace runa
{

namespace var_tree_conversion_helpers
{

const juce::Identifier& elementType()
{
    static const juce::Identifier id("Item");
    return id;
}

const juce::Identifier& plainValueId()
{
    static const juce::Identifier id("value");
    return id;
}

// The objects and arrays being filled, from the top down. An object that
// holds itself (scripts can build one) would recurse without end: a value
// already on this path adds nothing.
using VisitPath = juce::Array<const void*>;

void fillFromObject(juce::ValueTree& v, const juce::var& object, VisitPath& path);

void fillFromArray(juce::ValueTree& list, const juce::var& array, VisitPath& path)
{
    const auto* elements = array.getArray();

    if (path.contains(elements))
        return;

    path.add(elements);

    for (const auto& element : *elements)
    {
        if ((element.getDynamicObject() != nullptr && path.contains(element.getDynamicObject())) ||
            (element.isArray() && path.contains(element.getArray())))
            continue;

        juce::ValueTree child(elementType());

        if (element.getDynamicObject() != nullptr)
            fillFromObject(child, element, path);
        else
            child.setProperty(plainValueId(), element, nullptr);

        list.appendChild(child, nullptr);
    }

    path.removeLast();
}

void fillFromObject(juce::ValueTree& v, const juce::var& object, VisitPath& path)
{
    auto* o = object.getDynamicObject();

    if (path.contains(o))
        return;

    path.add(o);

    for (const auto& nv : o->getProperties())
    {
        if (auto* inner = nv.value.getDynamicObject())
        {
            if (path.contains(inner))
                continue;

            juce::ValueTree child(nv.name);
            fillFromObject(child, nv.value, path);
            v.appendChild(child, nullptr);
        }
        else if (nv.value.isArray())
        {
            if (path.contains(nv.value.getArray()))
                continue;

            juce::ValueTree child(nv.name);
            fillFromArray(child, nv.value, path);
            v.appendChild(child, nullptr);
        }
        else if (!nv.value.isMethod())
        {
            v.setProperty(nv.name, nv.value, nullptr);
        }
    }

    path.removeLast();
}

bool isElementList(const juce::ValueTree& v)
{
    if (v.getNumChildren() == 0 || v.getNumProperties() != 0)
        return false;

    for (auto c : v)
        if (c.getType() != elementType())
            return false;

    return true;
}

juce::var elementToVar(const juce::ValueTree& element)
{
    if (element.getNumChildren() == 0 && element.getNumProperties() == 1 && element.hasProperty(plainValueId()))
        return element.getProperty(plainValueId());

    return varFromValueTree(element);
}

} // namespace var_tree_conversion_helpers

juce::ValueTree valueTreeFromVar(const juce::var& value, const juce::Identifier& treeType)
{
    using namespace var_tree_conversion_helpers;

    juce::ValueTree v(treeType);
    VisitPath path;

    if (value.getDynamicObject() != nullptr)
        fillFromObject(v, value, path);
    else if (value.isArray())
        fillFromArray(v, value, path);

    return v;
}

juce::var varFromValueTree(const juce::ValueTree& v)
{
    using namespace var_tree_conversion_helpers;

    auto* object = new juce::DynamicObject();
    juce::var result(object);

    for (int i = 0; i < v.getNumProperties(); ++i)
    {
        const auto name = v.getPropertyName(i);
        object->setProperty(name, v.getProperty(name));
    }

    for (auto child : v)
    {
        if (isElementList(child))
        {
            juce::Array<juce::var> list;

            for (auto element : child)
                list.add(elementToVar(element));

            object->setProperty(child.getType(), list);
        }
        else
        {
            object->setProperty(child.getType(), varFromValueTree(child));
        }
    }

    return result;
}

} // namespace runa
