#pragma once

#include "frontend/UserPresetHandler.h"
#include "scripting/api/Engine.h"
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

    /** "Content", then Engine, Settings and FileSystem. */
    void registerEffectApiClasses();

    /** Releases the engine and the snippets before the bases go. */
    void releaseScript();

    bool canRunCallback(int index) const;

    juce::ReferenceCountedObjectPtr<ScriptingApi::Engine> engineObject;

private:
    std::vector<std::unique_ptr<SnippetDocument>> snippets;

    JUCE_DECLARE_NON_COPYABLE(JavascriptModuleBase)
};

} // namespace runa
