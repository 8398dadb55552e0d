/*
 * Renders every voice of a sound generator through the active network and joins the generator's
 * own parameters with those of the network or content in one index range. A note-on first marks
 * its voice in beforeVoiceStart(); the voice then enters the shared voice stack at its next
 * computeBlock(), and other events reach the network through that stack. Network nodes can also
 * read the modulation chains, for which the synthesiser keeps the offset of the last voice start.
 */
#include "scripting/modules/JavascriptSynthesiser.h"

#include "modules/core/ProcessorIterator.h"
#include "modules/effects/EffectProcessorChain.h"
#include "scripting/modules/WeavenetVoiceKiller.h"
#include "weavenet/core/PolyHandler.h"
#include "weavenet/hosting/ProcessData.h"

namespace runa
{

//==============================================================================
JavascriptSynthesiser::Voice::Voice(JavascriptSynthesiser* s) : ModulatorSynthVoice(s), synth(s) {}

void JavascriptSynthesiser::Voice::computeBlock(int startSample, int numSamples)
{
    auto* n = synth->getActiveNetwork();

    if (n == nullptr)
        return;

    const int v = getVoiceIndex();

    // beforeVoiceStart() only sets the flag. The network learns of the voice here, directly before
    // it renders it, with the event the voice now holds.
    if (startPending)
    {
        synth->voiceStack.startVoice(*n, n->getPolyHandler(), v, getCurrentEvent());
        startPending = false;
    }

    // The network gets a silent buffer, so nodes that add to their input do not pile onto the
    // samples of an earlier block.
    voiceBuffer.clear(startSample, numSamples);

    const int numChannels = juce::jmin(voiceBuffer.getNumChannels(), static_cast<int>(channelPointers.size()));

    for (int c = 0; c < numChannels; ++c)
        channelPointers[static_cast<size_t>(c)] = voiceBuffer.getWritePointer(c, startSample);

    weavenet::ProcessData d;
    d.data = channelPointers.data();
    d.numChannels = numChannels;
    d.numSamples = numSamples;

    {
        const PolyHandler::ScopedVoiceSetter vs(&n->getPolyHandler(), v);
        n->process(d);
    }

    // The gain values are indexed from the start of the block like the voice buffer, so both are
    // offset: with startSample 64, sample 64 is multiplied by gain[64]. Without a value array one
    // constant factor covers the whole range.
    if (const float* gain = synth->getVoiceGainValues())
    {
        for (int c = 0; c < numChannels; ++c)
            juce::FloatVectorOperations::multiply(voiceBuffer.getWritePointer(c, startSample), gain + startSample,
                                                  numSamples);
    }
    else
    {
        const float g = synth->getConstantGainValue();

        for (int c = 0; c < numChannels; ++c)
            juce::FloatVectorOperations::multiply(voiceBuffer.getWritePointer(c, startSample), g, numSamples);
    }

    // Comes after the gain, so the voice effects work on the signal already shaped by the gain
    // chain.
    synth->getEffectChain()->renderVoice(v, voiceBuffer, startSample, numSamples);
}

void JavascriptSynthesiser::Voice::resetVoice()
{
    ModulatorSynthVoice::resetVoice();
    // Once the voice is off the stack, later events are no longer passed to the network for it.
    synth->voiceStack.resetVoice(getVoiceIndex());
}

//==============================================================================
JavascriptSynthesiser::JavascriptSynthesiser(MainController* mc, const juce::String& id, int numVoices)
    : JavascriptModule(mc, id, {{"onInit", ""}, {"onControl", "number value"}}, numVoices)
{
    // the synthesiser has no external popup state
    editorStateIdentifiers.removeAllInstancesOf("externalPopupShown");

    for (int i = 0; i < numVoices; ++i)
        addVoice(new Voice(this));

    // One sound is enough, as it accepts all notes, channels and velocities.
    addSound(new Sound());

    // The order of these calls matters: Extra1 has to land at index 2 of modChains and Extra2 at
    // 3, where the loop below and getChild() expect them. Both are added before the setup is
    // finished.
    addChainSetup({this, "Extra1", ModulatorChain::BufferedChain::Normal, Modulation::GainMode});
    addChainSetup({this, "Extra2", ModulatorChain::BufferedChain::Normal, Modulation::GainMode});
    finishChainSetup();

    for (int i = 2; i < 4; ++i)
    {
        modChains[i].setIncludeMonophonicValues(true);
        modChains[i].setCheckForConstantValues(false);
        modChains[i].getChain()->setColour(juce::Colour(0xff888888u));
    }
}

JavascriptSynthesiser::~JavascriptSynthesiser()
{
    releaseScript();
    masterReference.clear();
}

//==============================================================================
Processor* JavascriptSynthesiser::getChild(int processorIndex)
{
    // Child indices and modChains positions differ, so the index is shifted: Extra1Chain gives 2
    // and Extra2Chain gives 3.
    if (processorIndex == Extra1Chain || processorIndex == Extra2Chain)
        return modChains[processorIndex - Extra1Chain + 2].getChain();

    return ModulatorSynth::getChild(processorIndex);
}

const Processor* JavascriptSynthesiser::getChild(int processorIndex) const
{
    return const_cast<JavascriptSynthesiser*>(this)->getChild(processorIndex);
}

float JavascriptSynthesiser::getAttribute(int index) const
{
    if (index < numModulatorSynthParameters)
        return ModulatorSynth::getAttribute(index);

    // Handler parameters follow the generator's own, so with four of those, index 6 is handler
    // parameter 2. The other attribute methods use the same shift and have to stay in step with
    // it.
    return getAttributeHandler().getParameter(index - numModulatorSynthParameters);
}

float JavascriptSynthesiser::getDefaultAttribute(int index) const
{
    if (index < numModulatorSynthParameters)
        return ModulatorSynth::getDefaultAttribute(index);

    // Replaces the 1.0 that the module template returns for network and content parameters.
    return 0.0f;
}

void JavascriptSynthesiser::applyAttribute(int index, float value, dispatch::DispatchType n)
{
    if (index < numModulatorSynthParameters)
        ModulatorSynth::applyAttribute(index, value, n);
    else
        getAttributeHandler().setParameter(index - numModulatorSynthParameters, value);
}

juce::Identifier JavascriptSynthesiser::getParameterId(int index) const
{
    if (index < numModulatorSynthParameters)
        return ModulatorSynth::getParameterId(index);

    return getAttributeHandler().getParameterId(index - numModulatorSynthParameters);
}

int JavascriptSynthesiser::getParameterIndex(const juce::Identifier& id) const
{
    // The generator's own names are looked up first, so they win over a network or content
    // parameter with the same id.
    const int own = ModulatorSynth::getParameterIndex(id);

    if (own >= 0 && own < numModulatorSynthParameters)
        return own;

    const int i = getAttributeHandler().getParameterIndexForIdentifier(id);
    // A failed lookup must not be shifted: -1 + 4 would give 3, a valid index of the generator
    // itself.
    return i >= 0 ? i + numModulatorSynthParameters : -1;
}

int JavascriptSynthesiser::getNumParameters() const
{
    return getAttributeHandler().getNumParameters() + numModulatorSynthParameters;
}

//==============================================================================
void JavascriptSynthesiser::prepareToPlay(double sampleRate, int samplesPerBlock)
{
    ModulatorSynth::prepareToPlay(sampleRate, samplesPerBlock);

    if (sampleRate == -1.0)
        return;

    if (auto* n = getActiveNetwork())
    {
        // Searches the gain chain again at each prepare, so a killer added since the last one is
        // picked up.
        passVoiceKillerToNetworks();
        n->prepareToPlay(sampleRate, samplesPerBlock);
        n->setNumChannels(getMatrix().getNumSourceChannels());
    }
}

void JavascriptSynthesiser::loadFromValueTree(const juce::ValueTree& v)
{
    // The killer is searched for in the gain chain, so the base restores its state first. The
    // networks follow once the killer has been handed over.
    ModulatorSynth::loadFromValueTree(v);
    passVoiceKillerToNetworks();
    restoreScriptModuleState(v);
}

void JavascriptSynthesiser::passVoiceKillerToNetworks()
{
    if (auto* killer = findVoiceKiller(getGainChain()))
        setVoiceKiller(killer);
}

WeavenetVoiceKiller* JavascriptSynthesiser::findVoiceKiller(Processor* p)
{
    ProcessorIterator<WeavenetVoiceKiller> it(p);
    return it.getNextProcessor();
}

//==============================================================================
void JavascriptSynthesiser::beforeEventHandling(const RunaEvent& e)
{
    ModulatorSynth::beforeEventHandling(e);

    if (e.isNoteOn())
        return;

    if (auto* n = getActiveNetwork())
        voiceStack.handleRunaEvent(*n, n->getPolyHandler(), e);
}

void JavascriptSynthesiser::beforeVoiceStart(int voiceIndex, const RunaEvent& e)
{
    ModulatorSynth::beforeVoiceStart(voiceIndex, e);

    if (getActiveNetwork() == nullptr)
        return;

    if (auto* v = dynamic_cast<Voice*>(getVoice(voiceIndex)))
        v->setStartPending();

    // Kept for nodes that ask for the value at the voice start. With a block size of 512, a
    // timestamp of 700 becomes 512, which getModulationValueForNode() then limits to the last
    // sample, 511.
    lastStartOffset = juce::jlimit(0, juce::jmax(0, getBlockSize()), static_cast<int>(e.getTimeStamp()));
}

float JavascriptSynthesiser::getModulationValueForNode(int chainIndex, int sampleIndex) const
{
    // With no chains the upper limit below would be -1, under the lower one, so a neutral factor
    // is returned instead.
    if (modChains.size() == 0)
        return 1.0f;

    // The index counts all chains, not just the extra ones: 2 reads Extra1, 3 reads Extra2, and
    // anything above the last chain reads the last.
    const auto& slot = modChains[juce::jlimit(0, modChains.size() - 1, chainIndex)];
    const int s = sampleIndex == -1 ? lastStartOffset : sampleIndex;

    if (const float* values = slot.getVoiceValues(0))
        return values[juce::jlimit(0, juce::jmax(0, getBlockSize() - 1), s)];

    return slot.getConstantValue();
}

} // namespace runa
