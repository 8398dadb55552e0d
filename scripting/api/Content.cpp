/*
 * Holds a script interface's components: makes them, ties each to a node of a property tree, saves
 * and restores their values, and answers requests about screen, mouse, keys and drags. A script
 * call enters a static Wrapper function that reads its arguments by position and calls the Content
 * method. Scripts add components singly until endInitialization; recreateComponentsFromTree
 * instead makes them all from the installed tree. A component's place in the list also serves as
 * its parameter index, so order matters. Display and mouse data cross from the message thread
 * through locked snapshots.
 */
#include "scripting/api/Content.h"

#include "core/util/IdentifierCache.h"
#include "scripting/api/ScriptFile.h"
#include "scripting/components/ScriptComponent.h"
#include "scripting/graphics/MarkdownObject.h"
#include "scripting/graphics/PathObject.h"
#include "scripting/graphics/SVGObject.h"
#include "scripting/graphics/ScriptConversions.h"
#include "scripting/graphics/ScriptShader.h"
#include "scripting/graphics/ScriptedLookAndFeel.h"

#include "core/platform/Platform.h"
#include "core/util/FloatSanitizers.h"
#include "core/util/RegexSearch.h"
#include "frontend/KillStateHandler.h"
#include "frontend/MacroControlBroadcaster.h"
#include "frontend/MainController.h"
#include "modules/core/Processor.h"
#include "modules/synth/ModulatorSynthChain.h"
#include "resources/files/FrontendHandler.h"
#include "resources/presets/UserPresetHelpers.h"
#include "resources/support/XmlFileReader.h"
#include "scripting/components/ScriptAudioWaveform.h"
#include "scripting/components/ScriptButton.h"
#include "scripting/components/ScriptComboBox.h"
#include "scripting/components/ScriptFloatingTile.h"
#include "scripting/components/ScriptImage.h"
#include "scripting/components/ScriptLabel.h"
#include "scripting/components/ScriptMultipageDialog.h"
#include "scripting/components/ScriptPanel.h"
#include "scripting/components/ScriptSlider.h"
#include "scripting/components/ScriptSliderPack.h"
#include "scripting/components/ScriptTable.h"
#include "scripting/components/ScriptWebView.h"
#include "scripting/components/ScriptedViewport.h"
#include "scripting/interpreter/JsonReader.h"
#include "scripting/interpreter/RunaJavascriptEngine.h"
#include "scripting/interpreter/VarKind.h"
#include "scripting/modules/JavascriptMidiProcessor.h"
#include "scripting/objects/JavascriptProcessor.h"
#include "scripting/objects/ProcessorWithScriptingContent.h"
#include "scripting/objects/ScriptComponentEditBroadcaster.h"
#include "scripting/wrappers/TextInputData.h"

