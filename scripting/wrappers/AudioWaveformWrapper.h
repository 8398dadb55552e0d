#pragma once

#include "scripting/wrappers/ComplexDataWrapper.h"

namespace runa
{

class MultiChannelAudioBufferDisplay;

namespace ScriptCreatedComponentWrappers
{

/** Shows a script audio waveform as a buffer display over the component's
    audio buffer: its waveform, the used range as first area and the file name. */
class AudioWaveformWrapper : public ComplexDataWrapper
{
public:
    AudioWaveformWrapper(ScriptContentComponent* content, int index);

    void refreshWidget(int propertyIndex, const juce::var& newValue) override;
    void refreshWidget() override {}

    MultiChannelAudioBufferDisplay* getDisplay() const;

private:
    void updateColours();
    void setRangeDraggable(bool shouldBeDraggable);
};

} // namespace ScriptCreatedComponentWrappers

} // namespace runa
