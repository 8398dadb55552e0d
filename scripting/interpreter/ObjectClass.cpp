#include "scripting/interpreter/ObjectClass.h"

#include "scripting/interpreter/VarGraph.h"

#include <unordered_map>
#include <vector>

namespace runa
{

using RootObject = RunaJavascriptEngine::RootObject;

RootObject::ObjectClass::ObjectClass()
{
    setMethod("dump", dump);
    setMethod("clone", clone);
}

juce::var RootObject::ObjectClass::dump(const juce::var::NativeFunctionArgs&)
{
    return juce::var::undefined();
}

juce::var RootObject::ObjectClass::clone(const juce::var::NativeFunctionArgs& args)
{
    if (containsItself(args.thisObject))
        throw juce::String("Can't clone an object that contains itself");

    return VarGraph::clone(args.thisObject);
}

bool RootObject::ObjectClass::containsItself(const juce::var& value)
{
    // Depth first without recursion (so deep nesting cannot exhaust the
    // stack); a container is walked once, and it is a cycle when a container
    // is met again while it is still on the path.
    struct Frame
    {
        const void* container;
        const juce::var* values;
        const juce::NamedValueSet* properties;
        int size;
        int next;
    };

    auto frameOf = [](const juce::var& v, Frame& f)
    {
        if (auto* a = v.getArray())
        {
            f = {a, a->begin(), nullptr, a->size(), 0};
            return true;
        }

        if (auto* o = VarGraph::asDynamicObject(v))
        {
            f = {o, nullptr, &o->getProperties(), o->getProperties().size(), 0};
            return true;
        }

        return false;
    };

    enum class Mark
    {
        onPath,
        done
    };

    std::unordered_map<const void*, Mark> marks;
    std::vector<Frame> path;

    Frame first;

    if (!frameOf(value, first))
        return false;

    marks[first.container] = Mark::onPath;
    path.push_back(first);

    while (!path.empty())
    {
        auto& top = path.back();

        if (top.next >= top.size)
        {
            marks[top.container] = Mark::done;
            path.pop_back();
            continue;
        }

        const int index = top.next++;
        const auto& child = top.values != nullptr ? top.values[index] : top.properties->getValueAt(index);

        Frame f;

        if (!frameOf(child, f))
            continue;

        const auto existing = marks.find(f.container);

        if (existing != marks.end())
        {
            if (existing->second == Mark::onPath)
                return true;

            continue;
        }

        marks[f.container] = Mark::onPath;
        path.push_back(f);
    }

    return false;
}

} // namespace runa
