/*
 * Fills the modulation values of each block from the active network or, when there is no prepared
 * one, from the script's processBlock callback. prepareToPlay() readies the network for one
 * channel and hands rate and block size to the script. handleEvent() passes each event to the
 * network's root node first and then to the matching script callback.
 */
#include "scripting/modules/JavascriptTimeVariantModulator.h"

#include "modules/dsp/VariantBuffer.h"
#include "modules/synth/ModulatorSynth.h"
#include "scripting/interpreter/RunaJavascriptEngine.h"
#include "weavenet/node/NodeBase.h"

namespace runa
{

JavascriptTimeVariantModulator::JavascriptTimeVariantModulator(MainController* mc, const juce::String& id, int mode)
    : Modulation(mode), JavascriptModule(mc, id,
                                         {{"onInit", ""},
                                          {"prepareToPlay", "sampleRate samplesPerBlock"},
                                          {"processBlock", "buffer"},
                                          {"onNoteOn", ""},
                                          {"onNoteOff", ""},
                                          {"onController", ""},
                                          {"onControl", "number value"}},
                                         mode)
{
    // The var holds the counted reference that keeps the buffer alive and is also what the script
    // receives; the plain pointer is just for access from here.
    buffer = new juce::VariantBuffer(0);
    bufferVar = juce::var(buffer);
}

JavascriptTimeVariantModulator::~JavascriptTimeVariantModulator()
{
    releaseScript();
    bufferVar = juce::var();
    masterReference.clear();
}

void JavascriptTimeVariantModulator::runCallback(int index)
{
    auto* s = getSnippet(index);

    if (scriptEngine != nullptr && s != nullptr && !s->isEmptySnippet())
        scriptEngine->executeCallback(index, &lastResult);
}

void JavascriptTimeVariantModulator::prepareToPlay(double sampleRate, int samplesPerBlock)
{
    TimeVariantModulator::prepareToPlay(sampleRate, samplesPerBlock);

    if (auto* n = getActiveNetwork())
    {
        n->prepareToPlay(getSampleRate(), samplesPerBlock);
        n->setNumChannels(1);
    }

    // The buffer refers to the modulation values without copying them, so its length must not
    // exceed theirs: a block of 512 with 256 values gives 256.
    if (auto* values = getCalculatedValues())
        buffer->referToData(values, juce::jmin(samplesPerBlock, getModulationBufferSize()));

    if (scriptEngine != nullptr && !getSnippet(prepareToPlayCallback)->isEmptySnippet())
    {
        scriptEngine->setCallbackArgument(prepareToPlayCallback, 0, sampleRate);
        scriptEngine->setCallbackArgument(prepareToPlayCallback, 1, samplesPerBlock);
        runCallback(prepareToPlayCallback);
    }
}

void JavascriptTimeVariantModulator::handleEvent(const RunaEvent& e)
{
    if (auto* n = getActiveNetwork(); n != nullptr && n->getRootNode() != nullptr)
    {
        // The event is const here, so the node gets a copy and the script below still sees the
        // original.
        auto copy = e;
        n->getRootNode()->handleRunaEvent(copy);
    }

    if (messageObject == nullptr)
        return;

    messageObject->setMessage(nullptr, &e);
    synthObject->handleNoteCounter(e);

    if (e.isNoteOn())
        runCallback(onNoteOn);
    else if (e.isNoteOff())
        runCallback(onNoteOff);
    else if (e.getType() == RunaEvent::Type::Controller)
        runCallback(onController);

    // The message object holds a pointer to the caller's event, so it is cleared before that event
    // can go away.
    messageObject->setMessage(nullptr, nullptr);
}

void JavascriptTimeVariantModulator::calculateBlock(int startSample, int numSamples)
{
    auto* values = getCalculatedValues();

    // A range that does not fit is dropped whole: 480 + 64 is 544 and would run past 512 values.
    if (values == nullptr || startSample < 0 || numSamples <= 0 || startSample + numSamples > getModulationBufferSize())
        return;

    float* data = values + startSample;

    if (processNetworkMono(data, numSamples, -1))
    {
        juce::FloatVectorOperations::clip(data, data, 0.0f, 1.0f, numSamples);
        return;
    }

    if (!canRunCallback(processBlockCallback))
        return;

    // Sample 0 of the script's buffer is now startSample, and what the callback writes lands
    // directly in the modulation values.
    buffer->referToData(data, numSamples);
    scriptEngine->setCallbackArgument(processBlockCallback, 0, bufferVar);
    scriptEngine->executeCallback(processBlockCallback, &lastResult);
}

} // namespace runa