#include <atomic>
#include <cmath>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace runa
{

namespace content_cpp
{

using Content = ScriptingApi::Content;
using Component = ScriptingApi::Content::ScriptComponent;

// The cast holds because Content's constructor is what registers the functions that call this.
Content& content(ApiClass* o)
{
    return *static_cast<Content*>(o);
}

// The common end of the add functions. An empty name returns a void value before a
// juce::Identifier is made of it, since an identifier may not be empty. A refused component gives
// a void value too, so a script can test the result.
juce::var add(ApiClass* o, const char* type, const juce::var& n, const juce::var& x, const juce::var& y)
{
    const auto name = n.toString();

    if (name.isEmpty())
        return {};

    if (auto* c = content(o).addComponent(type, juce::Identifier(name), VarKind::toInt(x), VarKind::toInt(y)))
        return juce::var(c);

    return {};
}

// The properties sanitiseNumberProperties turns into finite numbers; one not listed keeps its
// stored form. Identifiers heed case, which is why "fontSize" and "FontSize" both stand here.
const char* const numericProperties[] = {"x",
                                         "y",
                                         "width",
                                         "height",
                                         "min",
                                         "max",
                                         "stepSize",
                                         "middlePosition",
                                         "defaultValue",
                                         "numStrips",
                                         "scaleFactor",
                                         "mouseSensitivity",
                                         "radioGroup",
                                         "fontSize",
                                         "FontSize",
                                         "sliderAmount",
                                         "alpha",
                                         "offset",
                                         "scale",
                                         "borderSize",
                                         "borderRadius"};

/** The display data the message thread last saw; read without waiting. */
struct DisplaySnapshot
{
    // Guards both rectangles. Holders just copy a few integers, so a spinning reader waits very
    // briefly.
    juce::SpinLock lock;
    // Until the message thread has stored a real display, readers get a 1920 by 1080 area at the
    // origin.
    juce::Rectangle<int> totalArea{0, 0, 1920, 1080};
    juce::Rectangle<int> userArea{0, 0, 1920, 1080};

    // A function-local static: C++ makes it once, on first use, even when several threads arrive
    // together. All Content objects in the process share it.
    static DisplaySnapshot& get()
    {
        static DisplaySnapshot s;
        return s;
    }
};

/** Reads whether juce::Desktop exists without creating it. Creating it starts
    the desktop's theme check (a child process on Linux), which an instance
    without a window must not pay for. */
template <juce::Desktop** Slot>
struct DesktopSlotReader
{
    // Defined as a friend inside the template, so each instantiation defines desktopExists in the
    // surrounding namespace with its Slot built in. A second instantiation would therefore define
    // the function twice.
    friend bool desktopExists() noexcept { return *Slot != nullptr; }
};

// A friend defined inside a class is invisible to ordinary lookup, and without arguments nothing
// else would find it; this declaration makes it callable.
bool desktopExists() noexcept;
// The language does not apply access checks to the names in an explicit instantiation, so the
// private static pointer can be named here and nowhere else.
template struct DesktopSlotReader<&juce::Desktop::instance>;

/** What the mouse points at, as the message thread last saw it: components
    and the mouse source belong to that thread, so the script thread reads
    this copy and asks the message thread to refresh it, never waiting. */
struct MouseSnapshot
{
    // Guards the three plain fields below; refreshPending is atomic and is used without it.
    juce::SpinLock lock;
    juce::String componentId;
    juce::String tooltip;
    int buttons = 0; // 1 left, 2 right
    // True while a refresh is queued, so a script polling the mouse in a loop puts one message in
    // the queue, not one per call.
    std::atomic<bool> refreshPending{false};

    static MouseSnapshot& get()
    {
        static MouseSnapshot s;
        return s;
    }

    // Has to run on the message thread, since it asks JUCE for live components.
    void refresh()
    {
        // no desktop, no window on screen: the mouse is over none of ours
        if (!desktopExists())
        {
            const juce::SpinLock::ScopedLockType sl(lock);
            componentId = {};
            tooltip = {};
            buttons = 0;
            return;
        }

        // Everything is gathered into locals before the lock is taken: getTooltip may run
        // arbitrary component code, which must not happen while a script thread spins on the lock.
        const auto source = juce::Desktop::getInstance().getMainMouseSource();
        auto* c = source.getComponentUnderMouse();
        const auto mods = source.getCurrentModifiers();
        // A dynamic_cast of null gives null, so an empty spot needs no test of its own. Just the
        // component directly under the mouse is asked, not its parents.
        auto* tc = dynamic_cast<juce::TooltipClient*>(c);

        const juce::SpinLock::ScopedLockType sl(lock);
        componentId = c != nullptr ? c->getComponentID() : juce::String();
        tooltip = tc != nullptr ? tc->getTooltip() : juce::String();
        // With both buttons down the left one wins and the result is 1.
        buttons = mods.isLeftButtonDown() ? 1 : (mods.isRightButtonDown() ? 2 : 0);
    }

    /** The snapshot, fresh on the message thread; elsewhere the last one,
        with a refresh posted for the next read. */
    template <typename Reader>
    auto read(Reader&& reader)
    {
        // Without a message manager there is nobody to refresh the data, so the last snapshot is
        // returned.
        auto* mm = juce::MessageManager::getInstanceWithoutCreating();

        // exchange returns the former flag, so of several threads reading at once just the one
        // that changes it from false to true posts a message.
        if (mm != nullptr && mm->isThisTheMessageThread())
            refresh();
        else if (mm != nullptr && !refreshPending.exchange(true))
            juce::MessageManager::callAsync(
                []
                {
                    auto& s = get();
                    // Cleared before the refresh: a read that arrives while the refresh runs can
                    // then queue another one, and its request isn't lost.
                    s.refreshPending = false;
                    s.refresh();
                });

        // The reader runs with the lock held, so it should do no more than copy a field. The
        // result is returned by value and stays valid after the lock is released.
        const juce::SpinLock::ScopedLockType sl(lock);
        return reader(*this);
    }
};

// The order is x, y, width, height: a display of 1920 by 1080 at the origin gives [0, 0, 1920,
// 1080].
juce::var rectangleToVar(juce::Rectangle<int> r)
{
    return juce::Array<juce::var>{r.getX(), r.getY(), r.getWidth(), r.getHeight()};
}

/** A preset file's root element, or null for a file the checked reader refuses. */
std::unique_ptr<juce::XmlElement> readPresetXml(const juce::File& f)
{
    // The reason for a refusal is dropped here; the caller sees null and words its own message
    // with the file's path.
    juce::String error;
    return XmlFileReader::read(f, error);
}

using ControlIndex = std::unordered_map<juce::String, juce::ValueTree>;

/** The first child of each "id": restores look each component up once. */
ControlIndex indexControls(const juce::ValueTree& v)
{
    static const juce::Identifier idProperty("id");
    ControlIndex index;

    // emplace leaves an existing key alone, which is what makes the first of several children with
    // one id win. The stored trees are handles to the same nodes, not copies.
    for (const auto& child : v)
        index.emplace(child.getProperty(idProperty).toString(), child);

    return index;
}

// A name without an entry gives an invalid tree, which callers test with isValid.
juce::ValueTree findControl(const ControlIndex& index, const juce::Identifier& name)
{
    const auto found = index.find(name.toString());
    return found != index.end() ? found->second : juce::ValueTree();
}

/** Content's methods read the arguments they need by position, whatever
    the count of the call: a missing one reads as void. */
using Args = ApiClass::Arguments;

struct Wrapper
{
    // the first ten take a name alone at the origin, the last three always
    // read x and y
#define RUNA_CONTENT_ADD(method, type)                                                                                 \
    static juce::var method(ApiClass* o, const Args& a)                                                                \
    {                                                                                                                  \
        return add(o, type, a[0], a[1], a[2]);                                                                         \
    }

    // Each line ties a script method to a type name, which must match a name in
    // createComponentFromValueTree exactly, or no component is made. The two need not look alike:
    // addKnob makes a "ScriptSlider".
    RUNA_CONTENT_ADD(addButton, "ScriptButton")
    RUNA_CONTENT_ADD(addKnob, "ScriptSlider")
    RUNA_CONTENT_ADD(addLabel, "ScriptLabel")
    RUNA_CONTENT_ADD(addComboBox, "ScriptComboBox")
    RUNA_CONTENT_ADD(addTable, "ScriptTable")
    RUNA_CONTENT_ADD(addImage, "ScriptImage")
    RUNA_CONTENT_ADD(addViewport, "ScriptedViewport")
    RUNA_CONTENT_ADD(addPanel, "ScriptPanel")
    RUNA_CONTENT_ADD(addAudioWaveform, "ScriptAudioWaveform")
    RUNA_CONTENT_ADD(addSliderPack, "ScriptSliderPack")
    RUNA_CONTENT_ADD(addFloatingTile, "ScriptFloatingTile")
    RUNA_CONTENT_ADD(addMultipageDialog, "ScriptMultipageDialog")
    RUNA_CONTENT_ADD(addWebView, "ScriptWebView")
#undef RUNA_CONTENT_ADD

    static juce::var setContentTooltip(ApiClass* o, const Args& a)
    {
        content(o).setContentTooltipText(a[0].toString());
        return {};
    }
    // Changes nothing in the interface; the call just leaves its message as the last reported
    // error.
    static juce::var setToolbarProperties(ApiClass* o, const Args&)
    {
        content(o).reportScriptError("2017...");
        return {};
    }
    static juce::var setHeight(ApiClass* o, const Args& a)
    {
        content(o).setHeight(VarKind::toInt(a[0]));
        return {};
    }
    static juce::var setWidth(ApiClass* o, const Args& a)
    {
        content(o).setWidth(VarKind::toInt(a[0]));
        return {};
    }
    static juce::var createScreenshot(ApiClass* o, const Args& a)
    {
        content(o).createScreenshot(a[0], a[1], a[2].toString());
        return {};
    }
    static juce::var addVisualGuide(ApiClass* o, const Args& a)
    {
        content(o).addVisualGuide(a[0], a[1]);
        return {};
    }
    static juce::var makeFrontInterface(ApiClass* o, const Args& a)
    {
        content(o).makeFrontInterface(VarKind::toInt(a[0]), VarKind::toInt(a[1]));
        return {};
    }
    static juce::var makeFullScreenInterface(ApiClass* o, const Args&)
    {
        content(o).makeFullScreenInterface();
        return {};
    }
    static juce::var showModalTextInput(ApiClass* o, const Args& a)
    {
        content(o).showModalTextInput(a[0], a[1]);
        return {};
    }
    static juce::var setName(ApiClass* o, const Args& a)
    {
        content(o).setContentName(a[0].toString());
        return {};
    }
    static juce::var getComponent(ApiClass* o, const Args& a)
    {
        // another count than one gives undefined without a report
        if (a.size != 1)
            return {};

        const auto name = a[0].toString();

        // An identifier can't be made from an empty text, so an empty name is looked up as "_".
        if (auto* c = content(o).getComponentWithName(juce::Identifier(name.isEmpty() ? "_" : name)))
            return juce::var(c);

        // The script runs on after the report and receives a void value, which it can test.
        content(o).reportScriptError("Component with name " + name + " wasn't found.");
        return {};
    }
    static juce::var getAllComponents(ApiClass* o, const Args& a)
    {
        if (a.size != 1)
            return {};

        return content(o).getAllComponents(a[0].toString());
    }
    static juce::var setPropertiesFromJSON(ApiClass* o, const Args& a)
    {
        // An empty name is dropped before it would become an identifier.
        if (const auto name = a[0].toString(); name.isNotEmpty())
            content(o).setPropertiesFromJSON(juce::Identifier(name), a[1]);

        return {};
    }
    static juce::var setValuePopupData(ApiClass* o, const Args& a)
    {
        content(o).setValuePopupData(a[0]);
        return {};
    }
    // A failure is turned into a reported error; the script gets no return value and is not
    // stopped.
    static juce::var storeAllControlsAsPreset(ApiClass* o, const Args& a)
    {
        const auto r = content(o).storeAllControlsAsPreset(a[0].toString());

        if (r.failed())
            content(o).reportScriptError(r.getErrorMessage());

        return {};
    }
    static juce::var restoreAllControlsFromPreset(ApiClass* o, const Args& a)
    {
        const auto r = content(o).restoreAllControlsFromPreset(a[0].toString());

        if (r.failed())
            content(o).reportScriptError(r.getErrorMessage());

        return {};
    }
    static juce::var setUseHighResolutionForPanels(ApiClass* o, const Args& a)
    {
        content(o).setUseHighResolutionForPanels(static_cast<bool>(a[0]));
        return {};
    }
    // Accepts the call and does nothing, so a script that uses it runs on.
    static juce::var setColour(ApiClass*, const Args&)
    {
        return {};
    }
    static juce::var clear(ApiClass*, const Args&)
    {
        return {};
    }
    static juce::var isCtrlDown(ApiClass*, const Args&)
    {
        return juce::ModifierKeys::currentModifiers.isCtrlDown();
    }
    static juce::var createPath(ApiClass* o, const Args&)
    {
        return juce::var(new ScriptingObjects::PathObject(content(o).getScriptProcessor()));
    }
    // The counted pointer owns the shader while it is being set up. With a bare pointer the count
    // would still be zero, and a temporary reference taken and dropped during set-up would delete
    // the object. The returned var then takes over.
    static juce::var createShader(ApiClass* o, const Args& a)
    {
        auto& c = content(o);
        juce::ReferenceCountedObjectPtr<ScriptingObjects::ScriptShader> s =
            new ScriptingObjects::ScriptShader(c.getScriptProcessor());
        // The listener list doesn't own the shader: a script that drops its last reference frees
        // it, and the list's entry reads as null.
        c.addScreenshotListener(s.get());

        if (const auto name = a[0].toString(); name.isNotEmpty())
            s->setFragmentShader(name);

        return juce::var(s.get());
    }
    static juce::var setSuspendTimerCallback(ApiClass* o, const Args& a)
    {
        content(o).setSuspendTimerCallback(a[0]);
        return {};
    }
    static juce::var setKeyPressCallback(ApiClass* o, const Args& a)
    {
        content(o).setKeyPressCallback(a[0], a[1]);
        return {};
    }
    static juce::var createMarkdownRenderer(ApiClass* o, const Args&)
    {
        return juce::var(new ScriptingObjects::MarkdownObject(content(o).getScriptProcessor()));
    }
    static juce::var createSVG(ApiClass* o, const Args& a)
    {
        return juce::var(new ScriptingObjects::SVGObject(content(o).getScriptProcessor(), a[0]));
    }
    static juce::var getScreenBounds(ApiClass* o, const Args& a)
    {
        return content(o).getScreenBounds(static_cast<bool>(a[0]));
    }
    // The lambda copies the text while read holds the lock. Off the message thread the answer can
    // be one refresh old.
    static juce::var getCurrentTooltip(ApiClass*, const Args&)
    {
        return MouseSnapshot::get().read([](const MouseSnapshot& m) { return m.tooltip; });
    }
    static juce::var createLocalLookAndFeel(ApiClass* o, const Args&)
    {
        return juce::var(new ScriptingObjects::ScriptedLookAndFeel(content(o).getScriptProcessor(), false));
    }
    static juce::var isMouseDown(ApiClass*, const Args&)
    {
        return MouseSnapshot::get().read([](const MouseSnapshot& m) { return m.buttons; });
    }
    static juce::var getComponentUnderMouse(ApiClass*, const Args&)
    {
        return MouseSnapshot::get().read([](const MouseSnapshot& m) { return m.componentId; });
    }
    static juce::var callAfterDelay(ApiClass* o, const Args& a)
    {
        // the this object is read only from a call of three arguments
        content(o).callAfterDelay(VarKind::toInt(a[0]), a[1], a.size == 3 ? a[2] : juce::var());
        return {};
    }
    static juce::var getComponentUnderDrag(ApiClass* o, const Args&)
    {
        return content(o).getComponentUnderDrag();
    }
    static juce::var refreshDragImage(ApiClass* o, const Args&)
    {
        return content(o).refreshDragImage();
    }
};

/** The names of a component's node in the content's tree, made once. */
struct ComponentNodeIds
{
    const juce::Identifier component{"Component"}, type{"type"}, id{"id"}, x{"x"}, y{"y"}, width{"width"},
        height{"height"};
};

// Making an identifier from text searches JUCE's name pool; keeping these spares that search for
// every component created.
const ComponentNodeIds& componentNodeIds()
{
    static const ComponentNodeIds ids;
    return ids;
}

} // namespace content_cpp

//==============================================================================
ScriptingApi::Content::RebuildListener::~RebuildListener()
{
    // Turns the weak references in the rebuild list to null. postRebuildMessage then drops the
    // entry, so a listener that goes away without unregistering does no harm.
    masterReference.clear();
}

ScriptingApi::Content::ScreenshotListener::~ScreenshotListener()
{
    // The same for the screenshot list, whose loops skip entries that have become null.
    masterReference.clear();
}

// On the message thread the update is handled before this returns. From another thread it is
// posted, and juce::AsyncUpdater folds several triggers into one callback, so listeners can't
// count the calls.
void ScriptingApi::Content::AsyncRebuildMessageBroadcaster::notify()
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();

    if (mm != nullptr && mm->isThisTheMessageThread())
        handleAsyncUpdate();
    else
        triggerAsyncUpdate();
}

