#include "scripting/modules/JavascriptPolyphonicEffect.h"

#include "modules/routing/RoutableProcessor.h"
#include "scripting/modules/ScriptModuleIcon.h"
#include "weavenet/hosting/ProcessData.h"
#include "weavenet/node/NodeBase.h"

namespace runa
{

JavascriptPolyphonicEffect::JavascriptPolyphonicEffect(MainController* mc, const juce::String& id, int numVoices)
    : VoiceEffectProcessor(mc, id, numVoices), JavascriptModuleBase(mc, {{"onInit", ""}, {"onControl", ""}})
{
    finishChainSetup();
    editorStateIdentifiers.addArray(getScriptEditorStates());
}

JavascriptPolyphonicEffect::~JavascriptPolyphonicEffect()
{
    releaseScript();
    masterReference.clear();
}

juce::Path JavascriptPolyphonicEffect::getIcon() const
{
    return ScriptModuleIcon::create();
}

//==============================================================================
float JavascriptPolyphonicEffect::getAttribute(int index) const
{
    return getAttributeHandler().getParameter(index);
}

float JavascriptPolyphonicEffect::getDefaultAttribute(int) const
{
    return 1.0f;
}

void JavascriptPolyphonicEffect::applyAttribute(int index, float value, dispatch::DispatchType)
{
    getAttributeHandler().setParameter(index, value);
}

juce::Identifier JavascriptPolyphonicEffect::getParameterId(int index) const
{
    return getAttributeHandler().getParameterId(index);
}

int JavascriptPolyphonicEffect::getParameterIndex(const juce::Identifier& id) const
{
    return getAttributeHandler().getParameterIndexForIdentifier(id);
}

int JavascriptPolyphonicEffect::getNumParameters() const
{
    return getAttributeHandler().getNumParameters();
}

juce::ValueTree JavascriptPolyphonicEffect::saveToValueTree() const
{
    auto v = VoiceEffectProcessor::saveToValueTree();
    saveScriptModuleState(v);
    return v;
}

void JavascriptPolyphonicEffect::loadFromValueTree(const juce::ValueTree& v)
{
    VoiceEffectProcessor::loadFromValueTree(v);
    restoreScriptModuleState(v);
}

void JavascriptPolyphonicEffect::afterCompile()
{
    if (getSampleRate() > 0.0 && getBlockSize() > 0)
        prepareToPlay(getSampleRate(), getBlockSize());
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
