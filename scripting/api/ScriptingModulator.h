#pragma once

#include "scripting/api/ScriptingObjects.h"

namespace runa
{

class Modulation;
class Modulator;

/** The script handle of a modulator or a modulator chain.

    Debugger name: the module's current ID, "Invalid" once it is gone.
    Constants: see ModuleHandleFrame. Element writes set the attribute of
    that index; element reads always give 1.0. A text key names an
    attribute by its ID.
    The shared calls it lacks come from ModuleHandleFrame::addModuleFunctions.
*/
class ScriptingObjects::ScriptingModulator : public ModuleHandleFrame, public AssignableObject
{
public:
    /** The module may be null. */
    ScriptingModulator(ProcessorWithScriptingContent* p, Modulator* module);
    ~ScriptingModulator() override;

    juce::Identifier objectTypeId() const override { return "Modulator"; }

    /** The current output value with two decimals; "0.0" once the module is
        gone. */
    juce::String debugValueText() const override;

    using ModuleHandleFrame::restoreState;

    /** The module's type ID, empty once it is gone. */
    juce::String getType() const;

    /** Gain: clamped to 0..1; pitch: semitones clamped to -12..12, stored as
        a twelfth; other modes: clamped to -1..1. */
    void setIntensity(float newIntensity);

    /** In the units setIntensity() takes. */
    float getIntensity() const;

    /** Sets the flag without telling anyone. */
    void setIsBipolar(bool shouldBeBipolar);
    bool isBipolar() const;

    /** The current output value. */
    float getCurrentLevel() const;

    /** A table-processor handle for a modulator with tables, undefined for
        one without; a handle bound to nothing once the module is gone. */
    juce::var asTableProcessor() const;

    /** False: no modulator of this framework is a global modulator. */
    bool connectToGlobalModulator(const juce::String& containerId, const juce::String& modulatorId) const;

    /** Empty: no modulator of this framework is a global modulator. */
    juce::String getGlobalModulatorId() const;

    void assignByIndex(int index, const juce::var& newValue) override;
    juce::var readByIndex(int index) const override;

    /** Numbers are indices; a text is looked up among the attribute IDs (-1
        when none matches). Throws once the module is gone. */
    int resolveIndex(const juce::var& key) const override;

private:
    struct Wrapper;

    /** Taken at construction; read only after the validity check. */
    Modulation* const modulation;

    JUCE_DECLARE_NON_COPYABLE(ScriptingModulator)
};

} // namespace runa
