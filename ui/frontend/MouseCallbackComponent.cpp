/*
 * Turns mouse input, long presses, menu choices and file drags on a component into property
 * objects for its listeners. The handlers compare the current callback level with the one their
 * event needs; levels are ascending integers, so a higher one includes what the lower ones report.
 * A press can also start moving the component within an area, open a menu in place of the click or
 * toggle a floating popup. Messages go out through callListeners, which returns false if a
 * listener deleted the component; the caller must then leave the component alone.
 */
#include "ui/frontend/MouseCallbackComponent.h"

#include "scripting/interpreter/DebugInformation.h"

#include "modules/core/Processor.h"
#include "resources/dialogs/DialogUtilities.h"
#include "scripting/graphics/ScriptedLookAndFeelLaf.h"
#include "ui/floating_tiles/ComponentWithBackendConnection.h"
#include "ui/floating_tiles/FloatingTile.h"
#include "ui/floating_tiles/FloatingTilePopup.h"
#include "ui/frontend/SubmenuComboBox.h"

namespace runa
{

namespace mouse_callback_detail
{
// The position of a name is its level number, found by indexOf in setCallbackLevel, so the order
// must match the CallbackLevel enum.
const juce::StringArray& levelNames()
{
    static const juce::StringArray names{
        "No Callbacks", "Context Menu", "Clicks Only", "Clicks & Hover", "Clicks, Hover & Dragging", "All Callbacks"};
    return names;
}

// The position is the level here too: Drop & Hover is 2, and sendFileMessage compares that number
// with the FileCallbackLevel enum.
const juce::StringArray& fileLevelNames()
{
    static const juce::StringArray names{"No Callbacks", "Drop Only", "Drop & Hover", "All Callbacks"};
    return names;
}

int levelOf(MouseCallbackComponent::CallbackLevel l)
{
    return static_cast<int>(l);
}

int fileLevelOf(MouseCallbackComponent::FileCallbackLevel l)
{
    return static_cast<int>(l);
}

/** A copy of the object's properties, so that later changes of the kept
    object do not reach a listener that holds on to it. */
juce::var copyOf(const juce::var& v)
{
    if (auto* obj = v.getDynamicObject())
        return juce::var(new juce::DynamicObject(*obj));

    return v;
}

} // namespace mouse_callback_detail

// Clearing the master reference turns the weak references to this listener into null, which
// callListeners tests before each call.
MouseCallbackComponent::Listener::~Listener()
{
    masterReference.clear();
}

// Lets checkBounds skip a listener that was deleted without a call to removeListener.
MouseCallbackComponent::RectangleConstrainer::Listener::~Listener()
{
    masterReference.clear();
}

void MouseCallbackComponent::RectangleConstrainer::checkBounds(juce::Rectangle<int>& bounds,
                                                               const juce::Rectangle<int>&, const juce::Rectangle<int>&,
                                                               bool, bool, bool, bool)
{
    // An area without width or height sets no limits, but the listeners below are still told the
    // bounds.
    if (draggingArea.getWidth() > 0 && draggingArea.getHeight() > 0)
    {
        if (bounds.getX() < draggingArea.getX())
            bounds.setX(draggingArea.getX());

        if (bounds.getY() < draggingArea.getY())
            bounds.setY(draggingArea.getY());

        // The bottom and right edges are tested last and so decide when the component is larger
        // than the area. With an area from 0 to 100 and a width of 120, an x of -5 first becomes 0
        // and then -20.
        if (bounds.getBottom() > draggingArea.getBottom())
            bounds.setY(draggingArea.getBottom() - bounds.getHeight());

        if (bounds.getRight() > draggingArea.getRight())
            bounds.setX(draggingArea.getRight() - bounds.getWidth());
    }

    // Iterating a copy lets a listener change the list.
    const auto current = listeners;

    // The copy holds weak references, so a listener deleted by an earlier one in this round is
    // skipped.
    for (auto& l : current)
        if (auto* listener = l.get())
            listener->boundsChanged(bounds);
}

void MouseCallbackComponent::RectangleConstrainer::addListener(Listener* l)
{
    listeners.add(l);
}

void MouseCallbackComponent::RectangleConstrainer::removeListener(Listener* l)
{
    listeners.removeAllInstancesOf(l);
}

MouseCallbackComponent::MouseCallbackComponent() : callbackLevelNames(mouse_callback_detail::levelNames())
{
    // One object for each action, which sendMessage picks by the Action value and fills again for
    // later events of that kind.
    for (auto& obj : eventObjects)
        obj = juce::var(new juce::DynamicObject());

    // sendMessage repaints after the listeners have run, so JUCE's own repaint on mouse activity
    // is switched off.
    setRepaintsOnMouseActivity(false);
}

MouseCallbackComponent::~MouseCallbackComponent()
{
    removeAllMouseCallbackListeners();
}

juce::StringArray MouseCallbackComponent::getCallbackLevels(bool forFiles)
{
    return forFiles ? mouse_callback_detail::fileLevelNames() : mouse_callback_detail::levelNames();
}

juce::Identifier MouseCallbackComponent::getCallbackLevelAsIdentifier(int level)
{
    // Indexed by the level, so the entries must follow the order of CallbackLevel. A level out of
    // range gives an invalid identifier.
    static const char* ids[] = {"NoCallbacks", "PopupMenuOnly", "ClicksOnly", "ClicksAndEnter", "Drag", "AllCallbacks"};

    if (level < 0 || level >= static_cast<int>(CallbackLevel::numCallbackLevels))
        return {};

    return ids[level];
}

juce::Identifier MouseCallbackComponent::getActionAsIdentifier(int action)
{
    static const char* ids[] = {"Moved",    "Dragged",   "Clicked",  "DoubleClicked", "MouseUp", "Entered",
                                "FileMove", "FileEnter", "FileExit", "FileDrop",      "Nothing"};

    // The upper bound is inclusive, because Nothing is an action with an entry of its own and not
    // a count.
    if (action < 0 || action > static_cast<int>(Action::Nothing))
        return {};

    return ids[action];
}

// Names what fillMouseCallbackObject and showPopupMenu can set. A property added there needs an
// entry here to appear among the children of EventDebugObject. Those only sent with file drags,
// such as fileName, are not listed.
const juce::Array<juce::Identifier>& MouseCallbackComponent::getCallbackPropertyNames()
{
    static const juce::Array<juce::Identifier> names{"mouseDownX",  "mouseDownY", "x",          "y",       "clicked",
                                                     "doubleClick", "rightClick", "mouseUp",    "drag",    "isDragOnly",
                                                     "dragX",       "dragY",      "insideDrag", "hover",   "result",
                                                     "itemText",    "shiftDown",  "cmdDown",    "altDown", "ctrlDown"};
    return names;
}

void MouseCallbackComponent::setCallbackLevel(const juce::String& displayName)
{
    // An unknown name gives -1 from indexOf, which becomes 0, No Callbacks.
    callbackLevel = juce::jmax(0, callbackLevelNames.indexOf(displayName));
}

void MouseCallbackComponent::setFileCallbackLevel(const juce::String& displayName, const juce::String& wildcards)
{
    if (displayName.isEmpty() || wildcards.isEmpty())
    {
        fileCallbackLevel = 0;
        fileExtensions.clear();
        return;
    }

    // An unknown name leaves -1 here, which isInterestedInFileDrag treats as off, just like 0.
    fileCallbackLevel = mouse_callback_detail::fileLevelNames().indexOf(displayName);

    if (fileCallbackLevel > 0)
    {
        fileExtensions.clear();
        juce::StringArray patterns;
        // Splits at semicolons and commas outside quotes, so *.wav; *.aif gives two patterns. The
        // space before the second one is trimmed below.
        patterns.addTokens(wildcards, ";,", "\"'");

        // The tokens keep their quotes, which no file name would match.
        for (const auto& p : patterns)
            if (auto pattern = p.trim().unquoted().trim(); pattern.isNotEmpty())
                fileExtensions.add(pattern);
    }
}

void MouseCallbackComponent::addMouseCallbackListener(Listener* l)
{
    const juce::ScopedLock sl(listenerLock);
    // Kept once, so that a listener added twice does not hear each event twice.
    listeners.addIfNotAlreadyThere(l);
}

void MouseCallbackComponent::removeMouseCallbackListener(Listener* l)
{
    const juce::ScopedLock sl(listenerLock);
    listeners.removeAllInstancesOf(l);
}

void MouseCallbackComponent::removeAllMouseCallbackListeners()
{
    const juce::ScopedLock sl(listenerLock);
    listeners.clear();
}

// Calls f for the listeners in list order and stops with false once the component is gone. The
// lock is held only while the list is read, not during f, so another thread can change the list
// while a listener runs.
template <typename F>
bool MouseCallbackComponent::callListeners(F&& f)
{
    // A listener may delete this component; nothing of it is touched then.
    juce::Component::SafePointer<juce::Component> alive(this);
    // Read once as the upper limit of the round. The size is tested again at each step, because
    // the list may have become shorter since.
    int numListeners = 0;

    {
        const juce::ScopedLock sl(listenerLock);
        numListeners = listeners.size();
    }

    for (int i = 0; i < numListeners; ++i)
    {
        juce::WeakReference<Listener> l;

        {
            const juce::ScopedLock sl(listenerLock);

            if (i >= listeners.size())
                break;

            l = listeners[i];
        }

        // Null if the listener was deleted without being removed from the list.
        if (auto* listener = l.get())
        {
            f(*listener);

            if (alive == nullptr)
                return false;
        }
    }

    return true;
}

void MouseCallbackComponent::setPopupData(const juce::var& layout, juce::Rectangle<int> area)
{
    popupData = layout;
    popupArea = area;
}

// The children come from the fixed name list, so their number does not depend on which events have
// happened.
int MouseCallbackComponent::EventDebugObject::debugChildCount() const
{
    return getCallbackPropertyNames().size();
}

std::shared_ptr<DebugInformationBase> MouseCallbackComponent::EventDebugObject::debugChildAt(int index) const
{
    const auto& names = getCallbackPropertyNames();

    if (!juce::isPositiveAndBelow(index, names.size()))
        return nullptr;

    return ManualEventObject::getDebugChildByName(names[index].toString());
}

std::shared_ptr<DebugInformationBase>
MouseCallbackComponent::EventDebugObject::memberInfo(const juce::String& memberName) const
{
    return ManualEventObject::getDebugChildByName(memberName);
}

void MouseCallbackComponent::setDraggingArea(juce::Rectangle<int> area, RectangleConstrainer::Listener* l)
{
    // An empty area lifts the limits, since checkBounds needs both a width and a height.
    constrainer.setDraggingArea(area);
    constrainer.addListener(l);
}

// Writes the properties in three groups, each with a minimum level, so every group passed adds to
// the ones before. Below ClicksOnly the object is left unchanged.
void MouseCallbackComponent::fillMouseCallbackObject(juce::DynamicObject& obj, const juce::Component& c,
                                                     const juce::MouseEvent& e, int callbackLevel, Action action,
                                                     EnterState state)
{
    using CL = CallbackLevel;
    const auto pos = e.getPosition();

    if (callbackLevel >= mouse_callback_detail::levelOf(CL::ClicksOnly))
    {
        // A right button held during a plain move, enter or exit does not count as a right click.
        const bool rightButtonAction = action == Action::Dragged || action == Action::Clicked ||
                                       action == Action::DoubleClicked || action == Action::MouseUp;
        const auto down = e.getMouseDownPosition();

        obj.setProperty("clicked", action == Action::Clicked);
        obj.setProperty("doubleClick", action == Action::DoubleClicked);
        obj.setProperty("rightClick", rightButtonAction && e.mods.isRightButtonDown());
        obj.setProperty("mouseUp", action == Action::MouseUp);
        obj.setProperty("mouseDownX", down.x);
        obj.setProperty("mouseDownY", down.y);
        obj.setProperty("x", pos.x);
        obj.setProperty("y", pos.y);
        obj.setProperty("shiftDown", e.mods.isShiftDown());
        obj.setProperty("cmdDown", e.mods.isCommandDown());
        obj.setProperty("altDown", e.mods.isAltDown());
        obj.setProperty("ctrlDown", e.mods.isCtrlDown());
    }

    // Only an exit clears hover, so clicks and drags report it as true too.
    if (callbackLevel >= mouse_callback_detail::levelOf(CL::ClicksAndEnter))
        obj.setProperty("hover", state != EnterState::Exited);

    if (callbackLevel >= mouse_callback_detail::levelOf(CL::Drag))
    {
        const int dx = e.getDistanceFromDragStartX();
        const int dy = e.getDistanceFromDragStartY();

        // JUCE keeps sending drags to the component that got the press, even when the pointer has
        // left it, so this tells where the pointer is now.
        obj.setProperty("insideDrag", c.getLocalBounds().contains(pos) ? 1 : 0);
        obj.setProperty("drag", action == Action::Dragged);
        // Goes by the distance from the press, not by the action. A press at 10, 10 released at
        // 14, 10 gives dragX 4 and true here although the action is MouseUp; a drag back to its
        // start gives false.
        obj.setProperty("isDragOnly", dx != 0 || dy != 0);
        obj.setProperty("dragX", dx);
        obj.setProperty("dragY", dy);
    }
}

// False means that a listener deleted the component. With callbacks off nothing is sent and the
// result is true, so the caller goes on.
bool MouseCallbackComponent::sendMessage(const juce::MouseEvent& e, Action action, EnterState state)
{
    if (callbackLevel == mouse_callback_detail::levelOf(CallbackLevel::NoCallbacks))
        return true;

    auto& kept = eventObjects[static_cast<size_t>(action)];

    if (kept.getDynamicObject() == nullptr)
        kept = juce::var(new juce::DynamicObject());

    fillMouseCallbackObject(*kept.getDynamicObject(), *this, e, callbackLevel, action, state);

    // The copy is made inside the call, so each listener gets its own and a change made by one
    // does not reach the next.
    if (!callListeners([&kept](Listener& l) { l.mouseCallback(mouse_callback_detail::copyOf(kept)); }))
        return false;

    repaint();
    return true;
}

void MouseCallbackComponent::mouseMove(const juce::MouseEvent& e)
{
    if (callbackLevel >= mouse_callback_detail::levelOf(CallbackLevel::AllCallbacks))
        sendMessage(e, Action::Moved, EnterState::Nothing);
}

void MouseCallbackComponent::mouseEnter(const juce::MouseEvent& e)
{
    // Enter and exit travel as the Moved action but need a lower level than plain moves. A
    // listener tells them apart by hover, true on entering and false on leaving.
    if (callbackLevel >= mouse_callback_detail::levelOf(CallbackLevel::ClicksAndEnter))
        sendMessage(e, Action::Moved, EnterState::Entered);
}

void MouseCallbackComponent::mouseExit(const juce::MouseEvent& e)
{
    if (callbackLevel >= mouse_callback_detail::levelOf(CallbackLevel::ClicksAndEnter))
        sendMessage(e, Action::Moved, EnterState::Exited);
}

void MouseCallbackComponent::mouseDown(const juce::MouseEvent& e)
{
    // Cleared at each press, because mouseUp uses the flag to drop the release that follows a long
    // press.
    touchAndHoldFired = false;
    startTouch(e.getMouseDownPosition());

    if (ignoreRightClicks && e.mods.isRightButtonDown())
        return;

    // Moving the component does not depend on the callback level, so it is set up before that
    // level is tested. The component stays on top until mouseUp.
    if (draggable)
    {
        dragger.startDraggingComponent(this, e);
        setAlwaysOnTop(true);
    }

    if (callbackLevel == mouse_callback_detail::levelOf(CallbackLevel::NoCallbacks))
        return;

    // The comparison matches the button to the menu: true and true for a right click on a
    // right-click menu, false and false for a left click on a left-click menu. The menu replaces
    // the Clicked message.
    if (!popupMenuItems.isEmpty() && e.mods.isRightButtonDown() == popupOnRightClick)
    {
        showPopupMenu(e);
        return;
    }

    // On false the component no longer exists, so popupData below must not be read.
    if (callbackLevel >= mouse_callback_detail::levelOf(CallbackLevel::ClicksOnly) &&
        !sendMessage(e, Action::Clicked, EnterState::Nothing))
        return;

    if (popupData.getDynamicObject() != nullptr && findParentComponentOfClass<FloatingTilePopup>() == nullptr)
        togglePopup();
}

void MouseCallbackComponent::mouseDrag(const juce::MouseEvent& e)
{
    // The constrainer corrects the new bounds in checkBounds and tells its listeners, whatever the
    // callback level is.
    if (draggable)
        dragger.dragComponent(this, e, &constrainer);

    if (callbackLevel >= mouse_callback_detail::levelOf(CallbackLevel::Drag))
        sendMessage(e, Action::Dragged, EnterState::Nothing);
}

void MouseCallbackComponent::mouseUp(const juce::MouseEvent& e)
{
    // Comes before the early returns, so the touch begun in mouseDown is ended at any level.
    abortTouch();

    if (draggable)
        setAlwaysOnTop(false);

    if (callbackLevel < mouse_callback_detail::levelOf(CallbackLevel::ClicksOnly))
        return;

    // After a long press the release belongs to the right click it fired.
    if (isTouchEnabled() && touchAndHoldFired)
        return;

    sendMessage(e, Action::MouseUp, EnterState::Nothing);
}

void MouseCallbackComponent::mouseDoubleClick(const juce::MouseEvent& e)
{
    if (callbackLevel >= mouse_callback_detail::levelOf(CallbackLevel::ClicksOnly))
        sendMessage(e, Action::DoubleClicked, EnterState::Nothing);
}

void MouseCallbackComponent::touchAndHold(juce::Point<int> downPosition)
{
    touchAndHoldFired = true;

    if (ignoreRightClicks)
        return;

    const auto now = juce::Time::getCurrentTime();
    const auto pos = downPosition.toFloat();
    // A right-button press built by hand, so that a long press can use the same menu and click
    // code as the mouse. Position and press position are equal, so the drag distances read 0.
    const juce::MouseEvent e(juce::Desktop::getInstance().getMainMouseSource(), pos,
                             juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier),
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, this, this, now, pos, now,
                             1, false);

