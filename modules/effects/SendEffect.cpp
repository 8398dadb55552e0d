/*
 * Mixes a scaled copy of the incoming block into the internal buffer of another processor.
 * Attribute changes are stored in atomics that applyEffect picks up at its next call, while a new
 * index starts a search of the synth tree for the matching container. The search and the audio
 * callback share a weak reference guarded by containerLock: the search writes it, and the callback
 * holds the read lock until its mix is done. prepareToPlay sets the ramp length and repeats the
 * search if an index is set but nothing is attached.
 */
#include "modules/effects/SendEffect.h"

#include "core/util/StoredNumber.h"
#include "frontend/MainController.h"
#include "modules/core/ProcessorIterator.h"
#include "modules/effects/EffectGains.h"
#include "modules/synth/ModulatorSynthChain.h"
#include "modules/synth/SendContainer.h"

namespace runa
{

SendEffect::SendEffect(MainController* mc, const juce::String& id)
    : MasterEffectProcessor(mc, id), reconnect(mc, [this] { connect(sendIndex); })
{
    using Slot = ModulatorChain::BufferedChain;
    addChainSetup({this, "Send Modulation", Slot::Normal, Modulation::GainMode});

    for (const char* p : {"Gain", "ChannelOffset", "SendIndex", "Smoothing"})
        parameterNames.add(juce::Identifier(p));

    finishChainSetup();
    gainRamp.reset(0);
}

SendEffect::~SendEffect() = default;

float SendEffect::getAttribute(int index) const
{
    switch (index)
    {
    case Gain:
        return EffectGains::gainToDecibels(targetGain);
    case ChannelOffset:
        return static_cast<float>(channelOffset.get());
    case SendIndex:
        return static_cast<float>(sendIndex.get());
    case Smoothing:
        return smoothing ? 1.0f : 0.0f;
    default:
        return 0.0f;
    }
}

float SendEffect::getDefaultAttribute(int index) const
{
    return index == Gain ? -100.0f : (index == Smoothing ? 1.0f : 0.0f);
}

void SendEffect::applyAttribute(int index, float value, dispatch::DispatchType)
{
    switch (index)
    {
    case Gain:
        targetGain = EffectGains::decibelsToGain(value);
        break;
    case ChannelOffset:
        channelOffset = StoredNumber::toInt(value);
        break;
    case SendIndex:
        sendIndex = StoredNumber::toInt(value);
        reconnect.run();
        break;
    case Smoothing:
        smoothing = value > 0.5f;
        break;
    default:
        break;
    }
}

// Counts containers from 1 in iteration order, so index 2 picks the second one found. Zero, a
// negative index or one past the last container leaves found null, which detaches the effect.
void SendEffect::connect(int index)
{
    sendIndex = index;
    SendContainer* found = nullptr;

    if (index > 0 && getMainController() != nullptr)
    {
        ProcessorIterator<SendContainer> it(getMainController()->getMainSynthChain());
        int n = 0;

        while (auto* c = it.getNextProcessor())
            if (++n == index)
            {
                found = c;
                break;
            }
    }

    // Taken after the tree walk, so the audio callback can be held up by one assignment but not by
    // the search.
    const ReadWriteSpinLock::ScopedWriteLock sl(containerLock);
    container = found;
}

SendContainer* SendEffect::getContainer() const
{
    const ReadWriteSpinLock::ScopedReadLock sl(containerLock);
    return dynamic_cast<SendContainer*>(container.get());
}

void SendEffect::prepareToPlay(double sampleRate, int samplesPerBlock)
{
    MasterEffectProcessor::prepareToPlay(sampleRate, samplesPerBlock);

    // The ramp moves one step per applyEffect call, so its length is counted in blocks: 48000 Hz
    // and 512 samples give 0.08 * 48000 / 512 = 7.5, cut to 7 steps.
    if (sampleRate > 0.0)
        gainRamp.reset(static_cast<int>(0.08 * sampleRate / juce::jmax(samplesPerBlock, 1)));

    gainRamp.setCurrentAndTargetValue(targetGain);

    if (sendIndex != 0 && getContainer() == nullptr)
        connect(sendIndex);
}

void SendEffect::setRampedBypass(bool shouldBeBypassed, bool useRamp)
{
    bypassedNow = shouldBeBypassed;
    MasterEffectProcessor::setRampedBypass(shouldBeBypassed, useRamp);
}

void SendEffect::applyEffect(juce::AudioSampleBuffer& buffer, int startSample, int numSamples)
{
    const ReadWriteSpinLock::ScopedReadLock sl(containerLock);
    auto* target = dynamic_cast<SendContainer*>(container.get());

    if (target == nullptr || numSamples <= 0 || buffer.getNumChannels() == 0)
        return;

    if (gainRamp.getTargetValue() != targetGain)
        gainRamp.setTargetValue(targetGain);

    // The current value is read before the ramp advances, so a block starts at the gain where the
    // last one ended. A ramp from 0 to 1 in 7 steps covers 0 to 1/7 in its first block.
    float c = gainRamp.getCurrentValue();
    float d = gainRamp.getNextValue();

    if (!smoothing)
        c = d = targetGain;

    const auto& slot = modChains[SendLevel];

    // Modulation is sampled at the two ends of the block and the gain runs linearly between them.
    if (const float* mod = slot.getVoiceValues(startSample))
    {
        c *= mod[0];
        d *= mod[numSamples - 1];
    }
    else
    {
        c *= slot.getConstantValue();
        d *= slot.getConstantValue();
    }

    // Entering bypass fades to 0 within one block, leaving it fades up from 0, and staying
    // bypassed gives 0 at both ends.
    if (bypassedBefore)
        c = 0.0f;

    const bool now = bypassedNow;

    if (now)
        d = 0.0f;

    bypassedBefore = now;

    auto& destination = target->getInternalBuffer();
    const int numDestinationChannels = destination.getNumChannels();
    // Keeps room for a stereo pair: with 4 destination channels an offset of 3 becomes 2, so
    // channels 2 and 3 are fed.
    const int h = juce::jlimit(0, juce::jmax(0, numDestinationChannels - 2), channelOffset.get());
    const int numSent = juce::jmin(buffer.getNumChannels(), 2, numDestinationChannels - h);

    if (startSample + numSamples > destination.getNumSamples())
        return;

    // a one-channel container gets the left channel only
    for (int ch = 0; ch < numSent; ++ch)
    {
        if (c != d)
            destination.addFromWithRamp(h + ch, startSample, buffer.getReadPointer(ch, startSample), numSamples, c, d);
        else
            destination.addFrom(h + ch, startSample, buffer.getReadPointer(ch, startSample), numSamples, c);
    }
}

juce::ValueTree SendEffect::saveToValueTree() const
{
    auto v = MasterEffectProcessor::saveToValueTree();
    writeAttributes(v, numParameters);
    return v;
}

void SendEffect::loadFromValueTree(const juce::ValueTree& v)
{
    MasterEffectProcessor::loadFromValueTree(v);

    for (int i = 0; i < numParameters; ++i)
        setAttribute(i, static_cast<float>(v.getProperty(getParameterId(i), i == Smoothing ? 1.0f : 0.0f)),
                     dispatch::DispatchType::dontSendNotification);
}

} // namespace runa
