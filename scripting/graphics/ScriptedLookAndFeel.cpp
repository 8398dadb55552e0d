/*
 * Keeps the functions a script registers for drawing interface elements and runs them to record
 * draw actions, which are then replayed onto a juce::Graphics. callWithGraphics looks the function
 * up by name, takes the GraphicsObject cached for that component and function, runs the script on
 * it and replays the result; callDefinedFunction runs a function for its return value instead.
 * Both take the script lock first and then only try the compile lock, while functionLock is
 * innermost and held briefly around the function table. Style sheet changes take the compile lock
 * for writing, since they drop the cached graphics and swap the parsed CSS. The fonts, images and
 * style sheet properties set by the script are kept alongside.
 */
#include "scripting/graphics/ScriptedLookAndFeel.h"
#include "css/Parser.h"
#include "scripting/graphics/ScriptedLookAndFeelLaf.h"

#include "core/util/FloatSanitizers.h"
#include "frontend/LockHelpers.h"
#include "frontend/MainController.h"
#include "resources/dialogs/DialogUtilities.h"
#include "resources/expansions/ExpansionHandler.h"
#include "scripting/graphics/PathObject.h"
#include "scripting/graphics/ScriptConversions.h"
#include "scripting/interpreter/RunaJavascriptEngine.h"
#include "scripting/objects/JavascriptProcessor.h"
#include "scripting/objects/JavascriptThreadPool.h"
#include "scripting/objects/ProcessorWithScriptingContent.h"
#include "scripting/objects/WeakCallbackHolder.h"
#include "ui/floating_tiles/FloatingTile.h"
#include "ui/floating_tiles/FloatingTileContent.h"
#include "ui/floating_tiles/PanelWithProcessorConnection.h"