    // As in mouseDown, the menu replaces the click. A menu meant for the left button is not opened
    // by a long press; from ClicksOnly up the listeners get a right click instead.
    if (callbackLevel >= mouse_callback_detail::levelOf(CallbackLevel::PopupMenuOnly) && !popupMenuItems.isEmpty() &&
        popupOnRightClick)
    {
        showPopupMenu(e);
    }
    else if (callbackLevel >= mouse_callback_detail::levelOf(CallbackLevel::ClicksOnly))
    {
        sendMessage(e, Action::Clicked, EnterState::Nothing);
    }
}

void MouseCallbackComponent::showPopupMenu(const juce::MouseEvent& e)
{
    // Made on first use and then kept, since it needs the main controller of a module. Without a
    // module the menu is built with a null look-and-feel.
    if (auto* p = getProcessor(); p != nullptr && menuLookAndFeel == nullptr)
        menuLookAndFeel = std::make_unique<ScriptingObjects::ScriptedLookAndFeel::Laf>(p->getMainController());

    auto menu = SubmenuComboBox::buildMenuFromItems(popupMenuItems, {activePopupItem}, menuLookAndFeel.get());

    // showMenu returns only with the result, and the component may be deleted while the menu is
    // open, so its members are not read until this pointer has been tested.
    juce::Component::SafePointer<juce::Component> alive(this);
    const int result = DialogPresenter::getCurrent().showMenu(menu, alignPopupToComponent ? this : nullptr);

    if (alive == nullptr)
        return;

    auto* obj = new juce::DynamicObject();
    const juce::var resultObject(obj);
    obj->setProperty("rightClick", e.mods.isRightButtonDown());
    obj->setProperty("result", result);
    // Results count from 1, so a result of 3 reads popupMenuItems[2]. With 0 or less the text is
    // empty and the listeners are still called.
    obj->setProperty("itemText", result > 0 ? popupMenuItems[result - 1] : juce::String());

    callListeners([&resultObject](Listener& l) { l.mouseCallback(mouse_callback_detail::copyOf(resultObject)); });
}

