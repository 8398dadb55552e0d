/*
 * Produces an envelope per voice by passing events and sample ranges to the active network.
 * handleEvent() remembers a note-on, startVoice() hands it to the voice stack, calculateBlock()
 * has the network fill the modulation values, and onVoiceReset() ends the voice. The playing flags
 * in the voice states tie these together: isPlaying() and getNumActiveVoices() read them, and
 * stopPlaying() clears one along with the voice's entry in the stack. The note-on has to reach
 * handleEvent() before startVoice(), or the voice starts with an older note.
 */
#include "scripting/modules/JavascriptEnvelopeModulator.h"

#include "modules/synth/ModulatorSynth.h"
#include "scripting/api/FileSystem.h"
#include "scripting/api/Settings.h"
#include "scripting/interpreter/RunaJavascriptEngine.h"

namespace runa
{

JavascriptEnvelopeModulator::JavascriptEnvelopeModulator(MainController* mc, const juce::String& id, int numVoices,
                                                         int mode)
    : Modulation(mode), EnvelopeModulator(mc, id, numVoices, mode),
      JavascriptModuleBase(mc, {{"onInit", ""}, {"onControl", "number value"}})
{
    editorStateIdentifiers.addArray(getScriptEditorStates());

    // One state per voice, so the voice index is also the array index. The monophonic state is
    // kept apart under index -1, which stateFor() rejects.
    for (int i = 0; i < numVoices; ++i)
        states.add(createSubclassedState(i));

    monophonicState.reset(createSubclassedState(-1));
    setVoiceKiller(this);
}

JavascriptEnvelopeModulator::~JavascriptEnvelopeModulator()
{
    // Done while this object is still whole: the script is released first, then weak references to
    // the module turn null before the base classes are destroyed.
    releaseScript();
    masterReference.clear();
}

//==============================================================================
float JavascriptEnvelopeModulator::getAttribute(int index) const
{
    if (index < NumOwnAttributes)
        return EnvelopeModulator::getAttribute(index);

    // The module's own attributes come first, so attribute 5 is parameter 3 of the handler.
    // applyAttribute() and getParameterId() use the same shift.
    return getAttributeHandler().getParameter(index - NumOwnAttributes);
}

float JavascriptEnvelopeModulator::getDefaultAttribute(int index) const
{
    return index == Retrigger ? 1.0f : 0.0f;
}

void JavascriptEnvelopeModulator::applyAttribute(int index, float value, dispatch::DispatchType n)
{
    if (index < NumOwnAttributes)
        EnvelopeModulator::applyAttribute(index, value, n);
    else
        getAttributeHandler().setParameter(index - NumOwnAttributes, value);
}

juce::Identifier JavascriptEnvelopeModulator::getParameterId(int index) const
{
    if (index < NumOwnAttributes)
        return EnvelopeModulator::getParameterId(index);

    return getAttributeHandler().getParameterId(index - NumOwnAttributes);
}

int JavascriptEnvelopeModulator::getParameterIndex(const juce::Identifier& id) const
{
    return getAttributeHandler().getParameterIndexForIdentifier(id);
}

int JavascriptEnvelopeModulator::getNumParameters() const
{
    return getAttributeHandler().getNumParameters();
}

juce::ValueTree JavascriptEnvelopeModulator::saveToValueTree() const
{
    auto v = EnvelopeModulator::saveToValueTree();
    saveScriptModuleState(v);
    return v;
}

void JavascriptEnvelopeModulator::loadFromValueTree(const juce::ValueTree& v)
{
    EnvelopeModulator::loadFromValueTree(v);
    restoreScriptModuleState(v);
}

void JavascriptEnvelopeModulator::afterCompile()
{
    // A compile can come before the first prepareToPlay(), when there is no rate or block size to
    // pass on; afterwards it prepares the network that the new script made active.
    if (getSampleRate() > 0.0 && getBlockSize() > 0)
        prepareToPlay(getSampleRate(), getBlockSize());
}

void JavascriptEnvelopeModulator::prepareToPlay(double sampleRate, int samplesPerBlock)
{
    EnvelopeModulator::prepareToPlay(sampleRate, samplesPerBlock);

    if (auto* n = getActiveNetwork())
    {
        // Reads the rate back from the base class, which has just been prepared, instead of using
        // the argument. The envelope is one signal, hence the single channel.
        n->prepareToPlay(getSampleRate(), samplesPerBlock);
        n->setNumChannels(1);
    }
}

//==============================================================================
JavascriptEnvelopeModulator::ScriptEnvelopeState* JavascriptEnvelopeModulator::stateFor(int voiceIndex) const noexcept
{
    // The cast holds because the constructor fills the array through createSubclassedState(). An
    // index outside the array gives null, which the callers check.
    return juce::isPositiveAndBelow(voiceIndex, states.size())
               ? static_cast<ScriptEnvelopeState*>(states.getUnchecked(voiceIndex))
               : nullptr;
}

void JavascriptEnvelopeModulator::stopPlaying(int voiceIndex) noexcept
{
    if (auto* s = stateFor(voiceIndex))
        s->playing = false;

    voiceStack.resetVoice(voiceIndex);
}

void JavascriptEnvelopeModulator::handleEvent(const RunaEvent& e)
{
    if (messageObject != nullptr)
        messageObject->setMessage(nullptr, &e);

    // Copied, because startVoice() gets just a voice index and needs the event after this call has
    // returned.
    if (e.isNoteOn())
        lastNoteOn = e;

    if (auto* n = getActiveNetwork())
        voiceStack.handleRunaEvent(*n, n->getPolyHandler(), e);

    // The message object held a pointer to the caller's event, so it is cleared before that event
    // can go away.
    if (messageObject != nullptr)
        messageObject->setMessage(nullptr, nullptr);
}

float JavascriptEnvelopeModulator::startVoice(int voiceIndex)
{
    // Set without regard to the network, so a voice counts as playing even if there is none to end
    // it.
    if (auto* s = stateFor(voiceIndex))
        s->playing = true;

    if (auto* n = getActiveNetwork())
        voiceStack.startVoice(*n, n->getPolyHandler(), voiceIndex, lastNoteOn);

    return 0.0f;
}

void JavascriptEnvelopeModulator::calculateBlock(int startSample, int numSamples)
{
    auto* values = getCalculatedValues();

    // A range that does not fit is skipped and the values stay untouched. With a buffer of 512,
    // start 256 and 256 samples fit exactly, while 257 samples are refused.
    if (values != nullptr && startSample >= 0 && numSamples > 0 &&
        startSample + numSamples <= getModulationBufferSize())
        processNetworkMono(values + startSample, numSamples, getCurrentVoice());
}

bool JavascriptEnvelopeModulator::isPlaying(int voiceIndex) const
{
    auto* s = stateFor(voiceIndex);
    return s != nullptr && s->playing;
}

void JavascriptEnvelopeModulator::reset(int voiceIndex)
{
    EnvelopeModulator::reset(voiceIndex);
    stopPlaying(voiceIndex);
}

// With allVoices set the index is ignored, so it need not be valid.
void JavascriptEnvelopeModulator::onVoiceReset(bool allVoices, std::int32_t voiceIndex)
{
    if (!allVoices)
    {
        stopPlaying(voiceIndex);
        return;
    }

    for (int i = 0; i < states.size(); ++i)
        stopPlaying(i);
}

std::int32_t JavascriptEnvelopeModulator::getNumActiveVoices() const
{
    std::int32_t count = 0;

    for (int i = 0; i < states.size(); ++i)
        count += isPlaying(i) ? 1 : 0;

    return count;
}

} // namespace runa
