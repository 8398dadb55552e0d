/*
 * Supplies what the concrete envelopes share: the two options, the count of held keys, the
 * rendering frame and the stored state. render() selects a voice, points the modulation buffer at
 * scratch, lets the concrete calculateBlock() fill it and applies the result to the destination.
 * The current voice is the only link between render() and calculateBlock(), so it is valid just
 * for the length of that call. handleEvent() works apart from this and feeds the key count.
 */
#include "modules/modulators/EnvelopeModulator.h"

#include "modules/core/Chain.h"

namespace runa
{

EnvelopeModulator::EnvelopeModulator(MainController* mc, const juce::String& id, int numVoices, int mode)
    : Modulation(mode), Modulator(mc, id, numVoices), VoiceModulation(numVoices, mode), TimeModulation(mode)
{
    parameterNames.add("Monophonic");
    parameterNames.add("Retrigger");
    updateParameterSlots();
}

EnvelopeModulator::~EnvelopeModulator()
{
    // Cleared at the start of destruction, so that weak references read null before the members
    // are torn down.
    masterReference.clear();
}

float EnvelopeModulator::getAttribute(int index) const
{
    switch (index)
    {
    case Monophonic:
        return monophonic ? 1.0f : 0.0f;
    case Retrigger:
        return retrigger ? 1.0f : 0.0f;
    default:
        return 0.0f;
    }
}

float EnvelopeModulator::getDefaultAttribute(int index) const
{
    return index == Retrigger ? 1.0f : 0.0f;
}

void EnvelopeModulator::applyAttribute(int index, float value, dispatch::DispatchType n)
{
    juce::ignoreUnused(n);

    switch (index)
    {
    case Monophonic:
        // The flag is set before the message goes out, because listeners run inside the send and
        // must read the new mode. The message goes out on every write, whatever notification type
        // was asked for.
        monophonic = value > 0.5f;

        // the owning chain's handler listens synchronously and re-files us
        if (auto* g = getDispatcher().getSlotGroup(dispatch::library::Processor::BypassGroup))
            g->sendChangeMessage(0, dispatch::DispatchType::sendNotification);
        break;
    case Retrigger:
        retrigger = value > 0.5f;
        break;
    default:
        break;
    }
}

void EnvelopeModulator::prepareToPlay(double sampleRate, int samplesPerBlock)
{
    Processor::prepareToPlay(sampleRate, samplesPerBlock);
    TimeModulation::prepareToPlay(sampleRate, samplesPerBlock);
    intensitySmoother.resetToTarget();
}

void EnvelopeModulator::resetVoiceState(bool flag, int voiceIndex)
{
    if (!flag)
        startVoice(voiceIndex);
}

void EnvelopeModulator::handleEvent(const RunaEvent& e)
{
    if (monophonic)
    {
        if (e.isNoteOn())
        {
            const int note = e.getNoteNumber();

            // The bit guards the counter against repeats: two note-ons for key 60 count as one,
            // and a note-off for a key that is not held changes nothing.
            if (!heldKeys.isBitSet(note))
            {
                heldKeys.setBit(note, true);
                ++numPressedKeys;
            }
        }
        else if (e.isNoteOff())
        {
            const int note = e.getNoteNumber();

            if (heldKeys.isBitSet(note))
            {
                heldKeys.setBit(note, false);

                if (numPressedKeys > 0)
                    --numPressedKeys;
            }
        }
        else if (e.isAllNotesOff())
        {
            heldKeys.clear();
            numPressedKeys = 0;
        }
    }

    // Outside the monophonic branch on purpose: voices have to stop in both modes, while the key
    // count matters in one.
    if (e.isAllNotesOff())
        allNotesOff();
}

bool EnvelopeModulator::shouldUpdatePlotter() const
{
    return monophonic || getCurrentVoice() == getLastStartedVoice();
}

void EnvelopeModulator::render(int voiceIndex, float* destination, float* scratch, int startSample, int numSamples)
{
    if (numSamples <= 0)
        return;

    setCurrentVoice(voiceIndex);
    // The length includes startSample because calculateBlock() writes at that offset: a start of
    // 64 with 32 samples needs 96 floats in scratch.
    setModulationBuffer(scratch, startSample + numSamples);
    calculateBlock(startSample, numSamples);
    applyTimeModulation(destination, startSample, numSamples);
    setCurrentVoice(-1);
}

bool EnvelopeModulator::isChainModule() const
{
    return dynamic_cast<const Chain*>(this) != nullptr;
}

juce::ValueTree EnvelopeModulator::saveToValueTree() const
{
    auto v = Processor::saveToValueTree();

    if (!isChainModule())
    {
        v.setProperty("Monophonic", monophonic ? 1 : 0, nullptr);
        v.setProperty("Retrigger", retrigger ? 1 : 0, nullptr);

        if (getMode() != GainMode)
            v.setProperty("Bipolar", isBipolar(), nullptr);
    }

    v.setProperty("Intensity", getIntensity(), nullptr);
    return v;
}

void EnvelopeModulator::loadFromValueTree(const juce::ValueTree& v)
{
    Processor::loadFromValueTree(v);

    if (!isChainModule())
    {
        const auto none = dispatch::DispatchType::dontSendNotification;
        // These calls are virtual, so a concrete type that ignores the two indices in its own
        // applyAttribute() also ignores the stored flags.
        applyAttribute(Monophonic, static_cast<bool>(v.getProperty("Monophonic", false)) ? 1.0f : 0.0f, none);
        applyAttribute(Retrigger, static_cast<bool>(v.getProperty("Retrigger", false)) ? 1.0f : 0.0f, none);

        // Without a stored value, global mode loads as unipolar and the other modes handled here
        // as bipolar.
        if (getMode() != GainMode)
            setBipolar(v.getProperty("Bipolar", getMode() != GlobalMode));
    }

    setIntensity(v.getProperty("Intensity", 1.0f));
}

juce::WeakReference<EnvelopeModulator>::SharedRef EnvelopeModulator::getWeakReferenceHolder()
{
    return masterReference.getSharedPointer(this);
}

} // namespace runa
