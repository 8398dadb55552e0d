#include "scripting/modules/JavascriptMasterEffect.h"

#include "core/logging/DebugLogger.h"
#include "frontend/MainController.h"
#include "scripting/api/Engine.h"
#include "scripting/api/FileSystem.h"
#include "scripting/api/Settings.h"
#include "scripting/interpreter/RunaJavascriptEngine.h"
#include "scripting/modules/ScriptModuleIcon.h"
#include "ui/data/VariantBuffer.h"
#include "weavenet/hosting/ProcessData.h"

namespace runa
{

namespace jmfx_cpp
{
constexpr int RenderLocation = static_cast<int>(DebugLogger::Location::ScriptFXRendering);
} // namespace jmfx_cpp

JavascriptMasterEffect::JavascriptMasterEffect(MainController* mc, const juce::String& id)
    : MasterEffectProcessor(mc, id), ProcessorWithScriptingContent(mc)
{
    finishChainSetup();
    createContent();

    snippets[onInit] = std::make_unique<SnippetDocument>("onInit");
    snippets[prepareToPlayCallback] = std::make_unique<SnippetDocument>("prepareToPlay", "sampleRate blockSize");
    snippets[processBlockCallback] = std::make_unique<SnippetDocument>("processBlock", "channels");
    snippets[onControl] = std::make_unique<SnippetDocument>("onControl", "number value");

    editorStateIdentifiers.add("contentShown");

    for (auto& s : snippets)
        editorStateIdentifiers.add(s->getCallbackName().toString() + "Open");

    editorStateIdentifiers.add("externalPopupShown");

    for (size_t i = 0; i < buffers.size(); ++i)
    {
        auto* b = new juce::VariantBuffer(0);
        bufferVars[i] = juce::var(b);
        buffers[i] = b;
    }

    juce::Array<juce::var> entries;
    entries.ensureStorageAllocated(2 * MaxChannels);
    channelsVar = juce::var(entries);

    getMatrix().setChannelLimit(MaxChannels);
    rebuildChannelList();

    if (mc != nullptr)
        setCallStackEnabled(mc->isCallstackEnabled());
}

JavascriptMasterEffect::~JavascriptMasterEffect()
{
    scriptEngine.reset();

    for (auto& s : snippets)
        s.reset();

    masterReference.clear();
    engineObject = nullptr;
    clearAllNetworks();
}

juce::Path JavascriptMasterEffect::getIcon() const
{
    return ScriptModuleIcon::create();
}

//==============================================================================
ScriptParameterHandler* JavascriptMasterEffect::getHandler() const
{
    auto* self = const_cast<JavascriptMasterEffect*>(this);
    return getCurrentParameterHandler(&self->getScriptParameterHandler());
}

float JavascriptMasterEffect::getAttribute(int index) const
{
    return getHandler()->getParameter(index);
}

float JavascriptMasterEffect::getDefaultAttribute(int) const
{
    return 1.0f;
}

void JavascriptMasterEffect::applyAttribute(int index, float value, dispatch::DispatchType)
{
    getHandler()->setParameter(index, value);
}

juce::Identifier JavascriptMasterEffect::getParameterId(int index) const
{
    return getHandler()->getParameterId(index);
}

int JavascriptMasterEffect::getParameterIndex(const juce::Identifier& id) const
{
    return getHandler()->getParameterIndexForIdentifier(id);
}

int JavascriptMasterEffect::getNumParameters() const
{
    return getHandler()->getNumParameters();
}

//==============================================================================
juce::ValueTree JavascriptMasterEffect::saveToValueTree() const
{
    auto v = MasterEffectProcessor::saveToValueTree();
    saveComponentValues(v);
    saveScript(v);
    saveNetworks(v);
    return v;
}

void JavascriptMasterEffect::loadFromValueTree(const juce::ValueTree& v)
{
    MasterEffectProcessor::loadFromValueTree(v);
    restoreNetworks(v);
    restoreScript(v);
    restoreComponentValues(v);
}

//==============================================================================
JavascriptProcessor::SnippetDocument* JavascriptMasterEffect::getSnippet(int index)
{
    return juce::isPositiveAndBelow(index, static_cast<int>(numCallbacks)) ? snippets[static_cast<size_t>(index)].get()
                                                                           : nullptr;
}

const JavascriptProcessor::SnippetDocument* JavascriptMasterEffect::getSnippet(int index) const
{
    return juce::isPositiveAndBelow(index, static_cast<int>(numCallbacks)) ? snippets[static_cast<size_t>(index)].get()
                                                                           : nullptr;
}

void JavascriptMasterEffect::registerApiClasses()
{
    engineObject = new ScriptingApi::Engine(this);

    auto* engine = getScriptEngine();

    if (auto* content = getScriptingContent())
        engine->getRoot()->setProperty("Content", juce::var(content));

    engine->addApiClass(engineObject.get());
    engine->addApiClass(new ScriptingApi::Settings(this));
    engine->addApiClass(new ScriptingApi::FileSystem(this));
}

void JavascriptMasterEffect::afterCompile()
{
    if (getSampleRate() > 0.0 && getBlockSize() > 0)
        prepareToPlay(getSampleRate(), getBlockSize());
}

//==============================================================================
void JavascriptMasterEffect::restoreAllControlsFromPreset(const juce::ValueTree& presetChild)
{
    if (auto* c = getScriptingContent())
        c->restoreAllControlsFromPreset(presetChild);
}

juce::String JavascriptMasterEffect::getComponentId(int index) const
{
    return ProcessorWithScriptingContent::getComponentId(index).toString();
}

void JavascriptMasterEffect::compileForModuleTree()
{
    if (isConnectedToFile())
        reloadConnectedFile();
    else
        compileScript();
}

//==============================================================================
int JavascriptMasterEffect::getChannelForEntry(int entry) const noexcept
{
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
        if (m.getConnectedDestination(i) == -1)
            continue;

        entries->add(bufferVars[static_cast<size_t>(numEntries)]);
        channelNumbers[static_cast<size_t>(numEntries)] = i;
        ++numEntries;
    }

