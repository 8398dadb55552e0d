#pragma once

#include "scripting/components/ComplexDataScriptComponent.h"

namespace runa
{

class ModulatorSampler;
class MultiChannelAudioBuffer;

/** An audio file shown as a waveform with a selectable range. */
class ScriptingApi::Content::ScriptAudioWaveform : public ComplexDataScriptComponent
{
public:
    enum Properties
    {
        itemColour3 = ScriptComponent::numProperties,
        opaque,
        showLines,
        showFileName,
        sampleIndex,
        enableRange,
        loadWithLeftClick,
        numAllProperties
    };

    ScriptAudioWaveform(ProcessorWithScriptingContent* p, Content* c, const juce::Identifier& name, int x, int y,
                        int width, int height);
    ~ScriptAudioWaveform() override;

    juce::Identifier getObjectName() const override { return "ScriptAudioWaveform"; }

    MultiChannelAudioBuffer* getBuffer() const;

    /** The module named by processorId when it is a sampler, else null. */
    ModulatorSampler* getConnectedSampler() const;

    int getRangeStart() const;
    int getRangeEnd() const;

    /** The folder the buffer's file loader starts from. */
    void setDefaultFolder(const juce::File& folder);

    /** Sends the position inside the range as display value. */
    void setPlaybackPosition(double normalisedPosition);

    /** Unloads the audio file. */
    void resetValueToDefault() override;

    juce::ValueTree exportAsValueTree() const override;
    void restoreFromValueTree(const juce::ValueTree& v) override;

    juce::Identifier getIndexPropertyId() const override { return getIdFor(sampleIndex); }

    /** For processorId the modules with audio files, then the samplers below
        the owning sound generator. */
    juce::StringArray getPropertyOptions(const juce::Identifier& id) const override;

    ScriptCreatedComponentWrapper* makeWrapper(ScriptContentComponent* content, int index) override;

protected:
    void applyTypeDeactivations() override;

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE(ScriptAudioWaveform)
};

} // namespace runa
