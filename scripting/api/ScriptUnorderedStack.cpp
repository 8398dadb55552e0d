/*
 * Holds a script-visible set of floats or events in fixed storage. Two sets exist side by side and
 * isEventStack picks the one the methods work on; switching the mode clears neither. Event lookups
 * run through indexOfEvent, which uses the comparison chosen in setIsEventStack, while insert
 * rejects duplicates by the set's own test. Scripts get two cached buffer views onto the float
 * slots, so a change of the float count has to be followed by updateUsedView.
 */
#include "scripting/api/ScriptUnorderedStack.h"

#include "modules/dsp/VariantBuffer.h"
#include "scripting/api/ScriptingMessageHolder.h"
#include "scripting/interpreter/VarKind.h"

#include <cstring>

namespace runa
{

namespace unordered_stack_cpp
{

using Stack = ScriptingObjects::ScriptUnorderedStack;

bool bitwiseEqual(const RunaEvent& a, const RunaEvent& b)
{
    return a == b;
}

bool sameEventId(const RunaEvent& a, const RunaEvent& b)
{
    return a.getEventId() == b.getEventId();
}

// Both events must be note-ons, so a note-off with number 60 does not match a note-on with number
// 60. The channel is not looked at.
bool sameNoteOn(const RunaEvent& a, const RunaEvent& b)
{
    return a.isNoteOn() && b.isNoteOn() && a.getNumber() == b.getNumber() && a.getValue() == b.getValue();
}

// the numbers themselves are not compared
bool numberAndChannel(const RunaEvent& a, const RunaEvent& b)
{
    return a.getNumber() != 0 && b.getNumber() != 0 && a.getChannel() == b.getChannel();
}

// Fills the EqualData place in the comparison table: in that mode a search finds nothing.
bool never(const RunaEvent&, const RunaEvent&)
{
    return false;
}

juce::VariantBuffer* asBuffer(const juce::var& v)
{
    return dynamic_cast<juce::VariantBuffer*>(v.getObject());
}

struct Wrapper
{
    // The cast is unchecked. It holds because these functions are registered by the stack's own
    // constructor.
    static Stack& self(ApiClass* o) { return *static_cast<Stack*>(o); }

    static juce::var isEmpty(ApiClass* o) { return self(o).isEmpty(); }
    static juce::var size(ApiClass* o) { return self(o).size(); }
    static juce::var asBuffer(ApiClass* o, juce::var all) { return self(o).asBuffer(static_cast<bool>(all)); }
    static juce::var insert(ApiClass* o, juce::var v) { return self(o).insert(v); }
    static juce::var remove(ApiClass* o, juce::var v) { return self(o).remove(v); }
    static juce::var removeElement(ApiClass* o, juce::var i) { return self(o).removeElement(VarKind::toInt(i)); }
    static juce::var contains(ApiClass* o, juce::var v) { return self(o).contains(v); }
    static juce::var clear(ApiClass* o) { return self(o).clear(); }

    static juce::var setIsEventStack(ApiClass* o, juce::var shouldBe, juce::var f)
    {
        self(o).setIsEventStack(static_cast<bool>(shouldBe), f);
        return juce::var::undefined();
    }

    static juce::var storeEvent(ApiClass* o, juce::var i, juce::var h)
    {
        return self(o).storeEvent(VarKind::toInt(i), h);
    }