    for (int i = 0; i < getNumNetworks(); ++i)
        getNetwork(i)->setNumChannels(numEntries);
}

void JavascriptMasterEffect::prepareToPlay(double sampleRate, int samplesPerBlock)
{
    MasterEffectProcessor::prepareToPlay(sampleRate, samplesPerBlock);
    rebuildChannelList();

    if (auto* n = getActiveNetwork())
        n->prepareToPlay(sampleRate, samplesPerBlock);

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
    const bool wasBypassed = isBypassed();
    MasterEffectProcessor::setBypassed(shouldBeBypassed, n);

    if (wasBypassed && !shouldBeBypassed)
        if (auto* network = getActiveNetwork())
            network->reset();
}

bool JavascriptMasterEffect::hasTail() const
{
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

bool JavascriptMasterEffect::canRunCallback(int index) const
{
    return scriptEngine != nullptr && !snippets[static_cast<size_t>(index)]->isEmptySnippet() && lastResult.wasOk();
}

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

        for (int j = 0; j < numEntries; ++j)
            if (const int c = channelNumbers[static_cast<size_t>(j)]; c < numChannels)
                channelPointers[static_cast<size_t>(used++)] = buffer.getWritePointer(c);

        weavenet::ProcessData d;
        d.data = channelPointers.data();
        d.numChannels = used;
        d.numSamples = numSamples;

        if (auto* events = getEventBuffer())
        {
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
        const int c = channelNumbers[static_cast<size_t>(j)];
        auto* data = c < numChannels ? buffer.getWritePointer(c) : nullptr;

        if (data != nullptr && mc != nullptr)
            mc->getDebugLogger().checkSampleData(this, jmfx_cpp::RenderLocation, j % 2 == 0, data, numSamples);

        buffers[static_cast<size_t>(j)]->referToData(data, data != nullptr ? numSamples : 0);
    }

    runProcessBlock();
}

void JavascriptMasterEffect::applyEffect(juce::AudioSampleBuffer& buffer, int startSample, int numSamples)
{
    if (auto* n = getActiveNetwork())
    {
        n->process(buffer, const_cast<RunaEventBuffer*>(getEventBuffer()));
        return;
    }

    if (!canRunCallback(processBlockCallback))
        return;

    if (startSample != 0)
        if (auto* mc = ProcessorWithScriptingContent::getMainController())
            mc->getDebugLogger().logFailure(this, jmfx_cpp::RenderLocation, false, startSample);

    buffers[0]->referToData(buffer.getWritePointer(0, startSample), numSamples);

    if (numEntries >= 2 && buffer.getNumChannels() > 1)
        buffers[1]->referToData(buffer.getWritePointer(1, startSample), numSamples);

    runProcessBlock();
}

} // namespace runa
