/*
 * Holds what the script modules other than the MIDI processor share: their snippets, their state,
 * the API objects their scripts see and the run of a network on one channel. A module passes its
 * callback names to the constructor, registers one of the two API sets and asks canRunCallback
 * before it runs a snippet. Script, networks and component values are saved and restored together,
 * and releaseScript takes the script side down again.
 */
#include "scripting/modules/JavascriptModuleBase.h"

#include "frontend/MainController.h"
#include "modules/synth/ModulatorSynth.h"
#include "scripting/api/Console.h"
#include "scripting/api/FileSystem.h"
#include "scripting/api/ModulatorApi.h"
#include "scripting/api/Settings.h"
#include "scripting/api/Threads.h"
#include "scripting/interpreter/RunaJavascriptEngine.h"
#include "weavenet/hosting/ProcessData.h"
#include "weavenet/node/NodeBase.h"

namespace runa
{

JavascriptModuleBase::JavascriptModuleBase(MainController* mc,
                                           std::initializer_list<std::pair<const char*, const char*>> callbacks)
    : ProcessorWithScriptingContent(mc), JavascriptProcessor(mc)
{
    createContent();

    // The position in the list becomes the snippet index, so a module must list its callbacks in
    // the order of its Callback enum.
    for (const auto& [name, parameters] : callbacks)
        snippets.push_back(std::make_unique<SnippetDocument>(name, parameters));

    if (mc != nullptr)
        setCallStackEnabled(mc->isCallstackEnabled());
}

JavascriptModuleBase::~JavascriptModuleBase()
{
    releaseScript();
}

// May run more than once, since resetting empty pointers does nothing; the destructor calls it in
// any case. The snippet list keeps its length but holds null entries afterwards, so a valid index
// then yields null from getSnippet.
void JavascriptModuleBase::releaseScript()
{
    scriptEngine.reset();

    for (auto& s : snippets)
        s.reset();

    engineObject = nullptr;
    messageObject = nullptr;
    synthObject = nullptr;
    clearAllNetworks();
}

JavascriptProcessor::SnippetDocument* JavascriptModuleBase::getSnippet(int index)
{
    return juce::isPositiveAndBelow(index, getNumSnippets()) ? snippets[static_cast<size_t>(index)].get() : nullptr;
}

const JavascriptProcessor::SnippetDocument* JavascriptModuleBase::getSnippet(int index) const
{
    return juce::isPositiveAndBelow(index, getNumSnippets()) ? snippets[static_cast<size_t>(index)].get() : nullptr;
}

void JavascriptModuleBase::restoreAllControlsFromPreset(const juce::ValueTree& presetChild)
{
    if (auto* c = getScriptingContent())
        c->restoreAllControlsFromPreset(presetChild);
}

juce::String JavascriptModuleBase::getComponentId(int index) const
{
    return ProcessorWithScriptingContent::getComponentId(index).toString();
}

void JavascriptModuleBase::compileForModuleTree()
{
    if (isConnectedToFile())
        reloadConnectedFile();
    else
        compileScript();
}

juce::Array<juce::Identifier> JavascriptModuleBase::getScriptEditorStates() const
{
    juce::Array<juce::Identifier> ids{"contentShown"};

    // Each entry is dereferenced, so this must not be called after releaseScript.
    for (const auto& s : snippets)
        ids.add(s->getCallbackName().toString() + "Open");

    ids.add("externalPopupShown");
    return ids;
}

ScriptParameterHandler& JavascriptModuleBase::getAttributeHandler() const
{
    auto* self = const_cast<JavascriptModuleBase*>(this);
    return *getCurrentParameterHandler(&self->getScriptParameterHandler());
}

void JavascriptModuleBase::saveScriptModuleState(juce::ValueTree& v) const
{
    saveComponentValues(v);
    saveScript(v);
    saveNetworks(v);
}

void JavascriptModuleBase::restoreScriptModuleState(const juce::ValueTree& v)
{
    // Networks are restored before the script and the component values after it; keep this order
    // when adding further state.
    restoreNetworks(v);
    restoreScript(v);
    restoreComponentValues(v);
}

void JavascriptModuleBase::registerEffectApiClasses()
{
    engineObject = new ScriptingApi::Engine(this);

    auto* engine = getScriptEngine();
    // The engine must exist by now, because setContentGlobal and the calls below use it unchecked.
    setContentGlobal();

    engine->addApiClass(engineObject.get());
    engine->addApiClass(new ScriptingApi::Console(this));
    engine->addApiClass(new ScriptingApi::Settings(this));
    engine->addApiClass(new ScriptingApi::FileSystem(this));
    engine->addApiClass(new ScriptingApi::Threads(this));
}

void JavascriptModuleBase::registerModulatorApiClasses(bool withFilesAndThreads)
{
    // This base is not a Processor itself; the concrete module is, so the cast goes across to its
    // other base. The owner is null when the parent is not a synth.
    auto* self = dynamic_cast<Processor*>(this);
    auto* owner = dynamic_cast<ModulatorSynth*>(self->getParentProcessor(true));
    messageObject = new ScriptingApi::Message(this);
    engineObject = new ScriptingApi::Engine(this);
    synthObject = new ScriptingApi::Synth(this, owner);

    auto* engine = getScriptEngine();
    setContentGlobal();

    engine->addApiClass(messageObject.get());
    engine->addApiClass(engineObject.get());
    engine->addApiClass(new ScriptingApi::Console(this));
    engine->addApiClass(new ScriptingApi::ModulatorApi(self));

    if (withFilesAndThreads)
    {
        engine->addApiClass(new ScriptingApi::Settings(this));
        engine->addApiClass(new ScriptingApi::FileSystem(this));
        engine->addApiClass(new ScriptingApi::Threads(this));
    }

    engine->addApiClass(synthObject.get());
}

void JavascriptModuleBase::setContentGlobal()
{
    if (auto* content = getScriptingContent())
        getScriptEngine()->getRoot()->setProperty("Content", juce::var(content));
}

// A callback runs only with an engine, a snippet that has code and a good last result. After one
// failure it therefore stays off until lastResult is ok again.
bool JavascriptModuleBase::canRunCallback(int index) const
{
    auto* s = getSnippet(index);
    return scriptEngine != nullptr && s != nullptr && !s->isEmptySnippet() && lastResult.wasOk();
}

// False means that no usable network or buffer was there and data is untouched. True means the
// network path owns the buffer, even if the result is silence.
bool JavascriptModuleBase::processNetworkMono(float* data, int numSamples, int voiceIndex)
{
    auto* n = getActiveNetwork();

    if (n == nullptr || !n->isPrepared() || n->getRootNode() == nullptr || data == nullptr)
        return false;

    // Clearing comes before the lock, so a missed lock or a network with errors leaves silence and
    // not old samples.
    juce::FloatVectorOperations::clear(data, numSamples);

    weavenet::ProcessData d;
    // The parameter's own address serves as a channel array of length one, valid only during this
    // call.
    d.data = &data;
    d.numChannels = 1;
    d.numSamples = numSamples;

    // Only a try-lock: the render call skips the network for this block rather than wait for a
    // thread that is changing it.
    ReadWriteSpinLock::ScopedTryReadLock sl(getNetworkLock());

    if (sl.isLocked() && n->getErrorHandler().getNumErrors() == 0)
    {
        // Voice 3, for example, is set on the network's handler while the block is processed; a
        // negative index passes no handler.
        const PolyHandler::ScopedVoiceSetter vs(voiceIndex >= 0 ? &n->getPolyHandler() : nullptr, voiceIndex);
        n->getRootNode()->process(d);
    }

    return true;
}

} // namespace runa