ScriptingApi::Content::Content(ProcessorWithScriptingContent* p) : ConstScriptingObject(p, 0)
{
    using W = content_cpp::Wrapper;

    // A null processor is allowed and gives the dispatcher a null controller.
    updateDispatcher = std::make_unique<UpdateDispatcher>(p != nullptr ? p->getMainController() : nullptr);
    // The timer stays suspended until makeFrontInterface or makeFullScreenInterface lets it run.
    updateDispatcher->suspendTimer(true);

    if (auto* jp = dynamic_cast<JavascriptProcessor*>(p))
    {
        const auto ui = jp->getUIData();
        auto desktop = ui.getChildWithProperty("DeviceType", "Desktop");
        // The tree for the "Desktop" device is preferred; without one, the first child serves.
        contentProperties = desktop.isValid() ? desktop : ui.getChild(0);
    }

    // Also reached when the processor is no JavascriptProcessor or has no stored interface. The
    // type name matters: the contenttree functions at the end of the file recognise the root by
    // "ContentProperties".
    if (!contentProperties.isValid())
        contentProperties = juce::ValueTree("ContentProperties");

    // in the order scripts list them; the count is what a listing shows
    const std::tuple<const juce::Identifier&, int, ApiClass::callAny> methods[] = {
        {RUNA_API_NAME("addButton"), 3, W::addButton},
        {RUNA_API_NAME("addKnob"), 3, W::addKnob},
        {RUNA_API_NAME("addLabel"), 3, W::addLabel},
        {RUNA_API_NAME("addComboBox"), 3, W::addComboBox},
        {RUNA_API_NAME("addTable"), 3, W::addTable},
        {RUNA_API_NAME("addImage"), 3, W::addImage},
        {RUNA_API_NAME("addViewport"), 3, W::addViewport},
        {RUNA_API_NAME("addPanel"), 3, W::addPanel},
        {RUNA_API_NAME("addAudioWaveform"), 3, W::addAudioWaveform},
        {RUNA_API_NAME("addSliderPack"), 3, W::addSliderPack},
        {RUNA_API_NAME("addFloatingTile"), 3, W::addFloatingTile},
        {RUNA_API_NAME("addMultipageDialog"), 3, W::addMultipageDialog},
        {RUNA_API_NAME("addWebView"), 3, W::addWebView},
        {RUNA_API_NAME("setContentTooltip"), 1, W::setContentTooltip},
        {RUNA_API_NAME("setToolbarProperties"), 1, W::setToolbarProperties},
        {RUNA_API_NAME("setHeight"), 1, W::setHeight},
        {RUNA_API_NAME("setWidth"), 1, W::setWidth},
        {RUNA_API_NAME("createScreenshot"), 3, W::createScreenshot},
        {RUNA_API_NAME("addVisualGuide"), 2, W::addVisualGuide},
        {RUNA_API_NAME("makeFrontInterface"), 2, W::makeFrontInterface},
        {RUNA_API_NAME("makeFullScreenInterface"), 0, W::makeFullScreenInterface},
        {RUNA_API_NAME("showModalTextInput"), 2, W::showModalTextInput},
        {RUNA_API_NAME("setName"), 1, W::setName},
        {RUNA_API_NAME("getComponent"), 1, W::getComponent},
        {RUNA_API_NAME("getAllComponents"), 1, W::getAllComponents},
        {RUNA_API_NAME("setPropertiesFromJSON"), 2, W::setPropertiesFromJSON},
        {RUNA_API_NAME("setValuePopupData"), 1, W::setValuePopupData},
        {RUNA_API_NAME("storeAllControlsAsPreset"), 1, W::storeAllControlsAsPreset},
        {RUNA_API_NAME("restoreAllControlsFromPreset"), 1, W::restoreAllControlsFromPreset},
        {RUNA_API_NAME("setUseHighResolutionForPanels"), 1, W::setUseHighResolutionForPanels},
        {RUNA_API_NAME("setColour"), 2, W::setColour},
        {RUNA_API_NAME("clear"), 0, W::clear},
        {RUNA_API_NAME("isCtrlDown"), 0, W::isCtrlDown},
        {RUNA_API_NAME("createPath"), 0, W::createPath},
        {RUNA_API_NAME("createShader"), 1, W::createShader},
        {RUNA_API_NAME("setSuspendTimerCallback"), 1, W::setSuspendTimerCallback},
        {RUNA_API_NAME("setKeyPressCallback"), 2, W::setKeyPressCallback},
        {RUNA_API_NAME("createMarkdownRenderer"), 0, W::createMarkdownRenderer},
        {RUNA_API_NAME("createSVG"), 1, W::createSVG},
        {RUNA_API_NAME("getScreenBounds"), 1, W::getScreenBounds},
        {RUNA_API_NAME("getCurrentTooltip"), 0, W::getCurrentTooltip},
        {RUNA_API_NAME("createLocalLookAndFeel"), 0, W::createLocalLookAndFeel},
        {RUNA_API_NAME("isMouseDown"), 0, W::isMouseDown},
        {RUNA_API_NAME("getComponentUnderMouse"), 0, W::getComponentUnderMouse},
        {RUNA_API_NAME("callAfterDelay"), 2, W::callAfterDelay},
        {RUNA_API_NAME("getComponentUnderDrag"), 0, W::getComponentUnderDrag},
        {RUNA_API_NAME("refreshDragImage"), 0, W::refreshDragImage}};

    for (const auto& [name, numArgsRead, f] : methods)
        addFunctionOfAnyCount(name, numArgsRead, f);
}

// The steps follow what depends on what: no rebuild may arrive any more, the watcher stops looking
// at the tree, and the components give up their script values while they are still listed. After
// that the list and the tree can go.
ScriptingApi::Content::~Content()
{
    asyncRebuildBroadcaster.cancelPendingUpdate();
    updateWatcher = nullptr;
    releaseScriptReferences();
    components.clear();
    contentProperties = juce::ValueTree();
    masterReference.clear();
    updateDispatcher = nullptr;
}

void ScriptingApi::Content::reportScriptError(const juce::String& message) const
{
    // Holds the latest message; a new report replaces the one before. Nothing is thrown, so the
    // calling script goes on.
    lastReportedError = message;
}

//==============================================================================
ScriptingApi::Content::ScriptComponent* ScriptingApi::Content::getComponent(int index) const
{
    // JUCE's array gives null for an index outside its range, so callers test the result and need
    // not check the index first.
    return components[index].get();
}

// A walk over the list, cheap per step because JUCE compares identifiers by their pooled text
// pointer. The first match in list order wins.
ScriptingApi::Content::ScriptComponent* ScriptingApi::Content::getComponentWithName(const juce::Identifier& n) const
{
    for (auto* c : components)
        if (c->getName() == n)
            return c;

    return nullptr;
}

