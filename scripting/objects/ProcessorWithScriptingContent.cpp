/*
 * Carries a control's new value to whatever it drives, and owns the script's content object with
 * the saving and restoring of its values. controlCallback() tries the targets in a fixed order:
 * the host parameter is set in passing, then the first target that takes the value ends the call,
 * and the script's on-control callback is left for last. Script code goes through runScriptCode(),
 * which posts a job from the message thread and runs directly on others; both ways end under the
 * script lock. Until createContent() has run, the accessors answer with defaults.
 */
#include "scripting/objects/ProcessorWithScriptingContent.h"

#include "core/logging/DebugLogger.h"
#include "core/util/FloatSanitizers.h"
#include "core/util/StoredNumber.h"
#include "frontend/CustomAutomationData.h"
#include "frontend/KillStateHandler.h"
#include "frontend/LockHelpers.h"
#include "frontend/MainController.h"
#include "frontend/UserPresetHandler.h"
#include "modules/core/Processor.h"
#include "modules/modulators/Modulation.h"
#include "modules/plugin/PluginParameterAudioProcessor.h"
#include "modules/synth/ModulatorSynthChain.h"
#include "scripting/components/ScriptButton.h"
#include "scripting/components/ScriptPanel.h"
#include "scripting/interpreter/RunaJavascriptEngine.h"
#include "scripting/objects/JavascriptProcessor.h"
#include "scripting/objects/JavascriptThreadPool.h"

#include <juce_events/juce_events.h>

namespace runa
{

namespace pwsc_cpp
{

float sanitized(const juce::var& v)
{
    // A void var becomes 0 and a string is parsed, as juce::var converts them; the sanitizer then
    // works on the float in place.
    auto f = static_cast<float>(static_cast<double>(v));
    FloatSanitizers::sanitizeFloatNumber(f);
    return f;
}

bool onMessageThread()
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    return mm != nullptr && mm->isThisTheMessageThread();
}

/** Restores the construction flag on every exit. */
struct ConstructionScope
{
    explicit ConstructionScope(bool& f) : flag(f), previous(f) { flag = true; }
    ~ConstructionScope() { flag = previous; }
    bool& flag;
    // A callback nested in another finds true here and puts true back, so the outer one keeps its
    // permission.
    const bool previous;
};

} // namespace pwsc_cpp

ProcessorWithScriptingContent::ProcessorWithScriptingContent(MainController* mc) : mainController(mc) {}

ProcessorWithScriptingContent::~ProcessorWithScriptingContent()
{
    if (content != nullptr)
        content->releaseScriptReferences();

    masterReference.clear();
    content = nullptr;
}

ScriptingApi::Content* ProcessorWithScriptingContent::getScriptingContent() const noexcept
{
    return content.get();
}

void ProcessorWithScriptingContent::createContent()
{
    content = new ScriptingApi::Content(this);
}

JavascriptProcessor* ProcessorWithScriptingContent::getScriptSide()
{
    // Looked up on first use, since during this class's constructor the cast to a class beside it
    // in the finished object can't succeed yet. A null result is looked up again on the next call.
    if (javascriptProcessor == nullptr)
        javascriptProcessor = dynamic_cast<JavascriptProcessor*>(this);

    return javascriptProcessor;
}

void ProcessorWithScriptingContent::suspendStateChanged(bool shouldBeSuspended)
{
    if (content != nullptr)
        content->suspendPanelTimers(shouldBeSuspended);
}

