#include "modules/modulators/MPEModulator.h"

#include "frontend/MainController.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace runa
{

MPEModulator::MPEModulator(MainController* mc, const juce::String& id, int numVoices, int mode)
    : Modulation(mode), EnvelopeModulator(mc, id, numVoices, mode), LookupTableProcessor(mc, 1)
{
    parameterNames.add("GestureCC");
    parameterNames.add("SmoothingTime");
    parameterNames.add("DefaultValue");
    parameterNames.add("SmoothedIntensity");
    updateParameterSlots();

    gesture = (int)getDefaultAttribute(GestureCC);
    defaultValue = getDefaultAttribute(DefaultValue);

    for (int i = 0; i < numVoices; ++i)
        states.add(createSubclassedState(i));

    monophonicState.reset(createSubclassedState(-1));

    if (auto* mpe = getMPEData())
    {
        mpe->addListener(this);
        mpe->notifyModulatorListChange();
    }
}

MPEModulator::~MPEModulator()
{
    if (auto* mpe = getMPEData())
        mpe->removeListener(this);
}

MidiControllerAutomationHandler::MPEData* MPEModulator::getMPEData()
{
    auto* mc = getMainController();
    auto* handler = mc != nullptr ? mc->getMidiAutomationHandler() : nullptr;
    return handler != nullptr ? &handler->getMPEData() : nullptr;
}

MPEModulator::MPEState* MPEModulator::stateFor(int voiceIndex) const
{
    if (isInMonophonicMode())
        return static_cast<MPEState*>(monophonicState.get());

    return static_cast<MPEState*>(states[voiceIndex]);
}

float MPEModulator::startVoice(int voiceIndex)
{
    if (auto* s = stateFor(voiceIndex))
        s->playing = true;

    return 1.0f;
}

void MPEModulator::stopVoice(int voiceIndex)
{
    if (isInMonophonicMode() && getNumPressedKeys() != 0)
        return;

    if (auto* s = stateFor(voiceIndex))
        s->playing = false;
}

bool MPEModulator::isPlaying(int voiceIndex) const
{
    auto* s = stateFor(voiceIndex);
    return s != nullptr && s->playing;
}

void MPEModulator::reset(int voiceIndex)
{
    EnvelopeModulator::reset(voiceIndex);

    if (auto* s = stateFor(voiceIndex))
        s->playing = false;
}

void MPEModulator::calculateBlock(int startSample, int numSamples)
{
    auto* s = stateFor(getCurrentVoice());
    auto* d = getCalculatedValues() + startSample;

    if (s != nullptr && s->playing)
        juce::FloatVectorOperations::fill(d, 1.0f, numSamples);
    else
        juce::FloatVectorOperations::clear(d, numSamples);
}

float MPEModulator::getAttribute(int index) const
{
    switch (index)
    {
    case GestureCC:
        return (float)gesture;
    case SmoothingTime:
        return smoothingTime;
    case DefaultValue:
        return defaultValue;
    case SmoothedIntensity:
        return getMode() == GainMode ? getIntensity() : getDisplayIntensity();
    default:
        return EnvelopeModulator::getAttribute(index);
    }
}

float MPEModulator::getDefaultAttribute(int index) const
{
    switch (index)
    {
    case GestureCC:
        return getMode() == GainMode ? (float)Press : (float)Glide;
    case SmoothingTime:
        return 200.0f;
    case DefaultValue:
        if (getMode() == PitchMode)
            return 0.0f;
        return gesture == Slide || gesture == Glide ? 0.5f : 0.0f;
    case SmoothedIntensity:
        return getMode() == GainMode ? 1.0f : 0.0f;
    default:
        return EnvelopeModulator::getDefaultAttribute(index);
    }
}

void MPEModulator::applyAttribute(int index, float value, dispatch::DispatchType n)
{
    switch (index)
    {
    case GestureCC:
        gesture = (int)value;
        break;
    case SmoothingTime:
        smoothingTime = value;
        break;
    case DefaultValue:
        defaultValue = value;
        break;
    case SmoothedIntensity:
        if (getMode() == GainMode)
            setIntensity(value);
        else
            setDisplayIntensity(value);
        break;
    default:
        EnvelopeModulator::applyAttribute(index, value, n);
        break;
    }
}

juce::ValueTree MPEModulator::saveToValueTree() const
{
    auto v = EnvelopeModulator::saveToValueTree();
    v.setProperty("GestureCC", gesture, nullptr);
    v.setProperty("SmoothingTime", smoothingTime, nullptr);
    v.setProperty("DefaultValue", defaultValue, nullptr);
    v.setProperty("SmoothedIntensity", getAttribute(SmoothedIntensity), nullptr);

    if (auto* t = getTableUnchecked(0))
        v.setProperty("Table", t->toBase64String(), nullptr);

    return v;
}

void MPEModulator::loadFromValueTree(const juce::ValueTree& v)
{
    EnvelopeModulator::loadFromValueTree(v);
    const auto none = dispatch::DispatchType::dontSendNotification;

    for (int i = GestureCC; i < numParameters; ++i)
        setAttribute(i, (float)v.getProperty(parameterNames[i], 0.0f), none);

    if (auto* t = getTableUnchecked(0))
        t->fromBase64String(v.getProperty("Table").toString());
}

void MPEModulator::resetToDefault()
{
    for (int i = 0; i < getNumParameters(); ++i)
        setAttribute(i, getDefaultAttribute(i), dispatch::DispatchType::dontSendNotification);

    if (auto* t = getTableUnchecked(0))
        t->reset();
}

void MPEModulator::refreshBypassState()
{
    auto* mpe = getMPEData();
    const bool active = mpe != nullptr && mpe->isMpeEnabled() && mpe->isConnected(this);
    setBypassed(!active, dispatch::DispatchType::sendNotificationAsync);
}

void MPEModulator::onMpeModeChange(bool)
{
    refreshBypassState();
}

void MPEModulator::onModulatorConnectionChange(MPEModulator* m, bool)
{
    if (m == this)
        refreshBypassState();
}

void MPEModulator::onMpeDataRestored()
{
    refreshBypassState();
}

} // namespace runa
