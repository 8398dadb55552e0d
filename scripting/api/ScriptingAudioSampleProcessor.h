#pragma once

#include "scripting/api/ScriptingObjects.h"

namespace runa
{

class MultiChannelAudioBuffer;

/** The script handle of a module with external data, for its audio file 0.

    Debugger name: the module's ID, "Invalid Processor" without one.
    Constants: one per attribute. Attribute changes reach the bound controls
    before setAttribute() returns.
*/
class ScriptingObjects::ScriptingAudioSampleProcessor : public ModuleHandleFrame
{
public:
    /** The module may be null. */
    ScriptingAudioSampleProcessor(ProcessorWithScriptingContent* p, Processor* module);
    ~ScriptingAudioSampleProcessor() override;

    juce::Identifier objectTypeId() const override { return "AudioSampleProcessor"; }

    /** The module's attribute, its listeners told at once. */
    void setAttribute(int index, float newValue);

    /** End minus start of the used range. */
    int getSampleLength() const;

    /** Sets the range to start .. max(start, end), clamped to the file. */
    void setSampleRange(int startSample, int endSample);

    /** Loads a file path, pool reference or sample-map reference. */
    void setFile(const juce::String& reference);

    /** The reference text of the loaded file. */
    juce::String getFilename() const;

    int getSampleStart() const;

private:
    struct Wrapper;

    /** Audio file 0 of the module, null once it is gone or without one. */
    MultiChannelAudioBuffer* getAudioFile() const;

    /** A reference to the module's audio file, undefined without one. */
    juce::var getAudioFileReference() const;

    JUCE_DECLARE_NON_COPYABLE(ScriptingAudioSampleProcessor)
};

} // namespace runa
