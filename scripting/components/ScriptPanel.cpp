/*
 * Implements a panel that a script draws and controls. Script calls enter through static wrapper
 * functions, which convert their arguments and forward to the panel. A repaint is queued as a
 * low-priority job; when it runs, the paint routine draws into the graphics object, and flushing
 * its draw handler publishes the result. Mouse, timer, loading and drop functions are kept in
 * callback holders that are replaced as a whole and tested before use. A fixed image blocks the
 * queued painting, and a suspended interface defers it through a flag that is checked on waking.
 * Popup state decides whether a popup panel counts as showing, so it has to change before a
 * repaint is requested.
 */
#include "scripting/components/ScriptPanel.h"

#include "core/util/FloatSanitizers.h"
#include "core/util/StoredNumber.h"
#include "frontend/KillStateHandler.h"
#include "frontend/MainController.h"
#include "frontend/SampleManager.h"
#include "resources/expansions/ExpansionHandler.h"
#include "scripting/api/ScriptFile.h"
#include "scripting/components/ScriptButton.h"
#include "scripting/graphics/GraphicsObject.h"
#include "scripting/graphics/PathObject.h"
#include "scripting/graphics/ScriptConversions.h"
#include "scripting/graphics/ScriptedDrawActions.h"
#include "scripting/interpreter/RunaJavascriptEngine.h"
#include "scripting/interpreter/VarGraph.h"
#include "scripting/objects/JavascriptProcessor.h"
#include "scripting/objects/ProcessorWithScriptingContent.h"
#include "scripting/wrappers/PanelWrapper.h"
#include "ui/data/RLottieAnimation.h"
#include "ui/frontend/MacroControlledObject.h"

namespace runa
{

namespace script_panel_cpp
{

using Panel = ScriptingApi::Content::ScriptPanel;

// The cast is unchecked, so the wrapper functions below may be registered only by a ScriptPanel.
// Any other ApiClass passed in would be undefined behaviour.
Panel& self(ApiClass* o)
{
    return *static_cast<Panel*>(o);
}

/** Undoable value change of a panel whose values are arrays or objects. */
class PanelComplexDataUndoEvent : public juce::UndoableAction
{
public:
    // Both values are stored when the action is made, so undo and redo need nothing from the panel
    // except that it still exists.
    PanelComplexDataUndoEvent(Panel* p, int index, const juce::var& oldV, const juce::var& newV)
        : panel(p), componentIndex(index), oldValue(oldV), newValue(newV)
    {
    }

    bool perform() override { return apply(newValue); }
    bool undo() override { return apply(oldValue); }

private:
    // Shared by perform and undo, so both directions set the value and then announce it in the
    // same way. The value must be set first, since whoever reacts to changed() reads it from the
    // panel.
    bool apply(const juce::var& v)
    {
        auto* p = panel.get();

        // The undo history can outlive the panel. Returning false tells juce::UndoManager that the
        // action could not be carried out.
        if (p == nullptr)
            return false;

        p->setValue(v);
        p->changed();
        return true;
    }

    // Weak, so an entry in the undo history does not keep a removed panel alive.
    juce::WeakReference<Panel> panel;
    const int componentIndex;
    const juce::var oldValue;
    const juce::var newValue;
};

// Adapters between script calls and panel methods. Arguments arrive as juce::var and are converted
// here; methods without a result return an undefined var. The constructor binds each function to
// its script name.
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
        self(o).startTimer(StoredNumber::toInt(ms));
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
    static juce::var setImage(ApiClass* o, juce::var name, juce::var x, juce::var y)
    {
        self(o).setImage(name.toString(), StoredNumber::toInt(x), StoredNumber::toInt(y));
        return {};
    }
    static juce::var loadImage(ApiClass* o, juce::var name, juce::var prettyName)
    {
        self(o).loadImage(name.toString(), prettyName.toString());
        return {};
    }
    static juce::var unloadAllImages(ApiClass* o)
    {
        self(o).unloadAllImages();
        return {};
    }
    static juce::var isImageLoaded(ApiClass* o, juce::var prettyName)
    {
        return self(o).isImageLoaded(prettyName.toString());
    }
    static juce::var setPopupData(ApiClass* o, juce::var data, juce::var area)
    {
        self(o).setPopupData(data, area);
        return {};
    }
    // The last script argument is accepted but ignored; the panel works out its own component
    // index.
    static juce::var setPanelValueWithUndo(ApiClass* o, juce::var oldValue, juce::var newValue, juce::var)
    {
        self(o).setPanelValueWithUndo(oldValue, newValue);
        return {};
    }
    static juce::var showAsPopup(ApiClass* o, juce::var closeOthers)
    {
        self(o).showAsPopup(static_cast<bool>(closeOthers));
        return {};
    }
    static juce::var closeAsPopup(ApiClass* o)
    {
        self(o).closeAsPopup();
        return {};
    }
    static juce::var setIsModalPopup(ApiClass* o, juce::var modal)
    {
        self(o).setIsModalPopup(static_cast<bool>(modal));
        return {};
    }
    static juce::var isVisibleAsPopup(ApiClass* o) { return self(o).isVisibleAsPopup(); }
    static juce::var setAnimation(ApiClass* o, juce::var data)
    {
        self(o).setAnimation(data.toString());
        return {};
    }
    static juce::var setAnimationFrame(ApiClass* o, juce::var frame)
    {
        self(o).setAnimationFrame(StoredNumber::toInt(frame));
        return {};
    }
    static juce::var getAnimationData(ApiClass* o) { return self(o).getAnimationData(); }
    static juce::var addChildPanel(ApiClass* o) { return self(o).addChildPanel(); }
    static juce::var removeFromParent(ApiClass* o) { return self(o).removeFromParent(); }
    static juce::var getChildPanelList(ApiClass* o) { return self(o).getChildPanelList(); }
    static juce::var getParentPanel(ApiClass* o) { return self(o).getParentPanel(); }
    // The second script argument is accepted but ignored, and the finish function is the third
    // one.
    static juce::var startExternalFileDrag(ApiClass* o, juce::var files, juce::var, juce::var finish)
    {
        return self(o).startExternalFileDrag(files, finish);
    }
    static juce::var startInternalDrag(ApiClass* o, juce::var data) { return self(o).startInternalDrag(data); }
};

} // namespace script_panel_cpp

