#pragma once

#include "scripting/api/ScriptingObjects.h"
#include "scripting/interpreter/VarKind.h"

namespace runa
{

/** A fixed table of 128 integers, one per note number ("MidiList"); -1 means
    not set. Only the two text calls allocate, so MIDI callbacks may use it
    on the audio thread. The text form is the 512 little-endian bytes of the
    table in RFC 4648 Base64.
*/
class ScriptingObjects::MidiList : public ConstScriptingObject, public AssignableObject
{
public:
    static constexpr int NumEntries = 128;
    static constexpr int NumBytes = NumEntries * 4;

    explicit MidiList(ProcessorWithScriptingContent* p);
    ~MidiList() override;

    juce::Identifier objectTypeId() const override { return "MidiList"; }

    void assignByIndex(int index, const juce::var& newValue) override { setValue(index, VarKind::toInt(newValue)); }
    juce::var readByIndex(int index) const override { return getValue(index); }

    int debugChildCount() const override { return NumEntries; }
    std::shared_ptr<DebugInformationBase> debugChildAt(int index) const override;

    void fill(int value) noexcept;
    void clear() noexcept { fill(-1); }
    int getValue(int index) const noexcept;
    int getValueAmount(int value) const noexcept;
    int getIndex(int value) const noexcept;
    bool isEmpty() const noexcept { return numSetValues == 0; }
    int getNumSetValues() const noexcept { return numSetValues; }
    void setValue(int index, int value) noexcept;

    /** Entries from the start (clamped to 0..127) on, never entry 127. */
    void setRange(int startIndex, int numToFill, int value) noexcept;

    juce::String getBase64String() const;

    /** Writes the decoded bytes from the first byte of the table on, up to
        the first character outside the alphabet (or an unfinished group);
        what the text does not reach keeps its value. */
    void restoreFromBase64String(const juce::String& text);

private:
    void store(int index, int value) noexcept;

    int data[NumEntries];
    int numSetValues = 0;

    JUCE_DECLARE_NON_COPYABLE(MidiList)
};

} // namespace runa