// Gives the component's position, which is also its parameter index, or -1 for an unknown name.
int ScriptingApi::Content::getComponentIndex(const juce::Identifier& n) const
{
    for (int i = 0; i < components.size(); ++i)
        if (components.getUnchecked(i)->getName() == n)
            return i;

    return -1;
}

// Accepts a component's name or the component itself. A number or an object of another class gives
// null, because the dynamic_cast fails.
ScriptingApi::Content::ScriptComponent* ScriptingApi::Content::getComponentFromVar(const juce::var& v) const
{
    if (v.isString())
        return v.toString().isEmpty() ? nullptr : getComponentWithName(juce::Identifier(v.toString()));

    return dynamic_cast<ScriptComponent*>(v.getObject());
}

juce::var ScriptingApi::Content::getAllComponents(const juce::String& pattern) const
{
    juce::Array<juce::var> list;

    // The pattern that matches everything is answered without the regex search, and so without its
    // limits.
    if (pattern == ".*")
    {
        for (auto* c : components)
            list.add(juce::var(c));

        return list;
    }

    juce::StringArray names;

    // Names and components run in parallel: the indices the search returns are used on the
    // component list, so no name may be left out here.
    for (auto* c : components)
        names.add(c->getName().toString());

    // a malformed pattern gives the empty list; a search a limit stopped is
    // an error, not a chance part of the components
    const auto picked = RegexSearch::getMatchingIndices(pattern, names);

    if (!picked.complete)
        throw juce::String(RegexSearch::limitMessage);

    for (const int i : picked.value)
        list.add(juce::var(components.getObjectPointerUnchecked(i)));

    return list;
}

// Makes one component for a script or hands back the one that already has the name. The node is
// written to the tree, the component is made from it and listed, and then the parameter count and
// the saved value follow. Null means that creation is closed, that the type is unknown or that the
// name belongs to another type.
ScriptingApi::Content::ScriptComponent* ScriptingApi::Content::addComponent(const juce::Identifier& type,
                                                                            const juce::Identifier& n, int x, int y)
{
    if (!allowComponentCreation)
    {
        reportScriptError("Tried to add a component after onInit()");
        return nullptr;
    }

    // A name stands for one component. Adding it again gives back the same object at the new
    // position, so a script that runs again after beginInitialization, which keeps the list, meets
    // its earlier components here.
    if (auto* existing = getComponentWithName(n))
    {
        existing->checkLocateRequest("x");
        existing->checkLocateRequest("y");
        existing->setPropertyValueAt(ScriptComponent::x, x, false);
        existing->setPropertyValueAt(ScriptComponent::y, y, false);
        return existing->getObjectName() == type ? existing : nullptr;
    }

    const auto& ids = content_cpp::componentNodeIds();
    juce::ValueTree child(ids.component);
    child.setProperty(ids.type, type.toString(), nullptr);
    child.setProperty(ids.id, n.toString(), nullptr);
    child.setProperty(ids.x, x, nullptr);
    child.setProperty(ids.y, y, nullptr);

    // the component binds to its node, so the node goes in first
    contentProperties.addChild(child, -1, nullptr);
    // The counted pointer takes the new object at once; until then nothing owns it.
    ScriptComponent::Ptr c = createComponentFromValueTree(child);

    if (c == nullptr)
    {
        // Takes the node out again, so a failed add leaves the tree as it was.
        contentProperties.removeChild(child, nullptr);
        return nullptr;
    }

    // The order counts: the parameter slots are sized from the longer list, and restoreSavedValue
    // applies its value to the last component, which has to be the one just added.
    components.add(c.get());
    refreshParameterSlots();
    restoreSavedValue(n);
    return c.get();
}

// Reads type, name and bounds from a node and makes the matching object. The caller must put the
// result in a counted pointer straight away. A node without a type or an id, or with a type not
// known below, gives null.
ScriptingApi::Content::ScriptComponent* ScriptingApi::Content::createComponentFromValueTree(const juce::ValueTree& node)
{
    const auto& ids = content_cpp::componentNodeIds();
    const auto typeText = node.getProperty(ids.type).toString();
    const auto idText = node.getProperty(ids.id).toString();

    if (typeText.isEmpty() || idText.isEmpty())
        return nullptr;

    const auto type = IdentifierCache::get(typeText);
    const auto n = IdentifierCache::get(idText);
    // Bounds the node lacks are taken as 0; a component a script adds comes with x and y alone, so
    // its width and height arrive here as 0.
    const int x = VarKind::toInt(node.getProperty(ids.x, 0));
    const int y = VarKind::toInt(node.getProperty(ids.y, 0));
    const int w = VarKind::toInt(node.getProperty(ids.width, 0));
    const int h = VarKind::toInt(node.getProperty(ids.height, 0));
    auto* p = getScriptProcessor();

    // the type names, made once
    static const juce::Identifier scriptSliderType("ScriptSlider"), scriptButtonType("ScriptButton"),
        scriptLabelType("ScriptLabel"), scriptComboBoxType("ScriptComboBox"), scriptTableType("ScriptTable"),
        scriptSliderPackType("ScriptSliderPack"), scriptImageType("ScriptImage"), scriptPanelType("ScriptPanel"),
        scriptedViewportType("ScriptedViewport"), scriptAudioWaveformType("ScriptAudioWaveform"),
        scriptWebViewType("ScriptWebView"), scriptFloatingTileType("ScriptFloatingTile"),
        scriptMultipageDialogType("ScriptMultipageDialog");

    // A new component type needs a line in this chain. To let scripts create it, it also needs an
    // add function in Wrapper and a row in the constructor's table.
    if (type == scriptSliderType)
        return new ScriptSlider(p, this, n, x, y, w, h);
    if (type == scriptButtonType)
        return new ScriptButton(p, this, n, x, y, w, h);
    if (type == scriptLabelType)
        return new ScriptLabel(p, this, n, x, y, w, h);
    if (type == scriptComboBoxType)
        return new ScriptComboBox(p, this, n, x, y, w, h);
    if (type == scriptTableType)
        return new ScriptTable(p, this, n, x, y, w, h);
    if (type == scriptSliderPackType)
        return new ScriptSliderPack(p, this, n, x, y, w, h);
    if (type == scriptImageType)
        return new ScriptImage(p, this, n, x, y, w, h);
    if (type == scriptPanelType)
        return new ScriptPanel(p, this, n, x, y, w, h);
    if (type == scriptedViewportType)
        return new ScriptedViewport(p, this, n, x, y, w, h);
    if (type == scriptAudioWaveformType)
        return new ScriptAudioWaveform(p, this, n, x, y, w, h);
    if (type == scriptWebViewType)
        return new ScriptWebView(p, this, n, x, y, w, h);
    if (type == scriptFloatingTileType)
        return new ScriptFloatingTile(p, this, n, x, y, w, h);
    if (type == scriptMultipageDialogType)
        return new ScriptMultipageDialog(p, this, n, x, y, w, h);

    return nullptr;
}

//==============================================================================
juce::ValueTree ScriptingApi::Content::getValueTreeForComponent(const juce::var& componentName) const
{
    static const juce::Identifier idProperty("id");

    // While the tree is being rebuilt the names have been indexed, and the index alone decides: a
    // name missing from it gives an invalid tree without a search. This turns one walk per
    // component into one walk for the whole rebuild.
    if (nodeIndex != nullptr && componentName.isString())
    {
        const auto found = nodeIndex->find(componentName.toString());
        return found != nodeIndex->end() ? found->second : juce::ValueTree();
    }

    // The loop below looks at children, so the root has to be compared on its own.
    if (contentProperties.getProperty(idProperty) == componentName)
        return contentProperties;

    // the first match in document order, without recursion; the path holds
    // one entry per level, not every node still to visit
    struct Level
    {
        juce::ValueTree node;
        int next;
    };

    std::vector<Level> path;
    path.reserve(8);
    path.push_back({contentProperties, 0});

    while (!path.empty())
    {
        auto& level = path.back();

        if (level.next >= level.node.getNumChildren())
        {
            path.pop_back();
            continue;
        }

        // The position moves on before the child is entered, so the walk resumes with the next
        // sibling when the child's level is popped.
        auto child = level.node.getChild(level.next++);

        if (child.getProperty(idProperty) == componentName)
            return child;

        // The push may move the vector's entries, after which the reference named level is no
        // longer valid; the loop fetches it again at its top. A child without children needs no
        // level.
        if (child.getNumChildren() > 0)
            path.push_back({std::move(child), 0});
    }

    return {};
}

// Swaps the whole property tree. An invalid tree is ignored and the present interface stays.
// Without rebuild the component list is left empty.
void ScriptingApi::Content::installPropertyTree(const juce::ValueTree& newTree, bool rebuild)
{
    if (!newTree.isValid())
        return;

    // Holds the former tree until the method returns, so its nodes still exist while the old
    // components are released.
    const auto oldTree = contentProperties;
    // The old watcher goes before the tree is swapped, and a new one is then made on the new tree,
    // since a watcher belongs to the tree it was given.
    updateWatcher = nullptr;
    contentProperties = newTree;
    updateWatcher = std::make_unique<ValueTreeUpdateWatcher>(contentProperties, this);
    releaseScriptReferences();
    components.clear();

    if (rebuild)
        recreateComponentsFromTree();
}