// The allowCallbacks property holds one of these names as text. The constructor uses the first one
// as its default, so the two spellings must stay equal.
const juce::StringArray& ScriptingApi::Content::ScriptPanel::getCallbackLevelNames()
{
    static const juce::StringArray levels{
        "No Callbacks", "Context Menu", "Clicks Only", "Clicks & Hover", "Clicks, Hover & Dragging", "All Callbacks"};
    return levels;
}

/** Told by the sample manager on the message thread when preloading starts
    and ends; calls its copy of the loading callback as a high-priority job.
    Made on any thread, but deleted only on the message thread, so the
    manager never calls one that is being deleted. */
struct ScriptingApi::Content::ScriptPanel::LoadingListener : public MainController::SampleManager::PreloadListener
{
    // The callback is copied, not referenced, so the listener does not depend on the panel's own
    // holder, which can be reset at any time.
    LoadingListener(MainController::SampleManager& m, const WeakCallbackHolder& c) : PreloadListener(m), callback(c) {}

    void loadingStateChanged(bool isPreloading) override
    {
        // A holder without a callable function tests false, in which case the notification is
        // dropped.
        if (static_cast<bool>(callback))
            callback.callWithValue(isPreloading);
    }

    WeakCallbackHolder callback;
};

// Sets up a panel in a fixed order: the property ids, then their defaults, the deactivations, the
// graphics object and at last the script functions. The defaults address properties by index, so
// the ids have to exist before them.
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

    // Sizes that are zero or negative fall back to 100 by 50. A child panel relies on this,
    // because its constructor passes 0 for both.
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

    // A virtual call inside a constructor resolves to this class's own version, so linkedTo is
    // deactivated here even if a subclass overrides the method.
    applyTypeDeactivations();
    addConstant("data", juce::var(new juce::DynamicObject()));
    // One graphics object serves the panel for its whole life. Each run of the paint routine gets
    // this same object as its argument.
    graphics = new ScriptingObjects::GraphicsObject(p, this);

    using W = script_panel_cpp::Wrapper;
    addFunction(RUNA_API_NAME("repaint"), W::repaint);
    // Bound to the same function as repaint, so this name also goes through the job queue and
    // returns before anything is painted.
    addFunction(RUNA_API_NAME("repaintImmediately"), W::repaint);
    addFunction(RUNA_API_NAME("setPaintRoutine"), W::setPaintRoutine);
    addFunction(RUNA_API_NAME("setImage"), W::setImage);
    addFunction(RUNA_API_NAME("setMouseCallback"), W::setMouseCallback);
    addFunction(RUNA_API_NAME("setLoadingCallback"), W::setLoadingCallback);
    addFunction(RUNA_API_NAME("setTimerCallback"), W::setTimerCallback);
    addFunction(RUNA_API_NAME("setFileDropCallback"), W::setFileDropCallback);
    addFunction(RUNA_API_NAME("startTimer"), W::startTimer);
    addFunction(RUNA_API_NAME("stopTimer"), W::stopTimer);
    addFunction(RUNA_API_NAME("loadImage"), W::loadImage);
    addFunction(RUNA_API_NAME("unloadAllImages"), W::unloadAllImages);
    addFunction(RUNA_API_NAME("isImageLoaded"), W::isImageLoaded);
    addFunction(RUNA_API_NAME("setDraggingBounds"), W::setDraggingBounds);
    addFunction(RUNA_API_NAME("setPopupData"), W::setPopupData);
    addFunction(RUNA_API_NAME("setPanelValueWithUndo"), W::setPanelValueWithUndo);
    addFunction(RUNA_API_NAME("showAsPopup"), W::showAsPopup);
    addFunction(RUNA_API_NAME("closeAsPopup"), W::closeAsPopup);
    addFunction(RUNA_API_NAME("setIsModalPopup"), W::setIsModalPopup);
    addFunction(RUNA_API_NAME("isVisibleAsPopup"), W::isVisibleAsPopup);
    addFunction(RUNA_API_NAME("addChildPanel"), W::addChildPanel);
    addFunction(RUNA_API_NAME("removeFromParent"), W::removeFromParent);
    addFunction(RUNA_API_NAME("getChildPanelList"), W::getChildPanelList);
    addFunction(RUNA_API_NAME("getParentPanel"), W::getParentPanel);
    addFunction(RUNA_API_NAME("setMouseCursor"), W::setMouseCursor);
    addFunction(RUNA_API_NAME("getAnimationData"), W::getAnimationData);
    addFunction(RUNA_API_NAME("setAnimation"), W::setAnimation);
    addFunction(RUNA_API_NAME("setAnimationFrame"), W::setAnimationFrame);
    addFunction(RUNA_API_NAME("startExternalFileDrag"), W::startExternalFileDrag);
    addFunction(RUNA_API_NAME("startInternalDrag"), W::startInternalDrag);
}

