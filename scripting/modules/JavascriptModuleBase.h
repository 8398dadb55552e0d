#pragma once

#include "frontend/UserPresetHandler.h"
#include "scripting/api/Engine.h"
#include "scripting/api/Message.h"
#include "scripting/api/Synth.h"
#include "scripting/modules/ScriptModuleIcon.h"
#include "scripting/objects/JavascriptProcessor.h"
#include "scripting/objects/ProcessorWithScriptingContent.h"
#include "weavenet/network/DspNetworkHolder.h"

#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace runa
{

/** What the script modules that may host a network share beside their
    module base: content, snippets, networks, the attribute space of the
    active network (else the content) and the state of script, content and
    networks. They are never the front interface, but compile with the
    module tree like it.
*/
class JavascriptModuleBase : public ProcessorWithScriptingContent,
                             public JavascriptProcessor,
                             public weavenet::DspNetwork::Holder,
                             public MainController::UserPresetHandler::FrontInterfaceContent
{
public:
    /** Callback names with their blank-separated parameter names. */
    JavascriptModuleBase(MainController* mc, std::initializer_list<std::pair<const char*, const char*>> callbacks);
    ~JavascriptModuleBase() override;

    /** The networks by id or tree (the data slots have a helper of that name). */
    using weavenet::DspNetwork::Holder::getOrCreate;

    //==========================================================================
    // JavascriptProcessor
    SnippetDocument* getSnippet(int index) override;
    const SnippetDocument* getSnippet(int index) const override;
    int getNumSnippets() const override { return static_cast<int>(snippets.size()); }

    //==========================================================================
    // FrontInterfaceContent
    bool isFrontInterface() const override { return false; }
    void restoreAllControlsFromPreset(const juce::ValueTree& presetChild) override;
    juce::String getComponentId(int index) const override;
    void compileForModuleTree() override;

protected:
    /** "contentShown", each snippet's name + "Open", "externalPopupShown". */
    juce::Array<juce::Identifier> getScriptEditorStates() const;

    /** The active network's parameters, else the content's. */
    ScriptParameterHandler& getAttributeHandler() const;

    /** Content, script and networks after the module base's tree. */
    void saveScriptModuleState(juce::ValueTree& v) const;

    /** Networks and script, then the content. */
    void restoreScriptModuleState(const juce::ValueTree& v);

    /** "Content", then Engine, Console, Settings, FileSystem and Threads. */
    void registerEffectApiClasses();

    /** "Content", then Message, Engine, Console, Modulator, optionally
        Settings, FileSystem and Threads, then Synth (on the owning sound
        generator). */
    void registerModulatorApiClasses(bool withFilesAndThreads);

    /** Releases the engine and the snippets before the bases go. */
    void releaseScript();

    void setContentGlobal();

    bool canRunCallback(int index) const;

    /** Zeroes the samples and has the active network's root process them as
        one channel, under the voice when it is not -1. A writer holding the
        network lock on another thread, or a network error, leaves them at
        0. False (nothing written) without a prepared network. */
    bool processNetworkMono(float* data, int numSamples, int voiceIndex);

    juce::ReferenceCountedObjectPtr<ScriptingApi::Engine> engineObject;
    juce::ReferenceCountedObjectPtr<ScriptingApi::Message> messageObject;
    juce::ReferenceCountedObjectPtr<ScriptingApi::Synth> synthObject;

private:
    std::vector<std::unique_ptr<SnippetDocument>> snippets;

    JUCE_DECLARE_NON_COPYABLE(JavascriptModuleBase)
};

} // namespace runa

namespace runa
{

/** A script module on its module base: attributes in the network's or the
    content's space (every default 1.0), the module state after the base's,
    the effect script objects and a new prepare after each compile. */
template <class EffectBase>
class JavascriptModule : public EffectBase, public JavascriptModuleBase
{
public:
    using Callbacks = std::initializer_list<std::pair<const char*, const char*>>;

    template <class... BaseArgs>
    JavascriptModule(MainController* mc, const juce::String& id, Callbacks callbacks, BaseArgs... args)
        : EffectBase(mc, id, args...), JavascriptModuleBase(mc, callbacks)
    {
        EffectBase::editorStateIdentifiers.addArray(getScriptEditorStates());
    }

    ~JavascriptModule() override { releaseScript(); }

    juce::Path getIcon() const override { return ScriptModuleIcon::create(); }

    float getAttribute(int index) const override { return getAttributeHandler().getParameter(index); }
    float getDefaultAttribute(int) const override { return 1.0f; }

    void applyAttribute(int index, float value, dispatch::DispatchType) override
    {
        getAttributeHandler().setParameter(index, value);
    }

    juce::Identifier getParameterId(int index) const override { return getAttributeHandler().getParameterId(index); }

    int getParameterIndex(const juce::Identifier& id) const override
    {
        return getAttributeHandler().getParameterIndexForIdentifier(id);
    }

    int getNumParameters() const override { return getAttributeHandler().getNumParameters(); }

    /** Base, content, then script and networks. */
    juce::ValueTree saveToValueTree() const override
    {
        auto v = EffectBase::saveToValueTree();
        saveScriptModuleState(v);
        return v;
    }

    /** Base, networks and script, then content. */
    void loadFromValueTree(const juce::ValueTree& v) override
    {
        EffectBase::loadFromValueTree(v);
        restoreScriptModuleState(v);
    }

    void registerApiClasses() override { registerEffectApiClasses(); }

    /** Prepares again, so new callbacks and networks are prepared at once. */
    void afterCompile() override
    {
        if (EffectBase::getSampleRate() > 0.0 && EffectBase::getBlockSize() > 0)
            this->prepareToPlay(EffectBase::getSampleRate(), EffectBase::getBlockSize());
    }
};

} // namespace runa
