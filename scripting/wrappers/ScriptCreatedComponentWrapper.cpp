/*
 * Ties one live widget to its script component in both directions. Changes in the component's
 * property tree arrive in handlePropertyChange and pass through refreshWidget, which leaves
 * placement, visibility and parenting to the content component. Key presses, focus changes and
 * extra mouse listeners travel the other way and end in calls on the script component or in script
 * functions, the mouse ones under the draw lock and script lock. A wrapper registers its listeners
 * on construction, then needs setWidget before applyAllProperties, which does nothing without a
 * widget. Since a rebuild can delete widgets and wrappers at any time, work that is posted or
 * delayed holds weak pointers and checks them when it runs.
 */
#include "scripting/wrappers/ScriptCreatedComponentWrapper.h"

#include "core/util/StoredNumber.h"
#include "css/ComponentSelectors.h"
#include "css/StyleSheetLookAndFeel.h"
#include "frontend/LockHelpers.h"
#include "frontend/MainController.h"
#include "scripting/components/ScriptButton.h"
#include "scripting/components/ScriptPanel.h"
#include "scripting/graphics/CSSLaf.h"
#include "scripting/graphics/ScriptedLookAndFeelLaf.h"
#include "scripting/objects/JavascriptThreadPool.h"
#include "scripting/objects/ProcessorWithScriptingContent.h"
#include "scripting/wrappers/ComponentWithAdditionalMouseProperties.h"
#include "scripting/wrappers/ScriptContentComponent.h"
#include "ui/data/SliderPack.h"
#include "ui/frontend/MacroControlledObject.h"
#include "ui/frontend/MouseCallbackComponent.h"
#include "ui/laf/PopupLookAndFeel.h"