//==============================================================================
void ProcessorWithScriptingContent::controlCallback(ScriptComponent* component, const juce::var& controllerValue)
{
    using namespace pwsc_cpp;

    if (component == nullptr)
        return;

    auto* jp = getScriptSide();
    auto* thisAsProcessor = dynamic_cast<Processor*>(this);
    auto* mc = mainController;

    // 1. the host parameter; the callback goes on
    if (component->isAutomatable() && static_cast<bool>(component->getScriptObjectProperty("isPluginParameter")) &&
        mc != nullptr && mc->allowHostUpdates.load())
    {
        // Only a controller that is itself a plugin processor has host parameters to set; with
        // another one this step does nothing.
        if (auto* pp = dynamic_cast<PluginParameterAudioProcessor*>(mc))
            pp->setScriptedParameter(component->getName(), sanitized(controllerValue));
    }

    // 2. a macro takes the value and nothing else does
    if (component->getMacroIndex() >= 0 && !component->isMacroGuarded() && mc != nullptr)
    {
        if (auto* chain = mc->getMainSynthChain())
        {
            // Takes the component's stored value, not the argument, and clamps it: 130 is sent as
            // 127.
            const auto v = juce::jlimit(0.0f, 127.0f, static_cast<float>(component->getValue()));
            // If setting the macro leads back here for the same component, the guard makes that
            // inner call skip this step and go on to the component's real target. Without it the
            // two calls would repeat each other.
            component->setMacroGuard(true);
            chain->setMacroControl(component->getMacroIndex(), v, juce::sendNotification);
            component->setMacroGuard(false);
            return;
        }
    }

    // 3. exactly one of the rest
    if (auto* connected = component->getConnectedProcessor();
        connected != nullptr && component->getConnectedParameterIndex() != -1)
    {
        const auto v = sanitized(controllerValue);

        // Negative indexes don't name an attribute: -2 sets a modulation's intensity, -3 bypasses
        // above 0.5 and -4 below it. A value of 1 thus bypasses with -3 and enables with -4, and
        // exactly 0.5 enables with both. -1 was ruled out above as no connection.
        switch (component->getConnectedParameterIndex())
        {
        case -2:
            if (auto* m = dynamic_cast<Modulation*>(connected))
                m->setIntensity(v);
            break;
        case -3:
            connected->setBypassed(v > 0.5f, dispatch::DispatchType::sendNotification);
            break;
        case -4:
            connected->setBypassed(v < 0.5f, dispatch::DispatchType::sendNotification);
            break;
        default:
            connected->setAttribute(component->getConnectedParameterIndex(), v,
                                    dispatch::DispatchType::sendNotificationSync);
            break;
        }

        // This branch returns without running a script callback, so a connected panel is asked to
        // redraw here.
        if (auto* panel = dynamic_cast<ScriptingApi::Content::ScriptPanel*>(component))
            repaintPanelFromScriptThread(panel);

        return;
    }

    const auto automationId = component->getScriptObjectProperty("automationID").toString();

    if (automationId.isNotEmpty() && mc != nullptr)
    {
        if (auto slot = mc->getUserPresetHandler().getCustomAutomationData(automationId))
        {
            slot->call(static_cast<float>(static_cast<double>(controllerValue)), juce::sendNotificationAsync);
            return;
        }
    }

    // A component's own callback replaces the shared on-control callback, so this branch returns
    // in either case.
    if (!component->getCustomControlCallback().isVoid())
    {
        if (jp == nullptr)
            return;

        runScriptCode(component, controllerValue, &ProcessorWithScriptingContent::runComponentCallback);
        return;
    }

    // 6. a global cable
    if (component->isConnectedToGlobalCable())
    {
        component->sendValueToGlobalCable(controllerValue);
        return;
    }

    // 7. a modulation matrix target takes the value
    if (component->sendValueToModulationData(static_cast<double>(controllerValue)))
        return;

    if (mc != nullptr)
        if (auto* logger = mc->getDebugLoggerIfAlive())
            logger->logParameterChange(thisAsProcessor, component->getName(), controllerValue);

    if (jp == nullptr)
        return;

    auto* onControl = jp->getSnippet(getOnControlCallbackIndex());

    // An empty callback ends here, so no job is queued and no script lock taken for it.
    if (onControl == nullptr || onControl->isEmptySnippet())
        return;

    runScriptCode(component, controllerValue, &ProcessorWithScriptingContent::runOnControlCallback);
}

