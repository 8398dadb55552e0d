/*
 * Gives script values a clone method that refuses cyclic structures, and a dump method that does
 * nothing. clone() first walks the value with containsItself(), which keeps its path in a vector
 * and its visited containers in a hash table, and only then hands the value to VarGraph::clone().
 */
#include "scripting/interpreter/ObjectClass.h"

#include "scripting/interpreter/VarGraph.h"

#include <cstdint>
#include <vector>

namespace runa
{

using RootObject = RunaJavascriptEngine::RootObject;

namespace object_class_helpers
{
/** The containers met in a walk and whether each is still on the path: an
    open-addressing table of pointers, doubled when half full. */
class ContainerMarks
{
public:
    // A container goes from none to onPath when the walk enters it, and to done once all its
    // values have been walked without meeting a cycle.
    enum Mark : std::uint8_t
    {
        none,
        onPath,
        done
    };

    Mark find(const void* container) const noexcept
    {
        const auto& slot = slots[indexOf(container)];
        return slot.container == container ? slot.mark : none;
    }

    // The container must not be null, which marks an empty slot, nor be in the table already, or
    // count would be one too high.
    void add(const void* container, Mark mark)
    {
        // At most half the slots are used: 64 slots take 32 entries and the 33rd doubles them to
        // 128. The empty slots are what ends the probing in indexOf().
        if (2 * (count + 1) > slots.size())
            grow();

        auto& slot = slots[indexOf(container)];
        slot = {container, mark};
        ++count;
    }

    void setDone(const void* container) noexcept { slots[indexOf(container)].mark = done; }

private:
    struct Slot
    {
        const void* container = nullptr;
        Mark mark = none;
    };

    /** The slot of the container, or the empty one where it would go. */
    size_t indexOf(const void* container) const noexcept
    {
        // The mask works as a remainder only because the size is a power of two: 64, then doubled.
        const auto mask = slots.size() - 1;
        auto i = (reinterpret_cast<std::uintptr_t>(container) * 0x9e3779b97f4a7c15ull >> 20) & mask;

        while (slots[i].container != nullptr && slots[i].container != container)
            i = (i + 1) & mask;

        return i;
    }

    void grow()
    {
        auto old = std::move(slots);
        slots.assign(old.size() * 2, {});

        // A slot's place depends on the table's size, so each entry is placed anew; count stays
        // the same.
        for (const auto& s : old)
            if (s.container != nullptr)
                slots[indexOf(s.container)] = s;
    }

    std::vector<Slot> slots = std::vector<Slot>(64);
    size_t count = 0;
};
} // namespace object_class_helpers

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
        // Exactly one of values and properties is set. Both are borrowed pointers, so the
        // containers must not change during the walk.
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

    object_class_helpers::ContainerMarks marks;
    std::vector<Frame> path;

    Frame first;

    if (!frameOf(value, first))
        return false;

    marks.add(first.container, object_class_helpers::ContainerMarks::onPath);
    path.push_back(first);

    while (!path.empty())
    {
        auto& top = path.back();

        if (top.next >= top.size)
        {
            marks.setDone(top.container);
            path.pop_back();
            continue;
        }

        // The index moves on before the child is pushed: push_back() may move the frames and leave
        // top dangling.
        const int index = top.next++;
        const auto& child = top.values != nullptr ? top.values[index] : top.properties->getValueAt(index);

        Frame f;

        if (!frameOf(child, f))
            continue;

        const auto mark = marks.find(f.container);

        if (mark == object_class_helpers::ContainerMarks::onPath)
            return true;

        // A shared container is no cycle: in [b, b] the second b is already done. Skipping it also
        // keeps nested sharing from doubling the work at each level.
        if (mark == object_class_helpers::ContainerMarks::done)
            continue;

        marks.add(f.container, object_class_helpers::ContainerMarks::onPath);
        path.push_back(f);
    }

    return false;
}

} // namespace runa