    static juce::var removeIfEqual(ApiClass* o, juce::var h) { return self(o).removeIfEqual(h); }
    static juce::var copyTo(ApiClass* o, juce::var t) { return self(o).copyTo(t); }
};

} // namespace unordered_stack_cpp

ScriptingObjects::ScriptUnorderedStack::ScriptUnorderedStack(ProcessorWithScriptingContent* p)
    : ConstScriptingObject(p, 5), compareHolder(p, this, juce::var(), 2)
{
    using W = unordered_stack_cpp::Wrapper;

    addConstant("BitwiseEqual", BitwiseEqual);
    addConstant("EventId", EventId);
    addConstant("NoteNumberAndVelocity", NoteNumberAndVelocity);
    addConstant("NoteNumberAndChannel", NoteNumberAndChannel);
    addConstant("EqualData", EqualData);

    addFunction(RUNA_API_NAME("isEmpty"), W::isEmpty);
    addFunction(RUNA_API_NAME("size"), W::size);
    addFunction(RUNA_API_NAME("asBuffer"), W::asBuffer);
    addFunction(RUNA_API_NAME("insert"), W::insert);
    addFunction(RUNA_API_NAME("remove"), W::remove);
    addFunction(RUNA_API_NAME("removeElement"), W::removeElement);
    addFunction(RUNA_API_NAME("contains"), W::contains);
    addFunction(RUNA_API_NAME("clear"), W::clear);
    addFunction(RUNA_API_NAME("setIsEventStack"), W::setIsEventStack);
    addFunction(RUNA_API_NAME("storeEvent"), W::storeEvent);
    addFunction(RUNA_API_NAME("removeIfEqual"), W::removeIfEqual);
    addFunction(RUNA_API_NAME("copyTo"), W::copyTo);

    // Both views point into the inline slots instead of copying them, so a script that writes to a
    // view changes the stored floats. They are created once, and asBuffer hands out the same two
    // objects.
    fullView = juce::var(new juce::VariantBuffer(floats.getSlots(), NumSlots));
    usedView = juce::var(new juce::VariantBuffer(floats.getSlots(), 0));
}

ScriptingObjects::ScriptUnorderedStack::~ScriptUnorderedStack()
{
    // scripts may keep the views longer than the storage they show
    for (auto* v : {&fullView, &usedView})
        if (auto* b = unordered_stack_cpp::asBuffer(*v))
            b->referToData(nullptr, 0);
}

std::shared_ptr<DebugInformationBase> ScriptingObjects::ScriptUnorderedStack::debugChildAt(int index) const
{
    return createIndexRow(index);
}

void ScriptingObjects::ScriptUnorderedStack::assignByIndex(int, const juce::var&)
{
    throw juce::String("Can't assign via index");
}

juce::var ScriptingObjects::ScriptUnorderedStack::readByIndex(int index) const
{
    // Reads the raw slot, used or not: -3 reads slot 0 and 200 reads slot 127, even when two
    // floats are stored.
    return floats.getSlots()[juce::jlimit(0, NumSlots - 1, index)];
}

juce::var ScriptingObjects::ScriptUnorderedStack::asBuffer(bool getAllElements) const
{
    return getAllElements ? fullView : usedView;
}

void ScriptingObjects::ScriptUnorderedStack::updateUsedView()
{
    // The view object stays the same and its length changes, so a script that kept it from an
    // earlier asBuffer call sees the new count.
    if (auto* b = unordered_stack_cpp::asBuffer(usedView))
        b->referToData(floats.getSlots(), floats.size());
}

bool ScriptingObjects::ScriptUnorderedStack::insert(const juce::var& value)
{
    // With 127 elements stored the next insert fails, although there are 128 slots.
    if (size() >= MaxSize)
        return false;

    if (isEventStack)
    {
        auto* h = ScriptingMessageHolder::fromVar(value);
        return h != nullptr && events.insert(h->getEvent());
    }

    // Insert, remove and contains narrow the script's number in the same way, so an inserted 0.1
    // is found again as 0.1.
    if (!floats.insert(static_cast<float>(static_cast<double>(value))))
        return false;

    updateUsedView();
    return true;
}

bool ScriptingObjects::ScriptUnorderedStack::remove(const juce::var& value)
{
    if (isEventStack)
        return events.removeAt(indexOfEvent(value));

    if (!floats.remove(static_cast<float>(static_cast<double>(value))))
        return false;

    updateUsedView();
    return true;
}

bool ScriptingObjects::ScriptUnorderedStack::removeElement(int index)
{
    // The last element moves into the gap: removing index 0 from 3, 5, 8 leaves 8, 5. A loop that
    // removes while counting up must look at the same index again.
    if (isEventStack)
        return events.removeAt(index);

    if (!floats.removeAt(index))
        return false;

    updateUsedView();
    return true;
}

bool ScriptingObjects::ScriptUnorderedStack::contains(const juce::var& value) const
{
    if (isEventStack)
        return indexOfEvent(value) >= 0;

    return floats.contains(static_cast<float>(static_cast<double>(value)));
}

bool ScriptingObjects::ScriptUnorderedStack::clear()
{
    const bool hadElements = !isEmpty();

    if (isEventStack)
    {
        events.clear();
    }
    else
    {
        floats.clear();
        updateUsedView();
    }

    return hadElements;
}

void ScriptingObjects::ScriptUnorderedStack::setIsEventStack(bool shouldBeEventStack, const juce::var& f)
{
    isEventStack = shouldBeEventStack;

    if (f.isObject())
    {
        compareHolder = WeakCallbackHolder(getScriptProcessor(), this, f, 2);
        compareMode = ScriptFunction;
        // With the scratch holder dropped, searches return -1 if the new function turns out not to
        // be callable.
        scratchHolder = juce::var();

        if (compareHolder)
        {
            compareHolder.retainFunction();

            if (!compareHolder.getThisObject().isObject())
                compareHolder.setThisObject(this);

            // Made once here so that a search can reuse it for each element without allocating.
            scratchHolder = juce::var(new ScriptingMessageHolder(getScriptProcessor()));
        }

        return;
    }

    // Indexed by CompareMode, so the order has to follow the enum from BitwiseEqual to EqualData.
    static const EventCompare builtIn[] = {unordered_stack_cpp::bitwiseEqual, unordered_stack_cpp::sameEventId,
                                           unordered_stack_cpp::sameNoteOn, unordered_stack_cpp::numberAndChannel,
                                           unordered_stack_cpp::never};

    compareMode = VarKind::toInt(f);

    // A number such as 9 leaves compare as it was. As compareMode is then not ScriptFunction,
    // searches use that earlier built-in function, or find nothing if there was none.
    if (compareMode >= BitwiseEqual && compareMode <= EqualData)
        compare = builtIn[compareMode];
}

int ScriptingObjects::ScriptUnorderedStack::indexOfEvent(const juce::var& holder) const
{
    auto* given = ScriptingMessageHolder::fromVar(holder);

    if (given == nullptr)
        return -1;

    if (compareMode == ScriptFunction)
    {
        auto* scratch = ScriptingMessageHolder::fromVar(scratchHolder);

        if (scratch == nullptr)
            return -1;

        // The function gets the stored event first and the searched one second. The first is the
        // same object on each pass, overwritten with the next event, so the function must not keep
        // it.
        const juce::var args[2] = {scratchHolder, holder};

        for (int i = 0; i < events.size(); ++i)
        {
            // a function or engine that is gone clears the holder
            if (!compareHolder)
                return -1;

            scratch->setEvent(events[i]);
            juce::var result;

            // A call that fails counts as no match and the search goes on.
            if (compareHolder.callSync(args, 2, &result).wasOk() && static_cast<bool>(result))
                return i;
        }

        return -1;
    }

    if (compare == nullptr)
        return -1;

    const auto e = given->getEvent();

    for (int i = 0; i < events.size(); ++i)
        if (compare(e, events[i]))
            return i;

    return -1;
}

bool ScriptingObjects::ScriptUnorderedStack::storeEvent(int index, const juce::var& holder) const
{
    auto* h = ScriptingMessageHolder::fromVar(holder);

    if (!isEventStack || h == nullptr || !juce::isPositiveAndBelow(index, events.size()))
        return false;

    h->setEvent(events[index]);
    return true;
}

bool ScriptingObjects::ScriptUnorderedStack::removeIfEqual(const juce::var& holder)
{
    if (!isEventStack)
        return false;

    const auto index = indexOfEvent(holder);

    if (index < 0)
        return false;

    // Copied before the removal because the last event then takes over this slot. The holder
    // receives the stored event, which can differ from the one searched for: a match by EventId
    // says nothing about the note number.
    const auto removed = events[index];
    events.removeAt(index);
    // indexOfEvent has returned -1 for anything but a holder, so the pointer is not null here.
    ScriptingMessageHolder::fromVar(holder)->setEvent(removed);
    return true;
}

bool ScriptingObjects::ScriptUnorderedStack::copyTo(const juce::var& target) const
{
    if (auto* list = target.getArray())
    {
        list->clearQuick();

        for (int i = 0; i < size(); ++i)
        {
            if (isEventStack)
            {
                // Each event needs a holder of its own; a shared one would show the last event in
                // every array element.
                auto* h = new ScriptingMessageHolder(getScriptProcessor());
                h->setEvent(events[i]);
                list->add(juce::var(h));
            }
            else
            {
                list->add(floats[i]);
            }
        }

        return true;
    }

    if (auto* b = unordered_stack_cpp::asBuffer(target))
    {
        // The buffer must be longer than the float count: 4 floats need at least 5 samples.
        // Samples past the copied ones are left alone.
        if (isEventStack || floats.size() >= b->getNumSamples())
            return false;

        if (floats.size() > 0)
            std::memcpy(b->getWritePointer(), floats.getSlots(), sizeof(float) * static_cast<size_t>(floats.size()));

        return true;
    }

    auto* other = dynamic_cast<ScriptUnorderedStack*>(target.getObject());

    if (other == nullptr || other->isEventStack != isEventStack)
        return false;

    // Must come before the clear below, which would otherwise empty the source.
    if (other == this)
        return true;

    if (isEventStack)
    {
        other->events.clear();

        for (const auto& e : events)
            other->events.append(e);
    }
    else
    {
        other->floats.clear();

        for (auto f : floats)
            other->floats.append(f);

        other->updateUsedView();
    }

    return true;
}

} // namespace runa