namespace runa
{

namespace wrapper_cpp
{

// Return (13), Tab (9), Backspace (8) and Delete (127) count as not printable. So does a key
// without text, such as an arrow key, whose text character is 0.
bool isPrintable(juce::juce_wchar c)
{
    return c >= 32 && c != 127 &&
           (juce::CharacterFunctions::isLetterOrDigit(c) || juce::CharacterFunctions::isPrintable(c));
}

// Called while the base class is being initialised, when the component may not have been found. An
// invalid tree then takes its place, so no null is dereferenced.
juce::ValueTree treeOf(ScriptCreatedComponentWrapper::ScriptComponent* sc)
{
    return sc != nullptr ? sc->getPropertyValueTree() : juce::ValueTree();
}

/** The script lock of the interface's controller: scripts change the
    component trees under it, so listeners attach and detach under it too. */
juce::CriticalSection* scriptLockOf(ScriptContentComponent* c)
{
    auto* p = c != nullptr ? c->getScriptProcessor() : nullptr;
    auto* mc = p != nullptr ? p->getMainController() : nullptr;
    return mc != nullptr ? &mc->getJavascriptThreadPool().getScriptLock() : nullptr;
}

UpdateDispatcher* dispatcherOf(ScriptContentComponent* c)
{
    auto* content = c != nullptr ? c->getContent() : nullptr;
    return content != nullptr ? content->getUpdateDispatcher() : nullptr;
}

// The index constructor calls this twice, once for the base class and once for scriptComponent,
// because the base is initialised before that member exists.
ScriptCreatedComponentWrapper::ScriptComponent* componentAt(ScriptContentComponent* c, int index)
{
    auto* content = c != nullptr ? c->getContent() : nullptr;
    return content != nullptr ? content->getComponent(index) : nullptr;
}

} // namespace wrapper_cpp

juce::var makeKeyPressObject(const juce::KeyPress& key)
{
    auto* o = new juce::DynamicObject();
    // The var takes over the reference-counted object at once, so o stays valid as long as result
    // lives and needs no delete.
    juce::var result(o);
    const auto c = key.getTextCharacter();
    const bool printable = wrapper_cpp::isPrintable(c);

    o->setProperty("isFocusChange", false);
    o->setProperty("character", printable ? juce::String::charToString(c) : juce::String());
    // The exact opposite of a filled "character". A typed "a" gives character "a" and specialKey
    // false, and an arrow key gives an empty character and specialKey true.
    o->setProperty("specialKey", !printable);
    o->setProperty("isWhitespace", juce::CharacterFunctions::isWhitespace(c));
    o->setProperty("isLetter", juce::CharacterFunctions::isLetter(c));
    o->setProperty("isDigit", juce::CharacterFunctions::isDigit(c));
    o->setProperty("keyCode", key.getKeyCode());
    o->setProperty("description", key.getTextDescription());

    // The raw flags are tested bit by bit. A value of 5 is 1 + 4, so shift and alt are true and
    // cmd is false.
    const auto mods = key.getModifiers().getRawFlags();
    o->setProperty("shift", (mods & 1) != 0);
    o->setProperty("cmd", (mods & 2) != 0);
    o->setProperty("alt", (mods & 4) != 0);
    return result;
}

//==============================================================================
ScriptCreatedComponentWrapper::ScriptCreatedComponentWrapper(ScriptContentComponent* c, int i)
    : AsyncValueTreePropertyListener(wrapper_cpp::treeOf(wrapper_cpp::componentAt(c, i)), wrapper_cpp::dispatcherOf(c),
                                     wrapper_cpp::scriptLockOf(c)),
      contentComponent(c), scriptComponent(wrapper_cpp::componentAt(c, i)), index(i)
{
    registerAtComponent(false);
}

ScriptCreatedComponentWrapper::ScriptCreatedComponentWrapper(ScriptContentComponent* c, ScriptComponent* sc)
    : AsyncValueTreePropertyListener(wrapper_cpp::treeOf(sc), wrapper_cpp::dispatcherOf(c),
                                     wrapper_cpp::scriptLockOf(c)),
      contentComponent(c), scriptComponent(sc), index(-1)
{
    // A wrapper made from a component pointer has index -1, as it was not looked up by its
    // position in the content.
    registerAtComponent(true);
}

// Attaches this wrapper to the component's fade, repaint and z-level notifications. The flag
// changes only the order in which they are attached. Whatever is added here must be removed in the
// destructor, which detaches all three.
void ScriptCreatedComponentWrapper::registerAtComponent(bool zLevelFirst)
{
    if (scriptComponent == nullptr)
        return;

    auto addFade = [this]()
    {
        scriptComponent->getFadeBroadcaster().addListener(
            *this,
            [](ScriptCreatedComponentWrapper& w, bool shouldBeVisible, int ms)
            {
                // Registration happens in the constructor, before a subclass has called setWidget,
                // so a notification can arrive while there is no widget.
                if (auto* c = w.getComponent())
                {
                    c->repaint();
                    auto& animator = juce::Desktop::getInstance().getAnimator();

                    if (shouldBeVisible)
                        animator.fadeIn(c, ms);
                    else
                        animator.fadeOut(c, ms);
                }
            },
            false);
    };

    auto addRepaint = [this]()
    {
        scriptComponent->getRepaintBroadcaster().addListener(
            *this,
            [](ScriptCreatedComponentWrapper& w, bool)
            {
                if (auto* c = w.getComponent())
                {
                    // False makes it write a state of 0 as well. Otherwise a state the script has
                    // taken back would stay on the widget.
                    w.writeManualPseudoState(false);
                    c->repaint();
                }
            },
            false);
    };

    if (zLevelFirst)
    {
        scriptComponent->addZLevelListener(this);
        addRepaint();
        addFade();
    }
    else
    {
        addFade();
        addRepaint();
        scriptComponent->addZLevelListener(this);
    }
}

ScriptCreatedComponentWrapper::~ScriptCreatedComponentWrapper()
{
    // Callbacks are taken off the widget while both still exist. Their own destructors remove them
    // once more, which does nothing the second time.
    for (auto* mc : mouseCallbacks)
        if (auto* c = component.get())
            c->removeMouseListener(mc);

    mouseCallbacks.clear();
    // Has to go before the widget, because deleting a focused component changes the focus and the
    // desktop would then notify a wrapper that is being destroyed. Removing a listener that was
    // never added does nothing, so it needs no check for a key callback.
    juce::Desktop::getInstance().removeFocusChangeListener(this);

    if (auto* c = component.get())
    {
        c->setLookAndFeel(nullptr);
        c->removeKeyListener(this);
    }

    if (scriptComponent != nullptr)
    {
        scriptComponent->removeZLevelListener(this);
        scriptComponent->getFadeBroadcaster().removeListener(this);
        scriptComponent->getRepaintBroadcaster().removeListener(this);
    }

    popupHandler.stopTimer();
    // The popup holds a reference to this wrapper and reads the widget's look when it paints, so
    // it goes before either of them.
    currentPopup = nullptr;
    // From here on a posted call that holds a weak reference, such as the one in
    // valueTreeParentChanged, finds null and does nothing.
    masterReference.clear();
    scriptComponent = nullptr;
    // The widget goes before localLookAndFeel, so the look it draws with is never deleted under
    // it.
    component = nullptr;
    localLookAndFeel = nullptr;
}

ScriptingApi::Content* ScriptCreatedComponentWrapper::getContent() const
{
    return contentComponent != nullptr ? contentComponent->getContent() : nullptr;
}

ProcessorWithScriptingContent* ScriptCreatedComponentWrapper::getProcessor() const
{
    // Answers null once the content is gone, although the content component would still return its
    // stored processor pointer.
    return getContent() != nullptr ? contentComponent->getScriptProcessor() : nullptr;
}

void ScriptCreatedComponentWrapper::setWidget(juce::Component* newWidget)
{
    // Takes ownership of newWidget and deletes the previous one. Call it before
    // applyAllProperties, which attaches listeners and the look to whichever widget is current.
    component.reset(newWidget);

    if (component != nullptr && scriptComponent != nullptr)
        component->setName(scriptComponent->getName().toString());
}

//==============================================================================
void ScriptCreatedComponentWrapper::applyAllProperties()
{
    // Brings a new widget up to date in a fixed order: listeners, then property values, then the
    // look. It may run inside a subclass constructor, as it does in PlaceholderWrapper, so nothing
    // here may assume that the content component already lists this wrapper.
    auto* c = component.get();
    auto* sc = scriptComponent.get();

    if (c == nullptr || sc == nullptr)
        return;

    c->setComponentID(sc->getName().toString());

    for (const auto& e : sc->getMouseListeners())
    {
        auto* cb = mouseCallbacks.add(new AdditionalMouseCallback(c, sc, e));
        // True also delivers events from the widget's nested children. The event's component can
        // therefore differ from the widget, which is why the callbacks pass their source along
        // separately.
        c->addMouseListener(cb, true);
    }

    if (sc->hasKeyPressCallback())
    {
        c->addKeyListener(this);
        // Without this the widget would not accept keyboard focus and the key listener would stay
        // silent.
        c->setWantsKeyboardFocus(true);
        juce::Desktop::getInstance().addFocusChangeListener(this);
    }

    {
        // Marks the bulk refresh for the length of this block and restores the earlier value on
        // every way out. allPropertiesRefreshed() below therefore runs with the flag already back.
        const juce::ScopedValueSetter<bool> handingOver(applyingAll, true);

        for (int i = 0; i < sc->getNumIds(); ++i)
        {
            // Parenting is left out because refreshParent asks the content component to act on
            // this wrapper, which may still be under construction. Later parent changes arrive
            // through handlePropertyChange or valueTreeParentChanged.
            if (i == ScriptComponent::parentComponent)
                continue;

            refreshWidget(i, sc->getPropertyValueAt(i));
        }
    }

    allPropertiesRefreshed();

    if (auto newLaf = sc->createLocalLookAndFeel(contentComponent, c))
    {

        // a slider pack draws through its own look, which comes back when the local one goes
        if (auto* pack = dynamic_cast<SliderPack*>(c))
        {
            // Only the first local look saves the pack's own one. On a later call getLookAndFeel()
            // would return the local look, and the pack's own would be lost.
            if (localLookAndFeel == nullptr)
                packLookAndFeel = &pack->getLookAndFeel();

            pack->setSpecialLookAndFeel(newLaf.get(), false);
        }
        else
            c->setLookAndFeel(newLaf.get());

        // The move deletes the previous local look, so it comes only after the widget has been
        // switched to the new one.
        localLookAndFeel = std::move(newLaf);
        // With a look just installed there is no old state to wipe out, so only a state other than
        // 0 is written.
        writeManualPseudoState(true);
    }
    else if (localLookAndFeel != nullptr)
    {
        if (auto* pack = dynamic_cast<SliderPack*>(c))
            pack->setSpecialLookAndFeel(packLookAndFeel, false);
        else
            c->setLookAndFeel(nullptr);

        // Deleted last, after the widget has stopped using it.
        localLookAndFeel = nullptr;
    }
}

// Copies the script's pseudo state to the widget, but only if the widget's look draws from a style
// sheet. A state of 0 is skipped when onlyWhenSet is true and written when it is false, which
// clears what was there.
void ScriptCreatedComponentWrapper::writeManualPseudoState(bool onlyWhenSet)
{
    auto* c = component.get();
    auto* sc = scriptComponent.get();

    if (c == nullptr || sc == nullptr ||
        dynamic_cast<simple_css::StyleSheetLookAndFeel*>(&c->getLookAndFeel()) == nullptr)
        return;

    const auto state = sc->getStyleSheetPseudoState();

    if (state != 0 || !onlyWhenSet)
        simple_css::setManualPseudoState(*c, state);
}

void ScriptCreatedComponentWrapper::handlePropertyChange(juce::ValueTree& tree, const juce::Identifier& id)
{
    auto* sc = scriptComponent.get();

    // ValueTree listeners also hear changes in nested trees. The comparison is by identity of the
    // underlying tree, so a change in a child component's properties is left to that child's own
    // wrapper.
    if (sc == nullptr || tree != sc->getPropertyValueTree())
        return;

    const int i = sc->getIndexOf(id);
    // If the property was removed from the tree, the component's own value for this id is used
    // instead.
    refreshWidget(i, tree.getProperty(id, sc->getPropertyValue(id)));
}

void ScriptCreatedComponentWrapper::refreshWidget(int propertyIndex, const juce::var& newValue)
{
    if (contentComponent == nullptr)
        return;

    // Only automationID reads newValue here. The other cases pass just the wrapper, and the four
    // bounds properties share one refresh, so a change of x also applies the current y, width and
    // height.
    switch (propertyIndex)
    {
    case ScriptComponent::visible:
    case ScriptComponent::enabled:
        contentComponent->refreshVisibility(this);
        break;
    case ScriptComponent::x:
    case ScriptComponent::y:
    case ScriptComponent::width:
    case ScriptComponent::height:
        contentComponent->refreshBounds(this);
        break;
    case ScriptComponent::parentComponent:
        contentComponent->refreshParent(this);
        break;
    case ScriptComponent::automationID:
        if (auto* control = dynamic_cast<MacroControlledObject*>(getComponent()))
        {
            const auto id = newValue.toString();
            // An Identifier must not be built from empty text, so an empty setting is passed on as
            // a default-constructed, null Identifier.
            control->connectToCustomAutomation(id.isEmpty() ? juce::Identifier() : juce::Identifier(id));
        }
        break;
    default:
        break;
    }
}

void ScriptCreatedComponentWrapper::valueTreeParentChanged(juce::ValueTree&)
{
    // The callback comes on whichever thread changed the tree. A rebuild can delete this wrapper
    // before the posted call runs, so the call holds a weak reference instead of this.
    juce::WeakReference<ScriptCreatedComponentWrapper> safeThis(this);
    auto f = [safeThis]()
    {
        if (auto* w = safeThis.get(); w != nullptr && w->contentComponent != nullptr)
            w->contentComponent->refreshParent(w);
    };

    // On the message thread the parent is refreshed at once, so the caller already sees the new
    // nesting when the change returns.
    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
        f();
    else
        juce::MessageManager::callAsync(f);
}

void ScriptCreatedComponentWrapper::zOrderLevelChanged(int newLevel)
{
    // The posted call needs nothing but the widget, so it holds that weakly and stays valid even
    // if the wrapper goes first.
    juce::Component::SafePointer<juce::Component> safeWidget(component.get());

    juce::MessageManager::callAsync(
        [safeWidget, newLevel]()
        {
            auto* c = safeWidget.getComponent();

            if (c == nullptr)
                return;

            // Level 3 keeps the widget above its siblings, and any other level lifts that again.
            // Level 2 then moves it to the front once, without taking focus, and level 0 to the
            // back. Level 1 does neither, so a change from 3 to 1 only drops the always-on-top
            // state.
            c->setAlwaysOnTop(newLevel == 3);

            if (newLevel == 2)
                c->toFront(false);
            else if (newLevel == 0)
                c->toBack();
        });
}

void ScriptCreatedComponentWrapper::focusReleaseRequested()
{
    // unfocusAllComponents works on the whole application. Without the check, a request from one
    // widget would take the focus away from another.
    if (focused)
        juce::Component::unfocusAllComponents();
}

void ScriptCreatedComponentWrapper::focusGrabRequested()
{
    if (auto* c = component.get())
        c->grabKeyboardFocus();
}

void ScriptCreatedComponentWrapper::globalFocusChanged(juce::Component* focusedComponent)
{
    // The desktop reports every focus change in the application. Moving the focus from widget A to
    // widget B tells A's script component false and B's true, and other wrappers return at the
    // comparison below. The match is exact, so focus on a child of the widget counts as not
    // focused.
    const bool nowFocused = focusedComponent != nullptr && focusedComponent == component.get();

    if (nowFocused == focused)
        return;

    focused = nowFocused;

    if (auto* sc = scriptComponent.get())
        sc->handleFocusChange(focused);
}

bool ScriptCreatedComponentWrapper::keyPressed(const juce::KeyPress& key, juce::Component*)
{
    auto* sc = scriptComponent.get();
    // False lets JUCE offer the key to other listeners and then to the parent components.
    return sc != nullptr && sc->handleKeyPress(key);
}

//==============================================================================
bool ScriptCreatedComponentWrapper::findCursorInParentPanels(ScriptComponent* sc, juce::MouseCursor& cursor)
{
    // Starts at sc itself and climbs until something decides. A button whose cursor setting is not
    // "ParentCursor" ends the search with false, a panel with a path or a cursor type other than
    // 20 supplies the cursor, and everything else is passed over. On false, cursor is left
    // untouched.
    for (auto* c = sc; c != nullptr; c = c->getParentScriptComponent())
    {
        if (auto* b = dynamic_cast<ScriptingApi::Content::ScriptButton*>(c))
        {
            if (b->getPropertyValue("mouseCursor").toString() != "ParentCursor")
                return false;
        }
        else if (auto* panel = dynamic_cast<ScriptingApi::Content::ScriptPanel*>(c))
        {
            const auto info = panel->getCursorBroadcaster().getLastValue();
            const auto& ci = std::get<0>(info);

            if (!ci.path.isEmpty())
            {
                // The hit point is a fraction of this 80 by 80 image, so 0.5 becomes pixel 40. It
                // does not refer to the path's own bounds: a 40 by 20 path keeps its proportions,
                // becomes 80 by 40 and is centred, leaving empty space above and below.
                juce::Image img(juce::Image::ARGB, 80, 80, true);
                juce::Graphics g(img);
                auto p = ci.path;
                p.scaleToFit(0.0f, 0.0f, 80.0f, 80.0f, true);
                g.setColour(ci.colour);
                g.fillPath(p);
                cursor = juce::MouseCursor(img, juce::roundToInt(ci.hitPointX * 80.0f),
                                           juce::roundToInt(ci.hitPointY * 80.0f));
                return true;
            }

            if (panel->getMouseCursorType() != 20)
            {
                // The limit keeps the cast within the range of 0 to 19: a type of 25 becomes 19
                // and -1 becomes 0.
                cursor = juce::MouseCursor(static_cast<juce::MouseCursor::StandardCursorType>(
                    juce::jlimit(0, 19, panel->getMouseCursorType())));
                return true;
            }
        }
    }

    return false;
}

//==============================================================================
void ScriptCreatedComponentWrapper::showValuePopup()
{
    auto* c = component.get();
    auto* cc = c != nullptr ? c->findParentComponentOfClass<ScriptContentComponent>() : nullptr;

    if (cc == nullptr)
        return;

    // Cancels a close that is still pending. Otherwise a popup reopened within the 200 ms would be
    // removed by the earlier timer.
    popupHandler.stopTimer();
    currentPopup = std::make_unique<ValuePopup>(*this);
    // Added to the content component and not to the widget's parent, so a small panel around the
    // widget does not clip it.
    cc->addAndMakeVisible(currentPopup.get());
    currentPopup->setAlwaysOnTop(true);
    // Works only now, because the popup's constructor has already measured its text and given it a
    // size.
    updatePopupPosition();
}

void ScriptCreatedComponentWrapper::updatePopupPosition()
{
    auto* c = component.get();
    auto* cc = c != nullptr ? c->findParentComponentOfClass<ScriptContentComponent>() : nullptr;

    if (currentPopup == nullptr || cc == nullptr)
        return;

    // Bounds are relative to the widget's parent. A widget at (10, 20) in a panel placed at (100,
    // 50) gives an area starting at (110, 70) in the content.
    const auto area = cc->getLocalArea(c->getParentComponent(), c->getBounds());
    auto p = getValuePopupPosition(area).toFloat();
    // The top left position is applied before the component's transform. With a popup scaled by 2,
    // a wanted x of 100 has to be set as 50.
    p = p.transformedBy(currentPopup->getTransform().inverted());
    currentPopup->setTopLeftPosition(static_cast<int>(p.x), static_cast<int>(p.y));
}

void ScriptCreatedComponentWrapper::closeValuePopupAfterDelay()
{
    // Calling this again restarts the 200 ms, so repeated calls push the close further back.
    popupHandler.startTimer(200);
}

void ScriptCreatedComponentWrapper::ValuePopupHandler::timerCallback()
{
    if (parent.getComponent() == nullptr)
        return;

    if (auto* p = parent.currentPopup.get())
    {
        // The animator fades a snapshot of the popup, so the popup itself can be removed and
        // deleted straight away.
        juce::Desktop::getInstance().getAnimator().fadeOut(p, 200);

        if (auto* owner = p->getParentComponent())
            owner->removeChildComponent(p);
    }

    parent.currentPopup = nullptr;
    // Makes the repeating timer fire once per close request.
    stopTimer();
}

//==============================================================================
ScriptCreatedComponentWrapper::ValuePopup::Properties::Properties(MainController* mc, const juce::var& data)
    : ControlledObject(mc)
{
    // The order matters: the defaults must exist before the value list is filled from them, and
    // the list must be set before data is read over it.
    juce::NamedValueSet d;
    d.set("fontName", "Default");
    d.set("fontSize", 14.0);
    d.set("borderSize", 2.0);
    d.set("borderRadius", 2.0);
    d.set("margin", 3.0);
    // Colours are kept as 64-bit integers because 0xFFFFFFFF does not fit a signed 32-bit int.
    d.set("bgColour", static_cast<juce::int64>(0xFFFFFFFF));
    d.set("itemColour", static_cast<juce::int64>(0xAA222222));
    d.set("itemColour2", static_cast<juce::int64>(0xAA222222));
    d.set("textColour", static_cast<juce::int64>(0xFFFFFFFF));
    setDefaults(d);

    for (int i = 0; i < numIds; ++i)
        values.add(juce::Value(getDefaultProperty(i)));

    setValueList(values);
    fromDynamicObject(data);
}

void ScriptCreatedComponentWrapper::ValuePopup::Properties::fromDynamicObject(const juce::var& object)
{
    ObjectWithDefaultProperties::fromDynamicObject(object);

    const auto name = values[fontName].getValue().toString();
    const auto size = getFloat(fontSize);
    auto* mc = getMainController();
    // The font is resolved once here and kept, so measuring and painting the popup need no lookup.
    // Without a controller a default font of the same size is used.
    font = mc != nullptr ? mc->getFontFromString(name, size) : juce::Font(size);
}

std::array<float, 3> ScriptCreatedComponentWrapper::ValuePopup::Properties::getBorderValues() const
{
    // paint unpacks these by position as radius, border and margin, so keep the order the same in
    // both places.
    return {getFloat(borderRadius), getFloat(borderSize), getFloat(margin)};
}

juce::Colour ScriptCreatedComponentWrapper::ValuePopup::Properties::getColour(Id id) const
{
    const auto v = values[id].getValue();
    // Keeps the low 32 bits as ARGB, so a number stored with its sign extended still works: -1
    // becomes 0xFFFFFFFF, opaque white.
    return juce::Colour(static_cast<juce::uint32>(StoredNumber::toInt64(v) & 0xffffffff));
}

ScriptCreatedComponentWrapper::ValuePopup::ValuePopup(ScriptCreatedComponentWrapper& p) : parent(p)
{
    shadower = std::make_unique<juce::DropShadower>(
        juce::DropShadow(juce::Colours::black.withAlpha(0.4f), 5, juce::Point<int>()));
    shadower->setOwner(this);
    // Sets the text and with it the size, which the owner needs as soon as the constructor
    // returns. After that the timer ticks every 30 ms until the destructor stops it.
    updateText();
    startTimer(30);
}

ScriptCreatedComponentWrapper::ValuePopup::~ValuePopup()
{
    stopTimer();
    // The shadower watches this component, so it is removed while the component is still whole.
    shadower = nullptr;
}

void ScriptCreatedComponentWrapper::ValuePopup::updateText()
{
    // With a CSS look that has a label style, the style sheet decides the size. In every other
    // case, including an empty measured area, the popup properties decide.
    const auto text = parent.getTextForValuePopup();

    if (auto* w = parent.getComponent())
        if (auto* css = dynamic_cast<ScriptingObjects::ScriptedLookAndFeel::CSSLaf*>(&w->getLookAndFeel()))
            if (auto sheet = css->root.css.getForSelector(simple_css::Selector(simple_css::ElementType::Label), w))
            {
                // The text is measured in a very large box, so that the box itself does not limit
                // the result.
                const auto area = ScriptingObjects::ScriptedLookAndFeel::CSSLaf::getTextArea(
                    sheet, {0.0f, 0.0f, 10000.0f, 10000.0f}, text);

                if (area.getWidth() > 0.0f && area.getHeight() > 0.0f)
                {
                    // The popup gives up its own drop shadow once a style sheet sizes it. Nothing
                    // creates the shadower again during this popup's life.
                    shadower = nullptr;
                    currentText = text;
                    setSize(static_cast<int>(area.getWidth()), static_cast<int>(area.getHeight()));
                    repaint();
                    return;
                }
            }

    auto* cc = parent.getContentComponent();
    auto* props = cc != nullptr ? cc->getValuePopupProperties() : nullptr;

    // Unchanged text ends here without a resize or repaint. The style sheet path above has no such
    // shortcut and sets the size on each call.
    if (props == nullptr || text == currentText)
        return;

    currentText = text;
    const auto m = static_cast<int>(props->getFloat(Properties::margin));
    // With a margin of 3, text 40 pixels wide and a font height of 14, the popup becomes 40 + 6 +
    // 5 = 51 wide and 14 + 6 = 20 high.
    setSize(props->font.getStringWidth(text) + 2 * m + 5, static_cast<int>(props->font.getHeight()) + 2 * m);
    repaint();
}

void ScriptCreatedComponentWrapper::ValuePopup::paint(juce::Graphics& g)
{
    if (auto* w = parent.getComponent())
        if (auto* css = dynamic_cast<ScriptingObjects::ScriptedLookAndFeel::CSSLaf*>(&w->getLookAndFeel()))
        {
            css->drawTextForComponent(g, *this, *w, currentText);
            return;
        }

    auto* cc = parent.getContentComponent();
    auto* props = cc != nullptr ? cc->getValuePopupProperties() : nullptr;

    if (props == nullptr)
        return;

    const auto [radius, border, margin] = props->getBorderValues();
    // The margin is already part of the size that updateText() set, and the text is centred in the
    // full bounds.
    juce::ignoreUnused(margin);
    auto area = getLocalBounds().toFloat();
    // The outline is stroked half inside and half outside its path. Shrinking by the border width,
    // 1 pixel per side for a border of 2, keeps the outer half within the component, and jmax
    // stops the size from going negative.
    area = area.withSizeKeepingCentre(juce::jmax(0.0f, area.getWidth() - border),
                                      juce::jmax(0.0f, area.getHeight() - border));

    g.setGradientFill(juce::ColourGradient(props->getColour(Properties::itemColour), 0.0f, 0.0f,
                                           props->getColour(Properties::itemColour2), 0.0f,
                                           static_cast<float>(getHeight()), false));
    g.fillRoundedRectangle(area, radius);
    g.setColour(props->getColour(Properties::bgColour));
    g.drawRoundedRectangle(area, radius, border);
    g.setFont(props->font);
    g.setColour(props->getColour(Properties::textColour));
    g.drawText(currentText, getLocalBounds(), juce::Justification::centred, true);
}

//==============================================================================
ScriptCreatedComponentWrapper::AdditionalMouseCallback::AdditionalMouseCallback(
    juce::Component* w, ScriptComponent* sc, const ScriptComponent::MouseListenerEntry& e)
    : widget(w), scriptComponent(sc), entry(e)
{
    // One event object per action is created up front and refilled for each message. A script that
    // keeps the event it was given will see its values change with the next event of that action.
    for (auto& o : eventObjects)
        o = juce::var(new juce::DynamicObject());
}

ScriptCreatedComponentWrapper::AdditionalMouseCallback::~AdditionalMouseCallback()
{
    if (auto* w = widget.getComponent())
        w->removeMouseListener(this);

    // A delayed call that is still waiting holds a weak reference and finds null from here on.
    masterReference.clear();
}

void ScriptCreatedComponentWrapper::AdditionalMouseCallback::mouseMove(const juce::MouseEvent& e)
{
    // The callback level sets how much is reported: above 1 presses, releases and double clicks,
    // above 2 also enter and exit, above 3 drags, above 4 moves. At level 3 a script hears clicks
    // and hovering but no drags. Level 1 is reserved for popup menus.
    if (entry.callbackLevel > 4)
        sendMessage(e, 0, 0);
}

void ScriptCreatedComponentWrapper::AdditionalMouseCallback::mouseEnter(const juce::MouseEvent& e)
{
    if (entry.callbackLevel > 2)
        sendMessage(e, 0, 1);
}

void ScriptCreatedComponentWrapper::AdditionalMouseCallback::mouseExit(const juce::MouseEvent& e)
{
    if (entry.callbackLevel > 2)
        sendMessage(e, 0, 2);
}

void ScriptCreatedComponentWrapper::AdditionalMouseCallback::mouseDown(const juce::MouseEvent& e)
{
    // The flags must match exactly, so an entry for a plain right click does not open its menu on
    // shift and right click. A level 1 entry that does not match sends nothing at all.
    if (entry.popupModifiers == e.mods.getRawFlags() && entry.callbackLevel == 1)
    {
        if (!entryIsLive())
            return;

        if (entry.delay <= 0)
        {
            showPopupMenu(e, e.eventComponent);
            return;
        }

        juce::WeakReference<AdditionalMouseCallback> safeThis(this);
        juce::Component::SafePointer<juce::Component> source(e.eventComponent);
        // showPopupMenu checks the entry again when the delay is over, as it may have been removed
        // in the meantime.
        juce::Timer::callAfterDelay(entry.delay,
                                    [safeThis, source, e]()
                                    {
                                        if (auto* cb = safeThis.get())
                                            cb->showPopupMenu(e, source.getComponent());
                                    });
    }
    else if (entry.callbackLevel > 1)
        sendMessage(e, 2, 0);
}

void ScriptCreatedComponentWrapper::AdditionalMouseCallback::mouseDrag(const juce::MouseEvent& e)
{
    // The distance is measured from where the button went down. Jitter of up to 3 pixels is
    // ignored, and so is the part of a longer drag that comes back that close to its start.
    if (entry.callbackLevel > 3 && e.getDistanceFromDragStart() > 3)
        sendMessage(e, 1, 0);
}

void ScriptCreatedComponentWrapper::AdditionalMouseCallback::mouseUp(const juce::MouseEvent& e)
{
    if (entry.callbackLevel > 1)
        sendMessage(e, 4, 0);
}

void ScriptCreatedComponentWrapper::AdditionalMouseCallback::mouseDoubleClick(const juce::MouseEvent& e)
{
    if (entry.callbackLevel > 1)
        sendMessage(e, 3, 0);
}

void ScriptCreatedComponentWrapper::AdditionalMouseCallback::sendMessage(const juce::MouseEvent& e, int action,
                                                                         int enterState, int menuIndex)
{
    // Each delayed event gets a timer of its own. Nothing is merged or cancelled, so ten moves
    // lead to ten separate deliveries.
    if (entry.delay > 0)
    {
        // the event's component may go before the delay ends; the copy of the event only points at it
        juce::WeakReference<AdditionalMouseCallback> safeThis(this);
        juce::Component::SafePointer<juce::Component> source(e.eventComponent);
        juce::Timer::callAfterDelay(entry.delay,
                                    [safeThis, source, e, action, enterState, menuIndex]()
                                    {
                                        if (auto* cb = safeThis.get())
                                            cb->deliver(e, source.getComponent(), action, enterState, menuIndex);
                                    });
        return;
    }

    deliver(e, e.eventComponent, action, enterState, menuIndex);
}

void ScriptCreatedComponentWrapper::AdditionalMouseCallback::callListener(const juce::MouseEvent& e, int action,
                                                                          int enterState, int menuIndex)
{
    // Delivers at once, whatever delay the entry asks for.
    deliver(e, e.eventComponent, action, enterState, menuIndex);
}

void ScriptCreatedComponentWrapper::AdditionalMouseCallback::deliver(const juce::MouseEvent& e, juce::Component* source,
                                                                     int action, int enterState, int menuIndex)
{
    auto* sc = scriptComponent.get();
    auto* p = sc != nullptr ? sc->getScriptProcessor() : nullptr;
    auto* mc = p != nullptr ? p->getMainController() : nullptr;

    if (mc == nullptr)
        return;

    // never waits for a compile: a message that meets one is dropped
    auto& drawLock = mc->getJavascriptThreadPool().getDrawLock();
    const ReadWriteSpinLock::ScopedTryReadLock tryLock(drawLock);

    if (!tryLock.isLocked())
        return;

    // Taken after the draw lock and held until the script function returns. A refused lock drops
    // the message, just like a busy draw lock.
    const LockHelpers::SafeLock sl(mc, LockHelpers::Type::ScriptLock);

    if (sl.isRefused())
        return;

    auto* listener = entry.listener.get();

    // Checked only now that the lock is held, because a script may have removed the entry during a
    // delay or while this call waited.
    if (listener == nullptr || !entryIsLive())
        return;

    // The script function receives the component first. The second argument is the chosen menu
    // index for a level 1 entry and the event object for the others.
    juce::var args[2];
    args[0] = juce::var(sc);

    if (entry.callbackLevel == 1)
        args[1] = menuIndex;
    else
    {
        auto& ev = eventObjects[static_cast<size_t>(juce::jlimit(0, 9, action))];
        auto* o = ev.getDynamicObject();
        // without its own component a late event is filled against the widget, without further properties
        if (auto* filledOn = source != nullptr ? source : widget.getComponent())
            MouseCallbackComponent::fillMouseCallbackObject(
                *o, *filledOn, e, entry.callbackLevel, static_cast<MouseCallbackComponent::Action>(action),
                static_cast<MouseCallbackComponent::EnterState>(enterState));

        if (auto* extra = ComponentWithAdditionalMouseProperties::findFor(source))
            extra->attachAdditionalMouseProperties(e, *o);

        args[1] = ev;
    }

    // NativeFunctionArgs only points at the array, so args has to stay alive until the call has
    // returned.
    const juce::var::NativeFunctionArgs a(juce::var::undefined(), args, 2);
    const auto r = listener->call(nullptr, a, nullptr);
    juce::ignoreUnused(r);
}

juce::StringArray ScriptCreatedComponentWrapper::AdditionalMouseCallback::getMenuTexts(juce::Array<int>& ticked) const
{
    juce::StringArray result;
    ticked.clearQuick();

    if (!entry.itemsFunction)
        return result;

    // Counts selectable items only. For "**Edit**", "Copy", "__", "Paste" the text, enabled and
    // ticked functions see Copy as 0 and Paste as 1. buildMenu counts the same way, and the two
    // must stay in step.
    int item = 0;

    for (auto text : entry.itemsFunction())
    {
        // Done before the prefix tests, so text that comes from the function can itself turn the
        // entry into a header or separator.
        if (text.contains("{DYNAMIC}") && entry.textFunction)
            text = text.replace("{DYNAMIC}", entry.textFunction(item).toString());

        if (text.startsWith("**") || text.startsWith("__"))
        {
            result.add(text);
            continue;
        }

        // Text that already carries "~~" is taken as it is, and the enabled function is not asked
        // about it.
        if (!text.contains("~~") && entry.enabledFunction && !entry.enabledFunction(item))
        {
            // The markers go around the item and not the submenu name: "File::Open" becomes
            // "File::~~Open~~", which buildMenu still files under "File".
            if (text.contains("::"))
                text = text.upToFirstOccurrenceOf("::", true, false) + "~~" +
                       text.fromFirstOccurrenceOf("::", false, false) + "~~";
            else
                text = "~~" + text + "~~";
        }

        result.add(text);

        if (entry.tickedFunction && entry.tickedFunction(item))
            ticked.add(item);

        ++item;
    }

    return result;
}

juce::PopupMenu ScriptCreatedComponentWrapper::AdditionalMouseCallback::buildMenu(const juce::StringArray& texts,
                                                                                  const juce::Array<int>& ticked)
{
    juce::PopupMenu menu;
    // Submenus are gathered here and appended after all the top-level entries, in order of first
    // appearance, wherever their items stood in the list.
    std::vector<std::pair<juce::String, juce::PopupMenu>> subMenus;
    int item = 0;

    for (const auto& t : texts)
    {
        if (t.startsWith("**"))
        {
            // "**Edit**" loses its first two characters and then its trailing stars, which leaves
            // "Edit".
            menu.addSectionHeader(t.substring(2).trimCharactersAtEnd("*"));
            continue;
        }

        if (t.startsWith("__"))
        {
            menu.addSeparator();
            continue;
        }

        juce::PopupMenu* target = &menu;
        auto name = t;

        if (t.contains("::"))
        {
            // Only the first "::" splits the text, so "A::B::C" becomes item "B::C" in submenu
            // "A".
            const auto subName = t.upToFirstOccurrenceOf("::", false, false);
            name = t.fromFirstOccurrenceOf("::", false, false);
            auto it = std::find_if(subMenus.begin(), subMenus.end(), [&](const auto& s) { return s.first == subName; });

            if (it == subMenus.end())
            {
                subMenus.emplace_back(subName, juce::PopupMenu());
                it = subMenus.end() - 1;
            }

            // Points into the vector, so it is good for this pass only: a later emplace_back may
            // move the submenus.
            target = &it->second;
        }

        // The length test keeps a short text such as "~~~" from using the same characters as both
        // opening and closing marker. "~~Cut~~" has 7 characters, and substring(2, 5) leaves
        // "Cut".
        const bool disabled = name.startsWith("~~") && name.endsWith("~~") && name.length() >= 4;

        if (disabled)
            name = name.substring(2, name.length() - 2);

        // Item ids start at 1 because a menu reports 0 when it is dismissed without a choice.
        target->addItem(item + 1, name, !disabled, ticked.contains(item));
        ++item;
    }

    // Comes last because addSubMenu takes its own copy of the menu, and items added afterwards
    // would not show up.
    for (auto& [subName, sub] : subMenus)
        menu.addSubMenu(subName, sub);

    return menu;
}

bool ScriptCreatedComponentWrapper::AdditionalMouseCallback::entryIsLive() const
{
    // the entry may have been removed since this widget was made; id 0 was never listed
    auto* sc = scriptComponent.get();
    return entry.listener.get() != nullptr && sc != nullptr && (entry.id == 0 || sc->hasMouseListenerEntry(entry.id));
}

void ScriptCreatedComponentWrapper::AdditionalMouseCallback::showPopupMenu(const juce::MouseEvent& e,
                                                                           juce::Component* at)
{
    // The component that was clicked may have gone during the delay, in which case the menu opens
    // at the widget.
    if (at == nullptr)
        at = widget.getComponent();

    if (!entryIsLive() || at == nullptr)
        return;

    juce::Array<int> ticked;
    // The texts are built for each opening, so ticks, disabled items and dynamic names reflect the
    // state at that moment.
    const auto texts = getMenuTexts(ticked);
    auto menu = buildMenu(texts, ticked);

    if (auto* w = widget.getComponent())
        menu.setLookAndFeel(&w->getLookAndFeel());

    // The component can be deleted while the menu is open. deliver() accepts a null source.
    juce::Component::SafePointer<juce::Component> shownAt(at);
    const int result = PopupLookAndFeel::showAtComponent(menu, at, false);

    // 0 means nothing was chosen. Any other result is turned back into a zero-based index, so an
    // id of 3 reaches the script as 2.
    if (result > 0)
        deliver(e, shownAt.getComponent(), 2, 0, result - 1);
}

//==============================================================================
ScriptCreatedComponentWrappers::PlaceholderWrapper::PlaceholderWrapper(ScriptContentComponent* content, int i)
    : ScriptCreatedComponentWrapper(content, i)
{
    // A bare component paints nothing of its own but still takes its bounds, visibility, listeners
    // and name from the script component. The widget has to be set first, or applyAllProperties
    // would return without doing anything.
    setWidget(new juce::Component());
    applyAllProperties();
}

} // namespace runa