void ProcessorWithScriptingContent::runScriptCode(ScriptComponent* component, const juce::var& controllerValue,
                                                  RunFunction run)
{
    auto* jp = getScriptSide();

    if (jp == nullptr)
        return;

    // Off the message thread the code runs on the calling thread, before controlCallback()
    // returns, and its outcome goes straight into the processor's last result.
    if (!pwsc_cpp::onMessageThread() || mainController == nullptr)
    {
        (this->*run)(component, controllerValue, jp->getLastResultRef());
        return;
    }

    // the job keeps the component and a copy of the value; a restore of the
    // value before the job runs has run the callback with the restored one
    ScriptComponent::Ptr keep(component);
    // With a count of 4 at this point and 5 when the job runs, the job is stale and leaves the
    // callback out.
    const auto restores = component->getNumValueRestores();

    mainController->getJavascriptThreadPool().addJob(
        JavascriptThreadPool::Type::HighPriorityCallback, jp,
        [this, keep, controllerValue, run, restores](JavascriptProcessor* p)
        {
            auto& r = p->getLastResultRef();

            if (keep->getNumValueRestores() == restores)
                (this->*run)(keep.get(), controllerValue, r);

            return r;
        });
}

void ProcessorWithScriptingContent::runOnControlCallback(ScriptComponent* component, const juce::var& controllerValue,
                                                         juce::Result& r)
{
    const int callbackIndex = getOnControlCallbackIndex();

    auto* jp = getScriptSide();
    auto* engine = jp != nullptr ? jp->getScriptEngine() : nullptr;

    if (engine == nullptr)
        return;

    // Task::execute() already holds this lock for a job, and it is taken again here; a direct call
    // from outside a job gets it only at this point.
    const LockHelpers::SafeLock sl(mainController, LockHelpers::Type::ScriptLock);

    if (sl.isRefused())
        return;

    // the flag is the script lock's: a host's restore runs callbacks on its
    // own thread while the script thread runs others
    const pwsc_cpp::ConstructionScope cs(objectConstructionAllowed);

    engine->setCallbackArgument(callbackIndex, 0, juce::var(component));
    engine->setCallbackArgument(callbackIndex, 1, controllerValue);
    engine->executeCallback(callbackIndex, &r);
}

void ProcessorWithScriptingContent::runComponentCallback(ScriptComponent* component, const juce::var& controllerValue,
                                                         juce::Result& r)
{
    if (mainController != nullptr)
        if (auto* logger = mainController->getDebugLoggerIfAlive())
            logger->logParameterChange(dynamic_cast<Processor*>(this), component->getName(), controllerValue);

    auto* jp = getScriptSide();
    auto* engine = jp != nullptr ? jp->getScriptEngine() : nullptr;
    // A copy, which keeps the function object alive even if the script sets another callback while
    // this one runs.
    const auto callback = component->getCustomControlCallback();

    if (engine == nullptr || callback.isVoid())
        return;

    const LockHelpers::SafeLock sl(mainController, LockHelpers::Type::ScriptLock);

    if (sl.isRefused())
        return;

    const pwsc_cpp::ConstructionScope cs(objectConstructionAllowed);

    // Void was sorted out above without touching r; a value that is set but can't be called is
    // reported as a failure.
    if (!RunaJavascriptEngine::isCallableValue(callback))
    {
        r = juce::Result::fail("No valid function");
        return;
    }

    // Same order as the on-control callback: component first, then value. The empty var stands for
    // the function's this object.
    juce::var args[2] = {juce::var(component), controllerValue};
    engine->callFunctionObject(callback, juce::var::NativeFunctionArgs(juce::var(), args, 2), &r);
}

