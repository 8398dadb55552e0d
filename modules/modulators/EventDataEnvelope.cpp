/*
 * Reads an event-data slot once per block and glides to the value found there. startVoice() stores
 * the voice's event in its state, and calculateBlock() uses that event to look up the slot,
 * starting a linear ramp when the value differs from the last target. The ramp length is worked
 * out ahead in updateRampLengths(), whenever the smoothing time or the sample rate changes, and
 * copied into the states. The states therefore have to exist before an attribute is set.
 */
#include "modules/modulators/EventDataEnvelope.h"

#include "modules/modulators/EventDataModulator.h"
#include "modules/synth/ModulatorSynth.h"
#include "modules/synth/ModulatorSynthVoice.h"
#include "weavenet/routing/GlobalRoutingManager.h"

#include <cmath>

namespace runa
{

EventDataEnvelope::EventDataEnvelope(MainController* mc, const juce::String& id, int numVoices, int mode)
    : Modulation(mode), EnvelopeModulator(mc, id, numVoices, mode)
{
    weavenet::routing::GlobalRoutingManager::getOrCreate(mc);

    parameterNames.add("SlotIndex");
    parameterNames.add("DefaultValue");
    parameterNames.add("SmoothingTime");
    updateParameterSlots();

    for (int i = 0; i < numVoices; ++i)
        states.add(createSubclassedState(i));

    // Index -1 marks the state that belongs to no voice; stateFor() also falls back to it for an
    // index outside the voices.
    monophonicState.reset(createSubclassedState(-1));
}

EventDataEnvelope::~EventDataEnvelope() = default;

float EventDataEnvelope::getAttribute(int index) const
{
    switch (index)
    {
    case SlotIndex:
        return static_cast<float>(slotIndex.get());
    case DefaultValue:
        return defaultValue;
    case SmoothingTime:
        return smoothingTime;
    default:
        return 0.0f;
    }
}

float EventDataEnvelope::getDefaultAttribute(int index) const
{
    return index < EnvelopeModulator::numParameters ? EnvelopeModulator::getDefaultAttribute(index) : 0.0f;
}

void EventDataEnvelope::applyAttribute(int index, float value, dispatch::DispatchType)
{
    switch (index)
    {
    case SlotIndex:
        slotIndex = sanitiseEventDataSlot(value);
        break;
    case DefaultValue:
        defaultValue = std::isfinite(value) ? juce::jlimit(0.0f, 1.0f, value) : 0.0f;
        break;
    case SmoothingTime:
        smoothingTime = value;
        updateRampLengths();
        break;
    default:
        // "Monophonic" and "Retrigger" stay off
        break;
    }
}

void EventDataEnvelope::prepareToPlay(double sampleRate, int samplesPerBlock)
{
    EnvelopeModulator::prepareToPlay(sampleRate, samplesPerBlock);
    updateRampLengths();
}

void EventDataEnvelope::updateRampLengths()
{
    const double rate = getSampleRate();

    // Before the rate is known there is nothing to compute; prepareToPlay() calls this again once
    // it is.
    if (!(rate > 0.0))
        return;

    const double steps = static_cast<double>(smoothingTime.get()) * rate / 1000.0;
    // The range test keeps the cast to int defined, and a time too large or not finite gives 0
    // steps, which means a jump. For 20 ms at 48000 Hz this is 960 steps and a factor of 1/960.
    const int rampSteps = std::isfinite(steps) && std::abs(steps) < 1.0e9 ? static_cast<int>(std::nearbyint(steps)) : 0;
    const float stepFactor = rampSteps > 0 ? 1.0f / static_cast<float>(rampSteps) : 0.0f;

    // A glide under way keeps its remaining steps and delta; the new length counts from the next
    // change of target. The cast holds because createSubclassedState() made these states.
    const auto apply = [&](ModulatorState* s)
    {
        auto* e = static_cast<EventDataEnvelopeState*>(s);
        e->rampSteps = rampSteps;
        e->stepFactor = stepFactor;
    };

    for (auto* s : states)
        apply(s);

    apply(monophonicState.get());
}

EventDataEnvelope::EventDataEnvelopeState* EventDataEnvelope::stateFor(int voiceIndex) noexcept
{
    if (isInMonophonicMode() || voiceIndex < 0 || voiceIndex >= states.size())
        return static_cast<EventDataEnvelopeState*>(monophonicState.get());

    return static_cast<EventDataEnvelopeState*>(states.getUnchecked(voiceIndex));
}

const EventDataEnvelope::EventDataEnvelopeState* EventDataEnvelope::getState(int voiceIndex) const noexcept
{
    return const_cast<EventDataEnvelope*>(this)->stateFor(voiceIndex);
}

float EventDataEnvelope::readValue(const RunaEvent& e) noexcept
{
    double v = 0.0;

    // A slot value is passed on without a clamp here, unlike the default, which applyAttribute()
    // limits to 0..1.
    if (readEventData(getMainController(), e.getEventId(), slotIndex.get(), v))
        return static_cast<float>(v);

    return defaultValue;
}

float EventDataEnvelope::startVoice(int voiceIndex)
{
    auto* s = stateFor(voiceIndex);

    // Without a synth above this module or a voice at that index, the state keeps the event it
    // had.
    if (auto* synth = dynamic_cast<ModulatorSynth*>(getParentProcessor(true)))
        if (auto* v = synth->getModulatorSynthVoice(voiceIndex))
            s->event = v->getCurrentEvent();

    return readValue(s->event);
}

void EventDataEnvelope::calculateBlock(int startSample, int numSamples)
{
    auto* s = stateFor(getCurrentVoice());
    const float d = readValue(s->event);

    // Compared with the last target, not with the output, so a running glide is not restarted in
    // every block. If the target does change midway, a full-length ramp starts from the value
    // reached: from 0.2 to 0.8 in 960 steps, delta is 0.000625.
    if (d != s->targetValue)
    {
        s->targetValue = d;

        if (s->rampSteps != 0)
        {
            s->remainingSteps = s->rampSteps;
            s->delta = (d - s->currentValue) * s->stepFactor;
        }
        else
        {
            s->currentValue = d;
            s->remainingSteps = 0;
            s->delta = 0.0f;
        }
    }

    float* out = getCalculatedValues() + startSample;

    if (s->remainingSteps <= 0)
    {
        juce::FloatVectorOperations::fill(out, s->currentValue, numSamples);
        return;
    }

    // Each sample is written before the step, so the first one still has the old value: 0 to 1 in
    // 4 steps gives 0, 0.25, 0.5, 0.75, 1. The inner test holds the value when the ramp ends
    // inside the block.
    for (int i = 0; i < numSamples; ++i)
    {
        out[i] = s->currentValue;

        if (s->remainingSteps > 0)
        {
            --s->remainingSteps;
            s->currentValue += s->delta;
        }
    }
}

juce::ValueTree EventDataEnvelope::saveToValueTree() const
{
    auto v = EnvelopeModulator::saveToValueTree();

    // Starts at SlotIndex because the base has already stored its own two flags.
    for (int i = SlotIndex; i < numSpecialParameters; ++i)
        v.setProperty(getParameterId(i), getAttribute(i), nullptr);

    return v;
}

void EventDataEnvelope::loadFromValueTree(const juce::ValueTree& v)
{
    EnvelopeModulator::loadFromValueTree(v);

    for (int i = SlotIndex; i < numSpecialParameters; ++i)
        setAttribute(i, static_cast<float>(v.getProperty(getParameterId(i), 0.0f)),
                     dispatch::DispatchType::dontSendNotification);
}

} // namespace runa
