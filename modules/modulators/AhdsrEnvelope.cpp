/*
 * Computes an attack, hold, decay, sustain and release envelope, per voice or as one shared state
 * in monophonic mode. Parameters live in the core, where levels are gains although they are set
 * and read in decibels. Starting a voice samples the five modulation chains into its state,
 * derives the rates and picks the first stage; calculateBlock then ticks that state per sample or
 * ramps the sustain level. Release is entered from stopVoice for polyphonic voices and from
 * handleEvent in monophonic mode. A throttled display follows the voice started last.
 */
#include "modules/modulators/AhdsrEnvelope.h"

#include "core/util/FloatSanitizers.h"
#include "frontend/MainController.h"
#include "modules/modulators/ModulatorTableTexts.h"
#include "ui/data/Table.h"

#include <cmath>

namespace runa
{

namespace ahdsr_envelope_detail
{
float decibelsToGain(float dB) noexcept
{
    // -100 dB and below become exact silence instead of a tiny gain, and NaN also ends up as 0
    // because the comparison fails. -6 dB gives about 0.5.
    return dB > -100.0f ? std::pow(10.0f, dB / 20.0f) : 0.0f;
}

float gainToDecibels(float g) noexcept
{
    // Zero and negative gains never reach the logarithm; they map to the -100 dB floor, which
    // decibelsToGain turns back into 0.
    return g > 0.0f ? juce::jmax(-100.0f, 20.0f * std::log10(g)) : -100.0f;
}

/** The text of a chain value: the envelope's attribute times the value in
    ms, or as a level in dB; the plain percentage once the envelope is gone. */
juce::String chainText(const juce::WeakReference<Processor>& envelope, int attribute, bool isLevel, float v)
{
    auto* p = envelope.get();

    if (p == nullptr)
        return Table::getDefaultTextValue(v);

    const float x = p->getAttribute(attribute);

    // Level attributes arrive in dB, so they go back to gain before scaling: -6 dB with a chain
    // value of 0.5 is a gain of about 0.25, shown as about -12 dB. A time of 20 ms with the same
    // value reads "10 ms".
    if (isLevel)
        return ModulatorTableTexts::decibels(decibelsToGain(x) * v);

    return juce::String(juce::roundToInt(x * v)) + " ms";
}
} // namespace ahdsr_envelope_detail

AhdsrEnvelope::AhdsrEnvelopeState::AhdsrEnvelopeState(int voiceIndex, Core* envelope) : ModulatorState(voiceIndex)
{
    state.envelope = envelope;
}

AhdsrEnvelope::AhdsrEnvelope(MainController* mc, const juce::String& id, int numVoices, int mode)
    : Modulation(mode), EnvelopeModulator(mc, id, numVoices, mode)
{
    for (const char* p :
         {"Attack", "AttackLevel", "Hold", "Decay", "Sustain", "Release", "AttackCurve", "DecayCurve", "EcoMode"})
        parameterNames.add(juce::Identifier(p));

    updateParameterSlots();

    for (const char* s : {"AttackTimeChainShown", "AttackLevelChainShown", "DecayTimeChainShown",
                          "SustainLevelChainShown", "ReleaseTimeChainShown"})
        editorStateIdentifiers.add(juce::Identifier(s));

    // the display values exist before the ring buffer does: no messages
    for (int i = Attack; i < numTotalParameters; ++i)
        uiValues[i - Attack].store(getDisplayedAttribute(i), std::memory_order_relaxed);

    ringBuffer = new SimpleRingBuffer();

    if (mc != nullptr)
        ringBuffer->attachUpdater(mc->getGlobalUIUpdater());

    {
        // The lock is needed because setExternalData writes the parameter values into the buffer's
        // samples.
        const ReadWriteSpinLock::ScopedWriteLock sl(ringBuffer->getDataLock());
        setExternalData(kolt::ExternalData(ringBuffer.get(), 0), 0);
    }

    ringBuffer->refreshPropertyObject();

    for (int i = 0; i < numVoices; ++i)
        states.add(createSubclassedState(i));

    // The shared monophonic state belongs to no voice, hence the index -1.
    monophonicState.reset(createSubclassedState(-1));

    using Slot = ModulatorChain::BufferedChain;

    // The order is a contract: the chain position is also the index into modValues and into the
    // attributes array below, so all of them must change together.
    for (const char* c : {"Attack Time", "Attack Level", "Decay Time", "Sustain Level", "Release Time"})
        chains.addSetup({this, c, Slot::VoiceStartOnly, Modulation::GainMode});

    chains.build();

    // The converters hold a weak reference, so one that is called after the envelope is deleted
    // falls back to the plain percentage.
    const juce::WeakReference<Processor> self(this);
    const int attributes[numInternalChains] = {Attack, AttackLevel, Decay, Sustain, Release};

    for (int i = 0; i < numInternalChains; ++i)
    {
        const int a = attributes[i];
        const bool isLevel = a == AttackLevel || a == Sustain;
        chains[i].getChain()->setTableValueConverter([self, a, isLevel](float v)
                                                     { return ahdsr_envelope_detail::chainText(self, a, isLevel, v); });
    }

    setTargetRatioDR(1.0e-4f);
    setAttackCurve(0.0f);
    setDecayCurve(0.0f);
}

AhdsrEnvelope::~AhdsrEnvelope()
{
    chains.destroyAll();

    // displays let go of the core before the ring buffer does
    detachFromDisplays();
    setExternalData({}, -1);
    ringBuffer = nullptr;
}

ModulatorChain* AhdsrEnvelope::getInternalChain(int index) noexcept
{
    // An index outside the built chains gives null, which both getChild versions pass on.
    return juce::isPositiveAndBelow(index, chains.size()) ? chains[index].getChain() : nullptr;
}

Processor* AhdsrEnvelope::getChild(int index)
{
    return getInternalChain(index);
}

const Processor* AhdsrEnvelope::getChild(int index) const
{
    return const_cast<AhdsrEnvelope*>(this)->getInternalChain(index);
}

float AhdsrEnvelope::getDisplayedAttribute(int index) const
{
    return index == EcoMode ? 1.0f : getAttribute(index);
}

float AhdsrEnvelope::getAttribute(int index) const
{
    using namespace ahdsr_envelope_detail;
    // Times come back as the core stores them, while the two levels are converted from gain to dB.
    // An unknown index gives -1.
    const auto& c = core();

    switch (index)
    {
    case Monophonic:
    case EnvelopeModulator::Retrigger:
        return EnvelopeModulator::getAttribute(index);
    case Attack:
        return c.attack;
    case AttackLevel:
        return gainToDecibels(c.attackLevel);
    case Hold:
        return c.hold;
    case Decay:
        return c.decay;
    case Sustain:
        return gainToDecibels(c.sustain);
    case Release:
        return c.release;
    case AttackCurve:
        return c.attackCurve;
    case DecayCurve:
        return c.decayCurve;
    case EcoMode:
        return 1.0f;
    default:
        return -1.0f;
    }
}

float AhdsrEnvelope::getDefaultAttribute(int index) const
{
    switch (index)
    {
    case Monophonic:
    case EnvelopeModulator::Retrigger:
        return EnvelopeModulator::getDefaultAttribute(index);
    case Attack:
    case Release:
        return 20.0f;
    case Hold:
        return 10.0f;
    case Decay:
        return 300.0f;
    // Levels default to 0 dB, which is full gain.
    case AttackLevel:
    case Sustain:
        return 0.0f;
    case AttackCurve:
    case DecayCurve:
    case EcoMode:
        return 1.0f;
    default:
        return -1.0f;
    }
}

void AhdsrEnvelope::applyAttribute(int index, float value, dispatch::DispatchType n)
{
    using namespace ahdsr_envelope_detail;

    switch (index)
    {
    case Monophonic:
    // The base class's parameters return early, since the display values start at Attack and have
    // no slot for them. Unknown indices leave early for the same reason.
    case EnvelopeModulator::Retrigger:
        EnvelopeModulator::applyAttribute(index, value, n);
        return;
    case Attack:
        setAttackTime(value);
        break;
    case AttackLevel:
    {
        // This level is written straight into the core without a setter, so a value that is not
        // finite has to be cleaned up here.
        float g = decibelsToGain(value);
        FloatSanitizers::sanitizeFloatNumber(g);
        core().attackLevel = g;
        break;
    }
    case Hold:
        setHoldTime(value);
        break;
    case Decay:
        setDecayTime(value);
        break;
    case Sustain:
        setSustainLevel(decibelsToGain(value));
        break;
    case Release:
        setReleaseTime(value);
        break;
    case AttackCurve:
        setAttackCurve(value);
        break;
    case DecayCurve:
        setDecayCurve(value);
        break;
    case EcoMode:
        break;
    default:
        return;
    }

    // The display gets the value in the caller's unit, so levels stay in dB here although the core
    // holds gains.
    Core::setDisplayValue(index - Attack, value);
}

void AhdsrEnvelope::prepareToPlay(double sampleRate, int samplesPerBlock)
{
    EnvelopeModulator::prepareToPlay(sampleRate, samplesPerBlock);

    for (auto& c : chains)
        c.prepareToPlay(sampleRate, samplesPerBlock);

    // Without a valid rate the chains are still prepared, but the core keeps its previous rate and
    // coefficients.
    if (sampleRate <= 0.0)
        return;

    setSampleRate(sampleRate);

    if (samplesPerBlock > 0)
    {
        // Calculated blocks per display update, at least 1. At 48000 Hz and 512 samples there are
        // 93.75 blocks a second, so a DisplayRate of 30 would give 3.
        displayBlockLimit = juce::jmax(1, juce::roundToInt(sampleRate / samplesPerBlock / DisplayRate));
        displayBlockCounter = 0;
    }

    // The stored values pass through their setters again, after setSampleRate, so that whatever
    // they derive from the rate is recomputed.
    auto& c = core();
    setAttackTime(c.attack);
    setDecayTime(c.decay);
    setReleaseTime(c.release);
    setSustainLevel(c.sustain);
    setHoldTime(c.hold);
}

void AhdsrEnvelope::handleEvent(const RunaEvent& e)
{
    EnvelopeModulator::handleEvent(e);

    // stopVoice does nothing in monophonic mode, so the release starts here once no key is held.
    // The base class handles the event first.
    if (isInMonophonicMode() && getNumPressedKeys() == 0)
        static_cast<AhdsrEnvelopeState*>(monophonicState.get())->state.current_state = State::Release;

    for (auto& c : chains)
        c.handleEvent(e);
}

AhdsrEnvelope::AhdsrEnvelopeState* AhdsrEnvelope::getStateForVoice(int voiceIndex) const noexcept
{
    if (isInMonophonicMode())
        return static_cast<AhdsrEnvelopeState*>(monophonicState.get());

    // The result can be null, and calculateBlock then outputs silence.
    return static_cast<AhdsrEnvelopeState*>(states[voiceIndex]);
}

void AhdsrEnvelope::startChains(int voiceIndex, Core::state_base& s)
{
    // The chains are read once per voice start, and the values stay in the state for the voice's
    // whole life. This must run before applyVoiceParameters, which uses them.
    for (int i = 0; i < numInternalChains; ++i)
        s.modValues[i] = chains[i].startVoice(voiceIndex);
}

void AhdsrEnvelope::applyVoiceParameters(Core::state_base& s)
{
    const auto& c = core();
    // The chain scales the core's gain for this voice only: a chain value of 0.5 and a core level
    // of 0.8 give 0.4.
    s.attackLevel = s.modValues[AttackLevelMod] * c.attackLevel;
    s.setAttackRate(c.attack);
    s.setDecayRate(c.decay);
    s.setReleaseRate(c.release);
}

float AhdsrEnvelope::startVoice(int voiceIndex)
{
    auto* mc = getMainController();
    lastDisplayedState = State::Attack;
    displayedStateStart = mc != nullptr ? mc->getUptime() : 0.0;

    if (isInMonophonicMode())
    {
        currentState = static_cast<AhdsrEnvelopeState*>(monophonicState.get());
        auto& s = currentState->state;

        // Legato: with retriggering off and other keys already held, the running envelope simply
        // goes on, with neither its chain values nor its stage touched.
        if (!shouldRetrigger() && getNumPressedKeys() != 1)
            return s.tick();

        startChains(voiceIndex, s);

        // A sounding envelope enters the Retrigger stage with its current value kept, so the level
        // does not jump to 0. An idle one, or the first key without retriggering, starts a fresh
        // attack from 0.
        if (shouldRetrigger() && s.current_state != State::Idle)
        {
            s.current_state = State::Retrigger;
        }
        else
        {
            s.current_state = State::Attack;
            s.current_value = 0.0f;
        }

        applyVoiceParameters(s);
    }
    else
    {
        auto* voiceState = static_cast<AhdsrEnvelopeState*>(states[voiceIndex]);

        if (voiceState == nullptr)
            return 0.0f;

        // A voice that is reused before its envelope has ended is put back to idle first, so
        // nothing of the old note carries over.
        if (voiceState->state.current_state != State::Idle)
            reset(voiceIndex);

        currentState = voiceState;
        auto& s = currentState->state;
        startChains(voiceIndex, s);
        applyVoiceParameters(s);
        s.current_state = State::Attack;
        s.current_value = 0.0f;
    }

    auto& s = currentState->state;
    // Seeds the start of the sustain ramp with this voice's own level; otherwise the first sustain
    // block could glide from the value of an earlier note.
    s.lastSustainValue = s.modValues[SustainLevelMod] * core().sustain;
    return s.tick();
}

void AhdsrEnvelope::stopVoice(int voiceIndex)
{
    // Another key may still be held, so the end of a single voice must not release the shared
    // envelope.
    if (isInMonophonicMode())
        return;

    if (auto* s = static_cast<AhdsrEnvelopeState*>(states[voiceIndex]))
        s->state.current_state = State::Release;
}

bool AhdsrEnvelope::isPlaying(int voiceIndex) const
{
    if (isInMonophonicMode())
        return true;

    auto* s = static_cast<AhdsrEnvelopeState*>(states[voiceIndex]);
    // The voice counts as playing through its release and ends only when the state reaches Idle.
    return s != nullptr && s->state.current_state != State::Idle;
}

void AhdsrEnvelope::reset(int voiceIndex)
{
    // The shared state keeps running here, and only the display is set to idle.
    if (isInMonophonicMode())
    {
        lastDisplayedState = State::Idle;
        return;
    }

    EnvelopeModulator::reset(voiceIndex);

    if (voiceIndex == getLastStartedVoice())
        lastDisplayedState = State::Idle;

    if (auto* s = static_cast<AhdsrEnvelopeState*>(states[voiceIndex]))
    {
        s->state.current_state = State::Idle;
        s->state.current_value = 0.0f;
        currentState = s;
    }
}

EnvelopeModulator::ModulatorState* AhdsrEnvelope::createSubclassedState(int voiceIndex) const
{
    // The state stores a mutable core pointer, which this const method can only supply through the
    // cast. The caller takes ownership of the new object.
    return new AhdsrEnvelopeState(voiceIndex, const_cast<Core*>(&core()));
}

void AhdsrEnvelope::calculateBlock(int startSample, int numSamples)
{
    float* d = getCalculatedValues() + startSample;
    auto* voiceState = getStateForVoice(getCurrentVoice());

    if (voiceState == nullptr)
    {
        juce::FloatVectorOperations::clear(d, numSamples);
        return;
    }

    currentState = voiceState;
    auto& s = voiceState->state;

    if (s.current_state == State::Sustain)
    {
        // In the sustain stage the target is constant for a block, so no ticking is needed. A
        // change of 0.001 or more is spread over the block to avoid a step: from 0.5 to 0.6 in 100
        // samples rises by 0.001 each, ends at 0.599, and the next block starts at 0.6.
        const float b = s.modValues[SustainLevelMod] * core().sustain;
        const float a = s.lastSustainValue;

        if (std::abs(b - a) >= 0.001f)
        {
            const float delta = (b - a) / static_cast<float>(numSamples);

            for (int i = 0; i < numSamples; ++i)
                d[i] = a + static_cast<float>(i) * delta;
        }
        else
        {
            juce::FloatVectorOperations::fill(d, b, numSamples);
        }

        s.lastSustainValue = b;
        // Ticking is skipped in this branch, so the value is stored by hand for the stage that
        // follows to continue from.
        s.current_value = b;
    }
    else
    {
        for (int i = 0; i < numSamples; ++i)
            d[i] = s.tick();
    }

    // Polyphonic voices share one display, so only the voice started last may drive it.
    if (isInMonophonicMode() || getCurrentVoice() == getLastStartedVoice())
        updateDisplay(s);
}

void AhdsrEnvelope::updateDisplay(const Core::state_base& s)
{
    auto* mc = getMainController();
    const double now = mc != nullptr ? mc->getUptime() : 0.0;

    // The stage change is noted before the throttle below, so the elapsed time stays right even
    // when this call sends nothing.
    if (s.current_state != lastDisplayedState)
    {
        lastDisplayedState = s.current_state;
        displayedStateStart = now;
    }

    if (++displayBlockCounter < displayBlockLimit)
        return;

    displayBlockCounter = 0;

    // The position is the time since the stage began, scaled by 1000: a stage entered at 1.0 and
    // shown at 1.25 gives 250.
    if (ringBuffer != nullptr)
        ringBuffer->getUpdater().sendDisplayValueIfIdle(s.getUIPosition((now - displayedStateStart) * 1000.0));
}

void AhdsrEnvelope::setExternalData(const kolt::ExternalData& d, int index)
{
    // The core has to take the data first, because the check below relies on the buffer pointer it
    // holds. Empty data, as passed by the destructor, leaves nothing to write.
    Core::setExternalData(d, index);

    if (rb == nullptr)
        return;

    auto& b = rb->getWriteBuffer();

    if (b.getNumChannels() == 0)
        return;

    // The first samples of channel 0 carry the parameter values from Attack on, limited to the
    // buffer's length if that is shorter than 7.
    for (int i = 0; i < juce::jmin(7, b.getNumSamples()); ++i)
        b.setSample(0, i, getDisplayedAttribute(Attack + i));
}

juce::ValueTree AhdsrEnvelope::saveToValueTree() const
{
    auto v = EnvelopeModulator::saveToValueTree();

    // Levels are saved in dB, as getAttribute returns them, so loading can pass them to
    // setAttribute unchanged.
    for (int i : {AttackCurve, DecayCurve, Attack, AttackLevel, Hold, Decay, Sustain, Release, EcoMode})
        v.setProperty(getParameterId(i), getAttribute(i), nullptr);

    return v;
}

void AhdsrEnvelope::loadFromValueTree(const juce::ValueTree& v)
{
    EnvelopeModulator::loadFromValueTree(v);

    const auto none = dispatch::DispatchType::dontSendNotification;

    for (int i : {AttackCurve, DecayCurve})
        setAttribute(i, static_cast<float>(v.getProperty(getParameterId(i), 1.0f)), none);

    // A missing time loads as 0 ms and a missing level as 0 dB, which is full gain, whereas the
    // curves above fall back to 1.
    for (int i : {Attack, AttackLevel, Hold, Decay, Sustain, Release, EcoMode})
        setAttribute(i, static_cast<float>(v.getProperty(getParameterId(i), 0.0f)), none);
}

} // namespace runa