// Makes all components anew from the tree: values are exported, the old components released, new
// ones created, and the values put back by name. Components that are not saved in presets are not
// exported, so their values don't carry over.
void ScriptingApi::Content::recreateComponentsFromTree()
{
    // A rebuild set off from inside a rebuild returns at once; otherwise it would clear the list
    // the outer one is filling.
    if (rebuilding)
        return;

    const juce::ScopedValueSetter<bool> guard(rebuilding, true);
    // Has to come first: the export reads the components that are cleared just below.
    const auto kept = exportAsValueTree();

    // Walks the component list, so it must run before the list is emptied.
    releaseScriptReferences();
    components.clear();

    // each component binds to its node by name: look the names up once
    std::unordered_map<juce::String, juce::ValueTree> index;
    // Used as a stack: nodes are taken from the end, and children are pushed last to first, so the
    // first child comes off first. Nodes are thus met in document order, and emplace keeps the
    // first of several with the same id.
    juce::Array<juce::ValueTree> pending{contentProperties};
    static const juce::Identifier idProperty("id");

    while (!pending.isEmpty())
    {
        const auto t = pending.removeAndReturn(pending.size() - 1);
        const auto& id = t.getProperty(idProperty);

        if (id.isString())
            index.emplace(id.toString(), t);

        for (int i = t.getNumChildren(); --i >= 0;)
            pending.add(t.getChild(i));
    }

    {
        // The setter puts nodeIndex back when the block ends, so the pointer to the local index
        // does not outlive its use, even if an exception ends the block.
        const juce::ScopedValueSetter<const std::unordered_map<juce::String, juce::ValueTree>*> useIndex(nodeIndex,
                                                                                                         &index);
        createComponentsFromValueTree(contentProperties);
    }

    // Values go back once all components exist; those without an exported value take their
    // default.
    restoreFromValueTree(kept);
    asyncRebuildBroadcaster.notify();
    refreshParameterSlots();
}

void ScriptingApi::Content::createComponentsFromValueTree(const juce::ValueTree& root)
{
    // The nodes in walk order, each with the end of its branch, listed before any component is made: a
    // component whose stored parent is not the node it lies in moves its node while it is made, which a walk
    // over the children as they change would miss or visit twice.
    struct Entry
    {
        juce::ValueTree node;
        // One past the node's last descendant in the list. For a root with children A and C, and B
        // inside A, the order is root, A, B, C and the ends are 4, 3, 3, 4.
        size_t branchEnd;
    };

    std::vector<Entry> order{{root, 0}};
    std::vector<std::pair<juce::ValueTree, int>> walk{{root, 0}};
    // Runs in step with walk and holds each open node's index in order, so that its branch end can
    // be filled in when the node is finished.
    std::vector<size_t> open{0};

    while (!walk.empty())
    {
        // These names refer into walk's last entry. Appending may move the entries, so neither is
        // used once the child has been added.
        auto& [node, next] = walk.back();

        if (next < node.getNumChildren())
        {
            auto child = node.getChild(next++);
            open.push_back(order.size());
            order.push_back({child, 0});
            walk.emplace_back(std::move(child), 0);
        }
        else
        {
            order[open.back()].branchEnd = order.size();
            open.pop_back();
            walk.pop_back();
        }
    }

    // With the example above, a component A that can't be made sends the index from 1 to 3: B is
    // skipped and C comes next.
    for (size_t i = 0; i < order.size();)
    {
        const auto& node = order[i].node;

        // Nodes of another type, such as the root, make no component, but their children are still
        // visited.
        if (node.hasType("Component") && !createComponentFromNode(node))
        {
            // the node's branch ends; the walk goes on with its sibling
            i = order[i].branchEnd;
            continue;
        }

        ++i;
    }
}

// Makes the component for one node and gives it all the node's properties in a single JSON object.
// False, for an unusable node or an error text thrown on the way, tells the caller to leave out
// the node's branch.
bool ScriptingApi::Content::createComponentFromNode(const juce::ValueTree& node)
{
    try
    {
        ScriptComponent::Ptr c = createComponentFromValueTree(node);

        if (c == nullptr)
            return false;

        auto* o = new juce::DynamicObject();
        // The var takes ownership of the object at once, so it is freed on every way out.
        juce::var json(o);
        // The parent is first taken from the node's place in the tree. A "parentComponent" stored
        // on the node itself is copied by the loop afterwards and overrides it.
        o->setProperty("parentComponent", node.getParent().getProperty("id").toString());

        for (int i = 0; i < node.getNumProperties(); ++i)
            o->setProperty(node.getPropertyName(i), node.getProperty(node.getPropertyName(i)));

        // Listed before the properties are set, so that a lookup by name made meanwhile finds the
        // component.
        components.add(c.get());

        const ScriptComponent::ScopedLocateCheckSuspender noLocate(*c);
        c->setPropertiesFromJSON(json);
        return true;
    }
    catch (const juce::String&)
    {
        return false;
    }
}

// Rewrites the listed properties as finite floats throughout the tree. The parameter is a handle,
// so the caller's tree is changed. The method calls itself for each child and so goes as deep as
// the tree does.
void ScriptingApi::Content::sanitiseNumberProperties(juce::ValueTree v)
{
    for (const auto* n : content_cpp::numericProperties)
    {
        const juce::Identifier id(n);

        // Missing properties stay missing; writing them would replace the component's own
        // defaults.
        if (!v.hasProperty(id))
            continue;

        const auto stored = v.getProperty(id);
        // Text is read by its leading number, so "12.5" gives 12.5 and text without a number gives
        // 0.
        auto f =
            static_cast<float>(stored.isString() ? stored.toString().getDoubleValue() : static_cast<double>(stored));

        // Catches NaN and infinity, including a number too large for a float, before the value
        // gets into a component's bounds or range.
        if (!std::isfinite(f))
            f = 0.0f;

        FloatSanitizers::sanitizeFloatNumber(f);
        v.setProperty(id, f, nullptr);
    }

    for (auto child : v)
        sanitiseNumberProperties(child);
}

// Writes one child per component that has saveInPreset set, in list order. The same form serves
// the presets and the values carried over a rebuild.
juce::ValueTree ScriptingApi::Content::exportAsValueTree() const
{
    juce::ValueTree v("Content");

    for (auto* c : components)
        if (static_cast<bool>(c->getPropertyValueAt(ScriptComponent::saveInPreset)))
            v.addChild(c->exportAsValueTree(), -1, nullptr);

    return v;
}

void ScriptingApi::Content::restoreFromValueTree(const juce::ValueTree& v)
{
    // Children are matched by id, not by position, so the tree may list them in another order or
    // hold ones this interface lacks.
    const auto controls = content_cpp::indexControls(v);

    for (auto* c : components)
    {
        if (!static_cast<bool>(c->getPropertyValueAt(ScriptComponent::saveInPreset)))
            continue;

        const auto child = content_cpp::findControl(controls, c->getName());

        // There are three outcomes: no child resets the component to its default, a child with a
        // type restores it, and a child without a type leaves the value as it stands.
        if (!child.isValid())
            c->resetValueToDefault();
        else if (child.getProperty("type").toString().isNotEmpty())
            c->restoreFromValueTree(child);
    }
}

juce::var ScriptingApi::Content::parseStoredJSON(const juce::String& json)
{
    // the reader recurses per level: a preset of brackets would end the stack
    juce::var result;

    // The depth is measured on the text before any parsing. Text that is too deep or malformed
    // gives a void value, so a damaged preset entry doesn't raise an error here.
    if (JsonReader::nestsDeeperThan(json, ScriptingObjects::ScriptFile::MaximumJsonDepth) ||
        JsonReader::parse(json, result, JsonReader::Nesting::boundedByStack, JsonReader::Names::unbounded).failed())
        return {};

    return result;
}

// Turns a preset's stored value into the one to send on: parsed JSON, a label's text or a number.
juce::var ScriptingApi::Content::convertStoredValue(const juce::var& stored, bool isLabel)
{
    if (stored.isString())
    {
        const auto t = stored.toString();

        // The four-letter prefix marks structured values: "JSON[1,2]" becomes an array of two
        // numbers. It is tested before the label case, so it applies to labels too.
        if (t.startsWith("JSON"))
            return parseStoredJSON(t.substring(4));

        if (isLabel)
            return t;
    }

    // The number passes through a float, the precision a parameter has, so a stored 0.1 comes out
    // as about 0.1000000015.
    auto f = static_cast<float>(stored.isString() ? stored.toString().getDoubleValue() : static_cast<double>(stored));
    FloatSanitizers::sanitizeFloatNumber(f);
    return static_cast<double>(f);
}

