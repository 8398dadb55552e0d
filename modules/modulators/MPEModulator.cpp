#include "modules/modulators/MPEModulator.h"

#include "frontend/MainController.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace runa
{

MPEModulator::MPEModulator(MainController* mc, const juce::String& id, int numVoices, int mode)
    : Modulation(mode), EnvelopeModulator(mc, id, numVoices, mode)
{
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

void MPEModulator::resetToDefault()
{
    for (int i = 0; i < getNumParameters(); ++i)
        setAttribute(i, getDefaultAttribute(i), dispatch::DispatchType::dontSendNotification);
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
