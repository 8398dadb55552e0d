/*
 * Gives scripts a handle on a web page whose state lives in a shared data object. The constructor
 * fetches that object from the main controller by the component's id, and the script calls and the
 * four view flags are then forwarded to it. The free functions convert the script arguments and
 * call the matching method. Later changes are run on the message thread whichever thread the
 * script uses. Without a controller the data stays null and these calls do nothing to a page.
 */
#include "scripting/components/ScriptWebView.h"

#include "frontend/CodeHandler.h"
#include "frontend/MainController.h"
#include "modules/synth/ModulatorSynthChain.h"
#include "scripting/api/ScriptFile.h"
#include "scripting/objects/ProcessorWithScriptingContent.h"
#include "scripting/objects/WeakCallbackHolder.h"
#include "scripting/wrappers/WebViewWrapper.h"

#include <juce_events/juce_events.h>

namespace runa
{

namespace script_web_view_cpp
{

using View = ScriptingApi::Content::ScriptWebView;

// The cast is unchecked; it relies on the constructor registering these functions for a
// ScriptWebView.
juce::var setIndexFile(ApiClass* o, juce::var file)
{
    static_cast<View*>(o)->setIndexFile(file);
    return {};
}

juce::var bindCallback(ApiClass* o, juce::var name, juce::var function)
{
    static_cast<View*>(o)->bindCallback(name.toString(), function);
    return {};
}

juce::var callFunction(ApiClass* o, juce::var functionName, juce::var argument)
{
    static_cast<View*>(o)->callFunction(functionName.toString(), argument);
    return {};
}

juce::var evaluate(ApiClass* o, juce::var identifier, juce::var code)
{
    static_cast<View*>(o)->evaluate(identifier.toString(), code.toString());
    return {};
}

juce::var reset(ApiClass* o)
{
    static_cast<View*>(o)->reset();
    return {};
}

// the data is the message thread's: other threads post their change
void withData(const WebViewData::Ptr& data, std::function<void(WebViewData&)> f)
{
    if (data == nullptr)
        return;

    // On the message thread f has run when this returns; elsewhere it runs later, so f must own
    // copies of what it uses. The posted lambda holds its own Ptr, which keeps the data alive if
    // the component goes first.
    if (juce::MessageManager::existsAndIsCurrentThread())
        f(*data);
    else
        juce::MessageManager::callAsync([data, f = std::move(f)]() { f(*data); });
}

// what the page reaches for a bound name: the script function, run at once
struct RunaScriptCallback
{
    // Shared, since this object is copied on its way into the data and each copy must work with
    // the same holder.
    std::shared_ptr<WeakCallbackHolder> holder;

