/*
 * Lets a script build a dialog out of pages and elements and shows it on a backdrop over the
 * interface. Each page or element is a dynamic object kept in `elements`, and its index there is
 * the handle the script uses. Showing, hiding and refreshing travel as messages through one
 * broadcaster: the component uses them to keep `visible` in step, and each Backdrop uses them to
 * build or delete its dialog. createDialogData() turns the pages, properties and callbacks into
 * the document a dialog reads. The multipage::State is shared by the component, its dialogs and
 * pending asynchronous calls, so it is reference counted.
 */
#include "scripting/components/ScriptMultipageDialog.h"

#include "core/gui/SafeAsyncCall.h"
#include "core/util/StoredNumber.h"
#include "dialogs/Dialog.h"
#include "dialogs/Factory.h"
#include "dialogs/MonolithData.h"
#include "dialogs/PropertyIds.h"
#include "dialogs/State.h"
#include "frontend/CodeHandler.h"
#include "frontend/CustomFontRegistry.h"
#include "frontend/MainController.h"
#include "frontend/ProjectIdentity.h"
#include "markdown/MarkdownStyle.h"
#include "modules/core/Processor.h"
#include "scripting/api/ScriptFile.h"
#include "scripting/graphics/ScriptedLookAndFeel.h"
#include "scripting/objects/ProcessorWithScriptingContent.h"
#include "scripting/wrappers/MultipageDialogWrapper.h"

