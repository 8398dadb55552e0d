/*
 * Walks value trees down and up and converts them to and from JSON-style objects. The visiting
 * walks share one recursive function whose predicate can end them early, and the upward searches
 * follow getParent() until it yields an invalid tree. In the converters, children of one common
 * type travel as an array beside their type name, mixed ones as properties keyed by type.
 */
#include "core/valuetree/Helpers.h"

namespace runa::valuetree::Helpers
{

namespace
{
const juce::Identifier childIdProperty("ChildId");
const juce::Identifier childrenProperty("Children");

bool isReverse(TreeWalk order)
{
    return order == TreeWalk::PreOrderReverse || order == TreeWalk::PostOrderReverse ||
           order == TreeWalk::DirectChildrenReverse;
}
} // namespace

// For a root r with children a and c, where a holds b: PreOrder visits r a b c, PreOrderReverse r
// c a b, PostOrder b a c r, PostOrderReverse c b a r, and DirectChildren just a c.
bool forEach(juce::ValueTree v, const Predicate& f, TreeWalk order)
{
    const bool pre = order == TreeWalk::PreOrder || order == TreeWalk::PreOrderReverse;
    const bool direct = order == TreeWalk::DirectChildren || order == TreeWalk::DirectChildrenReverse;

    if (pre && f(v))
        return true;

    // Read once, after the pre-order call, so children that f adds to v there are walked too.
    // During the loop f must leave v's child list alone: getChild() past the end gives an invalid
    // tree, which would go to f.
    const int n = v.getNumChildren();

    for (int k = 0; k < n; ++k)
    {
        auto c = v.getChild(isReverse(order) ? n - 1 - k : k);

        if (direct ? f(c) : forEach(c, f, order))
            return true;
    }

    return !pre && !direct && f(v);
}

void forEachTreeNode(const juce::ValueTree& v, const std::function<void(juce::ValueTree&)>& f)
{
    forEach(
        v,
        [&f](juce::ValueTree& node)
        {
            f(node);
            return false;
        },
        TreeWalk::PreOrder);
}

juce::var treeToJsonObject(const juce::ValueTree& v)
{
    auto* obj = new juce::DynamicObject();
    // The var takes shared ownership of the object, so obj stays valid as long as result does.
    juce::var result(obj);

    for (int i = 0; i < v.getNumProperties(); ++i)
    {
        auto id = v.getPropertyName(i);
        obj->setProperty(id, v.getProperty(id));
    }

    const int n = v.getNumChildren();
    // A single child counts as one type and goes into the list; without children neither list key
    // is written.
    bool sameType = n > 0;

    for (int i = 1; i < n && sameType; ++i)
        sameType = v.getChild(i).getType() == v.getChild(0).getType();

    juce::Array<juce::var> list;

    // children of one type keep their places in the list, empty ones too
    for (const auto& c : v)
    {
        if (sameType)
            list.add(treeToJsonObject(c));
        else
            obj->setProperty(c.getType(), treeToJsonObject(c));
    }

    if (sameType)
    {
        obj->setProperty(childIdProperty, v.getChild(0).getType().toString());
        obj->setProperty(childrenProperty, list);
    }

    return result;
}

juce::ValueTree jsonObjectToTree(const juce::var& obj, const juce::Identifier& type, bool unwrap)
{
    // A missing property gives a void var, which holds no object, so the result is an empty tree
    // of the type. The same happens to a non-object element of a child list: with child type P,
    // [{"x":1}, 5] gives a P with x = 1 and an empty P.
    const juce::var source = unwrap ? obj.getProperty(type, {}) : obj;
    juce::ValueTree v(type);

    auto* dyn = source.getDynamicObject();

    if (dyn == nullptr)
        return v;

    const auto& props = dyn->getProperties();

    // This key alone selects the list form, in which nested objects and arrays other than the
    // child list are left out.
    if (props.contains(childIdProperty))
    {
        for (const auto& nv : props)
            if (nv.name != childIdProperty && nv.name != childrenProperty && !nv.name.isNull() &&
                nv.value.getDynamicObject() == nullptr && !nv.value.isArray())
                v.setProperty(nv.name, nv.value, nullptr);

        const auto childText = props[childIdProperty].toString();

        if (auto* children = props[childrenProperty].getArray(); children != nullptr && childText.isNotEmpty())
        {
            const juce::Identifier childType(childText);

            for (const auto& c : *children)
                v.appendChild(jsonObjectToTree(c, childType, false), nullptr);
        }

        return v;
    }

    for (const auto& nv : props)
    {
        // an empty key of an outside object names no tree or property
        if (nv.value.isArray() || nv.name.isNull())
            continue;

        // With type T, {"a":1,"B":{"c":2}} becomes a T with property a = 1 and a child B with c =
        // 2.
        if (nv.value.getDynamicObject() != nullptr)
            v.appendChild(jsonObjectToTree(nv.value, nv.name, false), nullptr);
        else
            v.setProperty(nv.name, nv.value, nullptr);
    }

    return v;
}

juce::ValueTree findParentWithType(const juce::ValueTree& v, const juce::Identifier& type)
{
    for (auto p = v.getParent(); p.isValid(); p = p.getParent())
        if (p.getType() == type)
            return p;

    return {};
}

bool isOrHasParentMatching(const juce::ValueTree& v, const std::function<bool(const juce::ValueTree&)>& f)
{
    for (auto p = v; p.isValid(); p = p.getParent())
        if (f(p))
            return true;

    return false;
}

// Trees compare by the node they refer to, not by content. An invalid v gives false, even for an
// invalid other.
bool isSelfOrAncestor(const juce::ValueTree& v, const juce::ValueTree& other)
{
    return isOrHasParentMatching(v, [&other](const juce::ValueTree& p) { return p == other; });
}

bool isLastChild(const juce::ValueTree& v)
{
    auto p = v.getParent();
    // The validity check matters for a tree without a parent: indexOf() gives -1 and the child
    // count less one is also -1, so the comparison alone would be true.
    return p.isValid() && p.indexOf(v) == p.getNumChildren() - 1;
}

// Gives -1 for a tree without a parent.
int indexInParent(const juce::ValueTree& v)
{
    return v.getParent().indexOf(v);
}

juce::ValueTree rootOf(const juce::ValueTree& v)
{
    return v.getRoot();
}

} // namespace runa::valuetree::Helpers
