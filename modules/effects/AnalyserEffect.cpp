/*
 * Feeds the audio it receives into a ring buffer for display. Attribute changes are stored in
 * members first and applied to the ring buffer by updateRingBuffer(), the callback given to
 * ringBufferChange. Every access checks for a null ring buffer.
 */
#include "modules/effects/AnalyserEffect.h"

#include "core/util/StoredNumber.h"
#include "frontend/MainController.h"

#include <cmath>

namespace runa
{

AnalyserEffect::AnalyserEffect(MainController* mc, const juce::String& id)
    : MasterEffectProcessor(mc, id), ProcessorWithStaticExternalData(mc, 0, 0, 0, 1),
      ringBufferChange(mc, [this] { updateRingBuffer(); })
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
        // Reports the ring buffer's actual size, so a newly requested size shows up only after
        // updateRingBuffer() has applied it.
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
        const int t = StoredNumber::toInt(value);

        if (t == previewType)
            return;

        previewType = t;
        const int ids[] = {GoniometerPropertyIndex, OscilloscopePropertyIndex, FFTPropertyIndex};

        // Types 2, 3 and 4 select the goniometer, oscilloscope and FFT properties. Other values
        // are stored and reported by getAttribute(), but leave the ring buffer alone.
        if (t >= 2 && t <= 4)
        {
            propertyIndex = ids[t - 2];
            ringBufferChange.run();
        }
    }
    else if (index == BufferSize)
    {
        // Converting a float outside the int range is undefined, so the value is limited first:
        // 1e12 becomes 1,000,000,000, and NaN or infinity becomes 0.
        requestedSize = static_cast<int>(juce::jlimit(-1.0e9f, 1.0e9f, std::isfinite(value) ? value : 0.0f));
        ringBufferChange.run();
    }
}

void AnalyserEffect::updateRingBuffer()
{
    if (ringBuffer == nullptr)
        return;

    // The exchange takes a pending id exactly once; 0 means that none is waiting, so a change of
    // size alone does not refresh the property object.
    if (const int id = propertyIndex.exchange(0); id != 0)
    {
        ringBuffer->setPropertyIndex(id);
        ringBuffer->refreshPropertyObject();
    }

    // An unchanged size is skipped, which avoids setting up the ring buffer again for nothing.
    if (const int size = requestedSize; size != ringBuffer->getReadBuffer().getNumSamples())
        ringBuffer->setRingBufferSize(2, size);
}

void AnalyserEffect::prepareToPlay(double sampleRate, int samplesPerBlock)
{
    MasterEffectProcessor::prepareToPlay(sampleRate, samplesPerBlock);

    if (ringBuffer != nullptr)
        ringBuffer->setSamplerate(sampleRate);
}

void AnalyserEffect::applyEffect(juce::AudioSampleBuffer& buffer, int startSample, int numSamples)
{
    // The audio is used for this write only, and an inactive ring buffer skips even that.
    if (ringBuffer != nullptr && ringBuffer->isActive())
        ringBuffer->write(buffer, startSample, numSamples);
}

juce::ValueTree AnalyserEffect::saveToValueTree() const
{
    auto v = MasterEffectProcessor::saveToValueTree();
    // The property names must match what getParameterId() returns, because loadFromValueTree()
    // looks the values up by it.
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