namespace runa
{

using MultipageDialog = ScriptingApi::Content::ScriptMultipageDialog;

namespace script_multipage_dialog_cpp
{

// The cast is unchecked: these functions are registered by the ScriptMultipageDialog constructor
// on its own object.
MultipageDialog& self(ApiClass* o)
{
    return *static_cast<MultipageDialog*>(o);
}

juce::var resetDialog(ApiClass* o)
{
    self(o).resetDialog();
    return {};
}

juce::var addPage(ApiClass* o)
{
    return self(o).addPage();
}

juce::var addModalPage(ApiClass* o)
{
    return self(o).addModalPage();
}

juce::var add(ApiClass* o, juce::var parent, juce::var type, juce::var properties)
{
    return self(o).add(StoredNumber::toInt(parent), type.toString(), properties);
}

juce::var bindCallback(ApiClass* o, juce::var id, juce::var f, juce::var notification)
{
    return self(o).bindCallback(id.toString(), f, notification);
}

juce::var ignoreOne(ApiClass*, juce::var)
{
    return {};
}

juce::var show(ApiClass* o, juce::var clearState)
{
    self(o).show(static_cast<bool>(clearState));
    return {};
}

juce::var showModalPage(ApiClass* o, juce::var index, juce::var stateObject, juce::var f)
{
    self(o).showModalPage(StoredNumber::toInt(index), stateObject, f);
    return {};
}

juce::var navigate(ApiClass* o, juce::var index, juce::var submit)
{
    return self(o).navigate(StoredNumber::toInt(index), static_cast<bool>(submit));
}

juce::var cancel(ApiClass* o)
{
    self(o).cancel();
    return {};
}

juce::var setElementProperty(ApiClass* o, juce::var index, juce::var id, juce::var value)
{
    self(o).setElementProperty(StoredNumber::toInt(index), id.toString(), value);
    return {};
}

juce::var setElementValue(ApiClass* o, juce::var index, juce::var value)
{
    self(o).setElementValue(StoredNumber::toInt(index), value);
    return {};
}

juce::var getElementProperty(ApiClass*, juce::var, juce::var)
{
    return {};
}

juce::var getState(ApiClass* o)
{
    return self(o).getState();
}

juce::var loadFromDataFile(ApiClass* o, juce::var file)
{
    self(o).loadFromDataFile(file);
    return {};
}

juce::var exportAsMonolith(ApiClass* o, juce::var file)
{
    return self(o).exportAsMonolith(file);
}

// Null for anything but a script file, including a var that holds no object at all; callers take
// null as "no file given".
ScriptingObjects::ScriptFile* asScriptFile(const juce::var& v)
{
    return dynamic_cast<ScriptingObjects::ScriptFile*>(v.getObject());
}

// Supplies the complete style block for a document that does not come from a data file, with the
// defaults of MarkdownStyle. createDialogData() then overwrites some entries with the component's
// properties.
juce::var createDefaultStyleData()
{
    const MarkdownStyle s;
    auto* o = new juce::DynamicObject();
    // ARGB values are widened to 64 bits, so an opaque colour such as 0xFFFFFFFF is stored as
    // 4294967295 and not as a negative number.
    auto colour = [](juce::Colour c) { return static_cast<juce::int64>(c.getARGB()); };

    o->setProperty("Font", s.f.getTypefaceName());
    o->setProperty("BoldFont", s.boldFont.getTypefaceName());
    o->setProperty("FontSize", s.fontSize);
    o->setProperty("bgColour", colour(s.backgroundColour));
    o->setProperty("codeBgColour", colour(s.codeBackgroundColour));
    o->setProperty("linkBgColour", colour(s.linkBackgroundColour));
    o->setProperty("textColour", colour(s.textColour));
    o->setProperty("codeColour", colour(s.codeColour));
    o->setProperty("linkColour", colour(s.linkColour));
    o->setProperty("headlineColour", colour(s.headlineColour));
    o->setProperty("UseSpecialBoldFont", s.useSpecialBoldFont);
    return juce::var(o);
}

// A page is an ordinary "List" element. Its own empty "Children" array is what add() appends to.
juce::var newPage()
{
    auto* o = new juce::DynamicObject();
    o->setProperty("Type", "List");
    o->setProperty("Children", juce::Array<juce::var>());
    return juce::var(o);
}

} // namespace script_multipage_dialog_cpp

//==============================================================================

MultipageDialog::ValueCallback::ValueCallback(ScriptMultipageDialog& owner, const juce::String& i,
                                              const juce::var& function, int m)
    : id(i), mode(m), holder(owner.getScriptProcessor(), &owner, function, 2)
{
    holder.retainFunction();
}

juce::var MultipageDialog::ValueCallback::operator()(const juce::var::NativeFunctionArgs& args)
{
    // Mode 3 goes through call(), the modes 2 and 4 through callSync(). In both cases the
    // function's result is dropped and the dialog gets an empty var.
    if (mode == 3)
        holder.call(args);
    else
        holder.callSync(args);

    return {};
}

//==============================================================================

MultipageDialog::ScriptMultipageDialog(ProcessorWithScriptingContent* p, Content* c, const juce::Identifier& n,
                                       int xPos, int yPos, int w, int h)
    : ScriptComponent(p, c, n, 2)
{

    // These names do double duty: createDialogData() uses some of them, by way of getIdFor(), as
    // keys in the dialog document. Renaming one changes the document as well.
    for (const auto* id : {"Font", "FontSize", "EnableConsoleOutput", "DialogWidth", "DialogHeight", "UseViewport",
                           "StyleSheet", "ConfirmClose"})
        addPropertyId(id);

    // A width or height of zero or less falls back to 600 x 500. That is the size of the
    // component; DialogWidth and DialogHeight are separate properties handed to the dialog.
    const std::pair<int, juce::var> defaults[] = {{ScriptComponent::x, xPos},
                                                  {ScriptComponent::y, yPos},
                                                  {ScriptComponent::width, w > 0 ? w : 600},
                                                  {ScriptComponent::height, h > 0 ? h : 500},
                                                  {ScriptComponent::saveInPreset, false},
                                                  {ScriptComponent::textColour, static_cast<juce::int64>(0xFFFFFFFF)},
                                                  {ScriptComponent::bgColour, static_cast<juce::int64>(0x88111111)},
                                                  {ScriptComponent::itemColour, static_cast<juce::int64>(0xFF90FFB1)},
                                                  {Font, "Default"},
                                                  {FontSize, 16.0},
                                                  {EnableConsoleOutput, false},
                                                  {DialogWidth, 500},
                                                  {DialogHeight, 400},
                                                  {UseViewport, true},
                                                  {StyleSheet, "Dark"},
                                                  {ConfirmClose, false}};

    for (const auto& [index, v] : defaults)
        setDefaultValue(index, v);

    applyTypeDeactivations();

    addFunction(RUNA_API_NAME("resetDialog"), script_multipage_dialog_cpp::resetDialog);
    addFunction(RUNA_API_NAME("addPage"), script_multipage_dialog_cpp::addPage);
    addFunction(RUNA_API_NAME("addModalPage"), script_multipage_dialog_cpp::addModalPage);
    addFunction(RUNA_API_NAME("add"), script_multipage_dialog_cpp::add);
    addFunction(RUNA_API_NAME("bindCallback"), script_multipage_dialog_cpp::bindCallback);
    addFunction(RUNA_API_NAME("setOnFinishCallback"), script_multipage_dialog_cpp::ignoreOne);
    addFunction(RUNA_API_NAME("setOnPageLoadCallback"), script_multipage_dialog_cpp::ignoreOne);
    addFunction(RUNA_API_NAME("show"), script_multipage_dialog_cpp::show);
    addFunction(RUNA_API_NAME("showModalPage"), script_multipage_dialog_cpp::showModalPage);
    addFunction(RUNA_API_NAME("navigate"), script_multipage_dialog_cpp::navigate);
    addFunction(RUNA_API_NAME("cancel"), script_multipage_dialog_cpp::cancel);
    addFunction(RUNA_API_NAME("setElementProperty"), script_multipage_dialog_cpp::setElementProperty);
    addFunction(RUNA_API_NAME("setElementValue"), script_multipage_dialog_cpp::setElementValue);
    addFunction(RUNA_API_NAME("getElementProperty"), script_multipage_dialog_cpp::getElementProperty);
    addFunction(RUNA_API_NAME("getState"), script_multipage_dialog_cpp::getState);
    addFunction(RUNA_API_NAME("loadFromDataFile"), script_multipage_dialog_cpp::loadFromDataFile);
    addFunction(RUNA_API_NAME("exportAsMonolith"), script_multipage_dialog_cpp::exportAsMonolith);

    // Maps each type name to itself, so a script can write a constant instead of a string.
    auto* types = new juce::DynamicObject();

    for (const auto& id : multipage::Factory().getIdList())
        types->setProperty(id, id);

    addConstant("types", juce::var(types));
    addConstant("ids", multipage::PropertyIds::createIdObject());

    messageBroadcaster.enableQueue(64);
    // The component listens to its own broadcaster, so `visible` follows the message whether it
    // came from a script, a click on the backdrop or a finished dialog.
    messageBroadcaster.addListener(
        *this, [](ScriptMultipageDialog& d, Backdrop::MessageType m) { d.onOwnMessage(m); }, false);
}

MultipageDialog::~ScriptMultipageDialog()
{
    // The order matters. Listeners go first, so that no message reaches an object being destroyed.
    // resetDialog() needs the state and would create a new one if it had been dropped before.
    messageBroadcaster.removeAllListeners();
    resetDialog();
    state = nullptr;
    masterReference.clear();
}

void MultipageDialog::applyTypeDeactivations()
{
    // The base version is not called here, so this list alone decides what this method
    // deactivates.
    for (int index : {saveInPreset, macroControl, isPluginParameter, min, max, locked, itemColour2, defaultValue,
                      pluginParameterName, tooltip, useUndoManager, processorId, parameterId, isMetaParameter, linkedTo,
                      automationID})
        deactivate(getIdFor(index));
}

juce::StringArray MultipageDialog::getPropertyOptions(const juce::Identifier& id) const
{
    switch (getIndexOf(id))
    {
    case StyleSheet:
        return {"None", "Property Editor", "RawHTML", "Dark", "Bright", "ModalPopup"};
    case Font:
    {
        // Two fixed names come first, then the project's custom fonts if a main controller can be
        // reached, then the typefaces installed on the machine.
        juce::StringArray fonts{"Oxygen", "Source Code Pro"};

        if (auto* sp = getScriptProcessor())
            if (auto* mc = sp->getMainController())
                mc->getFontRegistry().fillWithCustomFonts(fonts);

        fonts.addArray(juce::Font::findAllTypefaceNames());
        return fonts;
    }
    default:
        return ScriptComponent::getPropertyOptions(id);
    }
}

ScriptCreatedComponentWrapper* MultipageDialog::makeWrapper(ScriptContentComponent* content, int index)
{
    return new ScriptCreatedComponentWrappers::MultipageDialogWrapper(content, index);
}

void MultipageDialog::resetForRecompile()
{
    ScriptComponent::resetForRecompile();
    // The script adds its pages again when it runs again. With the old ones still there, three old
    // elements would make the first addPage() return 3 instead of 0.
    resetDialog();
}

void MultipageDialog::setPropertyChecked(const juce::Identifier& id, const juce::var& newValue, bool notify)
{
    const int index = getIndexOf(id);

    // Making the component visible is the same as asking for the dialog, so the property takes the
    // route of show().
    if (index == visible && static_cast<bool>(newValue))
        sendMessage(Backdrop::Show);
    else if (getCurrentMessage() != Backdrop::Hide)
    {
        // These properties are read when a dialog is built, so a change needs a new Show, which
        // replaces the dialog. While hidden no message is needed: the next Show reads them all.
        switch (index)
        {
        case text:
        case textColour:
        case itemColour:
        case bgColour:
        case Font:
        case FontSize:
        case DialogWidth:
        case DialogHeight:
        case UseViewport:
        case ConfirmClose:
        case StyleSheet:
            sendMessage(Backdrop::Show);
            break;
        default:
            break;
        }
    }

    ScriptComponent::setPropertyChecked(id, newValue, notify);
}

void MultipageDialog::sendRepaintMessage()
{
    // The check is needed because onOwnMessage() counts Refresh as visible: sent while hidden, it
    // would switch `visible` on.
    if (getCurrentMessage() != Backdrop::Hide)
        sendMessage(Backdrop::Refresh);
}

void MultipageDialog::sendMessage(Backdrop::MessageType m)
{
    // Asynchronous, so a caller returns before a dialog is built or deleted.
    messageBroadcaster.sendMessage(juce::sendNotificationAsync, m);
}

void MultipageDialog::onOwnMessage(Backdrop::MessageType m)
{
    // Show and Refresh both stand for a visible dialog.
    const bool shouldBeVisible = m != Backdrop::Hide;

    // Ends here when the property already agrees. A second Hide therefore does not finish the
    // state twice.
    if (shouldBeVisible == static_cast<bool>(getPropertyValueAt(visible)))
        return;

    // The property change and finish() can run other code that lets go of this object; the extra
    // reference holds it until the method returns.
    juce::ReferenceCountedObjectPtr<ScriptMultipageDialog> keepAlive(this);

    {
        const ScopedLocateCheckSuspender noTracking(*this);
        setPropertyFromScript("visible", shouldBeVisible);
    }

    // Reached only on the change from visible to hidden. `visible` has been written by then, so a
    // further Hide caused by finish() stops at the check above.
    if (!shouldBeVisible && state != nullptr)
        state->finish();
}

multipage::State& MultipageDialog::getOrCreateState()
{
    // Created on first use from `initialData`. Asynchronous calls take their own counted
    // reference, as this object may be gone when they run.
    if (state == nullptr)
        state = new multipage::State(initialData);

    return *state;
}

//==============================================================================

void MultipageDialog::resetDialog()
{
    auto& s = getOrCreateState();
    s.reset(juce::var());

    // Must come before `callbacks` is cleared, since the ids to unbind are read from that list.
    for (const auto& cb : callbacks)
        s.setCustomFunction(cb->id, nullptr);

    callbacks.clear();
    pages.clear();
    modalPages.clear();
    // From here on the indices handed out earlier are void, and counting starts again at 0.
    elements.clear();
    messageBroadcaster.sendMessage(juce::dontSendNotification, Backdrop::Hide);
}

int MultipageDialog::addPage()
{
    const auto p = script_multipage_dialog_cpp::newPage();
    // Both lists hold the same object, so a child added through its index in `elements` also shows
    // up in the page that createDialogData() passes on.
    pages.add(p);
    elements.add(p);
    // An index into `elements`, not a page number. addPage() gives 0, one add() gives 1, and the
    // next addPage() gives 2, although navigate() knows that page as 1.
    return elements.size() - 1;
}

int MultipageDialog::addModalPage()
{
    const auto p = script_multipage_dialog_cpp::newPage();
    // Kept out of `pages`, so a modal page is not part of the sequence navigate() moves through.
    // showModalPage() accepts only elements of this list.
    modalPages.add(p);
    elements.add(p);
    return elements.size() - 1;
}

int MultipageDialog::add(int parentIndex, const juce::String& type, const juce::var& properties)
{
    // A wrong parent index or properties that are not an object give -1, and nothing is added.
    if (!isElementIndex(parentIndex) || properties.getDynamicObject() == nullptr)
        return -1;

    auto parent = elements[parentIndex];
    auto* po = parent.getDynamicObject();

    if (po == nullptr)
        return -1;

    // Gives an element without a child list an empty one, so elements made by add() can be parents
    // too.
    if (!po->getProperty("Children").isArray())
        po->setProperty("Children", juce::Array<juce::var>());

    // a shallow copy: a deep one would drop the function objects
    auto* eo = new juce::DynamicObject();
    juce::var element(eo);

    // The script can reuse its properties object for several elements, as each gets its own top
    // level. Nested objects and arrays stay shared.
    for (const auto& nv : properties.getDynamicObject()->getProperties())
        eo->setProperty(nv.name, nv.value);

    const auto callback = eo->getProperty("Callback");

    // A function cannot stand in the document itself, so it is bound under its name and replaced
    // by a text. A function named onSave leaves "Callback" and becomes "Code" with
    // "{BIND::onSave}".
    if (auto* callable = dynamic_cast<WeakCallbackHolder::CallableObject*>(callback.getObject()))
    {
        const auto code = bindCallback(callable->getFunctionName().toString(), callback, false);
        eo->removeProperty("Callback");
        eo->setProperty("Code", code);
    }

    // Set after the copy, so the `type` argument wins over a "Type" among the properties.
    eo->setProperty("Type", type);
    // Arrays in a var are shared by reference, so this append lands in the parent's own list.
    po->getProperty("Children").getArray()->add(element);
    elements.add(element);
    return elements.size() - 1;
}

juce::String MultipageDialog::bindCallback(const juce::String& id, const juce::var& function,
                                           const juce::var& notification)
{
    int mode;

    // A bool is not a number here and takes the else branch: true gives mode 2, false gives mode
    // 3.
    if (notification.isInt() || notification.isInt64() || notification.isDouble())
    {
        switch (StoredNumber::toInt(notification))
        {
        case 911:
            mode = 2;
            break;
        case 912:
            mode = 3;
            break;
        case 913:
            mode = 4;
            break;
        default:
            // Other numbers are judged like a bool: 1 gives mode 2, 0 gives mode 3.
            mode = static_cast<bool>(notification) ? 2 : 3;
            break;
        }
    }
    else
        mode = static_cast<bool>(notification) ? 2 : 3;

    // Only stored here. The state learns of it when createDialogData() runs, so a binding made
    // while a dialog is shown waits for the next document.
    callbacks.push_back(std::make_shared<ValueCallback>(*this, id, function, mode));
    return "{BIND::" + id + "}";
}

void MultipageDialog::show(bool clearState)
{
    // Puts a new object in place of the old one. A script that kept the result of getState() still
    // holds the old object and must ask again.
    if (clearState)
        getOrCreateState().globalState = new juce::DynamicObject();

    sendMessage(Backdrop::Show);
}

void MultipageDialog::cancel()
{
    sendMessage(Backdrop::Hide);
}

void MultipageDialog::showModalPage(int pageIndex, const juce::var& stateObject, const juce::var& finishFunction)
{
    // The index must belong to a page from addModalPage(); the index of an ordinary page or
    // element does nothing.
    if (!isElementIndex(pageIndex) || !modalPages.contains(elements[pageIndex]))
        return;

    // One finish function is held at a time, so a second call replaces the first. Mode 3 is the
    // same as binding with false.
    modalFinishCallback = std::make_unique<ValueCallback>(*this, "onModalFinish", finishFunction, 3);

    juce::ReferenceCountedObjectPtr<multipage::State> s(&getOrCreateState());
    // The state is held by a counted reference, the component only weakly: the call below runs
    // later and must not keep the component alive.
    juce::WeakReference<ScriptMultipageDialog> weakThis(this);
    const auto page = elements[pageIndex];

    juce::MessageManager::callAsync(
        [s, weakThis, page, pageIndex, stateObject]
        {
            auto* d = s->getFirstDialog();

            // A modal page needs an open dialog to lie on. Without one the request lapses and the
            // finish function is not called.
            if (d == nullptr)
                return;

            auto info = multipage::Factory().create(page);

            if (info == nullptr || !info->hasCreator())
                return;

            // The same state object goes to the page and, as second argument, to the finish
            // function, so the script can read there what the page has put in.
            info->setStateObject(stateObject);
            d->showModalPage(true, info,
                             [weakThis, pageIndex, stateObject]
                             {
                                 // The component may have been deleted while the modal page was
                                 // open.
                                 if (weakThis == nullptr || weakThis->modalFinishCallback == nullptr)
                                     return;

                                 juce::var args[2] = {pageIndex, stateObject};
                                 (*weakThis->modalFinishCallback)(juce::var::NativeFunctionArgs({}, args, 2));
                             });
        });
}

bool MultipageDialog::navigate(int pageIndex, bool submit)
{
    // a page that does not exist changes nothing
    if (!juce::isPositiveAndBelow(pageIndex, pages.size()))
        return true;

    auto& s = getOrCreateState();
    // Counts positions in `pages`, unlike the element indices that add() and addPage() return.
    s.currentPageIndex = pageIndex;

    // Submitting needs an open dialog and a target after the first page; in other cases the page
    // is requested plainly.
    if (submit && pageIndex > 0 && s.hasDialogs())
        s.requestPageWithSubmit(pageIndex);
    else
        s.requestPage(pageIndex);

    return true;
}

void MultipageDialog::setElementProperty(int elementIndex, const juce::String& id, const juce::var& value)
{
    // An empty name is refused because a juce::Identifier must not be empty.
    if (!isElementIndex(elementIndex) || id.isEmpty())
        return;

    const auto element = elements[elementIndex];

    // `element` refers to the object in the page tree, so the change also lasts for dialogs built
    // later, not just for those on screen.
    if (auto* o = element.getDynamicObject())
        o->setProperty(id, value);

    const juce::Identifier pid(id);
    juce::ReferenceCountedObjectPtr<multipage::State> s(&getOrCreateState());

    // the shown dialogs belong to the message thread
    juce::MessageManager::callAsync(
        [s, element, pid]
        {
            for (const auto& d : s->currentDialogs)
            {
                // An entry is null once its dialog has been deleted.
                if (d == nullptr)
                    continue;

                // A second asynchronous step for each dialog, skipped if that dialog is gone by
                // then. The loop itself therefore runs no dialog code that could change the list.
                SafeAsyncCall::callAsyncIfAlive(*d.getComponent(),
                                                [element, pid](multipage::Dialog& dialog)
                                                {
                                                    // Null when this dialog has no control for the
                                                    // element. The data has already been changed, so
                                                    // nothing else is needed.
                                                    if (auto* pb = dialog.findPageBaseForInfoObject(element))
                                                        pb->applyPropertyChange(pid);
                                                });
            }
        });
}

void MultipageDialog::setElementValue(int elementIndex, const juce::var& value)
{
    if (!isElementIndex(elementIndex))
        return;

    const auto element = elements[elementIndex];
    // The state stores values under the element's "ID". An element without one has no entry, and
    // its value is not stored.
    const auto id = element.getProperty("ID", "").toString();
    auto& s = getOrCreateState();

    if (id.isNotEmpty())
        if (auto* gs = s.globalState.getDynamicObject())
            gs->setProperty(id, value);

    // With no dialog open the value just waits in the global state.
    if (!s.hasDialogs())
        return;

    juce::ReferenceCountedObjectPtr<multipage::State> sp(&s);
    juce::MessageManager::callAsync(
        [sp, element]
        {
            // The control is not given the value; it loads it again from the state, on the message
            // thread, where components must be handled.
            if (auto* d = sp->getFirstDialog())
                if (auto* pb = d->findPageBaseForInfoObject(element))
                    pb->loadValue();
        });
}

juce::var MultipageDialog::getState()
{
    // The live object, not a copy: what the script writes into it, the dialog's state holds too.
    return getOrCreateState().globalState;
}

void MultipageDialog::loadFromDataFile(const juce::var& file)
{
    // Only remembers the path. The file is read each time createDialogData() runs, so a later
    // change on disk counts for the next dialog. Any other argument leaves the earlier path in
    // place.
    if (auto* f = script_multipage_dialog_cpp::asScriptFile(file))
        dataFile = f->getFile();
}

juce::String MultipageDialog::exportAsMonolith(const juce::var& file)
{
    auto& s = getOrCreateState();

    // While no dialog is open the document is built afresh, so that the export matches the pages
    // and properties as they are now.
    if (!s.hasDialogs())
        s.setDocument(createDialogData({}));

    // With a script file the data goes to disk and the result is an empty string; without one it
    // is returned as text.
    if (auto* f = script_multipage_dialog_cpp::asScriptFile(file))
    {
        // the old file stays until the new one is complete
        juce::TemporaryFile temp(f->getFile());

        {
            // The inner scope closes the stream before the temporary file replaces the target, as
            // Windows does not let an open file be moved.
            juce::FileOutputStream out(temp.getFile(), 16384);

            // Leaving early keeps the target untouched, and the TemporaryFile deletes its own file
            // when it goes out of scope.
            if (out.failedToOpen())
                return {};

            multipage::writeInstallerData(s, out, true);
            // Writes out the buffer, so that the status below also covers the last bytes.
            out.flush();

            if (out.getStatus().failed())
                return {};
        }

        temp.overwriteTargetFileWithTemporary();
        return {};
    }

    juce::MemoryOutputStream out(256);
    multipage::writeInstallerData(s, out, true);
    // JUCE's own text form, which begins with the size; MemoryBlock::fromBase64Encoding() reads
    // it, a standard Base64 decoder does not.
    return out.getMemoryBlock().toBase64Encoding();
}

juce::var MultipageDialog::createDialogData(juce::String styleText)
{
    auto& s = getOrCreateState();

    // Each lambda shares ownership of its callback, so the callback stays valid while the state
    // can still call it, even after `callbacks` is cleared.
    for (const auto& cb : callbacks)
        s.setCustomFunction(cb->id, [cb](const juce::var::NativeFunctionArgs& args) { return (*cb)(args); });

    juce::var document;

    // A data file takes the place of the script's pages: `pages` is used only when no usable
    // document comes out of it.
    if (dataFile.existsAsFile())
    {
        try
        {
            juce::FileInputStream in(dataFile);

            if (in.openedOk())
                document = multipage::readDialogDataFile(in);

            // The code below uses these three objects without a null check. A file that cannot be
            // opened is caught here too, since an empty document has no "Properties".
            for (const auto* id : {"Properties", "LayoutData", "StyleData"})
                if (document.getProperty(id, {}).getDynamicObject() == nullptr)
                    throw juce::String("The dialog data file lacks \"") + id + "\"";
        }
        catch (const juce::String& error)
        {
            // A broken file does not stop the dialog: the error goes to the console and the
            // script's pages are used instead.
            document = juce::var();

            if (auto* sp = getScriptProcessor())
                if (auto* mc = sp->getMainController())
                    mc->getConsoleHandler().postConsoleMessage(dataFile.getFileName() + ": " + error, 1,
                                                               dynamic_cast<Processor*>(sp));
        }
    }

    if (document.getDynamicObject() == nullptr)
    {
        document = new juce::DynamicObject();
        auto* o = document.getDynamicObject();
        o->setProperty("StyleData", script_multipage_dialog_cpp::createDefaultStyleData());
        o->setProperty("Properties", new juce::DynamicObject());
        o->setProperty("LayoutData", new juce::DynamicObject());
        o->setProperty("Children", pages);
    }

    // Written for both kinds of document, so the project's name, company and version replace those
    // in a data file.
    auto* props = document.getProperty("Properties", {}).getDynamicObject();
    props->setProperty("Header", getPropertyValueAt(text));
    props->setProperty("Company", getCompanyName());
    props->setProperty("ProjectName", getProductName());
    props->setProperty("Version", getProductVersion());
    props->setProperty("UseGlobalAppData", false);

    // A style text passed in wins; the style sheet of the local look and feel is used only when
    // there is none.
    if (styleText.isEmpty())
        if (auto* laf = dynamic_cast<ScriptingObjects::ScriptedLookAndFeel*>(getLocalLookAndFeel().getObject()))
            styleText = laf->getStyleSheetCode();

    auto* layout = document.getProperty("LayoutData", {}).getDynamicObject();

    // With no style text from either source, a "Style" already in the data file is kept.
    if (styleText.isNotEmpty())
        layout->setProperty("Style", styleText);

    for (int index : {DialogWidth, DialogHeight, ConfirmClose, UseViewport, StyleSheet})
        layout->setProperty(getIdFor(index), getPropertyValueAt(index));

    auto* style = document.getProperty("StyleData", {}).getDynamicObject();
    // These four come from the component for data files as well; `itemColour` serves as the
    // headline colour.
    style->setProperty("textColour", getPropertyValueAt(textColour));
    style->setProperty("headlineColour", getPropertyValueAt(itemColour));
    style->setProperty("Font", getPropertyValueAt(Font));
    style->setProperty("FontSize", getPropertyValueAt(FontSize));

    return document;
}

//==============================================================================

MultipageDialog::Backdrop::Backdrop(ScriptMultipageDialog* o) : owner(o)
{
    setInterceptsMouseClicks(true, true);

    if (o != nullptr)
    {
        auto& b = o->getMessageBroadcaster();
        b.addListener(
            *this, [](Backdrop& bd, MessageType m) { bd.onMessage(m); }, false);

        // A backdrop created while the dialog is already meant to be shown has missed the Show
        // message, so it acts on it now.
        if (o->getCurrentMessage() != Hide)
            onMessage(Show);
    }
}

MultipageDialog::Backdrop::~Backdrop()
{
    // The owner is held weakly and may be deleted before its backdrop.
    if (owner != nullptr)
        owner->getMessageBroadcaster().removeListener(this);

    masterReference.clear();
    deleteDialog();
}

void MultipageDialog::Backdrop::deleteDialog()
{
    if (dialog == nullptr)
        return;

    // Components may be deleted only on the message thread or under this lock. The early return
    // above avoids waiting for the lock when there is nothing to delete.
    const juce::MessageManagerLock mm;
    dialog = nullptr;
}

void MultipageDialog::Backdrop::onMessage(MessageType m)
{
    switch (m)
    {
    case Show:
    {
        // Show always starts from a new dialog, which is how changed properties reach the screen
        // while one is already open.
        deleteDialog();

        if (owner == nullptr)
            return;

        auto& s = owner->getOrCreateState();
        dialog = std::make_unique<multipage::Dialog>(owner->createDialogData({}), s, true);
        addAndMakeVisible(*dialog);

        juce::WeakReference<ScriptMultipageDialog> weakOwner(owner.get());
        dialog->setFinishCallback(
            [weakOwner]
            {
                // cancel() only posts a Hide, so the dialog is not deleted from inside its own
                // finish callback.
                if (weakOwner != nullptr)
                    weakOwner->cancel();
            });
        dialog->applyStyle();
        dialog->refreshCurrentPage();

        // Read once for each dialog. With ConfirmClose on, a click beside the dialog does nothing.
        closeOnClick = !static_cast<bool>(owner->getPropertyValueAt(ConfirmClose));
        setVisible(true);
        // The backdrop usually has its size already, so without this call the new dialog would
        // keep empty bounds until the next resize.
        resized();
        repaint();
        break;
    }
    case Refresh:
        repaint();

        // Keeps the dialog and rebuilds only its current page, unlike Show.
        if (dialog != nullptr)
            dialog->refreshCurrentPage();
        break;
    case Hide:
        deleteDialog();
        break;
    }
}

void MultipageDialog::Backdrop::paint(juce::Graphics& g)
{
    // nothing dims the interface while no dialog is shown
    if (dialog != nullptr)
        g.fillAll(juce::Colours::black.withAlpha(0.9f));
}

bool MultipageDialog::Backdrop::hitTest(int x, int y)
{
    // The backdrop stays in place without a dialog, so it must let clicks through to the interface
    // beneath it.
    return dialog != nullptr && juce::Component::hitTest(x, y);
}

void MultipageDialog::Backdrop::resized()
{
    // Centres the dialog at the size it reports: 500 x 400 on a backdrop of 1000 x 700 is placed
    // at 250, 150.
    if (getWidth() > 0 && getHeight() > 0 && dialog != nullptr)
        dialog->setBounds(getLocalBounds().withSizeKeepingCentre(dialog->getDialogBounds().getWidth(),
                                                                 dialog->getDialogBounds().getHeight()));
}

void MultipageDialog::Backdrop::mouseDown(const juce::MouseEvent& e)
{
    // only clicks on the backdrop itself, not inside the dialog
    if (closeOnClick && e.eventComponent == this && owner != nullptr)
        owner->cancel();
}

} // namespace runa