// Makes a child panel, which shares the parent's processor and content but has an empty name. The
// parent is dereferenced at once and must not be null.
ScriptingApi::Content::ScriptPanel::ScriptPanel(ScriptPanel* parent)
    : ScriptPanel(parent->getScriptProcessor(), parent->getParentContent(), juce::Identifier(), 0, 0, 0, 0)
{
    // Set after the delegated constructor has finished, so code that runs during construction sees
    // a panel without a parent.
    parentPanel = parent;
}

ScriptingApi::Content::ScriptPanel::~ScriptPanel()
{
    // a parent's widgets hold the parent, and each pending notice holds its
    // child, so a dying child has nothing left to tell
    animation.reset();
    stopTimer();
    timerFunction.reset();
    mouseCallback.reset();
    loadingCallback.reset();
    // The listener has its own copy of the callback. Resetting loadingCallback alone would leave
    // the sample manager calling the script function.
    releaseLoadingListener();
    paintRoutine = juce::var();
    graphics = nullptr;
    // Turns the remaining weak references to null. Queued paint jobs hold such a reference and
    // then do nothing.
    masterReference.clear();
}

void ScriptingApi::Content::ScriptPanel::applyTypeDeactivations()
{
    ScriptComponent::applyTypeDeactivations();
    // The base class decides first, then the panel additionally switches off linking to another
    // component.
    deactivate(getIdFor(ScriptComponent::linkedTo));
}

juce::StringArray ScriptingApi::Content::ScriptPanel::getPropertyOptions(const juce::Identifier& id) const
{
    // Other ids, including those the panel does not know, are answered by the base class.
    if (getIndexOf(id) == allowCallbacks)
        return getCallbackLevelNames();

    return ScriptComponent::getPropertyOptions(id);
}

// The default passes through a sanitised float before it is stored as a double, so the value has
// float precision: 0.1 becomes about 0.100000001.
void ScriptingApi::Content::ScriptPanel::resetValueToDefault()
{
    auto f = static_cast<float>(static_cast<double>(getPropertyValueAt(ScriptComponent::defaultValue)));
    FloatSanitizers::sanitizeFloatNumber(f);
    setValue(static_cast<double>(f));
    repaint();
}

// Drops the timer, loading and mouse functions of the old script, so that they are not called
// while the next one is compiled. The new script has to set them again.
void ScriptingApi::Content::ScriptPanel::resetForRecompile()
{
    ScriptComponent::resetForRecompile();
    timerFunction.reset();
    loadingCallback.reset();
    releaseLoadingListener();
    mouseCallback.reset();
    stopTimer();
}

// Breaks reference cycles between the panel and its script. A function or object stored in the
// panel's data can refer back to the panel, and reference counting alone would free neither of
// them.
void ScriptingApi::Content::ScriptPanel::releaseScriptCallbacks()
{
    if (auto* data = getDataObject().getDynamicObject())
    {
        // values are freed one by one, without recursion
        while (data->getProperties().size() > 0)
        {
            // Removing index 0 moves the next property into its place, so the loop ends when the
            // object is empty. The local copy keeps the value alive after its removal, until
            // VarGraph takes it apart.
            const auto id = data->getProperties().getName(0);
            juce::var v(data->getProperty(id));
            data->removeProperty(id);
            VarGraph::release(v);
        }
    }

    stopTimer();
    // An undefined var goes through the normal setters. The paint setter also tells its listeners
    // about the change, while the others install holders without a function, which later test
    // false.
    setPaintRoutine(juce::var());
    setTimerCallback(juce::var());
    setMouseCallback(juce::var());
    setLoadingCallback(juce::var());
}

// Adds the popup condition to the base check. With isPopupPanel set, a visible panel still reports
// false until showAsPopup or openAsPopup has run, and again after closeAsPopup.
bool ScriptingApi::Content::ScriptPanel::isShowing(bool checkParents) const
{
    if (!ScriptComponent::isShowing(checkParents))
        return false;

    // a popup panel shows only while shown as popup
    return !static_cast<bool>(getPropertyValueAt(isPopupPanel)) || shownAsPopup;
}

void ScriptingApi::Content::ScriptPanel::setPropertyChecked(const juce::Identifier& id, const juce::var& newValue,
                                                            bool notify)
{
    // The base class stores the new value first, because the animation size below is read back
    // from the properties.
    ScriptComponent::setPropertyChecked(id, newValue, notify);

    // Both dimensions are passed on when either changes. Without an animation nothing is lost, as
    // setAnimation reads the current size itself.
    if (animation != nullptr && (id == getIdFor(ScriptComponent::width) || id == getIdFor(ScriptComponent::height)))
        animation->setSize(StoredNumber::toInt(getPropertyValueAt(ScriptComponent::width)),
                           StoredNumber::toInt(getPropertyValueAt(ScriptComponent::height)));
}

