#include "modules/effects/AnalyserEffect.h"

#include "frontend/MainController.h"

namespace runa
{

AnalyserEffect::AnalyserEffect(MainController* mc, const juce::String& id)
    : MasterEffectProcessor(mc, id), ProcessorWithStaticExternalData(mc, 0, 0, 0, 1)
{
    ringBuffer = getDisplayBufferUnchecked(0);

    if (ringBuffer != nullptr)
        ringBuffer->attachUpdater(mc != nullptr ? mc->getGlobalUIUpdater() : nullptr);

    parameterNames.add("PreviewType");
    parameterDescriptions.add("The index of the visualisation type.");
    parameterNames.add("BufferSize");
    parameterDescriptions.add("The buffer size of the internal ring buffer.");
    finishChainSetup();

    if (ringBuffer != nullptr)
        ringBuffer->setRingBufferSize(2, DefaultBufferSize);
}

AnalyserEffect::~AnalyserEffect()
{
    ringBuffer = nullptr;
}

float AnalyserEffect::getAttribute(int index) const
{
    switch (index)
    {
    case PreviewType:
        return static_cast<float>(previewType.get());
    case BufferSize:
        return ringBuffer != nullptr ? static_cast<float>(ringBuffer->getReadBuffer().getNumSamples()) : 0.0f;
    default:
        return -1.0f;
    }
}

void AnalyserEffect::applyAttribute(int index, float value, dispatch::DispatchType)
{
    if (ringBuffer == nullptr)
        return;

    if (index == PreviewType)
    {
        const int t = static_cast<int>(value);

        if (t == previewType)
            return;

        previewType = t;
        const int ids[] = {GoniometerPropertyIndex, OscilloscopePropertyIndex, FFTPropertyIndex};

        if (t >= 2 && t <= 4)
        {
            ringBuffer->setPropertyIndex(ids[t - 2]);
            ringBuffer->refreshPropertyObject();
        }
    }
    else if (index == BufferSize)
    {
        ringBuffer->setRingBufferSize(2, static_cast<int>(value));
    }
}

void AnalyserEffect::prepareToPlay(double sampleRate, int samplesPerBlock)
{
    MasterEffectProcessor::prepareToPlay(sampleRate, samplesPerBlock);

    if (ringBuffer != nullptr)
        ringBuffer->setSamplerate(sampleRate);
}

void AnalyserEffect::applyEffect(juce::AudioSampleBuffer& buffer, int startSample, int numSamples)
{
    if (ringBuffer != nullptr && ringBuffer->isActive())
        ringBuffer->write(buffer, startSample, numSamples);
}

juce::ValueTree AnalyserEffect::saveToValueTree() const
{
    auto v = MasterEffectProcessor::saveToValueTree();
    v.setProperty("BufferSize", getAttribute(BufferSize), nullptr);
    v.setProperty("PreviewType", getAttribute(PreviewType), nullptr);
    return v;
}

void AnalyserEffect::loadFromValueTree(const juce::ValueTree& v)
{
    MasterEffectProcessor::loadFromValueTree(v);

    for (int i : {BufferSize, PreviewType})
        setAttribute(i, static_cast<float>(v.getProperty(getParameterId(i), 0.0f)),
                     dispatch::DispatchType::dontSendNotification);
}

} // namespace runa
