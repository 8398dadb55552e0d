#include "scripting/components/ScriptPanel.h"

#include "core/util/FloatSanitizers.h"
#include "frontend/KillStateHandler.h"
#include "frontend/MainController.h"
#include "scripting/graphics/GraphicsObject.h"
#include "scripting/interpreter/RunaJavascriptEngine.h"
#include "scripting/interpreter/VarGraph.h"
#include "scripting/objects/JavascriptProcessor.h"
#include "scripting/objects/ProcessorWithScriptingContent.h"

namespace runa
{

namespace script_panel_cpp
{

using Panel = ScriptingApi::Content::ScriptPanel;

Panel& self(ApiClass* o)
{
    return *static_cast<Panel*>(o);
}

struct Wrapper
{
    static juce::var repaint(ApiClass* o)
    {
        self(o).repaint();
        return {};
    }
    static juce::var setPaintRoutine(ApiClass* o, juce::var f)
    {
        self(o).setPaintRoutine(f);
        return {};
    }
    static juce::var setMouseCallback(ApiClass* o, juce::var f)
    {
        self(o).setMouseCallback(f);
        return {};
    }
    static juce::var setLoadingCallback(ApiClass* o, juce::var f)
    {
        self(o).setLoadingCallback(f);
        return {};
    }
    static juce::var setTimerCallback(ApiClass* o, juce::var f)
    {
        self(o).setTimerCallback(f);
        return {};
    }
    static juce::var setFileDropCallback(ApiClass* o, juce::var level, juce::var wildcard, juce::var f)
    {
        self(o).setFileDropCallback(level.toString(), wildcard.toString(), f);
        return {};
    }
    static juce::var startTimer(ApiClass* o, juce::var ms)
    {
        self(o).startTimer(static_cast<int>(ms));
        return {};
    }
    static juce::var stopTimer(ApiClass* o)
    {
        self(o).stopTimer();
        return {};
    }
    static juce::var setDraggingBounds(ApiClass* o, juce::var area)
    {
        self(o).setDraggingBounds(area);
        return {};
    }
    static juce::var setMouseCursor(ApiClass* o, juce::var path, juce::var colour, juce::var hitPoint)
    {
        self(o).setMouseCursor(path, colour, hitPoint);
        return {};
    }
};

} // namespace script_panel_cpp

const juce::StringArray& ScriptingApi::Content::ScriptPanel::getCallbackLevelNames()
{
    static const juce::StringArray levels{
        "No Callbacks", "Context Menu", "Clicks Only", "Clicks & Hover", "Clicks, Hover & Dragging", "All Callbacks"};
    return levels;
}

ScriptingApi::Content::ScriptPanel::ScriptPanel(ProcessorWithScriptingContent* p, Content* c, const juce::Identifier& n,
                                                int xPos, int yPos, int w, int h)
    : ScriptComponent(p, c, n, 1)
{
    // weak references of the deferred queue must not allocate on the audio thread
    juce::WeakReference<JavascriptThreadPool::PaintTarget> warm(static_cast<JavascriptThreadPool::PaintTarget*>(this));
    juce::ignoreUnused(warm, xPos, yPos);

    for (const auto* id : {"borderSize", "borderRadius", "opaque", "allowDragging", "allowCallbacks", "popupMenuItems",
                           "popupOnRightClick", "popupMenuAlign", "selectedPopupIndex", "stepSize", "enableMidiLearn",
                           "holdIsRightClick", "isPopupPanel", "bufferToImage"})
        addPropertyId(id);

    const std::pair<int, juce::var> defaults[] = {{ScriptComponent::x, 4},
                                                  {ScriptComponent::y, 5},
                                                  {ScriptComponent::width, w > 0 ? w : 100},
                                                  {ScriptComponent::height, h > 0 ? h : 50},
                                                  {ScriptComponent::itemColour, static_cast<juce::int64>(0x30000000)},
                                                  {ScriptComponent::itemColour2, static_cast<juce::int64>(0x30000000)},
                                                  {ScriptComponent::textColour, static_cast<juce::int64>(0x23FFFFFF)},
                                                  {ScriptComponent::saveInPreset, false},
                                                  {ScriptComponent::isPluginParameter, false},
                                                  {borderSize, 2.0},
                                                  {borderRadius, 6.0},
                                                  {opaque, false},
                                                  {allowDragging, 0},
                                                  {allowCallbacks, "No Callbacks"},
                                                  {popupMenuItems, ""},
                                                  {popupOnRightClick, true},
                                                  {popupMenuAlign, false},
                                                  {selectedPopupIndex, -1},
                                                  {stepSize, 0.0},
                                                  {enableMidiLearn, false},
                                                  {holdIsRightClick, true},
                                                  {isPopupPanel, false},
                                                  {bufferToImage, false}};

    for (const auto& [index, v] : defaults)
        setDefaultValue(index, v);

    applyTypeDeactivations();
    addConstant("data", juce::var(new juce::DynamicObject()));
    graphics = new ScriptingObjects::GraphicsObject(p, this);

    using W = script_panel_cpp::Wrapper;
    addFunction("repaint", W::repaint);
    addFunction("repaintImmediately", W::repaint);
    addFunction("setPaintRoutine", W::setPaintRoutine);
    addFunction("setMouseCallback", W::setMouseCallback);
    addFunction("setLoadingCallback", W::setLoadingCallback);
    addFunction("setTimerCallback", W::setTimerCallback);
    addFunction("setFileDropCallback", W::setFileDropCallback);
    addFunction("startTimer", W::startTimer);
    addFunction("stopTimer", W::stopTimer);
    addFunction("setDraggingBounds", W::setDraggingBounds);
    addFunction("setMouseCursor", W::setMouseCursor);
}

ScriptingApi::Content::ScriptPanel::~ScriptPanel()
{
    stopTimer();
    timerFunction.reset();
    mouseCallback.reset();
    loadingCallback.reset();
    paintRoutine = juce::var();
    graphics = nullptr;
    masterReference.clear();
}

void ScriptingApi::Content::ScriptPanel::applyTypeDeactivations()
{
    ScriptComponent::applyTypeDeactivations();
    deactivate(getIdFor(ScriptComponent::linkedTo));
}

juce::StringArray ScriptingApi::Content::ScriptPanel::getPropertyOptions(const juce::Identifier& id) const
{
    if (getIndexOf(id) == allowCallbacks)
        return getCallbackLevelNames();

    return ScriptComponent::getPropertyOptions(id);
}

void ScriptingApi::Content::ScriptPanel::resetValueToDefault()
{
    auto f = static_cast<float>(static_cast<double>(getPropertyValueAt(ScriptComponent::defaultValue)));
    FloatSanitizers::sanitizeFloatNumber(f);
    setValue(static_cast<double>(f));
    repaint();
}

void ScriptingApi::Content::ScriptPanel::resetForRecompile()
{
    ScriptComponent::resetForRecompile();
    timerFunction.reset();
    loadingCallback.reset();
    mouseCallback.reset();
    stopTimer();
}

void ScriptingApi::Content::ScriptPanel::releaseScriptCallbacks()
{
    if (auto* data = getDataObject().getDynamicObject())
    {
        // values are freed one by one, without recursion
        while (data->getProperties().size() > 0)
        {
            const auto id = data->getProperties().getName(0);
            juce::var v(data->getProperty(id));
            data->removeProperty(id);
            VarGraph::release(v);
        }
    }

    stopTimer();
    setPaintRoutine(juce::var());
    setTimerCallback(juce::var());
    setMouseCallback(juce::var());
    setLoadingCallback(juce::var());
}

bool ScriptingApi::Content::ScriptPanel::isShowing(bool checkParents) const
{
    if (!ScriptComponent::isShowing(checkParents))
        return false;

    return !static_cast<bool>(getPropertyValueAt(isPopupPanel));
}

void ScriptingApi::Content::ScriptPanel::sendRepaintMessage()
{
    ScriptComponent::sendRepaintMessage();
    repaint();
}

bool ScriptingApi::Content::ScriptPanel::hasPaintRoutine() const
{
    return RunaJavascriptEngine::isCallableValue(paintRoutine);
}

DrawActions::Handler* ScriptingApi::Content::ScriptPanel::getDrawHandler() const
{
    if (auto* g = dynamic_cast<ScriptingObjects::GraphicsObject*>(graphics.get()))
        return &g->getDrawHandler();

    return nullptr;
}

float ScriptingApi::Content::ScriptPanel::getCanvasScale() const
{
    auto* c = getParentContent();
    const float scale = c != nullptr && c->usesHighResolutionForPanels() ? 2.0f : 1.0f;
    return juce::jmin(2.0f, scale);
}

void ScriptingApi::Content::ScriptPanel::repaint()
{
    auto* sp = getScriptProcessor();
    auto* mc = sp != nullptr ? sp->getMainController() : nullptr;

    if (mc == nullptr)
        return;

    switch (mc->getKillStateHandler().getCurrentThread())
    {
    case ThreadRole::MessageThread:
    case ThreadRole::SampleLoadingThread:
    case ThreadRole::ScriptingThread:
        break;
    default:
        // no script and no allocation here: the script thread paints later
        mc->getJavascriptThreadPool().queuePanelRepaint(this);
        return;
    }

    if (!hasPaintRoutine())
        return;

    juce::WeakReference<ScriptPanel> weakThis(this);
    mc->getJavascriptThreadPool().addJob(JavascriptThreadPool::Type::LowPriorityCallback,
                                         dynamic_cast<JavascriptProcessor*>(sp),
                                         [weakThis](JavascriptProcessor*)
                                         {
                                             if (auto* panel = weakThis.get())
                                                 return panel->runPaintRoutine();

                                             return juce::Result::ok();
                                         });
}

juce::Result ScriptingApi::Content::ScriptPanel::runPaintRoutine()
{
    auto* c = getParentContent();
    auto* jp = dynamic_cast<JavascriptProcessor*>(getScriptProcessor());
    auto* engine = jp != nullptr ? jp->getScriptEngine() : nullptr;

    if (c == nullptr || !c->isInitialised() || engine == nullptr)
        return juce::Result::ok();

    const auto s = getCanvasScale();
    const auto w =
        static_cast<int>(static_cast<float>(static_cast<double>(getPropertyValueAt(ScriptComponent::width))) * s);
    const auto h =
        static_cast<int>(static_cast<float>(static_cast<double>(getPropertyValueAt(ScriptComponent::height))) * s);

    if (!isShowing(true) || w <= 0 || h <= 0 || !hasPaintRoutine())
        return juce::Result::ok();

    auto* handler = getDrawHandler();

    if (handler != nullptr)
        handler->beginDrawing();

    auto r = juce::Result::ok();
    engine->maximumExecutionTime = juce::RelativeTime(5.0);
    numPaintCalls.fetch_add(1);

    juce::var args[1] = {juce::var(graphics.get())};

    try
    {
        engine->callFunctionObject(paintRoutine, juce::var::NativeFunctionArgs(juce::var(this), args, 1), &r);
    }
    catch (const juce::String& message)
    {
        r = juce::Result::fail(message);
    }

    // what was drawn before an error is still shown
    if (handler != nullptr)
        handler->flush();

    return r;
}

void ScriptingApi::Content::ScriptPanel::setPaintRoutine(const juce::var& f)
{
    paintRoutine = f;
    auto* c = getParentContent();

    if (hasPaintRoutine() && c != nullptr && !c->isAllowedToCreateComponents())
        repaint();
}

std::unique_ptr<WeakCallbackHolder> ScriptingApi::Content::ScriptPanel::makeHolder(const juce::var& f, int numArgs,
                                                                                   bool highPriority)
{
    auto h = std::make_unique<WeakCallbackHolder>(getScriptProcessor(), f, numArgs);
    h->retainFunction();
    h->setThisObject(this);
    h->setHighPriority(highPriority);
    return h;
}

void ScriptingApi::Content::ScriptPanel::setTimerCallback(const juce::var& f)
{
    timerFunction = makeHolder(f, 0, false);
}

void ScriptingApi::Content::ScriptPanel::setMouseCallback(const juce::var& f)
{
    mouseCallback = makeHolder(f, 1, true);
}

void ScriptingApi::Content::ScriptPanel::setLoadingCallback(const juce::var& f)
{
    loadingCallback = makeHolder(RunaJavascriptEngine::isCallableValue(f) ? f : juce::var(), 1, true);
}

void ScriptingApi::Content::ScriptPanel::setFileDropCallback(const juce::String& level, const juce::String& wildcard,
                                                             const juce::var& f)
{
    fileDropLevel = level;
    fileDropWildcard = wildcard;
    fileDropCallback = makeHolder(f, 1, true);
}

void ScriptingApi::Content::ScriptPanel::timerCallback()
{
    if (timerFunction != nullptr && static_cast<bool>(*timerFunction))
        timerFunction->call(nullptr, 0);
}

void ScriptingApi::Content::ScriptPanel::deliverMouseEvent(const juce::var& event)
{
    auto* c = getParentContent();

    if (c != nullptr && c->isInitialised() && mouseCallback != nullptr && static_cast<bool>(*mouseCallback))
        mouseCallback->callWithValue(event);
}

void ScriptingApi::Content::ScriptPanel::deliverDropEvent(const juce::var& event)
{
    auto* c = getParentContent();

    if (c != nullptr && c->isInitialised() && fileDropCallback != nullptr && static_cast<bool>(*fileDropCallback))
        fileDropCallback->callWithValue(event);
}

juce::StringArray ScriptingApi::Content::ScriptPanel::getPopupItems() const
{
    juce::StringArray items;
    items.addTokens(getPropertyValueAt(popupMenuItems).toString(), "\n", "");

    for (int i = items.size(); --i >= 0;)
        if (items[i].trim().isEmpty())
            items.remove(i);

    return items;
}

juce::Rectangle<int> ScriptingApi::Content::ScriptPanel::getDragBounds() const
{
    if (const auto* a = draggingBounds.getArray(); a != nullptr && a->size() == 4)
        return {static_cast<int>((*a)[0]), static_cast<int>((*a)[1]), static_cast<int>((*a)[2]),
                static_cast<int>((*a)[3])};

    return {};
}

void ScriptingApi::Content::ScriptPanel::setMouseCursor(const juce::var& pathIcon, const juce::var&, const juce::var&)
{
    if (pathIcon.isString())
    {
        const int type = ScriptButton::getCursorNames().indexOf(pathIcon.toString());
        cursorType = type < 0 ? 2 : type;
    }
}

} // namespace runa