ScriptCreatedComponentWrapper* ScriptingApi::Content::ScriptPanel::makeWrapper(ScriptContentComponent* content,
                                                                               int index)
{
    return new ScriptCreatedComponentWrappers::PanelWrapper(content, this, index);
}

void ScriptingApi::Content::ScriptPanel::sendRepaintMessage()
{
    ScriptComponent::sendRepaintMessage();
    repaint();
}

bool ScriptingApi::Content::ScriptPanel::hasPaintRoutine() const
{
    // False after setImage, which replaces the routine with an undefined value.
    return RunaJavascriptEngine::isCallableValue(paintRoutine);
}

// Returns null once the graphics object has been released, so callers test the result before
// drawing.
DrawActions::Handler* ScriptingApi::Content::ScriptPanel::getDrawHandler() const
{
    if (auto* g = dynamic_cast<ScriptingObjects::GraphicsObject*>(graphics.get()))
        return &g->getDrawHandler();

    return nullptr;
}

// The scale is 2 when the content asks for high resolution and 1 otherwise, also when there is no
// content.
float ScriptingApi::Content::ScriptPanel::getCanvasScale() const
{
    auto* c = getParentContent();
    const float scale = c != nullptr && c->usesHighResolutionForPanels() ? 2.0f : 1.0f;
    return juce::jmin(2.0f, scale);
}

