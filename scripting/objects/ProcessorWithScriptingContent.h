#pragma once

#include "core/threads/SuspendableTimer.h"
#include "scripting/components/ScriptComponent.h"
#include "scripting/objects/ScriptParameterHandler.h"

#include <juce_data_structures/juce_data_structures.h>

namespace runa
{

class JavascriptProcessor;
class MainController;
class Processor;

/** The base that every script-driven module carries beside its module base:
    it owns the module's interface content, exposes its components as the
    module's parameters (index N is the N-th component) and routes each
    control change: to the host parameter, then to a macro, else to exactly
    one of the connected module, the component's own callback or onControl.

    Script objects belong to it: they hold it by weak reference (through
    ScriptingObject), so a kept object never keeps a deleted module alive
    and can tell that its module is gone.
*/
class ProcessorWithScriptingContent : public SuspendableTimer::Manager
{
public:
    using ScriptComponent = ScriptingApi::Content::ScriptComponent;

    explicit ProcessorWithScriptingContent(MainController* mc);

    /** Drops the components' script references, then clears the
        weak-reference master, so every script object of this module reads
        null from then on. */
    ~ProcessorWithScriptingContent() override;

    /** Tells the content's panels to suspend or resume. */
    void suspendStateChanged(bool shouldBeSuspended) override;

    virtual int getEditorStateBase() const { return 4; }

    /** The routing of one value change (see the class comment). */
    virtual void controlCallback(ScriptComponent* component, const juce::var& controllerValue);

    /** Index of the onControl callback among the module's snippets. */
    virtual int getOnControlCallbackIndex() const { return 5; }

    /** Entries of the content's property tree at every depth. */
    virtual int countScriptParameters() const;

    MainController* getMainController() const noexcept { return mainController; }
    ScriptingApi::Content* getScriptingContent() const noexcept;

    /** Makes a new content the module's (called once by each module). */
    void createContent();

    void setComponentValue(int index, float newValue);

    /** False for a module whose attribute i is not its component i; its
        restored values then go to the components directly. */
    virtual bool attributesAreComponents() const { return true; }

    /** 1.0 outside the component list. */
    float getComponentValue(int index) const;
    juce::Identifier getComponentId(int index) const;
    int getComponentIndex(const juce::Identifier& id) const;

    void restoreComponentValues(const juce::ValueTree& state);
    void saveComponentValues(juce::ValueTree& state) const;

    void runOnControlCallback(ScriptComponent* component, const juce::var& controllerValue, juce::Result& r);
    void runComponentCallback(ScriptComponent* component, const juce::var& controllerValue, juce::Result& r);

    /** After a module connection changed a panel: a paint on the script thread. */
    void repaintPanelFromScriptThread(ScriptingApi::Content::ScriptPanel* panel);

    ScriptParameterHandler& getScriptParameterHandler() noexcept { return parameterHandler; }

    /** True only while onInit or a control callback's script code runs. */
    bool objectConstructionAllowed = false;

    /** Saved component values: a state restore's, or those a recompile keeps. */
    juce::ValueTree restoredValues{"Content"};

private:
    struct ContentParameterHandler : public ScriptParameterHandler
    {
        explicit ContentParameterHandler(ProcessorWithScriptingContent& o) : owner(o) {}

        juce::Identifier getParameterId(int index) const override { return owner.getComponentId(index); }
        int getParameterIndexForIdentifier(const juce::Identifier& id) const override
        {
            return owner.getComponentIndex(id);
        }
        int getNumParameters() const override { return owner.countScriptParameters(); }
        void setParameter(int index, float v) override { owner.setComponentValue(index, v); }
        float getParameter(int index) const override { return owner.getComponentValue(index); }

        ProcessorWithScriptingContent& owner;
    };

    using RunFunction = void (ProcessorWithScriptingContent::*)(ScriptComponent*, const juce::var&, juce::Result&);

    /** On the message thread a high-priority job of the script thread,
        elsewhere at once. */
    void runScriptCode(ScriptComponent* component, const juce::var& controllerValue, RunFunction run);

    /** The module's script side, found on first use. */
    JavascriptProcessor* getScriptSide();

    JavascriptProcessor* javascriptProcessor = nullptr;
    MainController* mainController;
    juce::ReferenceCountedObjectPtr<ScriptingApi::Content> content;
    ContentParameterHandler parameterHandler{*this};

    JUCE_DECLARE_WEAK_REFERENCEABLE(ProcessorWithScriptingContent)
    JUCE_DECLARE_NON_COPYABLE(ProcessorWithScriptingContent)
};

} // namespace runa
