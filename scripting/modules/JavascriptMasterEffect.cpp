/*
 * Processes audio through the active network or, if there is none, through the script's
 * processBlock callback. rebuildChannelList() packs the connected channels of the routing matrix
 * into a gapless list of entries, which sets the array the script receives and the channel count
 * of the networks. The buffer objects in that array are made once in the constructor and are
 * pointed at new audio for a block. processWholeBuffer() leaves a list of exactly two entries to
 * the base class and handles other counts itself.
 */
#include "scripting/modules/JavascriptMasterEffect.h"

#include "core/logging/DebugLogger.h"
#include "frontend/MainController.h"
#include "modules/dsp/VariantBuffer.h"
#include "scripting/interpreter/RunaJavascriptEngine.h"
#include "weavenet/hosting/ProcessData.h"

namespace runa
{

namespace jmfx_cpp
{
constexpr int RenderLocation = static_cast<int>(DebugLogger::Location::ScriptFXRendering);
} // namespace jmfx_cpp

JavascriptMasterEffect::JavascriptMasterEffect(MainController* mc, const juce::String& id)
    : JavascriptModule(mc, id,
                       {{"onInit", ""},
                        {"prepareToPlay", "sampleRate blockSize"},
                        {"processBlock", "channels"},
                        {"onControl", "number value"}})
{
    finishChainSetup();

    for (size_t i = 0; i < buffers.size(); ++i)
    {
        // The var holds a counted reference that keeps the buffer alive, and buffers[i] gives
        // typed access to the same object without a cast.
        auto* b = new juce::VariantBuffer(0);
        bufferVars[i] = juce::var(b);
        buffers[i] = b;
    }

    juce::Array<juce::var> entries;
    entries.ensureStorageAllocated(2 * MaxChannels);
    channelsVar = juce::var(entries);

    // The limit has to be set before the first rebuild, which reads the matrix and fills arrays
    // sized for MaxChannels.
    getMatrix().setChannelLimit(MaxChannels);
    rebuildChannelList();
}

JavascriptMasterEffect::~JavascriptMasterEffect()
{
    releaseScript();
    masterReference.clear();
}

//==============================================================================
int JavascriptMasterEffect::getChannelForEntry(int entry) const noexcept
{
    // Maps a position in the script's array back to a channel of the buffer; -1 means there is no
    // such entry.
    return juce::isPositiveAndBelow(entry, numEntries) ? channelNumbers[static_cast<size_t>(entry)] : -1;
}

void JavascriptMasterEffect::rebuildChannelList()
{
    auto* entries = channelsVar.getArray();

    if (entries == nullptr)
        return;

    // the storage reserved at construction holds every entry, so this never allocates
    entries->clearQuick();
    numEntries = 0;

    const auto& m = getMatrix();
    const int numSources = juce::jmin(MaxChannels, m.getNumSourceChannels());

    for (int i = 0; i < numSources; ++i)
    {
        // Unconnected sources leave no gap. If source 1 of four is unconnected, entries 0, 1 and 2
        // stand for channels 0, 2 and 3.
        if (m.getConnectedDestination(i) == -1)
            continue;

        entries->add(bufferVars[static_cast<size_t>(numEntries)]);
        channelNumbers[static_cast<size_t>(numEntries)] = i;
        ++numEntries;
    }

    // Inactive networks get the count too, so it is already right when one of them becomes active.
    for (int i = 0; i < getNumNetworks(); ++i)
        getNetwork(i)->setNumChannels(numEntries);
}

void JavascriptMasterEffect::prepareToPlay(double sampleRate, int samplesPerBlock)
{
    MasterEffectProcessor::prepareToPlay(sampleRate, samplesPerBlock);
    // Comes before the network is prepared, so that the network already has its channel count by
    // then.
    rebuildChannelList();

    if (auto* n = getActiveNetwork())
        n->prepareToPlay(sampleRate, samplesPerBlock);

    // Runs last, when the base class, the channel list and the network are ready for the script.
    if (canRunCallback(prepareToPlayCallback))
    {
        auto* engine = getScriptEngine();
        engine->setCallbackArgument(prepareToPlayCallback, 0, sampleRate);
        engine->setCallbackArgument(prepareToPlayCallback, 1, samplesPerBlock);
        engine->executeCallback(prepareToPlayCallback, &lastResult);
    }
}

void JavascriptMasterEffect::setBypassed(bool shouldBeBypassed, dispatch::DispatchType n)
{
    // Read before the base class changes it, because only the step from bypassed to active resets
    // the network; repeating the current state does not.
    const bool wasBypassed = isBypassed();
    MasterEffectProcessor::setBypassed(shouldBeBypassed, n);

    if (wasBypassed && !shouldBeBypassed)
        if (auto* network = getActiveNetwork())
            network->reset();
}

bool JavascriptMasterEffect::hasTail() const
{
    // An effect that runs on the script callback alone reports no tail, and for the same reason is
    // not suspended on silence.
    auto* n = getActiveNetwork();
    return n != nullptr && n->hasTail();
}

bool JavascriptMasterEffect::canSuspendOnSilence() const
{
    auto* n = getActiveNetwork();
    return n != nullptr && n->isSuspendedOnSilence();
}

void JavascriptMasterEffect::onVoicesKilled()
{
    if (auto* n = getActiveNetwork())
        n->reset();
}

// Expects a callback that can run and buffers already pointed at the current block; both callers
// see to that first.
void JavascriptMasterEffect::runProcessBlock()
{
    auto* engine = getScriptEngine();
    engine->setCallbackArgument(processBlockCallback, 0, channelsVar);
    engine->executeCallback(processBlockCallback, &lastResult);
}

//==============================================================================
void JavascriptMasterEffect::processWholeBuffer(juce::AudioSampleBuffer& buffer)
{
    if (numEntries == 2)
    {
        MasterEffectProcessor::processWholeBuffer(buffer);
        return;
    }

    const int numSamples = buffer.getNumSamples();
    const int numChannels = buffer.getNumChannels();

    if (auto* n = getActiveNetwork())
    {
        int used = 0;

        // Channels the buffer lacks are left out and the pointers stay packed. Entries for
        // channels 0, 2 and 5 with a four-channel buffer give two pointers, so the network can see
        // fewer channels than numEntries.
        for (int j = 0; j < numEntries; ++j)
            if (const int c = channelNumbers[static_cast<size_t>(j)]; c < numChannels)
                channelPointers[static_cast<size_t>(used++)] = buffer.getWritePointer(c);

        weavenet::ProcessData d;
        d.data = channelPointers.data();
        d.numChannels = used;
        d.numSamples = numSamples;

        if (auto* events = getEventBuffer())
        {
            // The cast is needed because ProcessData takes a mutable pointer while the event
            // buffer is const here.
            d.events = const_cast<RunaEvent*>(events->begin());
            d.numEvents = events->getNumUsed();
        }

        n->process(d);
        return;
    }

    if (!canRunCallback(processBlockCallback))
        return;

    auto* mc = ProcessorWithScriptingContent::getMainController();

    for (int j = 0; j < numEntries; ++j)
    {
        // Unlike on the network path, a missing channel keeps its place as an empty buffer, so the
        // script's indices do not shift.
        const int c = channelNumbers[static_cast<size_t>(j)];
        auto* data = c < numChannels ? buffer.getWritePointer(c) : nullptr;

        if (data != nullptr && mc != nullptr)
            mc->getDebugLogger().checkSampleData(this, jmfx_cpp::RenderLocation, j % 2 == 0, data, numSamples);

        // Nothing is copied back after the callback: the script works directly on the samples of
        // the audio buffer.
        buffers[static_cast<size_t>(j)]->referToData(data, data != nullptr ? numSamples : 0);
    }

    runProcessBlock();
}

void JavascriptMasterEffect::applyEffect(juce::AudioSampleBuffer& buffer, int startSample, int numSamples)
{
    // A network takes precedence, and the processBlock callback is then not called.
    if (auto* n = getActiveNetwork())
    {
        n->process(buffer, const_cast<RunaEventBuffer*>(getEventBuffer()));
        return;
    }

    if (!canRunCallback(processBlockCallback))
        return;

    // A start other than 0 is logged, but the block is still processed.
    if (startSample != 0)
        if (auto* mc = ProcessorWithScriptingContent::getMainController())
            mc->getDebugLogger().logFailure(this, jmfx_cpp::RenderLocation, false, startSample);

    // The offset is hidden from the script: with start 64 and 128 samples, its index 0 is sample
    // 64 and its index 127 is sample 191.
    buffers[0]->referToData(buffer.getWritePointer(0, startSample), numSamples);

    if (numEntries >= 2 && buffer.getNumChannels() > 1)
        buffers[1]->referToData(buffer.getWritePointer(1, startSample), numSamples);

    runProcessBlock();
}

} // namespace runa
