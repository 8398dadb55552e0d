/*
 * Connects a script panel with the BorderPanel widget that displays it. Both constructors end in
 * build(), which creates the widget, registers this wrapper as its listener and wraps the child
 * panels recursively. From then on property, value, animation and paint mode changes travel from
 * the panel to the widget, while mouse, file-drop and drag events travel back to the panel. The
 * methods look up panel and widget again on each call and skip their work when one is null, which
 * happens when build() had no panel and used a plain component. Repaints asked for off the message
 * thread are posted to it.
 */
#include "scripting/wrappers/PanelWrapper.h"

#include "core/util/StoredNumber.h"
#include "modules/core/Processor.h"
#include "scripting/graphics/ScriptConversions.h"
#include "scripting/objects/ProcessorWithScriptingContent.h"
#include "scripting/wrappers/ScriptContentComponent.h"

namespace runa
{

namespace ScriptCreatedComponentWrappers
{

using ScriptPanel = ScriptingApi::Content::ScriptPanel;

PanelWrapper::PanelWrapper(ScriptContentComponent* content, ScriptPanel* panel, int index)
    : ScriptCreatedComponentWrapper(content, index)
{
    // build() reads the panel through getPanel(), that is from the base class, so the argument has
    // no use here.
    juce::ignoreUnused(panel);
    build();
}

PanelWrapper::PanelWrapper(ScriptContentComponent* content, ScriptPanel* childPanel)
    : ScriptCreatedComponentWrapper(content, childPanel)
{
    build();
}

PanelWrapper::~PanelWrapper()
{
    // Listeners are taken off first, so neither the panel nor the widget can call a half-destroyed
    // wrapper. Each lookup may give null, and then there is nothing to unregister.
    if (auto* panel = getPanel())
    {
        panel->removeSubComponentListener(this);
        panel->detachAnimationListener(this);
    }

    if (auto* bp = getBorderPanel())
    {
        bp->removeMouseCallbackListener(this);
        bp->removeConstrainerListener(this);
    }

    // Clearing the weak references first turns safeThis in the close button's handler to null. The
    // child wrappers are destroyed next, while the base class part of this object is still intact,
    // since its destructor runs after this body.
    masterReference.clear();
    childWrappers.clear();
}

void PanelWrapper::build()
{
    auto* panel = getPanel();

    if (panel == nullptr)
    {
        // With no panel a plain component takes the widget's place. getBorderPanel() then returns
        // null, which is why the other methods check for it.
        setWidget(new juce::Component());
        applyAllProperties();
        return;
    }

    // The new widget is configured through bp, because getBorderPanel() can't return it before
    // setWidget() has been called further down.
    auto* bp = new BorderPanel(panel->getDrawHandler());
    panel->addSubComponentListener(this);
    bp->setName(panel->getName().toString());
    bp->addMouseCallbackListener(this);
    bp->setDraggable(static_cast<bool>(panel->getPropertyValueAt(ScriptPanel::allowDragging)));
    bp->setDraggingArea(panel->getDragBounds(), this);
    bp->setOpaque(static_cast<bool>(panel->getPropertyValueAt(ScriptPanel::opaque)));
    bp->setIsPopupPanel(static_cast<bool>(panel->getPropertyValueAt(ScriptPanel::isPopupPanel)));
    bp->setPopupData(panel->getPopupData(), panel->getPopupArea());

    // Only a wrapper with an index of 0 or higher is tied to a processor attribute. The index
    // doubles as the attribute number, so a negative one must not get through.
    if (auto* p = dynamic_cast<Processor*>(getProcessor()); p != nullptr && getIndex() >= 0)
        bp->connectToProcessor(p, getIndex(), panel->getName().toString());

    bp->setUsingCustomPaintRoutine(panel->hasPaintRoutine() || panel->usesClippedFixedImage());
    bp->setFileCallbackLevel(panel->getFileDropLevel(), panel->getFileDropWildcard());
    bp->setBufferedToImage(static_cast<bool>(panel->getPropertyValueAt(ScriptPanel::bufferToImage)));

    // the close button of a popup closes the script panel it shows
    juce::WeakReference<PanelWrapper> safeThis(this);
    // The button keeps this handler, so it captures a weak reference: a click that arrives after
    // the wrapper is gone does nothing.
    bp->getCloseButton().onClick = [safeThis]()
    {
        if (auto* w = safeThis.get())
            w->closeAsPopup();
    };

    setWidget(bp);

    panel->attachAnimationListener(this);
    // Hands over the animation the panel already has; later replacements come in through the
    // listener attached above. It needs getBorderPanel() and so has to follow setWidget().
    animationReplaced();
    applyAllProperties();

    // Also has to follow setWidget(), because addChildWrapper() puts the child widgets into
    // getComponent(). The loop runs over a copy, so a change to the panel's own list can't disturb
    // it.
    for (auto* child : panel->getChildPanelsCopy())
        addChildWrapper(child);

    panel->repaint();

    panel->getCursorBroadcaster().addListener(*this,
                                              [](PanelWrapper& w, const ScriptPanel::MouseCursorInfo&)
                                              {
                                                  juce::MouseCursor cursor;

                                                  // The info that was sent is ignored and the cursor
                                                  // is looked up afresh. When the lookup returns
                                                  // false, the widget keeps the cursor it has.
                                                  if (auto* c = w.getComponent();
                                                      c != nullptr && findCursorInParentPanels(w.getPanel(), cursor))
                                                      c->setMouseCursor(cursor);
                                              });
}

void PanelWrapper::addChildWrapper(ScriptPanel* child)
{
    if (child == nullptr)
        return;

    // The child's constructor calls build(), which wraps its own children in turn, so a whole
    // branch of nested panels is complete before its top widget is added here. childWrappers owns
    // the new object.
    auto* w = childWrappers.add(new PanelWrapper(getContentComponent(), child));

    if (auto* own = getComponent(); own != nullptr && w->getComponent() != nullptr)
        own->addAndMakeVisible(w->getComponent());
}

void PanelWrapper::closeAsPopup()
{
    auto* cc = getContentComponent();
    auto* bp = getBorderPanel();

    // the panel the content component knows for this widget
    auto* panel = cc != nullptr && bp != nullptr ? dynamic_cast<ScriptPanel*>(cc->scriptComponentOf(bp)) : nullptr;

    // scriptComponentOf() searches only the content component's own list. Widgets held in
    // childWrappers aren't in that list, so for them the wrapper's own panel is used.
    if (panel == nullptr)
        panel = getPanel();

    if (panel == nullptr)
        return;

    // A panel shown by the overlay is closed through it: closePopup() calls the panel's
    // closeAsPopup() itself and also hides the overlay and forgets the panel. Calling the panel
    // directly would leave the overlay visible.
    if (cc != nullptr && cc->getModalOverlay().getPopupPanel() == panel)
        cc->getModalOverlay().closePopup();
    else
        panel->closeAsPopup();
}

//==============================================================================
void PanelWrapper::updateColours()
{
    auto* panel = getPanel();
    auto* bp = getBorderPanel();

    if (panel == nullptr || bp == nullptr)
        return;

    // Reads the property at call time and converts the stored var to a colour, so each call below
    // gets the panel's current value.
    const auto colour = [panel](int index)
    { return juce::Colour(ScriptConversions::colourFromVar(panel->getPropertyValueAt(index))); };

    bp->setColours(colour(ScriptComponent::itemColour), colour(ScriptComponent::itemColour2),
                   colour(ScriptComponent::textColour));
    bp->setBorderRadius(static_cast<float>(panel->getPropertyValueAt(ScriptPanel::borderRadius)));
    bp->setBorderSize(static_cast<float>(panel->getPropertyValueAt(ScriptPanel::borderSize)));
    bp->repaint();
}

void PanelWrapper::updateRange()
{
    auto* panel = getPanel();
    auto* bp = getBorderPanel();

    if (panel == nullptr || bp == nullptr)
        return;

    const auto minValue = static_cast<double>(panel->getPropertyValueAt(ScriptComponent::min));
    const auto maxValue = static_cast<double>(panel->getPropertyValueAt(ScriptComponent::max));
    const auto interval = static_cast<double>(panel->getPropertyValueAt(ScriptPanel::stepSize));

    // An empty or reversed range is not passed on, and the widget keeps its last one. If a script
    // moves 0..1 to 10..20 by setting min first, 10 > 1 blocks the first update and the second
    // one, with max at 20, sets the range. The 1.0 is a linear skew.
    if (maxValue > minValue)
        bp->setControlRange(juce::NormalisableRange<double>(minValue, maxValue, interval, 1.0, false));
}

void PanelWrapper::updateScriptDrawn()
{
    if (auto* panel = getPanel())
        if (auto* bp = getBorderPanel())
            bp->setUsingCustomPaintRoutine(panel->hasPaintRoutine() || panel->usesClippedFixedImage());
}

void PanelWrapper::refreshWidget(int propertyIndex, const juce::var& newValue)
{
    // The base class handles the change first; the switch then adds what is specific to a
    // BorderPanel and ignores the remaining properties.
    ScriptCreatedComponentWrapper::refreshWidget(propertyIndex, newValue);

    auto* panel = getPanel();
    auto* bp = getBorderPanel();

    if (panel == nullptr || bp == nullptr)
        return;

    switch (propertyIndex)
    {
    // The three values form one range, so a change to one of them sends them together, read from
    // the panel and not from newValue.
    case ScriptComponent::min:
    case ScriptComponent::max:
    case ScriptPanel::stepSize:
        updateRange();
        break;
    case ScriptComponent::tooltip:
        bp->setTooltip(newValue.toString());
        break;
    case ScriptComponent::bgColour:
    case ScriptComponent::itemColour:
    case ScriptComponent::itemColour2:
    case ScriptComponent::textColour:
    case ScriptPanel::borderSize:
    case ScriptPanel::borderRadius:
        updateColours();
        break;
    case ScriptPanel::opaque:
        bp->setOpaque(static_cast<bool>(newValue));
        break;
    case ScriptPanel::allowCallbacks:
        bp->setCallbackLevel(newValue.toString());
        break;
    case ScriptPanel::popupMenuItems:
        // The items come from the panel's getPopupItems() and not from newValue, the same source
        // the full refresh uses.
        bp->setPopupMenuItems(panel->getPopupItems());
        break;
    case ScriptPanel::popupOnRightClick:
        bp->setPopupOnRightClick(static_cast<bool>(newValue));
        break;
    case ScriptPanel::popupMenuAlign:
        bp->setAlignPopupToComponent(static_cast<bool>(newValue));
        break;
    case ScriptPanel::selectedPopupIndex:
        bp->setActivePopupItem(StoredNumber::toInt(newValue));
        break;
    case ScriptPanel::enableMidiLearn:
        bp->setCanBeMidiLearned(static_cast<bool>(newValue));
        break;
    case ScriptPanel::holdIsRightClick:
        bp->setTouchEnabled(static_cast<bool>(newValue));
        break;
    default:
        break;
    }
}

// Pulls the complete state from the panel, where the overload above applies a single property. A
// property handled in only one of the two can leave the widget out of date.
void PanelWrapper::refreshWidget()
{
    auto* panel = getPanel();
    auto* bp = getBorderPanel();

    if (panel == nullptr || bp == nullptr)
        return;

    updateColours();
    bp->setPopupMenuItems(panel->getPopupItems());
    bp->setOpaque(static_cast<bool>(panel->getPropertyValueAt(ScriptPanel::opaque)));
    bp->setActivePopupItem(StoredNumber::toInt(panel->getPropertyValueAt(ScriptPanel::selectedPopupIndex)));
    bp->setPopupOnRightClick(static_cast<bool>(panel->getPropertyValueAt(ScriptPanel::popupOnRightClick)));
    bp->setAlignPopupToComponent(static_cast<bool>(panel->getPropertyValueAt(ScriptPanel::popupMenuAlign)));
    bp->setTooltip(panel->getPropertyValueAt(ScriptComponent::tooltip).toString());
    bp->setTouchEnabled(static_cast<bool>(panel->getPropertyValueAt(ScriptPanel::holdIsRightClick)));
    bp->setPopupData(panel->getPopupData(), panel->getPopupArea());
    updateRange();
    // A disabled panel lets clicks pass through its own area, but the second argument keeps its
    // child widgets clickable.
    bp->setInterceptsMouseClicks(static_cast<bool>(panel->getPropertyValueAt(ScriptComponent::enabled)), true);
    bp->repaint();
    bp->setCallbackLevel(panel->getPropertyValueAt(ScriptPanel::allowCallbacks).toString());

    if (auto* cc = getContentComponent())
        cc->repaint();
}

void PanelWrapper::refreshWidgetValue(const juce::var&)
{
    auto* panel = getPanel();
    auto* bp = getBorderPanel();

    if (panel == nullptr || bp == nullptr)
        return;

    // The value itself isn't needed; a value change only updates visibility and drawing. A modal
    // popup is shown and hidden through the overlay, so setVisible() below must not run for it.
    if (panel->isModalPopup())
    {
        if (auto* cc = getContentComponent())
        {
            if (panel->isShowing(true))
                cc->showPopupPanel(this, true);
            else
                cc->getModalOverlay().closePopup();
        }

        return;
    }

    bp->setVisible(panel->isShowing(false));
    bp->repaint();
}

//==============================================================================
ScriptPanel* PanelWrapper::panelForEvents() const
{
    auto* panel = getPanel();

    if (panel == nullptr)
        return nullptr;

    // A panel with a parent panel is accepted at once. One without must be found in its content's
    // list, compared by pointer, so an equal name is not enough.
    if (panel->getParentPanel().isObject())
        return panel;

    auto* c = panel->getParentContent();

    if (c == nullptr)
        return nullptr;

    for (int i = 0; i < c->getNumComponents(); ++i)
        if (c->getComponent(i) == panel)
            return panel;

    return nullptr;
}

void PanelWrapper::mouseCallback(const juce::var& eventObject)
{
    // When panelForEvents() returns null, the event is dropped silently.
    if (auto* panel = panelForEvents())
        panel->deliverMouseEvent(eventObject);
}

void PanelWrapper::fileDropCallback(const juce::var& eventObject)
{
    if (auto* panel = panelForEvents())
        panel->deliverDropEvent(eventObject);
}

void PanelWrapper::boundsChanged(const juce::Rectangle<int>& newBounds)
{
    if (auto* panel = getPanel())
    {
        // Only the position is written back, as two separate properties; the size in newBounds is
        // ignored.
        panel->setPropertyChecked(panel->getIdFor(ScriptComponent::x), newBounds.getX(), true);
        panel->setPropertyChecked(panel->getIdFor(ScriptComponent::y), newBounds.getY(), true);
    }
}

//==============================================================================
void PanelWrapper::childComponentAdded(ScriptComponent* newComponent)
{
    auto* panel = getPanel();

    if (panel == nullptr)
        return;

    for (auto* child : panel->getChildPanelsCopy())
    {
        // The new component is wrapped only if it is one of this panel's direct children; for
        // others the loop ends without effect.
        if (child != newComponent)
            continue;

        // Guards against a second widget for a child that already has a wrapper, for example one
        // build() has picked up.
        const bool shown = std::any_of(childWrappers.begin(), childWrappers.end(),
                                       [child](PanelWrapper* w) { return w->getScriptComponent() == child; });

        if (!shown)
            addChildWrapper(child);
    }
}

void PanelWrapper::childComponentRemoved(ScriptComponent* componentToBeRemoved)
{
    // Runs backwards because remove(i) shifts the later entries down; the indices still to come
    // stay valid.
    for (int i = childWrappers.size(); --i >= 0;)
    {
        if (childWrappers[i]->getScriptComponent() != componentToBeRemoved)
            continue;

        // The widget leaves its parent before remove(i) deletes the wrapper that belongs to it.
        if (auto* own = getComponent())
            own->removeChildComponent(childWrappers[i]->getComponent());

        childWrappers.remove(i);
    }
}

void PanelWrapper::animationReplaced()
{
    if (auto* panel = getPanel())
        if (auto* bp = getBorderPanel())
            bp->setAnimation(panel->getAnimation());
}

void PanelWrapper::paintModeChanged()
{
    // The flag is set right away on the calling thread; only the repaint has to wait for the
    // message thread.
    updateScriptDrawn();

    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
    {
        if (auto* bp = getBorderPanel())
            bp->repaint();

        return;
    }

    // The posted call needs just the widget, so it holds a safe pointer to that and does nothing
    // if the widget is deleted before the message arrives.
    juce::Component::SafePointer<juce::Component> safeWidget(getComponent());
    juce::MessageManager::callAsync(
        [safeWidget]()
        {
            if (auto* c = safeWidget.getComponent())
                c->repaint();
        });
}

} // namespace ScriptCreatedComponentWrappers

} // namespace runa
