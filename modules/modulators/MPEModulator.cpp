/*
 * Turns one MPE gesture into a modulation signal per voice, or into one shared signal in
 * monophonic mode. A note-on leaves its channel and velocity behind, startVoice copies them into
 * the voice's state, and later gesture events pass through the table and set the target of the
 * matching states. calculateBlock then moves the state towards its target and writes the samples.
 * A note-on must therefore reach handleEvent before startVoice, and a Lift note-off before
 * stopVoice, because a stopped polyphonic voice follows no more gestures.
 */
#include "modules/modulators/MPEModulator.h"

#include "frontend/MainController.h"
#include "modules/modulators/ModulatorTableTexts.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>

namespace runa
{

void MPEModulator::MPEState::init(float start, float newTarget, bool smoothing) noexcept
{
    current = start;
    // isPlaying compares lastOutput with 0, so it has to match what the voice is about to put out:
    // near start with smoothing, but the target from the first sample on without it.
    lastOutput = smoothing ? start : newTarget;
    startValue = start;
    target = newTarget;
}

void MPEModulator::MPEState::clear() noexcept
{
    channel = -1;
    playing = false;
    releasedAtZero = false;
    current = target = lastOutput = startValue = 0.0f;
}

//==============================================================================
MPEModulator::MPEModulator(MainController* mc, const juce::String& id, int numVoices, int mode)
    : Modulation(mode), EnvelopeModulator(mc, id, numVoices, mode), LookupTableProcessor(mc, 1)
{
    monophonicState.reset(createSubclassedState(-1));
    clearMonophonicStore();

    // The gesture is set first because the default of DefaultValue depends on it outside pitch
    // mode.
    gesture = (int)getDefaultAttribute(GestureCC);
    updateTableTexts();
    applyAttribute(DefaultValue, getDefaultAttribute(DefaultValue), dispatch::DispatchType::dontSendNotification);

    // Saving and loading use the enum value as the index into parameterNames, so these names must
    // stay in the order of the enum.
    parameterNames.add("GestureCC");
    parameterNames.add("SmoothingTime");
    parameterNames.add("DefaultValue");
    parameterNames.add("SmoothedIntensity");
    updateParameterSlots();

    for (int i = 0; i < numVoices; ++i)
        states.add(createSubclassedState(i));

    // smoothingTime starts at -1, so this call gets past the equality check in setSmoothingTime
    // and computes the coefficient.
    setSmoothingTime(200.0f);

    if (auto* mpe = getMPEData())
    {
        // Listener callbacks can run resetAllVoices, which dereferences monophonicState and walks
        // the states, so registration waits until both exist.
        mpe->addListener(this);
        mpe->notifyModulatorListChange();
    }
}

MPEModulator::~MPEModulator()
{
    if (auto* mpe = getMPEData())
        mpe->removeListener(this);

    numActiveStates = 0;
}

// Returns null when the controller or its automation handler is missing; callers have to check.
MidiControllerAutomationHandler::MPEData* MPEModulator::getMPEData()
{
    auto* mc = getMainController();
    auto* handler = mc != nullptr ? mc->getMidiAutomationHandler() : nullptr;
    return handler != nullptr ? &handler->getMPEData() : nullptr;
}

// In monophonic mode the index is ignored and the shared state comes back. Otherwise an index
// outside the states gives null, which callers must handle.
MPEModulator::MPEState* MPEModulator::stateFor(int voiceIndex) const
{
    if (isInMonophonicMode())
        return static_cast<MPEState*>(monophonicState.get());

    if (voiceIndex < 0 || voiceIndex >= states.size())
        return nullptr;

    return static_cast<MPEState*>(states.getUnchecked(voiceIndex));
}

// The x axis of the table shows pitch wheel values for Glide and MIDI values for other gestures,
// so this has to run after a change of gesture.
void MPEModulator::updateTableTexts()
{
    if (auto* t = getTableUnchecked(0))
        t->setXTextConverter(gesture == Glide ? &ModulatorTableTexts::pitchWheelValue
                                              : &ModulatorTableTexts::midiValue);
}

float MPEModulator::lookUp(float x)
{
    if (auto* t = dynamic_cast<SampleLookupTable*>(getTableUnchecked(0)))
        return t->getInterpolatedValue(x, juce::sendNotificationAsync);

    return x;
}

//==============================================================================
void MPEModulator::setSmoothingTime(float ms)
{
    if (ms == smoothingTime)
        return;

    smoothingTime = ms;
    updateCoefficient();
}

// The factor is b = exp(-2 pi * 1000 / (ms * rate)). With 200 ms at 44100 Hz the exponent is about
// -0.00071 and b about 0.9993, so each sample closes some 0.07 % of the distance to the target. As
// long as the sample rate is not positive, the stored factor stays as it was.
void MPEModulator::updateCoefficient()
{
    const double sr = TimeModulation::getSampleRate();

    if (smoothingTime <= 0.0f)
        coefficient.store(0.0f, std::memory_order_relaxed);
    else if (sr > 0.0)
        coefficient.store(
            (float)std::exp(-2.0 * juce::MathConstants<double>::pi * 1000.0 / ((double)smoothingTime * sr)),
            std::memory_order_relaxed);
}

void MPEModulator::prepareToPlay(double sampleRate, int samplesPerBlock)
{
    // The base call goes first because updateCoefficient reads the rate from TimeModulation, not
    // from the argument.
    EnvelopeModulator::prepareToPlay(sampleRate, samplesPerBlock);
    updateCoefficient();
}

//==============================================================================
void MPEModulator::clearMonophonicStore() noexcept
{
    pressValues.fill(0.0f);
    slideValues.fill(0.0f);
    // Glide rests at 0.5, which is what handleEvent makes of a centred wheel; pressure and slide
    // rest at 0.
    glideValues.fill(0.5f);
}

// The channel must be 1 to 16, which handleEvent checks before the call. For Press and Slide the
// highest channel wins: with channel 2 at 0.8, channel 3 falling to 0.3 still yields 0.8.
float MPEModulator::combineMonophonic(int c, float x) noexcept
{
    const int slot = c - 1;

    switch (gesture)
    {
    case Press:
    case Slide:
    {
        auto& values = gesture == Press ? pressValues : slideValues;
        values[(size_t)slot] = x;
        return *std::max_element(values.begin(), values.end());
    }
    case Glide:
    {
        glideValues[(size_t)slot] = x;
        float best = glideValues[0];

        // The value farthest from the centre wins: of 0.7 and 0.2 it is 0.2, being 0.3 away. On a
        // tie the higher channel wins, so 0.25 on channel 1 and 0.75 on channel 2 give 0.75.
        for (auto v : glideValues)
            if (std::abs(v - 0.5f) >= std::abs(best - 0.5f))
                best = v;

        return best;
    }
    default:
        return 1.0f;
    }
}

void MPEModulator::addActive(MPEState* s) noexcept
{
    // A voice that starts again without a reset is still listed. A second entry would survive
    // removeActive, which takes out just one.
    for (int i = 0; i < numActiveStates; ++i)
        if (activeStates[(size_t)i] == s)
            return;

    if (numActiveStates < MaxActiveStates)
        activeStates[(size_t)numActiveStates++] = s;
    else
        activeStates[MaxActiveStates] = s; // beyond the list: it follows no gesture
}

void MPEModulator::removeActive(MPEState* s) noexcept
{
    for (int i = 0; i < numActiveStates; ++i)
    {
        if (activeStates[(size_t)i] == s)
        {
            // The last entry fills the gap, so removal moves one pointer and the order is not
            // kept: taking A out of A, B, C leaves C, B.
            activeStates[(size_t)i] = activeStates[(size_t)(numActiveStates - 1)];
            activeStates[(size_t)--numActiveStates] = nullptr;
            return;
        }
    }
}

// Clearing also ends playing, so a voice that still sounds ignores gestures until its next
// startVoice. With the count at 0, the next monophonic start is treated as the first note.
void MPEModulator::resetAllVoices()
{
    for (auto* s : states)
        static_cast<MPEState*>(s)->clear();

    auto* mono = static_cast<MPEState*>(monophonicState.get());
    mono->clear();

    activeStates.fill(nullptr);
    numActiveStates = 0;
    monophonicVoiceCount = 0;

    if (isInMonophonicMode())
        activeStates[(size_t)numActiveStates++] = mono;
}

//==============================================================================
void MPEModulator::handleEvent(const RunaEvent& e)
{
    EnvelopeModulator::handleEvent(e);

    const int c = e.getChannel();

    if (e.isNoteOn())
    {
        // startVoice receives nothing but a voice index, so the channel and velocity wait here for
        // it.
        lastNoteOnChannel = c;
        strokeValue = juce::jlimit(0.0f, 1.0f, (float)e.getVelocity() / 127.0f);

        // Stroke goes through the table here because note-ons never get to the lookup below. Press
        // keeps the plain velocity, which startVoice uses as a scale.
        if (gesture == Stroke)
            strokeValue = lookUp(strokeValue);

        return;
    }

    float x = 0.0f;

    switch (gesture)
    {
    case Press:
        if (!e.isAftertouch())
            return;
        x = (float)e.getNumber() / 127.0f;
        break;
    case Slide:
        if (!e.isController() || e.getControllerNumber() != 74)
            return;
        x = (float)e.getValue() / 127.0f;
        break;
    case Glide:
        if (!e.isPitchWheel())
            return;
        // The centre 8192 gives 0.5 and 9216 gives 0.75. From 2048 steps off the centre onwards,
        // the limit below holds the value at 0 or 1.
        x = ((float)(e.getPitchWheelValue() - 8192) / 2048.0f) * 0.5f + 0.5f;
        break;
    case Lift:
        if (!e.isNoteOff())
            return;
        x = (float)e.getVelocity() / 127.0f;
        break;
    // Stroke ends up here, as its value is fixed at note-on, and so does any number that is not a
    // gesture.
    default:
        return;
    }

    x = juce::jlimit(0.0f, 1.0f, x);

    const bool mono = isInMonophonicMode();

    if (mono)
    {
        // the store has one slot per MIDI channel
        if (c < 1 || c > NumChannels)
            return;

        // The channels are combined before the lookup, so the curve shapes the combined value and
        // not each channel's share.
        x = combineMonophonic(c, x);
    }

    const float y = lookUp(x);

    for (int i = 0; i < numActiveStates; ++i)
    {
        auto* s = activeStates[(size_t)i];

        // Only the target moves here; the output follows in calculateBlock.
        if (s->playing && (mono || s->channel == c))
            s->target = y;
    }
}

// For Press, a default of 0.5 and a velocity of 64 give a start of 0.5 * 64 / 127, about 0.25. An
// unknown voice returns 0 and changes nothing.
float MPEModulator::startVoice(int voiceIndex)
{
    auto* s = stateFor(voiceIndex);

    if (s == nullptr)
        return 0.0f;

    s->releasedAtZero = false;

    float start = defaultValue;

    if (gesture == Press)
        start *= strokeValue;

    s->channel = lastNoteOnChannel;

    const bool smoothing = smoothingTime > 0.0f;
    // Stroke heads from the default value to the velocity; the other gestures hold the start value
    // until an event arrives.
    const float t = gesture == Stroke ? strokeValue : start;

    if (isInMonophonicMode())
    {
        // Only the first held note sets up the shared state. Later notes leave it running unless
        // retrigger is on, and reset, not stopVoice, counts them down again.
        if (monophonicVoiceCount <= 0)
        {
            s->playing = true;
            s->init(start, t, smoothing);
        }
        else if (shouldRetrigger())
        {
            s->init(start, start, smoothing);
        }

        ++monophonicVoiceCount;
        return start;
    }

    s->playing = true;
    s->init(start, t, smoothing);
    addActive(s);
    return start;
}

void MPEModulator::stopVoice(int voiceIndex)
{
    // The shared state goes on following gestures until reset has counted out the last voice.
    if (isInMonophonicMode())
        return;

    if (auto* s = stateFor(voiceIndex))
    {
        s->playing = false;
        // With playing off, no gesture can move the target any more, so this result stays valid
        // until the voice starts again.
        s->releasedAtZero = s->target == 0.0f;
    }
}

bool MPEModulator::isPlaying(int voiceIndex) const
{
    // Below full intensity an output of 0 does not silence a gain target: at 0.5 the factor is
    // still 0.5, so the voice must not end because of it.
    if (isInMonophonicMode() || getIntensity() < 1.0f)
        return true;

    auto* s = stateFor(voiceIndex);

    if (s == nullptr)
        return true;

    return !(s->releasedAtZero && s->lastOutput == 0.0f);
}

void MPEModulator::reset(int voiceIndex)
{
    EnvelopeModulator::reset(voiceIndex);

    if (isInMonophonicMode())
    {
        // resetAllVoices may have zeroed the count while voices were still sounding; their later
        // resets must not push it below 0.
        monophonicVoiceCount = juce::jmax(0, monophonicVoiceCount - 1);

        if (monophonicVoiceCount == 0)
        {
            auto* s = static_cast<MPEState*>(monophonicState.get());
            // The shared state stays in the active list, so playing is what shuts gestures out.
            // The output glides to 0 from where it is, and the emptied store keeps old channels
            // out of the next phrase.
            s->target = 0.0f;
            s->playing = false;
            clearMonophonicStore();
        }

        return;
    }

    if (auto* s = stateFor(voiceIndex))
    {
        removeActive(s);
        s->channel = -1;
        s->playing = false;
    }
}

void MPEModulator::calculateBlock(int startSample, int numSamples)
{
    const bool mono = isInMonophonicMode();
    const int voice = getCurrentVoice();
    auto* s = stateFor(voice);

    if (s == nullptr || numSamples <= 0)
        return;

    auto* d = getCalculatedValues() + startSample;
    const float b = coefficient.load(std::memory_order_relaxed);
    // The target is read once per call, so a gesture takes effect with the next call. With b =
    // 0.5, a current value of 0 and a target of 1, the samples run 0.5, 0.75, 0.875.
    const float term = (1.0f - b) * s->target;
    float v = s->current;

    for (int i = 0; i < numSamples; ++i)
    {
        v = b * v + term;
        d[i] = v;
    }

    s->current = v;
    s->lastOutput = v;

    if (mono || voice == getLastStartedVoice())
        setOutputValue(d[0]);
}

//==============================================================================
float MPEModulator::getAttribute(int index) const
{
    switch (index)
    {
    case GestureCC:
        return (float)gesture;
    case SmoothingTime:
        return smoothingTime;
    case DefaultValue:
        if (getMode() == PitchMode)
            return (defaultValue - 0.5f) * 24.0f;
        if (getMode() == PanMode)
            return (defaultValue - 0.5f) * 200.0f;
        return defaultValue;
    case SmoothedIntensity:
        return getMode() == GainMode ? getIntensity() : getDisplayIntensity();
    default:
        return index < GestureCC ? EnvelopeModulator::getAttribute(index) : 0.0f;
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
    const auto none = dispatch::DispatchType::dontSendNotification;

    // pasted or restored values may hold anything
    if (!std::isfinite(value))
        value = 0.0f;

    switch (index)
    {
    case Monophonic:
        EnvelopeModulator::applyAttribute(index, value, n);
        // The base has stored the new mode by now, and resetAllVoices needs it to decide whether
        // the shared state is listed.
        clearMonophonicStore();
        resetAllVoices();
        break;
    case GestureCC:
        // Numbers without a gesture are kept too; they follow no event. Fractions are cut off, so
        // 2.9 becomes 2.
        gesture = (int)juce::jlimit(-1.0f, 16.0f, value);
        updateTableTexts();
        resetAllVoices();
        // A new gesture overwrites the default value, so a caller that sets both must set the
        // gesture first.
        setAttribute(DefaultValue, getDefaultAttribute(DefaultValue), none);
        clearMonophonicStore();
        break;
    case SmoothingTime:
        setSmoothingTime(juce::jmax(0.0f, value));
        break;
    case DefaultValue:
        switch (getMode())
        {
        case GainMode:
        case GlobalMode:
            defaultValue = juce::jlimit(0.0f, 1.0f, value);
            break;
        case PitchMode:
            // Semitones map to 0..1 around 0.5: -12 gives 0, 0 gives 0.5 and 12 gives 1, with
            // anything beyond clamped. getAttribute reverses this.
            defaultValue = juce::jlimit(0.0f, 1.0f, value / 24.0f + 0.5f);
            break;
        case PanMode:
            defaultValue = juce::jlimit(0.0f, 1.0f, value / 200.0f + 0.5f);
            break;
        default:
            break;
        }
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

    for (int i = GestureCC; i < numParameters; ++i)
        v.setProperty(parameterNames[i], getAttribute(i), nullptr);

    if (auto* t = getTableUnchecked(0))
        v.setProperty("Table", t->toBase64String(), nullptr);

    return v;
}

void MPEModulator::loadFromValueTree(const juce::ValueTree& v)
{
    EnvelopeModulator::loadFromValueTree(v);
    const auto none = dispatch::DispatchType::dontSendNotification;

    // Ascending order matters: restoring GestureCC resets DefaultValue, which is then restored
    // after it.
    for (int i = GestureCC; i < numParameters; ++i)
        setAttribute(i, (float)v.getProperty(parameterNames[i], 0.0f), none);

    if (auto* t = getTableUnchecked(0))
        t->fromBase64String(v.getProperty("Table").toString());
}

void MPEModulator::resetToDefault()
{
    const auto none = dispatch::DispatchType::dontSendNotification;

    // a restore of the MPE data starts from plain modulators
    setAttribute(Monophonic, getDefaultAttribute(Monophonic), none);
    setAttribute(Retrigger, getDefaultAttribute(Retrigger), none);

    // Set directly, and ahead of DefaultValue, whose default is looked up by gesture.
    gesture = (int)getDefaultAttribute(GestureCC);
    updateTableTexts();
    setAttribute(DefaultValue, getDefaultAttribute(DefaultValue), none);
    setSmoothingTime(200.0f);
    setIntensity(getDefaultAttribute(SmoothedIntensity));

    if (auto* t = getTableUnchecked(0))
        t->reset();

    sendChangeMessage(4, dispatch::DispatchType::sendNotificationAsync);
}

void MPEModulator::refreshBypassState()
{
    auto* mpe = getMPEData();
    // Missing MPE data counts as inactive, so the modulator is then bypassed.
    const bool active = mpe != nullptr && mpe->isMpeEnabled() && mpe->isConnected(this);
    setBypassed(!active, dispatch::DispatchType::sendNotificationAsync);
}

void MPEModulator::onMpeModeChange(bool)
{
    resetAllVoices();
    refreshBypassState();
}

void MPEModulator::onModulatorConnectionChange(MPEModulator* m, bool)
{
    // The flag is ignored; refreshBypassState asks the MPE data for the current connection
    // instead.
    if (m == this)
        refreshBypassState();
}

void MPEModulator::onMpeDataRestored()
{
    refreshBypassState();
}

} // namespace runa
