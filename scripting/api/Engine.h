#pragma once

#include "scripting/api/ScriptingApi.h"
#include "scripting/objects/ScriptingObject.h"

namespace runa
{

/** The script namespace "Engine": the script's road to the running engine
    through the processor that owns the script. */
class ScriptingApi::Engine : public ScriptingObject, public ApiClass
{
public:
    explicit Engine(ProcessorWithScriptingContent* p);
    ~Engine() override;

    juce::Identifier objectTypeId() const override { return "Engine"; }

    /** The block size the script's processor was last prepared with; -1
        before the first preparation or without a processor. */
    int getBufferSize() const;

    /** The master chain's output display value: left for channel 0, right
        for any other channel; 0 without a master chain. */
    float getMasterPeakLevel(int channel) const;

    /** Saves the current state 300 ms later into the current preset file,
        or into its sibling of that name + ".preset" when a name is given. */
    void saveUserPreset(const juce::var& presetName);

    /** The network of that id of the script's processor, created when
        missing, when the processor holds networks; undefined otherwise. */
    juce::var createDspNetwork(const juce::String& id);

    /** A reference to the data object of that type ("Table", "SliderPack",
        "AudioFile", "FilterCoefficients", "DisplayBuffer") and index of the
        first module of the tree with the ID; void when there is none. */
    juce::var getComplexDataReference(const juce::String& dataType, const juce::String& moduleId, int index);

    /** A new stopped timer without a callback. */
    juce::var createTimerObject();

    /** A new object with the filter modes as constants. */
    juce::var getFilterModeList();

private:
    JUCE_DECLARE_NON_COPYABLE(Engine)
};

} // namespace runa
