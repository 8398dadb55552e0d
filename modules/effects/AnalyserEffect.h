#pragma once

#include "core/util/RelaxedAtomic.h"
#include "modules/data/ProcessorWithStaticExternalData.h"
#include "modules/effects/MasterEffectProcessor.h"
#include "ui/data/SimpleRingBuffer.h"

namespace runa
{

/** "Analyser": copies the audio, unchanged, into a two-channel ring buffer
    while a display reads it; the preview type picks the ring buffer's
    property object (spectrum, oscilloscope or goniometer). */
class AnalyserEffect : public MasterEffectProcessor, public ProcessorWithStaticExternalData
{
public:
    enum Parameters
    {
        PreviewType = 0,
        BufferSize,
        numParameters
    };

    // the property objects of the analyser displays
    static constexpr int FFTPropertyIndex = 3001;
    static constexpr int OscilloscopePropertyIndex = 3002;
    static constexpr int GoniometerPropertyIndex = 3003;

    static constexpr int DefaultBufferSize = 8192;

    AnalyserEffect(MainController* mc, const juce::String& id);
    ~AnalyserEffect() override;

    static juce::Identifier getClassType() { return "Analyser"; }
    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Analyser"; }
    juce::String getDescription() const override { return "A audio analysis module"; }

    bool hasTail() const override { return false; }

    float getAttribute(int index) const override;
    float getDefaultAttribute(int) const override { return 1.0f; }
    void applyAttribute(int index, float value, dispatch::DispatchType n) override;

    void prepareToPlay(double sampleRate, int samplesPerBlock) override;
    void applyEffect(juce::AudioSampleBuffer& buffer, int startSample, int numSamples) override;

    juce::ValueTree saveToValueTree() const override;
    void loadFromValueTree(const juce::ValueTree& v) override;

    SimpleRingBuffer* getAnalyserBuffer() const { return ringBuffer.get(); }

private:
    SimpleRingBuffer::Ptr ringBuffer;
    RelaxedAtomic<int> previewType{1};

    JUCE_DECLARE_NON_COPYABLE(AnalyserEffect)
};

} // namespace runa
