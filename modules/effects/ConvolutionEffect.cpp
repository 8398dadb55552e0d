/*
 * Connects the module's attributes, impulse slot and saved state to the convolution engine in its
 * base class. Gains arrive in decibels, are kept as linear factors and are converted back when
 * read. Changes of the impulse or the FFT type go through rebuildNow(), which rebuilds on the spot
 * or, on the audio thread, sets a flag that a message-thread timer picks up. Audio passes straight
 * to processBase().
 */
#include "modules/effects/ConvolutionEffect.h"

#include "core/util/StoredNumber.h"
#include "frontend/KillStateHandler.h"
#include "frontend/MainController.h"
#include "modules/effects/EffectGains.h"

namespace runa
{

ConvolutionEffect::ConvolutionEffect(MainController* mc, const juce::String& id)
    : MasterEffectProcessor(mc, id), AudioSampleProcessor(mc)
{
    // From here on a loaded or modified impulse calls back into this object, so the destructor has
    // to deregister it.
    getBuffer().addListener(this);

    for (const char* p : {"DryGain", "WetGain", "Latency", "ImpulseLength", "ProcessInput", "UseBackgroundThread",
                          "Predelay", "HiCut", "Damping", "FFTType"})
        parameterNames.add(juce::Identifier(p));

    finishChainSetup();
    setDryGain(0.0f);

    // JUCE timers run on the message thread, so polling starts only if a message manager exists. A
    // flagged rebuild waits about 50 ms at most, plus any delay on that thread.
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        deferredRebuild.startTimer(50);
    setWetGain(1.0f);
}

ConvolutionEffect::~ConvolutionEffect()
{
    // Stopped first, since the callback reaches into this object through its parent reference.
    deferredRebuild.stopTimer();
    getBuffer().removeListener(this);
}

float ConvolutionEffect::getAttribute(int index) const
{
    switch (index)
    {
    case DryGain:
        return EffectGains::gainToDecibels(dryGain);
    case WetGain:
        return EffectGains::gainToDecibels(wetGain);
    case Latency:
        return static_cast<float>(latency.get());
    // No value is stored for this attribute; setting it only triggers a reload.
    case ImpulseLength:
        return 1.0f;
    case ProcessInput:
        return processInputOn ? 1.0f : 0.0f;
    case UseBackgroundThread:
        // Reads as off during offline rendering, although the stored switch keeps its value and
        // shows again afterwards.
        return backgroundThreadOn && !offline ? 1.0f : 0.0f;
    case Predelay:
        return predelay;
    case HiCut:
        return static_cast<float>(hiCutValue.get());
    case Damping:
        return EffectGains::gainToDecibels(dampingGain);
    case FFTType:
        return static_cast<float>(fftType.get());
    default:
        return 0.0f;
    }
}

float ConvolutionEffect::getDefaultAttribute(int index) const
{
    switch (index)
    {
    case DryGain:
        return -100.0f;
    case HiCut:
        return 20000.0f;
    case ImpulseLength:
    case ProcessInput:
        return 1.0f;
    default:
        return index > FFTType ? 1.0f : 0.0f;
    }
}

void ConvolutionEffect::rebuildNow(ReloadReason reason)
{
    const auto* mc = getMainController();
    // Without a controller the thread can't be determined, and the rebuild runs directly.
    const bool onAudioThread = mc != nullptr && mc->getKillStateHandler().getCurrentThread() == ThreadRole::AudioThread;

    // the rebuild allocates (and so does posting a message): the audio
    // thread only raises a flag that the message thread polls
    if (onAudioThread)
    {
        rebuildPending = true;
        return;
    }

    // the engine runs a rebuild for a new FFT type on the calling thread
    juce::ignoreUnused(reason);
    triggerReload(ReloadReason::FFTType);
}

void ConvolutionEffect::DeferredRebuild::timerCallback()
{
    // The flag is cleared before the reload starts, so a request arriving meanwhile is kept for
    // the next tick. Several requests between two ticks lead to one rebuild.
    if (parent.rebuildPending.exchange(false))
        parent.triggerReload(ReloadReason::FFTType);
}

void ConvolutionEffect::applyAttribute(int index, float value, dispatch::DispatchType)
{
    switch (index)
    {
    case DryGain:
        dryGain = EffectGains::decibelsToGain(value);
        setDryGain(dryGain);
        break;
    case WetGain:
        wetGain = EffectGains::decibelsToGain(value);
        setWetGain(wetGain);
        break;
    case Latency:
        latency = StoredNumber::toInt(value);
        triggerReload(ReloadReason::Latency);
        break;
    case ImpulseLength:
        triggerReload(ReloadReason::ImpulseLength);
        break;
    case ProcessInput:
        processInputOn = value >= 0.5f;
        setProcessInput(processInputOn);
        break;
    case UseBackgroundThread:
        // Exactly 0.5 leaves this switch off, whereas it turns ProcessInput on.
        backgroundThreadOn = value > 0.5f;
        setUseBackgroundThread(backgroundThreadOn);
        break;
    case Predelay:
        predelay = value;
        setPredelay(value);
        break;
    case HiCut:
        hiCutValue = static_cast<double>(value);
        setHiCut(value);
        break;
    case Damping:
        dampingGain = EffectGains::decibelsToGain(value);
        setDamping(dampingGain);
        break;
    case FFTType:
        if (const int t = StoredNumber::toInt(value); t != 5)
        {
            fftType = t;
            rebuildNow(ReloadReason::FFTType);
        }
        break;
    default:
        break;
    }
}

void ConvolutionEffect::prepareToPlay(double sampleRate, int samplesPerBlock)
{
    MasterEffectProcessor::prepareToPlay(sampleRate, samplesPerBlock);
    prepareBase(sampleRate, samplesPerBlock);
}

void ConvolutionEffect::applyEffect(juce::AudioSampleBuffer& buffer, int startSample, int numSamples)
{
    const int numChannels = juce::jmin(2, buffer.getNumChannels());
    // For a mono buffer the second pointer is null, and numChannels tells the engine to expect one
    // channel.
    float* channels[2] = {buffer.getWritePointer(0, startSample),
                          numChannels > 1 ? buffer.getWritePointer(1, startSample) : nullptr};
    processBase(channels, numChannels, numSamples);
}

void ConvolutionEffect::nonRealtimeModeChanged(bool isNonRealtime)
{
    // Kept here as well because getAttribute() needs it to report the background thread switch.
    offline = isNonRealtime;
    ConvolutionEffectBase::nonRealtimeModeChanged(isNonRealtime);
}

void ConvolutionEffect::onVoicesKilled()
{
    resetBase();
}

void ConvolutionEffect::bufferWasLoaded()
{
    // May be called on any thread; rebuildNow() decides whether the work can happen here.
    rebuildNow(ReloadReason::ImpulseChanged);
}

void ConvolutionEffect::bufferWasModified()
{
    rebuildNow(ReloadReason::ImpulseChanged);
}

juce::ValueTree ConvolutionEffect::saveToValueTree() const
{
    auto v = MasterEffectProcessor::saveToValueTree();
    writeAttributes(v, numParameters);
    saveAudioSampleState(v);
    return v;
}

void ConvolutionEffect::loadFromValueTree(const juce::ValueTree& v)
{
    MasterEffectProcessor::loadFromValueTree(v);

    for (int i = 0; i < numParameters; ++i)
    {
        // These three fall back to their declared defaults if the key is missing. It matters for
        // HiCut, which becomes 20000 instead of 0.
        const bool withDefault = i == Predelay || i == HiCut || i == FFTType;
        setAttribute(i,
                     static_cast<float>(v.getProperty(getParameterId(i), withDefault ? getDefaultAttribute(i) : 0.0f)),
                     dispatch::DispatchType::dontSendNotification);
    }

    // Restored last, so that a rebuild set off by loading the impulse already finds the restored
    // attributes.
    restoreAudioSampleState(v);
}

} // namespace runa