namespace runa
{

namespace scripted_laf_cpp
{

using SLAF = ScriptingObjects::ScriptedLookAndFeel;

// Gives the wrappers below their typed object. The cast is unchecked, so a wrapper may only be
// registered by a ScriptedLookAndFeel, as the constructor does.
SLAF& self(ApiClass* o)
{
    return *static_cast<SLAF*>(o);
}

// clang-format off
juce::var registerFunction(ApiClass* o, juce::var n, juce::var f) { self(o).registerFunction(n, f); return {}; }
juce::var setGlobalFont(ApiClass* o, juce::var n, juce::var s) { self(o).setGlobalFont(n.toString(), static_cast<float>(static_cast<double>(s))); return {}; }
juce::var loadImage(ApiClass* o, juce::var f, juce::var n) { self(o).loadImage(f.toString(), n.toString()); return {}; }
juce::var unloadAllImages(ApiClass* o) { self(o).unloadAllImages(); return {}; }
// The one wrapper here that hands a value back; the others return an empty var.
juce::var isImageLoaded(ApiClass* o, juce::var n) { return self(o).isImageLoaded(n.toString()); }
juce::var setInlineStyleSheet(ApiClass* o, juce::var c) { self(o).setInlineStyleSheet(c.toString()); return {}; }
juce::var setStyleSheet(ApiClass* o, juce::var f) { self(o).setStyleSheet(f.toString()); return {}; }
// The value goes on as a var, not as text, because a path property needs the object behind it.
juce::var setStyleSheetProperty(ApiClass* o, juce::var id, juce::var v, juce::var t) { self(o).setStyleSheetProperty(id.toString(), v, t.toString()); return {}; }
// clang-format on

bool isCallable(const juce::var& f)
{
    // An empty var or a plain value has no object, and dynamic_cast of null gives null, so both
    // count as not callable.
    return dynamic_cast<WeakCallbackHolder::CallableObject*>(f.getObject()) != nullptr;
}

} // namespace scripted_laf_cpp

// The function table exists from the start, because registerFunction stores nothing when functions
// holds no dynamic object. A null processor is accepted: the object then has no main controller
// and no engine.
ScriptingObjects::ScriptedLookAndFeel::ScriptedLookAndFeel(ProcessorWithScriptingContent* p, bool shouldBeGlobal)
    : ConstScriptingObject(p, 0), ControlledObject(p != nullptr ? p->getMainController() : nullptr),
      functions(new juce::DynamicObject()), isGlobal(shouldBeGlobal)
{
    namespace W = scripted_laf_cpp;

    addFunction(RUNA_API_NAME("registerFunction"), W::registerFunction);
    addFunction(RUNA_API_NAME("setGlobalFont"), W::setGlobalFont);
    addFunction(RUNA_API_NAME("loadImage"), W::loadImage);
    addFunction(RUNA_API_NAME("unloadAllImages"), W::unloadAllImages);
    addFunction(RUNA_API_NAME("isImageLoaded"), W::isImageLoaded);
    addFunction(RUNA_API_NAME("setInlineStyleSheet"), W::setInlineStyleSheet);
    addFunction(RUNA_API_NAME("setStyleSheet"), W::setStyleSheet);
    addFunction(RUNA_API_NAME("setStyleSheetProperty"), W::setStyleSheetProperty);

    // Remembers the engine that is current at construction. The call methods compare it with the
    // processor's engine at call time, so functions are not run on an engine that has replaced it.
    if (auto* jp = dynamic_cast<JavascriptProcessor*>(p))
        engine = jp->getScriptEngine();

    if (isGlobal && getMainController() != nullptr)
        getMainController()->setCurrentScriptLookAndFeel(this);
}

// Empties the shared state under the compile lock, so a script call holding that lock for reading
// finishes first. The compile lock is taken before functionLock, the same order as in the call
// methods.
ScriptingObjects::ScriptedLookAndFeel::~ScriptedLookAndFeel()
{
    {
        // Held by pointer because the lock is optional: without a main controller there is no
        // compile lock, and the clean-up runs all the same.
        std::unique_ptr<ReadWriteSpinLock::ScopedWriteLock> sl;

        if (auto* l = getCompileLock())
            sl = std::make_unique<ReadWriteSpinLock::ScopedWriteLock>(*l);

        {
            const juce::SpinLock::ScopedLockType fl(functionLock);
            // An empty var in place of the table makes later lookups return nothing and later
            // registrations store nothing.
            functions = juce::var();
            retiredFunctions.clear();
        }

        graphicsCache.clear();
        loadedImages.clear();
    }

    // Turns the remaining weak references to this object null before its members are destroyed.
    masterReference.clear();
}

// Tries the main controller's own typeface first and otherwise asks JUCE for Lato in bold by name,
// at a height of 14 either way. Accepts a null controller.
juce::Font ScriptingObjects::ScriptedLookAndFeel::getDefaultFont(const MainController* mc)
{
    if (mc != nullptr)
        if (auto typeface = mc->getFont("Lato Bold"))
            return juce::Font(typeface).withHeight(14.0f);

    return juce::Font("Lato", 14.0f, juce::Font::bold);
}

// Chooses the scripted look only while the controller's current look and feel is a
// ScriptedLookAndFeel; a null controller or another class gets the standard alert window look. The
// caller owns the returned object.
juce::LookAndFeel* ScriptingObjects::ScriptedLookAndFeel::createAlertWindowLookAndFeel(MainController* mc)
{
    if (mc != nullptr && dynamic_cast<ScriptedLookAndFeel*>(mc->getCurrentScriptLookAndFeel()) != nullptr)
        return new Laf(mc);

    return new AlertWindowLookAndFeel();
}

std::unique_ptr<juce::LookAndFeel> ScriptingObjects::ScriptedLookAndFeel::createGlobalLookAndFeel(MainController& mc)
{
    return std::make_unique<Laf>(&mc);
}

// Null without a main controller. The destructor and applyStyleSheetCode then carry on unlocked,
// callWithGraphics skips the script and only replays, and callDefinedFunction returns an empty
// var.
ReadWriteSpinLock* ScriptingObjects::ScriptedLookAndFeel::getCompileLock() const
{
    auto* mc = const_cast<ScriptedLookAndFeel*>(this)->getMainController();
    return mc != nullptr ? &mc->getJavascriptThreadPool().getDrawLock() : nullptr;
}

int ScriptingObjects::ScriptedLookAndFeel::debugChildCount() const
{
    const juce::SpinLock::ScopedLockType fl(functionLock);

    if (auto* o = functions.getDynamicObject())
        return o->getProperties().size();

    return 0;
}

std::shared_ptr<DebugInformationBase> ScriptingObjects::ScriptedLookAndFeel::debugChildAt(int) const
{
    return {};
}

// Any non-empty name is accepted and nothing is checked against getAllFunctionNames. Values that
// are not callable and empty names are ignored without an error. Registering drawComboBox twice
// leaves the second function in the table and moves the first to retiredFunctions.
void ScriptingObjects::ScriptedLookAndFeel::registerFunction(const juce::var& functionName, const juce::var& function)
{
    const auto name = functionName.toString();

    if (!scripted_laf_cpp::isCallable(function) || name.isEmpty())
        return;

    addCallbackFunction(function);

    // Taken only after the checks and addCallbackFunction, so the spin lock covers just the table
    // update.
    const juce::SpinLock::ScopedLockType fl(functionLock);

    if (auto* o = functions.getDynamicObject())
    {
        // the painting thread may hold the old one: it is released later under the script lock
        const juce::Identifier id(name);

        if (o->hasProperty(id))
            retiredFunctions.add(o->getProperty(id));

        o->setProperty(id, function);
    }
}

// Returns a var of its own rather than a reference into the table, so the function stays alive for
// the caller even if registerFunction replaces it once the lock is released. A missing name gives
// an empty var.
juce::var ScriptingObjects::ScriptedLookAndFeel::getFunction(const juce::Identifier& name) const
{
    const juce::SpinLock::ScopedLockType fl(functionLock);

    if (auto* o = functions.getDynamicObject())
        return o->getProperty(name);

    return {};
}

bool ScriptingObjects::ScriptedLookAndFeel::hasFunction(const juce::Identifier& functionName) const
{
    return scripted_laf_cpp::isCallable(getFunction(functionName));
}

void ScriptingObjects::ScriptedLookAndFeel::setGlobalFont(const juce::String& fontName, float fontSize)
{
    auto* mc = getMainController();
    auto f =
        mc != nullptr ? mc->getFontFromString(fontName, fontSize) : juce::Font(fontName, fontSize, juce::Font::plain);

    // The font is built before the lock is taken, so getGlobalFont on another thread waits for no
    // more than an assignment.
    const std::lock_guard<std::mutex> sl(globalFontLock);
    globalFont = f;
}

// Returns a copy, since a reference could change under the caller after the lock is released. If
// setGlobalFont ran first, the default font is never created here.
juce::Font ScriptingObjects::ScriptedLookAndFeel::getGlobalFont() const
{
    const std::lock_guard<std::mutex> sl(globalFontLock);

    // the default font's typeface is made only once something draws with it
    if (!globalFont.has_value())
        globalFont = getDefaultFont(getMainController());

    return *globalFont;
}

// Images are keyed by their pretty name. A name already in the list has its image swapped in
// place, so names stay unique; a new name is added only when its image is valid, and is reported
// as an error otherwise.
void ScriptingObjects::ScriptedLookAndFeel::loadImage(const juce::String& imageFile, const juce::String& prettyName)
{
    auto* mc = getMainController();

    if (mc == nullptr)
        return;

    const PoolReference ref(mc, imageFile, FileHandlerBase::Images);

    for (auto& e : loadedImages)
    {
        if (e.prettyName == prettyName)
        {
            // The same file under the same name is already loaded, so repeating the call on a
            // recompile costs no second load.
            if (e.image.getReference() == ref)
                return;

            e.image = mc->getExpansionHandler().loadImageReference(ref);
            return;
        }
    }

    auto img = mc->getExpansionHandler().loadImageReference(ref);

    if (img.isValid())
        loadedImages.add({img, prettyName});
    else
        reportObjectError(this, "Image " + imageFile + " not found. ");
}

void ScriptingObjects::ScriptedLookAndFeel::unloadAllImages()
{
    loadedImages.clear();
}

bool ScriptingObjects::ScriptedLookAndFeel::isImageLoaded(const juce::String& prettyName) const
{
    for (const auto& e : loadedImages)
        if (e.prettyName == prettyName)
            return true;

    return false;
}

// Gives a null image both for an unknown name and for an entry without data, so callers must test
// the result. The returned juce::Image shares its pixels with the pooled one.
juce::Image ScriptingObjects::ScriptedLookAndFeel::getLoadedImage(const juce::String& prettyName) const
{
    for (const auto& e : loadedImages)
        if (e.prettyName == prettyName)
        {
            if (auto* img = e.image.getData())
                return *img;

            return {};
        }

    return {};
}

void ScriptingObjects::ScriptedLookAndFeel::setInlineStyleSheet(const juce::String& code)
{
    // The name follows from the content, so equal code gets an equal name. The unsigned cast keeps
    // a minus sign out of it: a hash of -1 would give inline_18446744073709551615.
    styleSheetName = "inline_" + juce::String(static_cast<juce::uint64>(code.hashCode64()));
    applyStyleSheetCode(code);
}

void ScriptingObjects::ScriptedLookAndFeel::setStyleSheet(const juce::String& fileName)
{
    styleSheetName = fileName;

    if (!fileName.endsWith(".css"))
        reportObjectError(this, "the file must have the .css extension.");

    // Stays empty when no script file matches. The empty text is still applied below, so the
    // previous style sheet does not stay active.
    juce::String code;

    if (auto* mc = getMainController())
    {
        // For example, {DEVICE}/main.css is looked up as Desktop/main.css, while styleSheetName
        // keeps the text as the script wrote it.
        const auto wanted = fileName.replace("{DEVICE}", "Desktop");

        // Only the stored names have their backslashes turned round: a stored ui\main.css matches
        // a requested ui/main.css, so the script has to use forward slashes.
        for (const auto& child : mc->getExternalScriptData())
            if (child.getProperty("FileName").toString().replaceCharacter('\\', '/') == wanted)
            {
                code = child.getProperty("Content").toString();
                break;
            }
    }

    applyStyleSheetCode(code);
}

void ScriptingObjects::ScriptedLookAndFeel::applyStyleSheetCode(const juce::String& code)
{
    styleSheetCode = code;

    // a failed parse still gives what it could read
    simple_css::Parser parser(code);
    // Parsing works on local data and comes before the lock, so drawing is blocked only for the
    // swap below.
    parser.parse();

    std::unique_ptr<ReadWriteSpinLock::ScopedWriteLock> sl;

    if (auto* l = getCompileLock())
        sl = std::make_unique<ReadWriteSpinLock::ScopedWriteLock>(*l);

    // Cleared together with the CSS swap, so the next draw starts with new GraphicsObjects instead
    // of actions recorded under the old sheet. A draw in progress keeps its own object alive
    // through its var.
    graphicsCache.clear();
    css = parser.getCSSValues();
}

// Converts colours and paths to text for the CSS side. Any other type, and a path value that is
// not a PathObject, is stored unchanged.
void ScriptingObjects::ScriptedLookAndFeel::setStyleSheetProperty(const juce::String& variableId,
                                                                  const juce::var& value, const juce::String& type)
{
    juce::var converted = value;

    if (type == "color")
    {
        // Alpha comes first in the text: the colour 0xff336699 is stored as #FF336699.
        converted = "#" + juce::Colour(ScriptConversions::colourFromVar(value)).toDisplayString(true).toUpperCase();
    }
    else if (type == "path")
    {
        if (auto* po = dynamic_cast<PathObject*>(value.getObject()))
            converted = po->toBase64();
    }

    // A juce::Identifier must not be empty, so an empty variable name is dropped before one is
    // made.
    if (variableId.isNotEmpty())
        additionalProperties.setProperty(juce::Identifier(variableId), converted, nullptr);
}

// Finds or creates the GraphicsObject for one pair of component and function, so two buttons drawn
// by the same function keep separate recordings. The cache holds the object; a caller that uses it
// beyond the next cache change must hold its own reference.
ScriptingObjects::GraphicsObject*
ScriptingObjects::ScriptedLookAndFeel::getGraphics(const juce::Identifier& functionName, juce::Component* c)
{
    // entries of deleted components go, so a reused address starts afresh
    for (int i = graphicsCache.size(); --i >= 0;)
    {
        const auto& e = graphicsCache.getReference(i);

        // A null component is a valid key, used for draws without one, so only entries that once
        // had a component can go stale. The raw pointer serves for comparison; alive tells whether
        // the component still exists.
        if (e.component != nullptr && e.alive.getComponent() == nullptr)
            graphicsCache.remove(i);
    }

    for (auto& e : graphicsCache)
        if (e.component == c && e.functionName == functionName)
            return e.g.get();

    GraphicsEntry e;
    e.g = new GraphicsObject(getScriptProcessor(), this);
    e.functionName = functionName;
    e.component = c;
    e.alive = c;
    graphicsCache.add(e);
    return e.g.get();
}

// Returns false, with nothing drawn, after an earlier script error or when the function is not
// registered. Otherwise it returns true, even if the script could not run this time: a busy lock
// or a replaced engine only means that the previously flushed actions are replayed.
bool ScriptingObjects::ScriptedLookAndFeel::callWithGraphics(juce::Graphics& g, const juce::Identifier& functionName,
                                                             juce::var argumentObject, juce::Component* c)
{
    if (lastError.isNotEmpty())
        return false;

    if (!hasFunction(functionName))
        return false;

    auto* graphics = getGraphics(functionName, c);
    // Holds a reference until the replay below is over, because clearing graphicsCache on another
    // thread would otherwise delete the object in use.
    juce::var graphicsVar(graphics);
    auto* compileLock = getCompileLock();

    if (compileLock != nullptr)
    {
        // the script lock first, as every script run takes it (nothing that
        // holds it waits for the message thread); then one try of the compile lock
        const LockHelpers::SafeLock scriptLock(getMainController(), LockHelpers::Type::ScriptLock);
        const ReadWriteSpinLock::ScopedTryReadLock sl(*compileLock);
        RunaJavascriptEngine* currentEngine = nullptr;

        // read only under both locks: a compile replaces the engine
        if (scriptLock.isOwnedByCaller() && sl.isLocked())
            if (auto* jp = dynamic_cast<JavascriptProcessor*>(getScriptProcessor()))
                currentEngine = jp->getScriptEngine();

        // The null test is needed on its own: currentEngine is also null when a lock was not
        // obtained, and that must not count as a match with an empty engine.
        if (currentEngine != nullptr && currentEngine == engine.get())
        {
            if (auto* obj = argumentObject.getDynamicObject(); obj != nullptr && c != nullptr)
            {
                if (auto* parentComponent = c->getParentComponent())
                    obj->setProperty("parentName", parentComponent->getName());

                // Copies the component's properties into the argument object so the script can
                // read them. Values the caller already set win: if obj has a text property, the
                // component's text is skipped.
                const auto& props = c->getProperties();

                for (int i = 0; i < props.size(); ++i)
                {
                    const auto name = props.getName(i);

                    // JUCE keeps the component's colours as "jcclr_..." properties
                    if (!name.toString().startsWith("jcclr") && !obj->hasProperty(name))
                        obj->setProperty(name, props.getValueAt(i));
                }
            }

            lastError = {};
            // NativeFunctionArgs keeps only a pointer to this array, so it has to outlive the
            // call. The script receives the graphics object first and the argument object second.
            juce::var args[2] = {graphicsVar, argumentObject};
            auto r = juce::Result::ok();
            auto f = getFunction(functionName);

            try
            {
                // Errors come back in two ways, as a failed result or as a thrown juce::String;
                // both end up in r, so the code after the try block handles a single case.
                currentEngine->callFunctionObject(f, juce::var::NativeFunctionArgs(juce::var(this), args, 2), &r);
            }
            catch (const juce::String& message)
            {
                r = juce::Result::fail(message.isEmpty() ? juce::String("error") : message);
            }

            // An empty lastError means no error, so a failure without a message is stored as the
            // word error. On failure nothing is flushed and the replay uses the earlier actions.
            if (r.failed())
                lastError = r.getErrorMessage().isEmpty() ? juce::String("error") : r.getErrorMessage();
            else
                graphics->getDrawHandler().flush();

            // replaced functions die here, under the script lock
            f = juce::var();
            // Declared outside the inner block so the functions are destroyed after functionLock
            // is released, yet before the script lock is. Destroying them inside would run their
            // clean-up under a spin lock.
            juce::Array<juce::var> retired;

            {
                const juce::SpinLock::ScopedLockType fl(functionLock);
                retired.swapWith(retiredFunctions);
            }
        }
    }

    // Both locks are released by now, so the replay, which can take long, does not hold up scripts
    // or a compile.
    DrawActions::Handler::Iterator it(&graphics->getDrawHandler());

    if (c != nullptr)
    {
        it.render(g, c);
    }
    else
    {
        while (auto* a = it.getNextAction())
            a->perform(g);
    }

    return true;
}

// Runs a function for its result and draws nothing. Every failure gives an empty var: an unknown
// name, a busy lock, another engine or a script error. Unlike callWithGraphics it leaves lastError
// alone, so a function that fails here is tried again on the next call.
juce::var ScriptingObjects::ScriptedLookAndFeel::callDefinedFunction(const juce::Identifier& functionName,
                                                                     juce::var* args, int numArgs)
{
    const auto f = getFunction(functionName);

    if (!scripted_laf_cpp::isCallable(f))
        return {};

    auto* compileLock = getCompileLock();

    if (compileLock == nullptr)
        return {};

    // the same order as the draw calls: a compile may hold the compile lock
    // while it waits for the script lock, so the compile lock is only tried
    const LockHelpers::SafeLock scriptLock(getMainController(), LockHelpers::Type::ScriptLock);
    const ReadWriteSpinLock::ScopedTryReadLock sl(*compileLock);

    // Both locks must be held before the processor is asked for its engine, because a compile may
    // replace it.
    if (!scriptLock.isOwnedByCaller() || !sl.isLocked())
        return {};

    auto* jp = dynamic_cast<JavascriptProcessor*>(getScriptProcessor());
    auto* currentEngine = jp != nullptr ? jp->getScriptEngine() : nullptr;

    if (currentEngine == nullptr || currentEngine != engine.get())
        return {};

    try
    {
        auto r = juce::Result::ok();
        auto v =
            currentEngine->callFunctionObject(f, juce::var::NativeFunctionArgs(juce::var(this), args, numArgs), &r);
        // A value that comes with a failed result is discarded, so the caller never sees a partial
        // one.
        return r.wasOk() ? v : juce::var();
    }
    catch (const juce::String&)
    {
        return {};
    }
}

// The list is built on the first call and lives until the program ends, so callers may keep the
// reference.
const juce::StringArray& ScriptingObjects::ScriptedLookAndFeel::getAllFunctionNames()
{
    static const juce::StringArray names{"drawAlertWindow",
                                         "getAlertWindowMarkdownStyleData",
                                         "drawAlertWindowIcon",
                                         "drawPopupMenuBackground",
                                         "drawPopupMenuItem",
                                         "drawToggleButton",
                                         "drawRotarySlider",
                                         "drawLinearSlider",
                                         "drawDialogButton",
                                         "drawComboBox",
                                         "drawNumberTag",
                                         "createPresetBrowserIcons",
                                         "drawPresetBrowserBackground",
                                         "drawPresetBrowserDialog",
                                         "drawPresetBrowserColumnBackground",
                                         "drawPresetBrowserListItem",
                                         "drawPresetBrowserSearchBar",
                                         "drawPresetBrowserTag",
                                         "drawWavetableBackground",
                                         "drawWavetablePath",
                                         "drawTableBackground",
                                         "drawTablePath",
                                         "drawTablePoint",
                                         "drawTableRuler",
                                         "drawScrollbar",
                                         "drawMidiDropper",
                                         "drawThumbnailBackground",
                                         "drawThumbnailText",
                                         "drawThumbnailPath",
                                         "drawThumbnailRange",
                                         "drawThumbnailRuler",
                                         "getThumbnailRenderOptions",
                                         "drawAhdsrBackground",
                                         "drawAhdsrBall",
                                         "drawAhdsrPath",
                                         "drawKeyboardBackground",
                                         "drawWhiteNote",
                                         "drawBlackNote",
                                         "drawSliderPackBackground",
                                         "drawSliderPackFlashOverlay",
                                         "drawSliderPackRightClickLine",
                                         "drawSliderPackTextPopup",
                                         "getIdealPopupMenuItemSize",
                                         "drawTableRowBackground",
                                         "drawTableCell",
                                         "drawTableHeaderBackground",
                                         "drawTableHeaderColumn",
                                         "drawFilterDragHandle",
                                         "drawFilterBackground",
                                         "drawFilterPath",
                                         "drawFilterGridLines",
                                         "drawAnalyserBackground",
                                         "drawAnalyserPath",
                                         "drawAnalyserGrid",
                                         "drawMatrixPeakMeter"};
    return names;
}

//==============================================================================
ScriptingObjects::ScriptedLookAndFeel::LafBase::~LafBase() = default;

// Asks for the current ScriptedLookAndFeel on each call instead of keeping it, so a change of look
// and feel takes effect at once. With none set, no function counts as defined.
bool ScriptingObjects::ScriptedLookAndFeel::LafBase::functionDefined(const juce::Identifier& name) const
{
    if (auto* owner = getScriptedLookAndFeel())
        return owner->hasFunction(name);

    return false;
}

} // namespace runa