// Asks the first component for the choices of its macro property, and the list is then used for
// all of them; without components it is empty.
juce::StringArray ScriptingApi::Content::getMacroControlNames() const
{
    if (components.isEmpty())
        return {};

    return components.getFirst()->getPropertyOptions("macroControl");
}

// Works in two passes. The first puts the stored state into the components themselves; the second
// sends each value on to the script or the processor, and to a macro control if one is connected.
// An invalid tree has no children, so it resets every saved component to its default.
void ScriptingApi::Content::restoreAllControlsFromPreset(const juce::ValueTree& v)
{
    restoreFromValueTree(v);

    const auto controls = content_cpp::indexControls(v);
    auto* sp = getScriptProcessor();
    auto* p = getProcessor();
    auto* mc = sp != nullptr ? sp->getMainController() : nullptr;
    const auto macroNames = getMacroControlNames();

    for (int i = 0; i < components.size(); ++i)
    {
        // Holds the component through the calls below, which can run script code.
        ScriptComponent::Ptr c = components[i];

        if (!static_cast<bool>(c->getPropertyValueAt(ScriptComponent::saveInPreset)))
            continue;

        const bool isLabel = dynamic_cast<ScriptLabel*>(c.get()) != nullptr;
        const auto child = content_cpp::findControl(controls, c->getName());
        juce::var value;

        c->noteValueRestored();

        if (child.isValid())
            value = convertStoredValue(child.getProperty("value"), isLabel);
        else
        {
            c->resetValueToDefault();
            value = c->getValue();
        }

        // Text, objects and arrays can't travel as a float parameter, so they go straight to the
        // control callback. Numbers go out under the component's list index, to the script
        // processor when its attributes are not the components and otherwise to the processor's
        // own attribute.
        if (isLabel || value.isObject() || value.isArray())
        {
            if (sp != nullptr)
                sp->controlCallback(c.get(), value);
        }
        else if (sp != nullptr && !sp->attributesAreComponents())
            sp->setComponentValue(i, static_cast<float>(static_cast<double>(value)));
        else if (p != nullptr)
            p->setAttribute(i, static_cast<float>(static_cast<double>(value)),
                            dispatch::DispatchType::sendNotificationAsync);

        // The list's first entry and a name not found, which gives -1, both mean no macro. Real
        // macros start at 1, hence the macro - 1 in the call below.
        const int macro = macroNames.indexOf(c->getPropertyValueAt(ScriptComponent::macroControl).toString());

        if (macro >= 1 && mc != nullptr && mc->getMainSynthChain() != nullptr)
        {
            const auto mn = static_cast<double>(c->getPropertyValueAt(ScriptComponent::min));
            const auto mx = static_cast<double>(c->getPropertyValueAt(ScriptComponent::max));
            const auto cv = static_cast<double>(c->getValue());
            // Maps the value to its share of the range: 2.5 in a range of 0 to 10 gives 0.25,
            // which is sent as 31.75 on the macro's scale of 0 to 127. The test for equal bounds
            // avoids a division by zero.
            auto normalised = mx != mn ? (cv - mn) / (mx - mn) : 0.0;

            // equal bounds or a value that is no number send 0
            if (!std::isfinite(normalised))
                normalised = 0.0;

            // A stored value may lie outside the component's present range; the limit keeps the
            // macro within 0 to 127.
            normalised = juce::jlimit(0.0, 1.0, normalised);
            mc->getMainSynthChain()->setMacroControl(macro - 1, static_cast<float>(127.0 * normalised),
                                                     juce::sendNotification);
        }
    }
}

juce::File ScriptingApi::Content::getUserPresetFolder() const
{
    return FrontendHandler::getUserPresetDirectory();
}

// Writes the components' values into a preset file under this processor's id. An existing file is
// read and extended, so entries of other processors survive. Each failure returns a message, and
// up to the final swap the old file is untouched.
juce::Result ScriptingApi::Content::storeAllControlsAsPreset(const juce::String& fileName)
{
    juce::File f;

    // JUCE also counts a leading "~" as absolute on POSIX systems. The second test sends such a
    // name into the relative branch, where it has to pass the folder check.
    if (juce::File::isAbsolutePath(fileName) && fileName.startsWithChar('/'))
        f = Platform::getAbsoluteFile(fileName);
    else
    {
        const auto folder = getUserPresetFolder();
        f = Platform::getChildFile(folder, fileName);

        // a relative name may not leave the user-preset folder
        if (fileName.isEmpty() || !f.isAChildOf(folder))
            return juce::Result::fail(fileName + " is not inside the user preset folder");
    }

    auto v = exportAsValueTree();
    auto* p = getProcessor();
    // The id is how a later restore finds this entry among those of other processors.
    v.setProperty("Processor", p != nullptr ? p->getId() : juce::String(), nullptr);

    juce::ValueTree preset("Preset");

    if (f.existsAsFile())
    {
        auto xml = content_cpp::readPresetXml(f);

        // A file that can't be read is refused, not overwritten, so its content isn't lost to a
        // new preset.
        if (xml == nullptr)
            return juce::Result::fail(f.getFullPathName() + " is not a valid .xml file");

        preset = juce::ValueTree::fromXml(*xml);

        if (!preset.isValid())
            return juce::Result::fail(f.getFullPathName() + " is not a valid .xml file");

        auto existing = preset.getChildWithProperty("Processor", v.getProperty("Processor"));

        // The processor's earlier entry is emptied and refilled where it stands. Without the
        // emptying, components that no longer exist would linger in the file.
        if (existing.isValid())
        {
            existing.removeAllChildren(nullptr);
            existing.removeAllProperties(nullptr);
            existing.copyPropertiesAndChildrenFrom(v, nullptr);
        }
        else
            preset.addChild(v, -1, nullptr);
    }
    else
        preset.addChild(v, -1, nullptr);

    auto xml = preset.createXml();

    if (xml == nullptr)
        return juce::Result::fail("Can't write the preset");

    juce::XmlElement::TextFormat format;
    format.lineWrapLength = 60;
    format.newLineChars = "\n";
    const auto text = xml->toString(format);

    // the old file is replaced only once the new text is complete
    f.getParentDirectory().createDirectory();
    // JUCE places the temporary file beside its target, which is why the folder is created first.
    // A failed write or swap leaves the former preset in place.
    juce::TemporaryFile temp(f);

    if (!temp.getFile().replaceWithText(text, false, false, "\n") || !temp.overwriteTargetFileWithTemporary())
        return juce::Result::fail("Can't write " + f.getFullPathName());

    return juce::Result::ok();
}

// Looks for the preset whose "FileName" equals the given text exactly and, inside it, for the
// entry with this processor's id.
juce::Result ScriptingApi::Content::restoreAllControlsFromPreset(const juce::String& fileName)
{
    const auto presets = UserPresetHelpers::collectAllUserPresetsInFolder(getUserPresetFolder());
    auto* p = getProcessor();
    const auto id = p != nullptr ? p->getId() : juce::String();
    juce::ValueTree found;

    for (const auto& child : presets)
    {
        if (child.getProperty("FileName").toString() != fileName)
            continue;

        // Two layouts are understood: an entry that carries the id itself, and an entry with a
        // child that carries it.
        for (const auto& processorEntry : child)
        {
            const auto entry = processorEntry.getChildWithProperty("Processor", id);

            if (processorEntry.getProperty("Processor").toString() == id)
            {
                // When the id sits on the entry, its "Content" child holds the values if there is
                // one; otherwise the entry itself does.
                found = processorEntry.getChildWithName("Content").isValid()
                            ? processorEntry.getChildWithName("Content")
                            : processorEntry;
                break;
            }

            if (entry.isValid())
            {
                found = entry;
                break;
            }
        }
    }

    // Called even when nothing was found: the tree is then invalid, so the saved components go to
    // their defaults before the failure is returned.
    restoreAllControlsFromPreset(found);
    return found.isValid() ? juce::Result::ok() : juce::Result::fail("Preset ID not found");
}

void ScriptingApi::Content::setPropertiesFromJSON(const juce::Identifier& componentName, const juce::var& json)
{
    // The loop doesn't stop at the first match, and an unknown name changes nothing and reports
    // nothing.
    for (auto* c : components)
        if (c->getName() == componentName)
            c->setPropertiesFromJSON(json);
}

//==============================================================================
void ScriptingApi::Content::beginInitialization()
{
    // Opens the phase in which addComponent works. The watcher goes, so the script's own changes
    // to the tree are not followed, and guides and key callbacks of the previous run are dropped.
    // The components stay listed.
    allowComponentCreation = true;
    updateWatcher = nullptr;
    visualGuides.clear();
    keyPressCallbacks.clear();
}

// Closes the phase: later adds are refused. The watcher is made last, on a tree that already holds
// everything the script set up.
void ScriptingApi::Content::endInitialization()
{
    allowComponentCreation = false;
    initialised = true;
    updateWatcher = std::make_unique<ValueTreeUpdateWatcher>(contentProperties, this);
}