void ProcessorWithScriptingContent::repaintPanelFromScriptThread(ScriptingApi::Content::ScriptPanel* panel)
{
    auto* jp = getScriptSide();

    if (mainController == nullptr || jp == nullptr)
        return;

    if (mainController->getKillStateHandler().getCurrentThread() == ThreadRole::ScriptingThread)
    {
        panel->repaint();
        return;
    }

    // The job may run well after this call, so it holds the panel weakly and does nothing if the
    // panel has been deleted.
    juce::WeakReference<ScriptingApi::Content::ScriptPanel> weakPanel(panel);
    mainController->getJavascriptThreadPool().addJob(JavascriptThreadPool::Type::LowPriorityCallback, jp,
                                                     [weakPanel](JavascriptProcessor*)
                                                     {
                                                         if (auto* p = weakPanel.get())
                                                             p->repaint();

                                                         return juce::Result::ok();
                                                     });
}

//==============================================================================
void ProcessorWithScriptingContent::setComponentValue(int index, float newValue)
{
    if (content == nullptr || index < 0 || index >= content->getNumComponents())
        return;

    auto* c = content->getComponent(index);

    // A linked component takes over both the value and the callback; the one at index isn't set
    // itself.
    if (auto* linked = c->getLinkedComponent())
        c = linked;

    c->setValue(static_cast<double>(newValue));

    if (dynamic_cast<ScriptingApi::Content::ScriptButton*>(c) != nullptr && newValue > 0.5f)
    {
        const int group = StoredNumber::toInt(c->getScriptObjectProperty("radioGroup"));

        // 0 means no group. In a group of three, setting one button to 1 sets the other two to 0,
        // and controlCallback() is called below only for the first.
        if (group != 0)
        {
            for (int i = 0; i < content->getNumComponents(); ++i)
            {
                auto* other = content->getComponent(i);

                if (i != index && dynamic_cast<ScriptingApi::Content::ScriptButton*>(other) != nullptr &&
                    StoredNumber::toInt(other->getScriptObjectProperty("radioGroup")) == group)
                    other->setValue(0);
            }
        }
    }

    controlCallback(c, static_cast<double>(newValue));
}

float ProcessorWithScriptingContent::getComponentValue(int index) const
{
    // An index out of range, or no content yet, reads as 1 and not 0.
    if (content == nullptr || index < 0 || index >= content->getNumComponents())
        return 1.0f;

    return static_cast<float>(static_cast<double>(content->getComponent(index)->getValue()));
}

juce::Identifier ProcessorWithScriptingContent::getComponentId(int index) const
{
    if (content == nullptr)
        return {};

    // Falls back to the property tree, whose entries countScriptParameters() counts, so an index
    // can have a name without having a component.
    if (auto* c = content->getComponent(index))
        return c->getName();

    return content->getPropertyTreeId(index);
}

int ProcessorWithScriptingContent::getComponentIndex(const juce::Identifier& id) const
{
    return content != nullptr ? content->getComponentIndex(id) : -1;
}

int ProcessorWithScriptingContent::countScriptParameters() const
{
    return content != nullptr ? content->getNumPropertyEntries() : 0;
}

void ProcessorWithScriptingContent::restoreComponentValues(const juce::ValueTree& state)
{
    if (mainController != nullptr)
    {
        auto& handler = mainController->getUserPresetHandler();

        // A custom data model bypasses the controls: the whole state goes to the state manager if
        // a persistent object is in use, and otherwise nothing is restored or remembered.
        if (handler.isUsingCustomDataModel())
        {
            if (handler.isUsingPersistentObject())
            {
                restoredValues = state;
                handler.restoreStateManager(state, MainController::UserPresetHandler::idCustomJSON);
            }

            return;
        }
    }

    // Kept even when no content exists yet. Without a "Content" child the tree is invalid, and the
    // controls keep their values.
    restoredValues = state.getChildWithName("Content");

    if (content != nullptr && restoredValues.isValid())
        content->restoreAllControlsFromPreset(restoredValues);
}

void ProcessorWithScriptingContent::saveComponentValues(juce::ValueTree& state) const
{
    if (content != nullptr)
        state.addChild(content->exportAsValueTree(), -1, nullptr);
}

} // namespace runa