void MouseCallbackComponent::togglePopup()
{
    auto* tile = findParentComponentOfClass<FloatingTile>();

    // With a popup still open from an earlier press, this call passes null content to the tile and
    // opens nothing new.
    if (currentPopup != nullptr)
    {
        if (tile != nullptr)
            tile->showComponentAsPopup(nullptr, this, {});

        currentPopup = nullptr;
        return;
    }

    if (tile == nullptr)
        return;

    // The popup's tile is built with the main controller of the editor's root tile. Without such
    // an editor above this component nothing opens.
    auto* editor = findParentComponentOfClass<ComponentWithBackendConnection>();
    auto* root = editor != nullptr ? editor->getRootTile() : nullptr;
    auto* mc = root != nullptr ? root->getMainController() : nullptr;

    if (mc == nullptr)
        return;

    auto* content = new FloatingTile(mc, nullptr, popupData);
    content->setOpaque(false);
    content->setName(content->getCurrentContentType());
    // The popup area is used in two parts: its size goes to the content here, its position to
    // showComponentAsPopup.
    content->setSize(popupArea.getWidth(), popupArea.getHeight());

    if (auto* popup = tile->showComponentAsPopup(content, this, popupArea.getPosition()))
        currentPopup = popup;
}

void MouseCallbackComponent::refreshFromProcessor(juce::NotificationType)
{
    // No attribute value is read here; a change of the bound attribute leads to a repaint and
    // nothing else.
    repaint();
}