// Makes the components let go of callbacks and look-and-feel objects. A script value can in turn
// hold the component, and two counted objects holding each other are not freed by clearing the
// list, so this has to run before the list is cleared.
void ScriptingApi::Content::releaseScriptReferences()
{
    initialised = false;

    for (auto* c : components)
    {
        c->resetForRecompile();
        c->setControlCallback(juce::var());
        c->setLocalLookAndFeel(juce::var());

        if (auto* panel = dynamic_cast<ScriptPanel*>(c))
            panel->releaseScriptCallbacks();
    }
}

// Looks at the root's direct children. An index out of range yields an invalid tree, whose empty
// id gives the null identifier.
juce::Identifier ScriptingApi::Content::getPropertyTreeId(int index) const
{
    const auto id = contentProperties.getChild(index).getProperty("id").toString();
    return id.isNotEmpty() ? juce::Identifier(id) : juce::Identifier();
}

// Counts nodes at every depth, without the root. The larger of that number and the component count
// is returned, so it covers the list even when the tree has fewer nodes.
int ScriptingApi::Content::getNumPropertyEntries() const
{
    int count = 0;
    std::function<void(const juce::ValueTree&)> countChildren = [&](const juce::ValueTree& t)
    {
        for (const auto& child : t)
        {
            ++count;
            countChildren(child);
        }
    };

    countChildren(contentProperties);
    return juce::jmax(count, components.size());
}

// Tells the dispatcher how many parameters there are. The count is limited before it is cut to 16
// bits; otherwise 65536 components would wrap to 0.
void ScriptingApi::Content::refreshParameterSlots()
{
    if (auto* p = getProcessor())
        p->getDispatcher().setNumAttributes(static_cast<std::uint16_t>(juce::jlimit(0, 65535, components.size())));
}

// Applies a value restored before the component existed. It goes to the last component in the
// list, so this may be called just after that component was added.
void ScriptingApi::Content::restoreSavedValue(const juce::Identifier& n)
{
    auto* sp = getScriptProcessor();

    if (sp == nullptr || components.isEmpty())
        return;

    const auto saved = sp->restoredValues.getChildWithName(n);
    // The undefined default tells a missing entry from a stored one, so a component without a
    // saved value keeps what it has.
    const auto v = saved.getProperty("value", juce::var::undefined());

    if (!v.isUndefined())
        components.getLast()->setValue(v);
}

//==============================================================================
void ScriptingApi::Content::sendInterfaceSize()
{
    interfaceSizeBroadcaster.sendMessage(juce::sendNotificationAsync, width, height);
}

// Sets both sides before sending, so listeners get one message with the final size, then lets the
// update timer run.
void ScriptingApi::Content::makeFrontInterface(int newWidth, int newHeight)
{
    width = newWidth;
    height = newHeight;
    sendInterfaceSize();

    if (auto* jmp = dynamic_cast<JavascriptMidiProcessor*>(getScriptProcessor()))
        jmp->addToFront(true);

    updateDispatcher->suspendTimer(false);
}

// The size is fixed at 1024 by 768 whatever the display, and the update timer starts as in
// makeFrontInterface.
void ScriptingApi::Content::makeFullScreenInterface()
{
    width = 1024;
    height = 768;

    if (auto* jmp = dynamic_cast<JavascriptMidiProcessor*>(getScriptProcessor()))
        jmp->addToFront(true);

    updateDispatcher->suspendTimer(false);
}

// An unchanged width sends nothing, and neither does one set while the height is still 0. Starting
// from 0 by 0, setWidth(600) stays silent and setHeight(400) then sends 600 by 400 once.
void ScriptingApi::Content::setWidth(int newWidth)
{
    if (newWidth == width)
        return;

    width = newWidth;

    if (height != 0)
        sendInterfaceSize();
}

// The mirror of setWidth: the message waits until the width is known as well.
void ScriptingApi::Content::setHeight(int newHeight)
{
    if (newHeight == height)
        return;

    height = newHeight;

    if (width != 0)
        sendInterfaceSize();
}

void ScriptingApi::Content::addRebuildListener(RebuildListener* l)
{
    rebuildListeners.addIfNotAlreadyThere(l);
}

void ScriptingApi::Content::removeRebuildListener(RebuildListener* l)
{
    rebuildListeners.removeAllInstancesOf(l);
}

void ScriptingApi::Content::postRebuildMessage()
{
    // The index moves on for living listeners alone. Removing a dead entry shifts the next one
    // into its place, so the same index is looked at again.
    for (int i = 0; i < rebuildListeners.size();)
    {
        if (auto* l = rebuildListeners[i].get())
        {
            l->onContentRebuilt();
            ++i;
        }
        else
            rebuildListeners.remove(i);
    }

    // The selection may still refer to components from before the rebuild, so it is cleared.
    if (auto* sp = getScriptProcessor())
        if (auto* mc = sp->getMainController())
            mc->getScriptComponentEditBroadcaster()->deselectAll(juce::sendNotification);
}

void ScriptingApi::Content::addScreenshotListener(ScreenshotListener* l)
{
    screenshotListeners.addIfNotAlreadyThere(l);
}

// Registers a panel shown as a popup and, on request, closes the ones already open.
void ScriptingApi::Content::addPanelPopup(ScriptPanel* panel, bool closeOthers)
{
    if (closeOthers)
    {
        // The list is copied and emptied first, so a panel that changes the list while it closes
        // can't disturb the loop. The new panel is spared if it was already open, and it is added
        // back below.
        const auto others = popupPanels;
        popupPanels.clear();

        for (auto* other : others)
            if (other != panel)
                other->closeAsPopup();
    }

    popupPanels.add(panel);
}

//==============================================================================
void ScriptingApi::Content::showModalTextInput(const juce::var& properties, const juce::var& callback)
{
    // Bundles text, callback and alignment into one counted request, which the broadcaster
    // delivers later on; the method returns before the user has typed anything.
    TextInputDataBase::Ptr request = new TextInputData(getScriptProcessor());
    request->parentId = properties.getProperty("parentComponent", "").toString();
    // A copy, so changes the script makes to its object after the call don't reach the pending
    // request.
    request->properties = properties.isObject() ? properties.clone() : juce::var();
    request->callback = std::make_unique<WeakCallbackHolder>(getScriptProcessor(), callback, 2);
    // The script may have passed an inline function that nothing else holds; it has to last until
    // the input is answered.
    request->callback->retainFunction();

    static const std::pair<const char*, int> justifications[] = {{"left", juce::Justification::left},
                                                                 {"right", juce::Justification::right},
                                                                 {"top", juce::Justification::top},
                                                                 {"bottom", juce::Justification::bottom},
                                                                 {"centred", juce::Justification::centred},
                                                                 {"centredTop", juce::Justification::centredTop},
                                                                 {"centredBottom", juce::Justification::centredBottom},
                                                                 {"topLeft", juce::Justification::topLeft},
                                                                 {"topRight", juce::Justification::topRight},
                                                                 {"bottomLeft", juce::Justification::bottomLeft},
                                                                 {"bottomRight", juce::Justification::bottomRight}};

    const auto alignment = properties.getProperty("alignment", "").toString();

    // A name not in the table leaves the request's own default justification.
    for (const auto& [n, j] : justifications)
        if (alignment == n)
            request->justification = juce::Justification(j);

    textInputBroadcaster.sendMessage(juce::sendNotificationAsync, request);
}

// Keeps at most one callback per key: a callable value replaces or adds it, and anything else
// removes it. The search runs first, so a key can't end up in the list twice.
void ScriptingApi::Content::setKeyPressCallback(const juce::var& key, const juce::var& callback)
{
    auto r = juce::Result::ok();
    const auto k = ScriptConversions::keyPressFromVar(key, &r);

    if (r.failed())
        reportScriptError(r.getErrorMessage());

    for (int i = 0; i < keyPressCallbacks.size(); ++i)
    {
        if (keyPressCallbacks.getReference(i).first == k)
        {
            if (RunaJavascriptEngine::isCallableValue(callback))
                keyPressCallbacks.getReference(i).second = callback;
            else
                keyPressCallbacks.remove(i);

            return;
        }
    }

    if (RunaJavascriptEngine::isCallableValue(callback))
        keyPressCallbacks.add({k, callback});
}

juce::KeyPress ScriptingApi::Content::keyPressFromVar(const juce::var& v)
{
    return ScriptConversions::keyPressFromVar(v);
}

// A value that can't be called is ignored and leaves an earlier callback in place.
void ScriptingApi::Content::setSuspendTimerCallback(const juce::var& f)
{
    if (RunaJavascriptEngine::isCallableValue(f))
        suspendTimerCallback = std::make_unique<WeakCallbackHolder>(getScriptProcessor(), f, 1);
}

// The script's callback is told before the panels' timers change, so it still sees them in their
// former state.
void ScriptingApi::Content::suspendPanelTimers(bool shouldBeSuspended)
{
    if (suspendTimerCallback != nullptr && static_cast<bool>(*suspendTimerCallback))
    {
        juce::var arg(shouldBeSuspended);
        suspendTimerCallback->call(&arg, 1);
    }

    for (auto* c : components)
        if (auto* panel = dynamic_cast<ScriptPanel*>(c))
        {
            panel->suspendTimer(shouldBeSuspended);
            panel->repaintIfMissed();
        }
}

