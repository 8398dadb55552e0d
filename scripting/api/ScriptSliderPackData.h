#pragma once

#include "scripting/api/ScriptComplexDataReferenceBase.h"

namespace runa
{

class SliderPackData;

/** The script reference of a slider pack ("SliderPackData"). Its buffer is
    the pack's own value buffer, so values anyone writes into the pack show
    in it without a copy until the pack replaces the buffer (a new count
    without a preallocated length, a restored text, a link). ref[i] reads and
    writes single values.
*/
class ScriptingObjects::ScriptSliderPackData : public ScriptComplexDataReferenceBase, public AssignableObject
{
public:
    ScriptSliderPackData(ProcessorWithScriptingContent* p, int index, ProcessorWithExternalData* holder = nullptr);
    ~ScriptSliderPackData() override;

    juce::Identifier objectTypeId() const override { return "SliderPackData"; }

    void assignByIndex(int index, const juce::var& newValue) override;
    juce::var readByIndex(int index) const override;

    void setValue(int index, float value, bool useUndo);
    void setNumSliders(int numSliders);
    float getValue(int index) const;
    int getNumSliders() const;
    void setRange(double minValue, double maxValue, double stepSize);
    void setUsePreallocatedLength(int length);

    /** From a buffer, an array or one number for every slider. */
    void setAllValues(const juce::var& values, bool useUndo);

    /** The pack's own buffer; undefined when unbound. */
    juce::var getDataAsBuffer() const;

    void setAssignIsUndoable(bool shouldBeUndoable) noexcept { assignIsUndoable = shouldBeUndoable; }
    juce::String toBase64() const;
    void fromBase64(const juce::String& text);

    SliderPackData* getSliderPackData() const;

private:
    bool assignIsUndoable = false;

    JUCE_DECLARE_NON_COPYABLE(ScriptSliderPackData)
};

} // namespace runa