ValueDisplayConverter MouseCallbackComponent::getValueConverter() const
{
    return {};
}

bool MouseCallbackComponent::isInterestedInFileDrag(const juce::StringArray& files)
{
    // Exactly one file is accepted, which is why the drag handlers below read files[0] alone.
    if (fileCallbackLevel <= 0 || fileExtensions.isEmpty() || files.size() != 1)
        return false;

    // One matching pattern is enough, and case is ignored, so *.wav also accepts a file ending in
    // .WAV.
    for (const auto& pattern : fileExtensions)
        if (files[0].matchesWildcard(pattern, true))
            return true;

    return false;
}

void MouseCallbackComponent::sendFileMessage(Action action, const juce::String& file, juce::Point<int> position)
{
    using FL = FileCallbackLevel;

    // The starting value serves enter and exit; a move needs a higher level and a drop a lower
    // one. At DropHover a drag thus reports enter, exit and drop but no moves.
    int needed = mouse_callback_detail::fileLevelOf(FL::DropHover);

    if (action == Action::FileMove)
        needed = mouse_callback_detail::fileLevelOf(FL::AllCallbacks);
    else if (action == Action::FileDrop)
        needed = mouse_callback_detail::fileLevelOf(FL::DropOnly);

    if (fileCallbackLevel < needed)
        return;

    // A new object for each event, unlike the kept ones in sendMessage, so nothing from an earlier
    // event remains in it.
    auto* obj = new juce::DynamicObject();
    const juce::var fileObject(obj);
    obj->setProperty("x", position.x);
    obj->setProperty("y", position.y);
    // A drop still counts as hovering; only an exit reports false.
    obj->setProperty("hover", action != Action::FileExit);
    obj->setProperty("drop", action == Action::FileDrop);
    obj->setProperty("fileName", file);

    callListeners([&fileObject](Listener& l) { l.fileDropCallback(mouse_callback_detail::copyOf(fileObject)); });
}

void MouseCallbackComponent::fileDragEnter(const juce::StringArray& files, int x, int y)
{
    sendFileMessage(Action::FileEnter, files[0], {x, y});
}

void MouseCallbackComponent::fileDragMove(const juce::StringArray& files, int x, int y)
{
    sendFileMessage(Action::FileMove, files[0], {x, y});
}

void MouseCallbackComponent::fileDragExit(const juce::StringArray& files)
{
    // JUCE gives no position on exit, so x and y are sent as 0.
    sendFileMessage(Action::FileExit, files[0], {});
}

void MouseCallbackComponent::filesDropped(const juce::StringArray& files, int x, int y)
{
    sendFileMessage(Action::FileDrop, files[0], {x, y});
}

} // namespace runa
