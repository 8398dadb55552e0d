/*
 * Has the active network process each voice of the owning sound generator in place. startVoice()
 * enters a voice in the voice stack, handleEvent() sends later events through that stack, and
 * renderVoice() runs the network's root node under the voice's index. reset() and onVoiceReset()
 * take voices out again, and renderVoice() reads the stack after processing to decide whether the
 * voice still has a tail.
 */
#include "scripting/modules/JavascriptPolyphonicEffect.h"

#include "modules/routing/RoutableProcessor.h"
#include "weavenet/hosting/ProcessData.h"
#include "weavenet/node/NodeBase.h"

namespace runa
{

JavascriptPolyphonicEffect::JavascriptPolyphonicEffect(MainController* mc, const juce::String& id, int numVoices)
    : JavascriptModule(mc, id, {{"onInit", ""}, {"onControl", ""}}, numVoices)
{
    finishChainSetup();
}

JavascriptPolyphonicEffect::~JavascriptPolyphonicEffect()
{
    // Runs while the voice stack still exists; the base destructor calls it again after this
    // class's members are gone.
    releaseScript();
    masterReference.clear();
}

//==============================================================================
void JavascriptPolyphonicEffect::prepareToPlay(double sampleRate, int samplesPerBlock)
{
    VoiceEffectProcessor::prepareToPlay(sampleRate, samplesPerBlock);

    if (sampleRate == -1.0)
        return;

    auto* n = getActiveNetwork();

    if (n == nullptr)
        return;

    auto* owner = dynamic_cast<RoutableProcessor*>(getParentProcessor(true));
    const int numChannels = owner != nullptr ? owner->getMatrix().getNumSourceChannels() : 2;

    // afterCompile() also leads here, so a newly compiled network has its resetter and channel
    // count before it is prepared.
    setVoiceKiller(this);
    n->setNumChannels(numChannels);
    n->prepareToPlay(sampleRate, samplesPerBlock);
}

bool JavascriptPolyphonicEffect::hasTail() const
{
    auto* n = getActiveNetwork();
    return n != nullptr && n->hasTail();
}

bool JavascriptPolyphonicEffect::canSuspendOnSilence() const
{
    auto* n = getActiveNetwork();
    // Without a network the voice is left unchanged, so nothing here needs it to keep running
    // through silence.
    return n == nullptr || n->isSuspendedOnSilence();
}

void JavascriptPolyphonicEffect::handleEvent(RunaEvent& e)
{
    if (e.isNoteOn())
        return;

    if (auto* n = getActiveNetwork())
        voiceStack.handleRunaEvent(*n, n->getPolyHandler(), e);
}

void JavascriptPolyphonicEffect::renderVoice(int voiceIndex, juce::AudioSampleBuffer& buffer, int startSample,
                                             int numSamples)
{
    auto* n = getActiveNetwork();

    if (n == nullptr || !n->isPrepared() || n->getRootNode() == nullptr)
        return;

    const int numChannels = juce::jmin(buffer.getNumChannels(), static_cast<int>(channelPointers.size()));

    // The pointers start at startSample, so the network counts from 0: with startSample 128 and 64
    // samples it sees 128..191 as 0..63.
    for (int c = 0; c < numChannels; ++c)
        channelPointers[static_cast<size_t>(c)] = buffer.getWritePointer(c, startSample);

    weavenet::ProcessData d;
    d.data = channelPointers.data();
    d.numChannels = numChannels;
    d.numSamples = numSamples;

    if (checkPreSuspension(voiceIndex, buffer, startSample, numSamples))
        return;

    {
        const PolyHandler::ScopedVoiceSetter vs(&n->getPolyHandler(), voiceIndex);
        n->getRootNode()->process(d);
    }

    checkPostSuspension(voiceIndex, buffer, startSample, numSamples);
    // Nodes may have ended the voice through onVoiceReset() while processing, so the stack is read
    // only now.
    setTailActive(voiceStack.containsVoice(voiceIndex));
}

void JavascriptPolyphonicEffect::startVoice(int voiceIndex, const RunaEvent& e)
{
    VoiceEffectProcessor::startVoice(voiceIndex, e);

    if (auto* n = getActiveNetwork())
        voiceStack.startVoice(*n, n->getPolyHandler(), voiceIndex, e);
}

void JavascriptPolyphonicEffect::reset(int voiceIndex)
{
    VoiceEffectProcessor::reset(voiceIndex);
    voiceStack.resetVoice(voiceIndex);
}

void JavascriptPolyphonicEffect::onVoiceReset(bool allVoices, std::int32_t voiceIndex)
{
    if (allVoices)
        voiceStack.clear();
    else
        voiceStack.resetVoice(voiceIndex);
}

} // namespace runa