    juce::var operator()(const juce::var& value) const
    {
        // When the function is gone the page gets an empty var, just as it does when the call
        // below fails.
        if (!*holder)
        {
            holder->clear();
            return {};
        }

        juce::var result;
        return holder->callSync(&value, 1, &result).wasOk() ? result : juce::var();
    }
};

} // namespace script_web_view_cpp

ScriptingApi::Content::ScriptWebView::ScriptWebView(ProcessorWithScriptingContent* p, Content* c,
                                                    const juce::Identifier& n, int xPos, int yPos, int w, int h)
    : ScriptComponent(p, c, n)
{
    for (const auto* id : {"enableCache", "enablePersistence", "scaleFactorToZoom", "enableDebugMode"})
        addPropertyId(id);

    // A width or height of zero or less takes the fallback: w = 0 and h = 50 give 200 by 50.
    const std::pair<int, juce::var> defaults[] = {{ScriptComponent::x, xPos},
                                                  {ScriptComponent::y, yPos},
                                                  {ScriptComponent::width, w > 0 ? w : 200},
                                                  {ScriptComponent::height, h > 0 ? h : 100},
                                                  {ScriptComponent::saveInPreset, false},
                                                  {enableCache, false},
                                                  {enablePersistence, true},
                                                  {scaleFactorToZoom, true},
                                                  {enableDebugMode, false}};

    for (const auto& [index, v] : defaults)
        setDefaultValue(index, v);

    applyTypeDeactivations();

    if (auto* mc = p != nullptr ? p->getMainController() : nullptr)
    {
        data = mc->getOrCreateWebView(n);

        // the data outlives the component, never the controller
        data->errorCallback = [mc](const juce::String& message)
        { mc->getConsoleHandler().postConsoleMessage(message, 1, mc->getMainSynthChain()); };
    }

    addFunction(RUNA_API_NAME("setIndexFile"), script_web_view_cpp::setIndexFile);
    addFunction(RUNA_API_NAME("bindCallback"), script_web_view_cpp::bindCallback);
    addFunction(RUNA_API_NAME("callFunction"), script_web_view_cpp::callFunction);
    addFunction(RUNA_API_NAME("evaluate"), script_web_view_cpp::evaluate);
    addFunction(RUNA_API_NAME("reset"), script_web_view_cpp::reset);
}

void ScriptingApi::Content::ScriptWebView::setIndexFile(const juce::var& file)
{
    // A var without an object gives null here, so a plain path string is ignored like an object of
    // another type.
    auto* f = dynamic_cast<ScriptingObjects::ScriptFile*>(file.getObject());

    if (f == nullptr)
        return;

    // The file is copied out of the script object before posting. For /ui/index.html the root
    // becomes /ui and the index "/index.html", both set in one step on the message thread.
    script_web_view_cpp::withData(data,
                                  [index = f->getFile()](WebViewData& d)
                                  {
                                      d.setRootDirectory(index.getParentDirectory());
                                      d.indexFile = "/" + index.getFileName();
                                  });
}

void ScriptingApi::Content::ScriptWebView::bindCallback(const juce::String& name, const juce::var& function)
{
    if (data == nullptr)
        return;

    // The holder is set up in full before it is handed on. The 1 matches the single argument that
    // RunaScriptCallback passes to callSync.
    auto holder = std::make_shared<WeakCallbackHolder>(getScriptProcessor(), function, 1);
    holder->retainFunction();
    holder->setThisObject(this);
    script_web_view_cpp::withData(data, [name, callback = script_web_view_cpp::RunaScriptCallback{holder}](
                                            WebViewData& d) { d.addCallback(name, callback); });
}

// Runs at once on the message thread, whereas callFunction posts even there: a reset right after a
// callFunction on that thread comes before the posted call.
void ScriptingApi::Content::ScriptWebView::reset()
{
    script_web_view_cpp::withData(data, [](WebViewData& d) { d.reset(false); });
}

void ScriptingApi::Content::ScriptWebView::setPropertyChecked(const juce::Identifier& id, const juce::var& newValue,
                                                              bool notify)
{
    const bool on = static_cast<bool>(newValue);
    using script_web_view_cpp::withData;

    // Views of the same id share the data, so the last write of a flag counts for them all. The
    // base class still receives every id below, these four included.
    if (id == getIdFor(enableCache))
        withData(data, [on](WebViewData& d) { d.setEnableCache(on); });
    else if (id == getIdFor(enablePersistence))
        withData(data, [on](WebViewData& d) { d.setUsePersistentCalls(on); });
    else if (id == getIdFor(scaleFactorToZoom))
        withData(data, [on](WebViewData& d) { d.scaleFactorToZoom = on; });
    else if (id == getIdFor(enableDebugMode))
        withData(data, [on](WebViewData& d) { d.debugMode = on; });

    ScriptComponent::setPropertyChecked(id, newValue, notify);
}

ScriptCreatedComponentWrapper* ScriptingApi::Content::ScriptWebView::makeWrapper(ScriptContentComponent* content,
                                                                                 int index)
{
    return new ScriptCreatedComponentWrappers::WebViewWrapper(content, this, index);
}

// both return at once: the page's data is changed on the message thread
void ScriptingApi::Content::ScriptWebView::callFunction(const juce::String& functionName, const juce::var& argument)
{
    // An object or array in the argument is shared by its var, not cloned, so call() gets whatever
    // it holds when the message runs.
    if (data != nullptr)
        juce::MessageManager::callAsync([d = data, functionName, argument]() { d->call(functionName, argument); });
}

void ScriptingApi::Content::ScriptWebView::evaluate(const juce::String& identifier, const juce::String& code)
{
    if (data != nullptr)
        juce::MessageManager::callAsync([d = data, identifier, code]() { d->evaluate(identifier, code); });
}

const juce::Array<int>& ScriptingApi::Content::ScriptWebView::getEmbeddedViewDeactivations()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. Position and size are not in the list.
    static const juce::Array<int> list{
        saveInPreset, macroControl, isPluginParameter, min,         max,         defaultValue,    pluginParameterName,
        text,         tooltip,      useUndoManager,    processorId, parameterId, isMetaParameter, linkedTo,
        automationID};
    return list;
}

ScriptingApi::Content::ScriptWebView::~ScriptWebView()
{
    masterReference.clear();
}

void ScriptingApi::Content::ScriptWebView::applyTypeDeactivations()
{
    for (int index : getEmbeddedViewDeactivations())
        deactivate(getIdFor(index));
}

} // namespace runa
