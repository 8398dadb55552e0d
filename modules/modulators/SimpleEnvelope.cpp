/*
 * Produces a gain curve per voice that climbs to 1, holds, and falls to 0. startVoice() fixes the
 * attack rate and arms the voice's state, calculateBlock() advances it through
 * calculateNextValue(), and stopVoice() sends it into release. Attack rates sit in each state, but
 * the release rate is shared, so a new release time also bends voices already fading. In
 * monophonic mode one state serves every voice, and the number of pressed keys decides when it
 * starts and releases.
 */
#include "modules/modulators/SimpleEnvelope.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

namespace runa
{

// Modulation is a virtual base, so this most derived class has to initialise it itself.
SimpleEnvelope::SimpleEnvelope(MainController* mc, const juce::String& id, int numVoices, int mode)
    : Modulation(mode), EnvelopeModulator(mc, id, numVoices, mode),
      attackChain(mc, "Attack Time Modulation", numVoices, GainMode, this)
{
    parameterNames.add("Attack");
    parameterNames.add("Release");
    parameterNames.add("LinearMode");
    updateParameterSlots();

    editorStateIdentifiers.add("AttackChainShown");

    // States are created here since a virtual call in a base constructor would not reach this
    // class's createSubclassedState().
    for (int i = 0; i < numVoices; ++i)
        states.add(createSubclassedState(i));

    monophonicState.reset(createSubclassedState(-1));

    attackChain.setIsVoiceStartChain(true);
    attackChain.setColour(juce::Colour(0xffff0000u));
    attackChain.setParentProcessor(this);
}

SimpleEnvelope::~SimpleEnvelope() = default;

float SimpleEnvelope::getAttribute(int index) const
{
    switch (index)
    {
    case Monophonic:
    case Retrigger:
        return EnvelopeModulator::getAttribute(index);
    case Attack:
        return attack.load();
    case Release:
        return release.load();
    case LinearMode:
        return linearMode.load() ? 1.0f : 0.0f;
    default:
        return -1.0f;
    }
}

float SimpleEnvelope::getDefaultAttribute(int index) const
{
    switch (index)
    {
    case Monophonic:
    case Retrigger:
        return EnvelopeModulator::getDefaultAttribute(index);
    case Attack:
        return 5.0f;
    case Release:
        return 10.0f;
    case LinearMode:
        return 1.0f;
    default:
        return -1.0f;
    }
}

// Negative times are raised to 0. Attack only stores its time, because each voice works out its
// rate in startVoice(); Release and LinearMode recompute the shared release rate at once.
void SimpleEnvelope::applyAttribute(int index, float value, dispatch::DispatchType n)
{
    switch (index)
    {
    case Monophonic:
    case Retrigger:
        EnvelopeModulator::applyAttribute(index, value, n);
        break;
    case Attack:
        attack.store(juce::jmax(0.0f, value));
        break;
    case Release:
        release.store(juce::jmax(0.0f, value));
        setReleaseRate(release.load());
        break;
    case LinearMode:
        linearMode.store(value > 0.5f);
        setReleaseRate(release.load());
        break;
    default:
        break;
    }
}

// Linear mode gives the step for a full run between 0 and 1: 10 ms at 48000 Hz is 480 samples, so
// about 0.00208. A time of 0 yields infinity there, which calculateNextValue() clamps on the first
// sample. Exponential mode gives the factor by which the distance to a target beyond the end value
// shrinks per sample.
float SimpleEnvelope::calcCoefficient(float timeMs, float targetRatio) const
{
    const auto sr = static_cast<float>(getSampleRate());

    if (linearMode.load())
        return 1.0f / (timeMs / 1000.0f * sr);

    // With a factor of 0 the next value is the base alone, so the stage ends on its first sample.
    if (timeMs == 0.0f)
        return 0.0f;

    return std::exp(-std::log((targetRatio + 1.0f) / targetRatio) / (sr * 0.001f * timeMs));
}

void SimpleEnvelope::setAttackRate(SimpleEnvelopeState& s, float timeMs) const
{
    if (linearMode.load())
    {
        s.linearAttackDelta = calcCoefficient(timeMs, 1.0f);
    }
    else
    {
        // The curve aims at 1.3 so that it crosses 1 after the set time: the distance shrinks from
        // 1.3 to 0.3. Aiming at 1 itself would only creep towards it.
        s.attackCoefficient = calcCoefficient(timeMs, 0.3f);
        s.attackBase = (1.0f - s.attackCoefficient) * 1.3f;
    }
}

void SimpleEnvelope::setReleaseRate(float timeMs)
{
    if (linearMode.load())
    {
        linearReleaseDelta.store(calcCoefficient(timeMs, 1.0f));
    }
    else
    {
        // The target lies just below 0, at -0.0001, so that the fall really gets to its end.
        const float k = calcCoefficient(timeMs, 0.0001f);
        releaseCoefficient.store(k);
        releaseBase.store((1.0f - k) * -0.0001f);
    }
}

void SimpleEnvelope::prepareToPlay(double sampleRate, int samplesPerBlock)
{
    EnvelopeModulator::prepareToPlay(sampleRate, samplesPerBlock);

    // The base call comes first since the rates depend on getSampleRate(). Applying the stored
    // release again converts it for the new rate.
    const auto none = dispatch::DispatchType::dontSendNotification;
    applyAttribute(Attack, attack.load(), none);
    applyAttribute(Release, release.load(), none);

    attackChain.prepareToPlay(sampleRate, samplesPerBlock);
}

void SimpleEnvelope::handleEvent(const RunaEvent& e)
{
    EnvelopeModulator::handleEvent(e);

    if (attackChain.needsProcessing())
        attackChain.handleEvent(e);
}

SimpleEnvelope::SimpleEnvelopeState* SimpleEnvelope::stateFor(int voiceIndex) const
{
    if (isInMonophonicMode())
        return static_cast<SimpleEnvelopeState*>(monophonicState.get());

    return static_cast<SimpleEnvelopeState*>(states[voiceIndex]);
}

float SimpleEnvelope::startVoice(int voiceIndex)
{
    if (isInMonophonicMode())
    {
        auto* mono = static_cast<SimpleEnvelopeState*>(monophonicState.get());

        // Without retrigger, a further key leaves the running envelope alone.
        if (!shouldRetrigger() && getNumPressedKeys() != 1)
            return mono->currentValue;

        currentState = mono;
    }
    else
    {
        currentState = static_cast<SimpleEnvelopeState*>(states[voiceIndex]);

        if (currentState == nullptr)
            return 0.0f;

        // A voice reused while still sounding is cleared so that its attack begins at 0. The
        // monophonic state is not, so it climbs on from its current level.
        if (currentState->state != StateNumber::Idle)
            reset(voiceIndex);
    }

    float factor = 1.0f;

    if (attackChain.needsProcessing())
    {
        attackChain.startVoice(voiceIndex);
        factor = attackChain.getVoiceStartValue(voiceIndex);
    }

    // A chain value of 0.5 turns 20 ms into 10 ms. Later attack changes reach only voices started
    // afterwards.
    const float attackTime = factor * attack.load();
    setAttackRate(*currentState, attackTime);

    currentState->state = (isInMonophonicMode() && shouldRetrigger()) ? StateNumber::Retrigger : StateNumber::Attack;

    return attackTime > 0.0f ? 0.0f : 1.0f;
}

void SimpleEnvelope::stopVoice(int voiceIndex)
{
    if (isInMonophonicMode())
    {
        // Letting go of one of several held keys changes nothing; the last key up starts the fall.
        if (getNumPressedKeys() == 0)
            static_cast<SimpleEnvelopeState*>(monophonicState.get())->state = StateNumber::Release;

        return;
    }

    if (auto* s = static_cast<SimpleEnvelopeState*>(states[voiceIndex]))
        s->state = StateNumber::Release;
}

bool SimpleEnvelope::isPlaying(int voiceIndex) const
{
    if (isInMonophonicMode())
        return true;

    auto* s = static_cast<SimpleEnvelopeState*>(states[voiceIndex]);
    return s != nullptr && s->state != StateNumber::Idle;
}

void SimpleEnvelope::reset(int voiceIndex)
{
    // The shared state may still serve another voice, so resetting a single voice must not clear
    // it.
    if (isInMonophonicMode())
        return;

    EnvelopeModulator::reset(voiceIndex);

    if (auto* s = static_cast<SimpleEnvelopeState*>(states[voiceIndex]))
    {
        s->state = StateNumber::Idle;
        s->currentValue = 0.0f;
    }
}

float SimpleEnvelope::calculateNextValue(SimpleEnvelopeState& s) const
{
    switch (s.state)
    {
    case StateNumber::Retrigger:
        s.state = StateNumber::Attack;
        [[fallthrough]];
    case StateNumber::Attack:
        if (linearMode.load())
            s.currentValue += s.linearAttackDelta;
        else
            s.currentValue = s.attackCoefficient * s.currentValue + s.attackBase;

        if (s.currentValue >= 1.0f)
        {
            s.currentValue = 1.0f;
            s.state = StateNumber::Sustain;
        }
        break;
    case StateNumber::Release:
        if (linearMode.load())
        {
            // The slope is fixed, so a release from 0.5 takes half the release time.
            s.currentValue -= linearReleaseDelta.load(std::memory_order_relaxed);

            if (s.currentValue <= 0.0f)
            {
                s.currentValue = 0.0f;
                s.state = StateNumber::Idle;
            }
        }
        else
        {
            s.currentValue = releaseCoefficient.load(std::memory_order_relaxed) * s.currentValue +
                             releaseBase.load(std::memory_order_relaxed);

            // From 1, this threshold is met after roughly 92% of the release time. Idle is what
            // makes isPlaying() report a polyphonic voice as finished.
            if (s.currentValue <= 0.0001f)
            {
                s.currentValue = 0.0f;
                s.state = StateNumber::Idle;
            }
        }
        break;
    case StateNumber::Sustain:
    case StateNumber::Idle:
        break;
    }

    return s.currentValue;
}

void SimpleEnvelope::calculateBlock(int startSample, int numSamples)
{
    auto* s = stateFor(getCurrentVoice());
    auto* d = getCalculatedValues() + startSample;

    if (s == nullptr)
    {
        juce::FloatVectorOperations::clear(d, numSamples);
        return;
    }

    // Sustain and Idle have a constant output, so the block is filled without stepping. A stage
    // that ends inside a block is covered by the loop, which then repeats the held value.
    if (s->state == StateNumber::Sustain)
    {
        juce::FloatVectorOperations::fill(d, 1.0f, numSamples);
        return;
    }

    if (s->state == StateNumber::Idle)
    {
        juce::FloatVectorOperations::clear(d, numSamples);
        return;
    }

    for (int i = 0; i < numSamples; ++i)
        d[i] = calculateNextValue(*s);
}

juce::ValueTree SimpleEnvelope::saveToValueTree() const
{
    auto v = EnvelopeModulator::saveToValueTree();
    v.setProperty("Attack", attack.load(), nullptr);
    v.setProperty("Release", release.load(), nullptr);
    v.setProperty("LinearMode", linearMode.load(), nullptr);
    return v;
}

void SimpleEnvelope::loadFromValueTree(const juce::ValueTree& v)
{
    EnvelopeModulator::loadFromValueTree(v);

    // A missing time loads as 0, not as the default attribute.
    const auto none = dispatch::DispatchType::dontSendNotification;
    setAttribute(Attack, static_cast<float>(v.getProperty("Attack", 0.0f)), none);
    setAttribute(Release, static_cast<float>(v.getProperty("Release", 0.0f)), none);
    setAttribute(LinearMode, static_cast<bool>(v.getProperty("LinearMode", true)) ? 1.0f : 0.0f, none);
}

} // namespace runa
