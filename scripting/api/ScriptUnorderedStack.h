#pragma once

#include "core/events/RunaEvent.h"
#include "core/util/FixedUnorderedSet.h"
#include "scripting/api/ScriptingObjects.h"
#include "scripting/objects/WeakCallbackHolder.h"

namespace juce
{
class VariantBuffer;
}

namespace runa
{

/** A set of at most 127 floats or, in event mode, 127 events in fixed inline
    storage ("UnorderedStack"); a removed element is replaced by the last
    one. Event searches compare with a built-in comparison or a script
    function. Apart from setting a script compare function and copying into
    an array, nothing here allocates, so MIDI callbacks may use it on the
    audio thread.
*/
class ScriptingObjects::ScriptUnorderedStack : public ConstScriptingObject, public AssignableObject
{
public:
    static constexpr int NumSlots = 128;
    static constexpr int MaxSize = NumSlots - 1;

    enum CompareMode
    {
        BitwiseEqual = 0,
        EventId,
        NoteNumberAndVelocity,
        NoteNumberAndChannel,
        EqualData,
        ScriptFunction
    };

    explicit ScriptUnorderedStack(ProcessorWithScriptingContent* p);
    ~ScriptUnorderedStack() override;

    juce::Identifier objectTypeId() const override { return "UnorderedStack"; }
    juce::String debugValueText() const override { return "Used: " + juce::String(size()); }
    int debugChildCount() const override { return floats.size(); }
    std::shared_ptr<DebugInformationBase> debugChildAt(int index) const override;

    /** The float in the slot (index clamped to 0..127), whatever the mode. */
    juce::var readByIndex(int index) const override;
    /** Slots are not written by index: throws "Can't assign via index". */
    void assignByIndex(int, const juce::var&) override;

    bool isEmpty() const noexcept { return size() == 0; }
    int size() const noexcept { return isEventStack ? events.size() : floats.size(); }

    /** The view of all 128 float slots, or of the used ones. */
    juce::var asBuffer(bool getAllElements) const;

    /** False when an equal element is stored, for a value that is no holder
        in event mode, and when the stack is full. */
    bool insert(const juce::var& value);
    bool remove(const juce::var& value);
    bool removeElement(int index);
    bool contains(const juce::var& value) const;
    bool clear();

    /** A function (mode 5) or one of the compare constants. An invalid
        constant keeps the comparison there was; without one, and with a
        value that cannot be called, searches find nothing. */
    void setIsEventStack(bool shouldBeEventStack, const juce::var& compareFunction);

    bool storeEvent(int index, const juce::var& holder) const;
    bool removeIfEqual(const juce::var& holder);

    /** Into an array, a float buffer or a stack in the same mode. */
    bool copyTo(const juce::var& target) const;

private:
    using EventCompare = bool (*)(const RunaEvent&, const RunaEvent&);

    /** The first stored event that matches the holder's, or -1. */
    int indexOfEvent(const juce::var& holder) const;
    void updateUsedView();

    mutable WeakCallbackHolder compareHolder;
    juce::var scratchHolder;
    int compareMode = BitwiseEqual;
    EventCompare compare = nullptr;
    juce::var fullView;
    juce::var usedView;
    FixedUnorderedSet<float, NumSlots> floats;
    FixedUnorderedSet<RunaEvent, NumSlots> events;
    bool isEventStack = false;

    JUCE_DECLARE_NON_COPYABLE(ScriptUnorderedStack)
};

} // namespace runa