// Requests a paint and returns without waiting for it. Depending on the calling thread, it queues
// a job directly or leaves that to the thread pool's panel queue. While the interface is suspended
// it only records that a paint is due.
void ScriptingApi::Content::ScriptPanel::repaint()
{
    auto* sp = getScriptProcessor();
    auto* mc = sp != nullptr ? sp->getMainController() : nullptr;

    // After setImage the drawn content is fixed, and a script paint must not replace it.
    if (mc == nullptr || fixedImage)
        return;

    // The three roles listed here may allocate and may look at script values, which the code below
    // the switch does. Other roles, such as the audio thread, are sent to the deferred queue.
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

    // Tested after the switch, because reading the routine is left to the threads let through
    // above.
    if (!hasPaintRoutine())
        return;

    // nobody sees the panel while the interface sleeps: paint on waking
    if (isSuspended())
    {
        paintMissed = true;
        return;
    }

    // The panel may be deleted before the job runs. The job holds a weak reference and reports
    // success when the panel is gone.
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

// Makes up for a paint that was skipped while suspended. The suspended test comes first, so the
// flag survives a call that comes too early. The exchange clears the flag in one step, so several
// missed paints lead to one repaint.
void ScriptingApi::Content::ScriptPanel::repaintIfMissed()
{
    if (!isSuspended() && paintMissed.exchange(false))
        repaint();
}

// The body of the queued paint job. The state is checked again, since the panel may have been
// hidden, resized, suspended or stripped of its routine after repaint() queued the job. Skipped
// paints count as success; a failed result carries the error of the script.
juce::Result ScriptingApi::Content::ScriptPanel::runPaintRoutine()
{
    auto* c = getParentContent();
    auto* jp = dynamic_cast<JavascriptProcessor*>(getScriptProcessor());
    auto* engine = jp != nullptr ? jp->getScriptEngine() : nullptr;

    // Without an initialised content and an engine there is nothing the routine could run on.
    if (c == nullptr || !c->isInitialised() || engine == nullptr)
        return juce::Result::ok();

    // The scaled size is used here only to reject an empty canvas. A width of 100 gives 200 at
    // scale 2, while a width of 0 stays 0 and skips the paint.
    const auto s = getCanvasScale();
    const auto w =
        static_cast<int>(static_cast<float>(static_cast<double>(getPropertyValueAt(ScriptComponent::width))) * s);
    const auto h =
        static_cast<int>(static_cast<float>(static_cast<double>(getPropertyValueAt(ScriptComponent::height))) * s);

    // A hidden panel is skipped without setting paintMissed, so it needs a new repaint() when it
    // is shown. The popup methods request one for this reason.
    if (!isShowing(true) || w <= 0 || h <= 0 || !hasPaintRoutine())
        return juce::Result::ok();

    // The interface may have gone to sleep after the job was queued. The flag keeps the request
    // alive for repaintIfMissed.
    if (isSuspended())
    {
        paintMissed = true;
        return juce::Result::ok();
    }

    auto* handler = getDrawHandler();

    if (handler != nullptr)
        handler->beginDrawing();

    auto r = juce::Result::ok();
    // Counts the runs that reach the script, including those that end in an error. Runs skipped
    // above are not counted.
    numPaintCalls.fetch_add(1);

    juce::var args[1] = {juce::var(graphics.get())};

    // An error can arrive in two ways, through the result pointer or as a thrown juce::String.
    // Both end up in r, so the flush below runs in either case.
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

// Replaces the routine; an undefined value removes it. The new routine is painted at once unless
// the script may still create components, as is the case during its initialisation.
void ScriptingApi::Content::ScriptPanel::setPaintRoutine(const juce::var& f)
{
    paintRoutine = f;
    auto* c = getParentContent();

    if (hasPaintRoutine() && c != nullptr && !c->isAllowedToCreateComponents())
        repaint();

    // Runs for a removed routine as well. The loop walks a copy of the list, so a listener can
    // detach itself or others while it is being told.
    for (const auto& l : juce::Array<juce::WeakReference<AnimationListener>>(animationListeners))
        if (auto* listener = l.get())
            listener->paintModeChanged();
}

// The common setup of the panel's script callbacks. The timer callback is the low-priority one;
// mouse, loading, file drop and drag finish ask for high priority. The function may be undefined,
// which is why the callers of a holder test it as well as the pointer.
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

// Detaches the listener from the sample manager and then lets it go. Unregistering must come
// first, so that the manager does not keep a pointer to a deleted object. Calling it without a
// listener has no effect.
void ScriptingApi::Content::ScriptPanel::releaseLoadingListener()
{
    // Ownership moves into a shared pointer, because the lambda below has to be copyable and has
    // to hold a share.
    std::shared_ptr<LoadingListener> old(loadingListener.release());

    if (old == nullptr)
        return;

    if (auto* sp = getScriptProcessor(); sp != nullptr && sp->getMainController() != nullptr)
        sp->getMainController()->getSampleManager().unregisterPreloadListener(old.get());

    // The empty lambda does its work by capturing: its share keeps the listener alive until the
    // message queue has handled it.
    if (!juce::MessageManager::existsAndIsCurrentThread())
        juce::MessageManager::callAsync([old] {});
}

// A value that can't be called removes the callback: the holder is then made from an undefined var
// and no new listener is created.
void ScriptingApi::Content::ScriptPanel::setLoadingCallback(const juce::var& f)
{
    const bool callable = RunaJavascriptEngine::isCallableValue(f);
    loadingCallback = makeHolder(callable ? f : juce::var(), 1, true);
    // The old listener must be gone before a new one is stored, otherwise the assignment would
    // delete it on whatever thread the script runs.
    releaseLoadingListener();

    if (auto* sp = getScriptProcessor(); sp != nullptr && sp->getMainController() != nullptr && callable)
        loadingListener =
            std::make_unique<LoadingListener>(sp->getMainController()->getSampleManager(), *loadingCallback);
}

// The level and the wildcard are stored as given; they take effect where the widget handles the
// drop.
void ScriptingApi::Content::ScriptPanel::setFileDropCallback(const juce::String& level, const juce::String& wildcard,
                                                             const juce::var& f)
{
    fileDropLevel = level;
    fileDropWildcard = wildcard;
    fileDropCallback = makeHolder(f, 1, true);
}

// Accepts a single value or an array. Strings are taken as paths and script files give their full
// path; other values are skipped, so ["/a.wav", 5] yields one entry.
juce::StringArray ScriptingApi::Content::ScriptPanel::getFilesToDrag(const juce::var& files)
{
    juce::StringArray list;

    auto addOne = [&list](const juce::var& v)
    {
        if (v.isString())
            list.add(v.toString());
        else if (auto* f = dynamic_cast<ScriptingObjects::ScriptFile*>(v.getObject()))
            list.add(f->getFile().getFullPathName());
    };

    if (auto* a = files.getArray())
        for (const auto& v : *a)
            addOne(v);
    else
        addOne(files);

    return list;
}

// Returns false when no usable file was passed. True means that the drag has been scheduled, not
// that it has started or succeeded.
bool ScriptingApi::Content::ScriptPanel::startExternalFileDrag(const juce::var& files, const juce::var& finishCallback)
{
    const auto list = getFilesToDrag(files);

    if (list.isEmpty())
        return false;

    // Shared, because the lambdas that capture it are stored in std::function, which needs
    // copyable content. It stays null when no callable function was passed.
    std::shared_ptr<WeakCallbackHolder> finish;

    if (RunaJavascriptEngine::isCallableValue(finishCallback))
        finish = makeHolder(finishCallback, 0, true);

    // The drag can end long after this call. The finish function is skipped if the panel has been
    // deleted by then.
    juce::WeakReference<ScriptComponent> safeThis(this);

    // JUCE's drag runs on the message thread; the script thread never waits for it
    juce::MessageManager::callAsync(
        [list, finish, safeThis]()
        {
            juce::DragAndDropContainer::performExternalDragDropOfFiles(list, false, nullptr,
                                                                       [finish, safeThis]()
                                                                       {
                                                                           if (finish != nullptr && safeThis != nullptr)
                                                                               finish->callSync(nullptr, 0);
                                                                       });
        });

    return true;
}

bool ScriptingApi::Content::ScriptPanel::startInternalDrag(const juce::var& dragData)
{
    if (auto* c = getParentContent())
    {
        auto data = dragData;
        c->sendDragRequest(0, this, data);
    }

    return true;
}

// Called for each timer tick. The timer can run before a function has been set, so a missing
// holder and an empty one are both ignored.
void ScriptingApi::Content::ScriptPanel::timerCallback()
{
    if (timerFunction != nullptr && static_cast<bool>(*timerFunction))
        timerFunction->call(nullptr, 0);
}

// Events that arrive before the content is initialised are dropped, not queued, so the script does
// not see input while it is still setting up.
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

// Splits the property text at line breaks and drops blank lines, so "A", an empty line and "B"
// give two items with the indexes 0 and 1. The remaining items keep their own leading and trailing
// spaces.
juce::StringArray ScriptingApi::Content::ScriptPanel::getPopupItems() const
{
    juce::StringArray items;
    items.addTokens(getPropertyValueAt(popupMenuItems).toString(), "\n", "");

    // Walks backwards, so that a removal does not shift the items still to be tested.
    for (int i = items.size(); --i >= 0;)
        if (items[i].trim().isEmpty())
            items.remove(i);

    return items;
}

// Anything but an array of exactly four values counts as no bounds and gives an empty rectangle.
juce::Rectangle<int> ScriptingApi::Content::ScriptPanel::getDragBounds() const
{
    if (const auto* a = draggingBounds.getArray(); a != nullptr && a->size() == 4)
        return {StoredNumber::toInt((*a)[0]), StoredNumber::toInt((*a)[1]), StoredNumber::toInt((*a)[2]),
                StoredNumber::toInt((*a)[3])};

    return {};
}

// Takes either a path object with a colour and a hit point or the name of a standard cursor. The
// result is sent to the cursor listeners asynchronously; any other icon value is reported and
// sends nothing.
void ScriptingApi::Content::ScriptPanel::setMouseCursor(const juce::var& pathIcon, const juce::var& colour,
                                                        const juce::var& hitPoint)
{
    auto* sp = getScriptProcessor();
    auto* mc = sp != nullptr ? sp->getMainController() : nullptr;
    auto* c = getParentContent();

    if (mc != nullptr && cursorBroadcaster.getNumListeners() > 0)
        cursorBroadcaster.enableLockFreeUpdate(mc->getGlobalUIUpdater());

    MouseCursorInfo info;

    if (auto* po = dynamic_cast<ScriptingObjects::PathObject*>(pathIcon.getObject()))
    {
        // Starts from the last cursor that was sent, so the earlier hit point stays in place when
        // no valid [x, y] array is given.
        info = std::get<0>(cursorBroadcaster.getLastValue());
        info.defaultCursorType = 0;
        info.path = po->getPath();
        info.colour = juce::Colour(ScriptConversions::colourFromVar(colour));

        if (const auto* a = hitPoint.getArray(); a != nullptr && a->size() == 2)
        {
            info.hitPointX = static_cast<float>(static_cast<double>((*a)[0]));
            info.hitPointY = static_cast<float>(static_cast<double>((*a)[1]));

            // The hit point is a fraction of the icon size and the range is half open: 0.0 is
            // accepted, 1.0 is reported.
            const auto inside = [](float v) { return v >= 0.0f && v < 1.0f; };

            if (c != nullptr && !(inside(info.hitPointX) && inside(info.hitPointY)))
                c->reportScriptError("hitPoint must be within [0, 0, 1, 1] area");
        }
        else if (c != nullptr)
        {
            c->reportScriptError("hitPoint must be a [x, y] array");
        }
    }
    else if (pathIcon.isString())
    {
        const int type = ScriptButton::getCursorNames().indexOf(pathIcon.toString());
        // An unknown name gives -1 from indexOf and falls back to type 2.
        cursorType = type < 0 ? 2 : type;
        info.defaultCursorType = cursorType;
        info.colour = juce::Colours::transparentBlack;
    }
    else
    {
        if (c != nullptr)
            c->reportScriptError("pathIcon is not a path");

        return;
    }

    cursorBroadcaster.sendMessage(juce::sendNotificationAsync, info);
}

// Sends the change through the undo manager, whose perform() takes ownership of the action and
// applies the new value straight away. Arrays and objects need the panel's own event, since the
// standard control event carries floats.
void ScriptingApi::Content::ScriptPanel::setPanelValueWithUndo(const juce::var& oldValue, const juce::var& newValue)
{
    auto* sp = getScriptProcessor();
    auto* mc = sp != nullptr ? sp->getMainController() : nullptr;
    auto* c = getParentContent();

    if (mc == nullptr || c == nullptr)
        return;

    const int index = c->getComponentIndex(getName());
    const auto isComplex = [](const juce::var& v) { return v.isArray() || v.isObject(); };

    // One complex side is enough: a change from 0.5 to [1, 2] also takes this path, as a float
    // could not restore the array.
    if (isComplex(oldValue) || isComplex(newValue))
    {
        mc->getControlUndoManager()->perform(
            new script_panel_cpp::PanelComplexDataUndoEvent(this, index, oldValue, newValue));
        return;
    }

    if (auto* p = getProcessor())
        mc->getControlUndoManager()->perform(
            new MacroControlledObject::UndoableControlEvent(p, index, static_cast<float>(static_cast<double>(oldValue)),
                                                            static_cast<float>(static_cast<double>(newValue))));
}

// The panel keeps a reference to the child, so the child lives on even when the script drops the
// returned value. The widgets are told asynchronously.
juce::var ScriptingApi::Content::ScriptPanel::addChildPanel()
{
    Ptr child = new ScriptPanel(this);
    childPanels.add(child);
    sendSubComponentChangeMessage(child.get(), true, juce::sendNotificationAsync);
    return juce::var(child.get());
}

// Returns false for a panel that has no parent or is no longer in its parent's list, so a second
// call changes nothing.
bool ScriptingApi::Content::ScriptPanel::removeFromParent()
{
    auto* p = parentPanel.get();

    if (p == nullptr || !p->childPanels.contains(this))
        return false;

    // the script may still hold this panel
    Ptr keepAlive(this);
    // The message is sent while the panel is still in the list. The list may hold the last
    // reference apart from keepAlive, which carries the object to the end of this method.
    p->sendSubComponentChangeMessage(this, false, juce::sendNotificationAsync);
    p->childPanels.removeObject(this);
    parentPanel = nullptr;
    return true;
}

// Builds a new array on each call. Changing it in the script does not add or remove child panels;
// the entries themselves are the real panels.
juce::var ScriptingApi::Content::ScriptPanel::getChildPanelList() const
{
    juce::Array<juce::var> list;

    for (auto* child : childPanels)
        list.add(juce::var(child));

    return list;
}

juce::var ScriptingApi::Content::ScriptPanel::getParentPanel() const
{
    if (auto* p = parentPanel.get())
        return juce::var(p);

    return {};
}

// Images are stored under their pretty name, one entry for each. Loading the same reference again
// under the same name costs nothing, while a different reference replaces the image in its entry.
void ScriptingApi::Content::ScriptPanel::loadImage(const juce::String& imageName, const juce::String& prettyName)
{
    auto* sp = getScriptProcessor();
    auto* mc = sp != nullptr ? sp->getMainController() : nullptr;

    if (mc == nullptr)
        return;

    const PoolReference ref(mc, imageName, FileHandlerBase::Images);

    for (auto& entry : loadedImages)
    {
        if (entry.prettyName != prettyName)
            continue;

        if (!(entry.image.getReference() == ref))
            entry.image = mc->getExpansionHandler().loadImageReference(ref);

        return;
    }

    auto image = mc->getExpansionHandler().loadImageReference(ref);

    // A new entry is stored only for a valid image, so isImageLoaded stays false after a failed
    // first load.
    if (image.isValid())
        loadedImages.push_back({std::move(image), prettyName});
}

bool ScriptingApi::Content::ScriptPanel::isImageLoaded(const juce::String& prettyName) const
{
    return std::any_of(loadedImages.begin(), loadedImages.end(),
                       [&prettyName](const LoadedImage& e) { return e.prettyName == prettyName; });
}

// An unknown name and an entry without data both give a null juce::Image, which setImage checks
// before drawing.
juce::Image ScriptingApi::Content::ScriptPanel::getLoadedImage(const juce::String& prettyName) const
{
    for (const auto& entry : loadedImages)
    {
        if (entry.prettyName == prettyName)
        {
            if (auto* img = entry.image.getData())
                return *img;

            return {};
        }
    }

    return {};
}

// Shows a section of a loaded image in place of a paint routine, which suits filmstrips. One
// offset has to be 0: the section then spans the image in that direction, and its other side
// follows from the panel's aspect ratio. With both offsets different from 0 the section stays
// empty and no image is drawn.
void ScriptingApi::Content::ScriptPanel::setImage(const juce::String& prettyName, int xOffset, int yOffset)
{
    // Both steps are needed: clearing the routine stops jobs that are already queued, and the flag
    // makes later repaint() calls return early.
    paintRoutine = juce::var();
    fixedImage = true;

    const auto img = getLoadedImage(prettyName);
    const int w = StoredNumber::toInt(getPropertyValueAt(ScriptComponent::width));
    const int h = StoredNumber::toInt(getPropertyValueAt(ScriptComponent::height));
    const int iw = img.getWidth();
    const int ih = img.getHeight();
    juce::Rectangle<int> section;

    if (xOffset == 0 && w > 0)
    {
        // For a 100 by 400 strip on a 50 by 25 panel, the section is 100 * 25 / 50 = 50 high. An
        // offset of 380 is then limited to 400 - 50 = 350. The product is computed in 64 bits so
        // that large images do not overflow.
        const int ch = static_cast<int>(static_cast<juce::int64>(iw) * h / w);
        section = {0, juce::jmin(yOffset, ih - ch), iw, ch};
    }
    else if (yOffset == 0 && h > 0)
    {
        // The same calculation for a horizontal strip, with width and height exchanged.
        const int cw = static_cast<int>(static_cast<juce::int64>(ih) * w / h);
        section = {juce::jmin(xOffset, iw - cw), 0, cw, ih};
    }

    auto* handler = getDrawHandler();

    if (handler == nullptr)
        return;

    // This draws directly, without a job, because repaint() does nothing for a fixed image. The
    // flush at the end runs even if no draw action was added.
    handler->beginDrawing();

    if (img.isValid() && !section.isEmpty())
        handler->addDrawAction(new ScriptedDrawActions::drawImageWithin(
            img.getClippedImage(section), {0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h)},
            juce::RectanglePlacement(36)));

    handler->flush();
}

// Covers two kinds of children: named components placed below this panel in the property tree, and
// child panels the script added with addChildPanel.
void ScriptingApi::Content::ScriptPanel::repaintWithChildren()
{
    repaint();

    auto* c = getParentContent();

    if (c == nullptr)
        return;

    const auto own = getPropertyValueTree();

    for (int i = 0; i < c->getNumComponents(); ++i)
    {
        auto* panel = dynamic_cast<ScriptPanel*>(c->getComponent(i));

        // isAChildOf matches at any depth, so grandchildren are found in this one pass and a plain
        // repaint() is enough for them.
        if (panel != nullptr && panel != this && own.isValid() && panel->getPropertyValueTree().isAChildOf(own))
            panel->repaint();
    }

    // Child panels are kept in their own list, and each may have further ones, so this part
    // recurses.
    for (auto* child : childPanels)
        child->repaintWithChildren();
}

// Like showAsPopup with closeOthers set, but without triggering the asynchronous update.
void ScriptingApi::Content::ScriptPanel::openAsPopup()
{
    shownAsPopup = true;

    if (auto* c = getParentContent())
        c->addPanelPopup(this, true);

    repaintWithChildren();
}

void ScriptingApi::Content::ScriptPanel::showAsPopup(bool closeOthers)
{
    // Set before the repaint request, because isShowing() reads it. A popup panel that does not
    // count as showing would have its paint skipped.
    shownAsPopup = true;

    if (auto* c = getParentContent())
        c->addPanelPopup(this, closeOthers);

    repaintWithChildren();
    UpdateDispatcher::Listener::triggerAsyncUpdate();
}

void ScriptingApi::Content::ScriptPanel::closeAsPopup()
{
    // From here on a popup panel no longer counts as showing, so a paint job that runs later
    // leaves it alone.
    shownAsPopup = false;
    repaintWithChildren();
    UpdateDispatcher::Listener::triggerAsyncUpdate();
}

// An area that can't be read as a rectangle is raised as a script error by throwing the message as
// a juce::String. The data has already been stored at that point.
void ScriptingApi::Content::ScriptPanel::setPopupData(const juce::var& data, const juce::var& area)
{
    popupData = data;
    auto r = juce::Result::ok();
    popupArea = ScriptConversions::intRectangleFromVar(area, &r);

    if (r.failed())
        throw r.getErrorMessage();
}

//==============================================================================
ScriptingApi::Content::ScriptPanel::AnimationListener::~AnimationListener()
{
    // The panel's list holds weak references, so a listener that is deleted without detaching
    // turns into a null entry, which the loops skip.
    masterReference.clear();
}

void ScriptingApi::Content::ScriptPanel::attachAnimationListener(AnimationListener* l)
{
    // Attaching twice leaves one entry, so a listener is told once for each change.
    animationListeners.addIfNotAlreadyThere(l);
}

void ScriptingApi::Content::ScriptPanel::detachAnimationListener(AnimationListener* l)
{
    animationListeners.removeAllInstancesOf(l);
}

bool ScriptingApi::Content::ScriptPanel::isAnimationActive() const
{
    // An animation object can exist without usable data, so both conditions are needed.
    return animation != nullptr && animation->isValid();
}

void ScriptingApi::Content::ScriptPanel::flushDrawHandler()
{
    if (auto* h = getDrawHandler())
        h->flush();
}

// Loads an animation from its data, or removes the current one when the string is empty. Listeners
// are told in both cases, after the new state is complete.
void ScriptingApi::Content::ScriptPanel::setAnimation(const juce::String& data)
{
    auto* sp = getScriptProcessor();
    auto* mc = sp != nullptr ? sp->getMainController() : nullptr;

    if (data.isNotEmpty() && mc != nullptr)
    {
        animation = std::make_unique<RLottieAnimation>(mc->getRLottieManager(), data);
        animation->setScaleFactor(2.0f);
        animation->setSize(StoredNumber::toInt(getPropertyValueAt(ScriptComponent::width)),
                           StoredNumber::toInt(getPropertyValueAt(ScriptComponent::height)));
    }
    else
        animation.reset();

    if (animation != nullptr)
    {
        // The frame is set before the data is refreshed, so the script object reports frame 0 of
        // the new animation.
        animation->setFrame(0);
        refreshAnimationData();
        flushDrawHandler();
    }

    for (const auto& l : juce::Array<juce::WeakReference<AnimationListener>>(animationListeners))
        if (auto* listener = l.get())
            listener->animationReplaced();
}

// Without an animation the call is ignored. Otherwise the order matters: set the frame, update the
// data the script sees, then flush so the new frame is shown.
void ScriptingApi::Content::ScriptPanel::setAnimationFrame(int frame)
{
    if (animation == nullptr)
        return;

    animation->setFrame(frame);
    refreshAnimationData();
    flushDrawHandler();
}

juce::var ScriptingApi::Content::ScriptPanel::getAnimationData()
{
    // Refreshed on each request, so the values are current even after the animation was removed.
    refreshAnimationData();
    return animationData;
}

// Writes into the same object each time, so a script that kept the result of getAnimationData sees
// later changes without asking again. Without an animation, active is false and the numbers are
// zero.
void ScriptingApi::Content::ScriptPanel::refreshAnimationData()
{
    auto* obj = animationData.getDynamicObject();

    if (obj == nullptr)
    {
        obj = new juce::DynamicObject();
        animationData = juce::var(obj);
    }

    const auto* a = animation.get();
    obj->setProperty("active", isAnimationActive());
    obj->setProperty("currentFrame", a != nullptr ? a->getCurrentFrame() : 0);
    obj->setProperty("numFrames", a != nullptr ? a->getNumFrames() : 0);
    obj->setProperty("frameRate", a != nullptr ? a->getFrameRate() : 0.0);
}

} // namespace runa