// Runs a script function once after the delay, without arguments.
void ScriptingApi::Content::callAfterDelay(int milliseconds, const juce::var& f, const juce::var& thisObject)
{
    // Shared ownership, because JUCE takes the timer's function as a std::function, which must be
    // copyable and so can't capture a unique pointer. The lambda keeps the holder until the call
    // is done.
    auto holder = std::make_shared<WeakCallbackHolder>(getScriptProcessor(), f, 0);
    holder->retainFunction();

    // Objects of another kind, and a missing third argument, leave the holder's this object unset.
    if (dynamic_cast<DebugableObjectBase*>(thisObject.getObject()) != nullptr)
        holder->setThisObject(thisObject.getObject());

    juce::Timer::callAfterDelay(milliseconds, [holder]() { holder->call(nullptr, 0); });
}

// Offers the request to the rebuild listeners in turn and stops at the first that accepts it. The
// data travels both ways: getComponentUnderDrag passes it empty and reads the answer from it.
// False means that no listener took the request.
bool ScriptingApi::Content::sendDragRequest(int kind, ScriptComponent* source, juce::var& data)
{
    for (const auto& l : rebuildListeners)
        if (auto* listener = l.get(); listener != nullptr && listener->onDragRequest(kind, source, data))
            return true;

    return false;
}

bool ScriptingApi::Content::refreshDragImage()
{
    juce::var data;
    return sendDragRequest(2, nullptr, data);
}

juce::String ScriptingApi::Content::getComponentUnderDrag()
{
    juce::var data;
    // An empty text means that no listener answered.
    return sendDragRequest(3, nullptr, data) ? data.toString() : juce::String();
}

// Works out the target file and the area, then leads the listeners through the picture in three
// rounds. Without listeners, or with a directory that is no file object, nothing happens and no
// folder is created.
void ScriptingApi::Content::createScreenshot(const juce::var& area, const juce::var& directory,
                                             const juce::String& fileName)
{
    if (screenshotListeners.isEmpty())
        return;

    auto* dir = dynamic_cast<ScriptingObjects::ScriptFile*>(directory.getObject());

    if (dir == nullptr)
        return;

    auto target = dir->getFile();

    // A path that doesn't exist is taken to be a folder and created. An existing file is used as
    // it is, and the file name argument then has no effect.
    if (!target.exists())
        target.createDirectory();

    // The extension is replaced, not appended: "shot.jpg" is written as "shot.png".
    if (target.isDirectory())
        target = target.getChildFile(fileName).withFileExtension("png");

    juce::Rectangle<float> r;

    // For a component the area is its size at its global position, so one nested in a panel is
    // pictured where it appears in the interface.
    if (auto* sc = dynamic_cast<ScriptComponent*>(area.getObject()))
    {
        const auto pos = sc->getPosition();
        r = juce::Rectangle<int>(sc->getGlobalPositionX(), sc->getGlobalPositionY(), pos.getWidth(), pos.getHeight())
                .toFloat();
    }
    else
    {
        auto result = juce::Result::ok();
        r = ScriptConversions::rectangleFromVar(area, &result);

        if (result.failed())
        {
            // An unreadable area is reported, and the listeners get an empty rectangle.
            reportScriptError(result.getErrorMessage());
            r = {};
        }
    }

    // A copy, since listeners may come and go while the rounds run. It holds weak references, so
    // each round tests again whether the listener still lives.
    const auto listeners = screenshotListeners;

    // All listeners start preparing before the first is waited for, and all are ready before the
    // first picture is taken. A single loop would take the first picture while later listeners
    // were still unprepared.
    for (const auto& l : listeners)
        if (auto* listener = l.get())
            listener->prepareForScreenshot();

    for (const auto& l : listeners)
        if (auto* listener = l.get())
            listener->waitUntilReady();

    for (const auto& l : listeners)
        if (auto* listener = l.get())
            listener->takeScreenshot(target, r);
}

// A value that is no array clears all guides; an array adds one. Four numbers make a rectangle and
// two make a line across the whole interface.
void ScriptingApi::Content::addVisualGuide(const juce::var& data, const juce::var& guideColour)
{
    const auto* a = data.getArray();

    if (a == nullptr)
        visualGuides.clear();
    else
    {
        VisualGuide g;
        g.colour = juce::Colour(ScriptConversions::colourFromVar(guideColour));

        auto f = [a](int i) { return static_cast<float>(static_cast<double>((*a)[i])); };

        if (a->size() == 4)
        {
            g.kind = 2;
            g.area = {f(0), f(1), f(2), f(3)};
        }
        else if (a->size() == 2 && f(0) == 0.0f)
        {
            g.kind = 0;
            g.area = {0.0f, f(1), static_cast<float>(width), 1.0f};
        }
        else if (a->size() == 2 && f(1) == 0.0f)
        {
            g.kind = 1;
            g.area = {f(0), 0.0f, 1.0f, static_cast<float>(height)};
        }

        visualGuides.add(g);
    }

    for (const auto& l : screenshotListeners)
        if (auto* listener = l.get())
            listener->onVisualGuidesChanged();
}

// Belongs on the message thread, because juce::Desktop does. The display is looked up before the
// lock is taken, and without a primary display the former areas stay.
void ScriptingApi::Content::updateDisplaySnapshot()
{
    auto& s = content_cpp::DisplaySnapshot::get();

    if (auto* d = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
    {
        const juce::SpinLock::ScopedLockType sl(s.lock);
        s.totalArea = d->totalArea;
        s.userArea = d->userArea;
    }
}

juce::var ScriptingApi::Content::getScreenBounds(bool totalArea) const
{
    auto& s = content_cpp::DisplaySnapshot::get();
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();

    // the message thread reads the displays itself; others take the snapshot
    if (mm != nullptr && mm->isThisTheMessageThread())
        updateDisplaySnapshot();

    const juce::SpinLock::ScopedLockType sl(s.lock);
    // The user area is JUCE's total area without the taskbar and similar system regions.
    return content_cpp::rectangleToVar(totalArea ? s.totalArea : s.userArea);
}

//==============================================================================
juce::Point<int> contenttree::getLocalPosition(const juce::ValueTree& node)
{
    // The root has no position of its own; it is the origin for everything below it.
    if (node.hasType("ContentProperties"))
        return {};

    return {VarKind::toInt(node.getProperty("x")), VarKind::toInt(node.getProperty("y"))};
}

// Adds the positions of all ancestors below the root: for a node in a panel at 10, 20 that lies in
// a panel at 100, 50, the point moves by 110, 70. The node's own position is not added. The result
// tells whether the node lies inside another component.
bool contenttree::addParentOffsets(const juce::ValueTree& node, juce::Point<int>& point)
{
    const auto parent = node.getParent();

    for (auto p = parent; p.isValid() && !p.hasType("ContentProperties"); p = p.getParent())
        point += {VarKind::toInt(p.getProperty("x")), VarKind::toInt(p.getProperty("y"))};

    return parent.isValid() && !parent.hasType("ContentProperties");
}

// Stores the difference of two points. With a global position a of 150, 90 and a parent at b of
// 110, 70 the node gets 40, 20.
void contenttree::setLocalPosition(juce::ValueTree node, juce::Point<int> a, juce::Point<int> b)
{
    node.setProperty("x", a.x - b.x, nullptr);
    node.setProperty("y", a.y - b.y, nullptr);
}

// A component shows when it and all the components around it are visible; one hidden ancestor is
// enough for false. A node without the property counts as visible.
bool contenttree::isVisibleInTree(const juce::ValueTree& node)
{
    for (auto n = node; n.isValid(); n = n.getParent())
    {
        if (!static_cast<bool>(n.getProperty("visible", true)))
            return false;

        if (!n.getParent().hasType("Component"))
            return true;
    }

    return true;
}

// Moves a node to the end of another parent's children.
juce::Result contenttree::setParent(juce::ValueTree newParent, juce::ValueTree node)
{
    // A node placed inside itself or its own branch would close the tree into a loop, which every
    // walk over parents would follow without end.
    if (newParent == node || newParent.isAChildOf(node))
        return juce::Result::fail("Can't set child as parent of child");

    // Already in place: returning here keeps the node's order among its siblings, which removing
    // and adding would change.
    if (node.getParent() == newParent)
        return juce::Result::ok();

    // A ValueTree node can have one parent, so it leaves the old one before it joins the new one.
    removeFromParent(node);
    newParent.addChild(node, -1, nullptr);
    return juce::Result::ok();
}

// The parameter is a handle of its own, so the node lives on after its parent lets go of it. For a
// node without a parent this does nothing.
void contenttree::removeFromParent(juce::ValueTree node)
{
    auto parent = node.getParent();
    parent.removeChild(node, nullptr);
}

} // namespace runa
