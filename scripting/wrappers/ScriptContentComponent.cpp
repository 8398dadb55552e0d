/*
 * Builds the widgets for a script's content and keeps them in step with it. rebuildFromContent()
 * makes one wrapper per script component in the content's order, so the same index addresses both
 * lists, and the lookups, refreshes and macro checks depend on that. Compile and rebuild notices
 * pass through a notifier that runs the rebuild on the message thread, while value changes go
 * straight to the wrapper concerned. The modal overlay follows its popup through references that
 * can turn null, and is checked whenever the wrappers are deleted. Content and processor can
 * vanish before this component does, so methods test them before use.
 */
#include "scripting/wrappers/ScriptContentComponent.h"

#include "core/dispatch/RootObject.h"
#include "core/objects/DelayedFunctionCaller.h"
#include "frontend/MacroSettings.h"
#include "frontend/MainController.h"
#include "modules/synth/ModulatorSynthChain.h"
#include "resources/dialogs/DialogUtilities.h"
#include "scripting/components/ScriptPanel.h"
#include "scripting/components/ScriptSlider.h"
#include "scripting/graphics/ScriptShader.h"
#include "scripting/objects/JavascriptProcessor.h"
#include "scripting/objects/JavascriptThreadPool.h"
#include "scripting/objects/ProcessorWithScriptingContent.h"
#include "scripting/wrappers/ComponentDragInfo.h"
#include "ui/frontend/MacroControlledObject.h"

namespace runa
{

namespace content_component_cpp
{

// Accepts null, so callers need only one check for both a missing processor and a missing
// controller.
MainController* controllerOf(ProcessorWithScriptingContent* p)
{
    return p != nullptr ? p->getMainController() : nullptr;
}

juce::Rectangle<int> boundsIn(const juce::Component& parent, const juce::Component& c)
{
    // The bounds of c are relative to its direct parent, so they are converted from there. A
    // widget at (10, 20) in a panel at (100, 50) comes out at (110, 70), if no transforms are
    // involved.
    return parent.getLocalArea(c.getParentComponent(), c.getBounds());
}

} // namespace content_component_cpp

//==============================================================================
ScriptContentComponent::ModalOverlay::ModalOverlay(ScriptContentComponent& p) : parent(p)
{
    // The overlay takes clicks itself, so widgets lying behind it don't react while a popup is
    // open.
    setInterceptsMouseClicks(true, true);
}

void ScriptContentComponent::ModalOverlay::showFor(ScriptingApi::Content::ScriptPanel* panel, juce::Component* widget)
{
    // The panel must not be null; showPopupPanel() checks that. It is stored before showAsPopup()
    // so that a call leading back into showPopupPanel() finds the panel already current and
    // returns.
    popupPanel = panel;
    popupWidget = widget;
    panel->showAsPopup(true);
    setVisible(true);
    // The overlay comes to the front first and the widget after it, which puts a sibling widget
    // above the overlay. The false argument leaves the keyboard focus where it is.
    toFront(false);

    if (widget != nullptr)
    {
        widget->setVisible(true);
        widget->toFront(false);
    }
}

void ScriptContentComponent::ModalOverlay::closePopup()
{
    if (auto* p = popupPanel.get())
        p->closeAsPopup();

    // a popup panel deleted while shown must not leave the interface dimmed
    setVisible(false);

    // The widget can outlive the panel or the other way round, so each is checked by itself.
    if (auto* w = popupWidget.getComponent())
        w->setVisible(false);

    // Once the references are reset, getPopupPanel() no longer matches the closed panel and
    // showPopupPanel() can open it again.
    popupPanel = nullptr;
    popupWidget = nullptr;
}

void ScriptContentComponent::ModalOverlay::checkPopupWidget()
{
    // Either reference turning null means the popup lost its widget or its panel, and an overlay
    // left visible would keep blocking clicks.
    if (isVisible() && (popupWidget.getComponent() == nullptr || popupPanel.get() == nullptr))
        closePopup();
}

//==============================================================================
void ScriptContentComponent::ContentRebuildNotifier::notify(ScriptingApi::Content* c)
{
    contentToRebuild = c;

    // On the message thread the rebuild is finished when this returns. From another thread it
    // happens later, and several requests made before it runs merge into one rebuild with the
    // content stored last.
    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
        handleAsyncUpdate();
    else
        triggerAsyncUpdate();
}

void ScriptContentComponent::ContentRebuildNotifier::handleAsyncUpdate()
{
    // The content may have been deleted between the request and this call; the rebuild is then
    // dropped.
    if (auto* c = contentToRebuild.get())
        parent.rebuildFromContent(c);
}

juce::Component* ScriptContentComponent::SimpleTraverser::getDefaultComponent(juce::Component* p)
{
    // Offers only the component itself as focus target and never searches its children, so focus
    // isn't handed on to a widget inside.
    return p != nullptr && p->getWantsKeyboardFocus() && p->isEnabled() ? p : nullptr;
}

//==============================================================================
ScriptContentComponent::ScriptContentComponent(ProcessorWithScriptingContent* p)
    : AsyncValueTreePropertyListener(
          p != nullptr && p->getScriptingContent() != nullptr ? p->getScriptingContent()->getContentProperties()
                                                              : juce::ValueTree(),
          p != nullptr && p->getScriptingContent() != nullptr ? p->getScriptingContent()->getUpdateDispatcher()
                                                              : nullptr,
          p != nullptr && p->getMainController() != nullptr
              ? &p->getMainController()->getJavascriptThreadPool().getScriptLock()
              : nullptr),
      processor(p), processorRef(dynamic_cast<Processor*>(p))
{
    // processorRef is null if p is null or isn't a Processor; there is no updater in that case.
    if (auto* proc = processorRef.get())
        updater = std::make_unique<Updater>(*this, proc);

    modalOverlay.setVisible(false);

    if (auto* c = p != nullptr ? p->getScriptingContent() : nullptr)
    {
        c->addRebuildListener(this);
        c->addScreenshotListener(this);
        rebuildFromContent(c);
    }

    setInterceptsMouseClicks(true, true);
    setWantsKeyboardFocus(true);

    if (auto* proc = processorRef.get())
        proc->addDeleteListener(this);

    if (auto* mc = content_component_cpp::controllerOf(processor))
        mc->addScriptListener(this, true);

    // Added after the first build, so the overlay starts in front of the widgets. It stays
    // invisible until showFor(); showFor() also brings it to the front again after later rebuilds
    // have added widgets.
    addChildComponent(modalOverlay);
}

ScriptContentComponent::~ScriptContentComponent()
{
    if (auto* c = content.get())
    {
        // The script components belong to the content and can outlive this component, so they must
        // stop sending it change messages.
        for (int i = 0; i < c->getNumComponents(); ++i)
            if (auto* sc = c->getComponent(i))
                sc->removeChangeListener(this);

        c->removeRebuildListener(this);
    }

    if (auto* proc = processorRef.get())
    {
        auto* mc = proc->getMainController();
        // Holds dispatching back until the end of this block, so that it covers the removal of the
        // wrappers.
        const dispatch::RootObject::ScopedGlobalSuspender s(mc->getRootDispatcher(), dispatch::State::Suspended,
                                                            "delete scripting UI");
        mc->removeScriptListener(this);
        proc->removeDeleteListener(this);
        deleteAllWrappers();
    }
    else
        deleteAllWrappers();

    JUCE_ASSERT_MESSAGE_THREAD
    masterReference.clear();
    currentDrag = nullptr;
    currentTextInput = nullptr;
}

void ScriptContentComponent::deleteAllWrappers()
{
    // The order matters: the widgets have to be gone before the overlay is checked, because only
    // then does its widget reference read null and close an open popup.
    wrappers.clear();
    modalOverlay.checkPopupWidget();
}

//==============================================================================
void ScriptContentComponent::rebuildFromContent(ScriptingApi::Content* c)
{
    auto* mc = content_component_cpp::controllerOf(processor);

    if (mc == nullptr)
        return;

    // Stays in force until the method returns, so dispatching is suspended while old wrappers are
    // deleted and new ones are made.
    const dispatch::RootObject::ScopedGlobalSuspender s(mc->getRootDispatcher(), dispatch::State::Suspended,
                                                        "rebuild scripting UI");

    if (c == nullptr)
        return;

    // A text input belongs to the widgets about to be replaced, so it isn't carried over.
    currentTextInput = nullptr;
    content = c;
    clearWrappers();

    c->getTextInputBroadcaster().addListener(
        *this, [](ScriptContentComponent& cc, ScriptingApi::Content::TextInputDataBase::Ptr input)
        { cc.showTextInput(input); });

    valuePopupProperties = new ScriptCreatedComponentWrapper::ValuePopup::Properties(mc, c->getValuePopupData());

    for (int i = 0; i < c->getNumComponents(); ++i)
    {
        auto* sc = c->getComponent(i);
        sc->addChangeListener(this);
        // The result is added even if it is null. Skipping it would shift the later entries and
        // break the match between wrapper index and component index.
        auto* w = wrappers.add(sc->makeWrapper(this, i));
        auto* widget = w != nullptr ? w->getComponent() : nullptr;

        if (widget == nullptr)
            continue;

        if (auto* parentSc = sc->getParentScriptComponent())
        {
            const int parentIndex = c->getComponentIndex(parentSc->getName());
            juce::Component* parentWidget = nullptr;

            // The limit leaves out the wrapper just added, so only parents built earlier qualify.
            // While component 3 is being added the list has 4 entries and the indices 0 to 2 pass;
            // a negative index fails too.
            if (juce::isPositiveAndBelow(parentIndex, wrappers.size() - 1))
                if (auto* pw = wrappers[parentIndex])
                    parentWidget = pw->getComponent();

            if (auto* vp = dynamic_cast<juce::Viewport*>(parentWidget))
            {
                // The false argument tells the viewport not to delete the widget, which stays with
                // its wrapper.
                vp->setViewedComponent(widget, false);
                continue;
            }

            if (parentWidget == nullptr)
                continue; // a child listed before its parent stays off screen

            parentWidget->addChildComponent(widget);
        }
        else
            addChildComponent(widget);

        widget->setVisible(sc->isShowing(false));
    }

    // Comes before the refresh loop, in which macro-controlled widgets read their state from the
    // processor.
    checkMacroAssignments();

    // A second pass, run when the list is complete, because refreshParent() searches all wrappers
    // by name.
    for (int i = 0; i < wrappers.size(); ++i)
        refreshComponent(i);

    if (auto* p = getParentComponent())
        for (auto* w : wrappers)
            if (w != nullptr && w->getComponent() != nullptr)
                w->getComponent()->addMouseListener(p, true);

    repaint();
}

void ScriptContentComponent::clearWrappers()
{
    // The change listeners are removed while the wrappers still exist, since the script components
    // are reached through them.
    for (auto* w : wrappers)
        if (w != nullptr && w->getScriptComponent() != nullptr)
            w->getScriptComponent()->removeChangeListener(this);

    deleteAllWrappers();
    css.clearCache();
}

//==============================================================================
void ScriptContentComponent::refreshComponent(int index)
{
    // An index outside the list gives null here, so it is ignored like an entry without a widget.
    auto* w = wrappers[index];

    if (w == nullptr || w->getComponent() == nullptr)
        return;

    refreshVisibility(w);
    // The parent is settled before the bounds, as a position only has meaning relative to the
    // parent.
    refreshParent(w);
    refreshBounds(w);
    refreshRangeSlider(w);
}

void ScriptContentComponent::refreshVisibility(ScriptCreatedComponentWrapper* w)
{
    auto* widget = w != nullptr ? w->getComponent() : nullptr;
    auto* sc = w != nullptr ? w->getScriptComponent() : nullptr;

    if (widget == nullptr || sc == nullptr)
        return;

    widget->setVisible(sc->isShowing(false));

    // A hidden widget keeps its old enabled and click state; both are brought up to date by the
    // next refresh that finds it showing.
    if (!widget->isVisible())
        return;

    const bool enabled = static_cast<bool>(sc->getPropertyValueAt(ScriptComponent::enabled)) && w->canBeEnabled();

    // The comparison has to come before setEnabled(), which would make both sides equal.
    if (enabled != widget->isEnabled())
        widget->repaint();

    widget->setEnabled(enabled);
    widget->setInterceptsMouseClicks(sc->acceptsClicks(), true);
}

void ScriptContentComponent::refreshParent(ScriptCreatedComponentWrapper* w)
{
    auto* widget = w != nullptr ? w->getComponent() : nullptr;
    auto* sc = w != nullptr ? w->getScriptComponent() : nullptr;

    // A widget without a parent, such as a child listed before its parent, is not attached here
    // and stays off screen.
    if (widget == nullptr || sc == nullptr || widget->getParentComponent() == nullptr)
        return;

    const auto parentId = sc->getPropertyValueAt(ScriptComponent::parentComponent).toString();
    auto* currentParent = widget->getParentComponent();

    // Parents are matched by component name, so a widget's name must equal its script component's
    // id for this to work.
    if (parentId == currentParent->getName())
        return;

    juce::Component* newParent = this;

    if (parentId.isNotEmpty())
    {
        newParent = nullptr;

        for (auto* other : wrappers)
            if (other != nullptr && other->getComponent() != nullptr && other->getComponent()->getName() == parentId)
            {
                newParent = other->getComponent();
                break;
            }

        if (newParent == nullptr)
        {
            // With an unknown parent id the widget remains where it is and only its bounds are
            // updated.
            refreshBounds(w);
            return;
        }
    }

    // Catches a top-level widget with an empty parent id that is already in the right place
    // although the name test above didn't match.
    if (newParent == currentParent)
        return;

    currentParent->removeChildComponent(widget);
    newParent->addChildComponent(widget);
    // Set directly because refreshBounds() doesn't correct the position of a widget with the right
    // size under a viewport.
    widget->setBounds(sc->getPosition());
    refreshBounds(w);
}

void ScriptContentComponent::refreshBounds(ScriptCreatedComponentWrapper* w)
{
    auto* widget = w != nullptr ? w->getComponent() : nullptr;
    auto* sc = w != nullptr ? w->getScriptComponent() : nullptr;

    if (widget == nullptr || sc == nullptr)
        return;

    const auto target = sc->getPosition();

    if (widget->getBounds() == target)
        return;

    // Directly under a viewport only a wrong size leads to an update. A widget of 300 x 900 at y =
    // -120 stays there even if the script position says y = 0.
    if (dynamic_cast<juce::Viewport*>(widget->getParentComponent()) != nullptr &&
        widget->getWidth() == target.getWidth() && widget->getHeight() == target.getHeight())
        return;

    widget->setBounds(target);
}

void ScriptContentComponent::refreshRangeSlider(ScriptCreatedComponentWrapper* w)
{
    auto* widget = w != nullptr ? w->getComponent() : nullptr;

    if (auto* mco = dynamic_cast<MacroControlledObject*>(widget))
        mco->refreshFromProcessor(juce::dontSendNotification);

    if (auto* s = dynamic_cast<juce::Slider*>(widget);
        s != nullptr && s->getSliderStyle() == juce::Slider::TwoValueHorizontal)
    {
        auto* ss = dynamic_cast<ScriptingApi::Content::ScriptSlider*>(w->getScriptComponent());
        const bool range = ss != nullptr && ss->getPropertyValue("style").toString() == "Range";
        // A slider in "Range" style takes both ends from the script slider; in other cases the
        // thumbs are put at 0 and 1.
        s->setMinAndMaxValues(range ? ss->getMinValue() : 0.0, range ? ss->getMaxValue() : 1.0,
                              juce::dontSendNotification);
    }
}

void ScriptContentComponent::refreshScriptComponent(ScriptComponent* sc)
{
    auto* c = content.get();

    if (c == nullptr)
        return;

    // Null stands for all components.
    if (sc == nullptr)
    {
        for (int i = 0; i < c->getNumComponents(); ++i)
            refreshComponent(i);

        return;
    }

    for (int i = 0; i < c->getNumComponents(); ++i)
        if (c->getComponent(i) == sc)
            refreshComponent(i);
}

void ScriptContentComponent::checkMacroAssignments()
{
    auto* proc = processorRef.get();
    auto* c = content.get();

    if (proc == nullptr || c == nullptr)
        return;

    auto* chain = proc->getMainController()->getMacroSettings().getMacroChain();

    if (chain == nullptr)
        return;

    for (int i = 0; i < wrappers.size(); ++i)
    {
        // Widget index i is also the attribute number. After a script change that number may
        // belong to another component: if attribute 3 was connected as "Gain" and component 3 is
        // now "Pan", the names differ and the connection is removed below.
        const int macroIndex = chain->findMacroForAttribute(proc, i);
        auto* macro = macroIndex >= 0 ? chain->getMacroControlData(macroIndex) : nullptr;
        auto* entry = macro != nullptr ? macro->getParameterWithProcessor(proc, i) : nullptr;
        auto* sc = c->getComponent(i);

        if (entry == nullptr || sc == nullptr || entry->getParameterName() == sc->getName().toString())
            continue;

        const auto staleName = entry->getParameterName();

        // removeConnection() needs a position, so the connection is searched by its stored name.
        // The loop stops after the first match because removal changes the positions.
        for (int k = 0; k < macro->getNumConnections(); ++k)
        {
            if (auto* other = macro->getConnection(k); other != nullptr && other->getParameterName() == staleName)
            {
                macro->removeConnection(k, juce::sendNotificationAsync);
                chain->sendChangeMessage(1, dispatch::DispatchType::sendNotificationAsync);
                break;
            }
        }
    }
}

//==============================================================================
ScriptingApi::Content::ScriptComponent* ScriptContentComponent::scriptComponentAt(juce::Point<int> p) const
{
    // Searches from the end, as later siblings are drawn in front, so the frontmost hit wins.
    // isVisible() tests the widget's own flag only, not whether its parent is visible.
    for (int i = wrappers.size(); --i >= 0;)
        if (auto* w = wrappers[i]; w != nullptr && w->getComponent() != nullptr && w->getComponent()->isVisible())
            if (content_component_cpp::boundsIn(*this, *w->getComponent()).contains(p))
                return w->getScriptComponent();

    return nullptr;
}

ScriptingApi::Content::ScriptComponent* ScriptContentComponent::scriptComponentOf(const juce::Component* widget) const
{
    for (auto* w : wrappers)
        if (w != nullptr && widget != nullptr && w->getComponent() == widget)
            return w->getScriptComponent();

    return nullptr;
}

juce::Component* ScriptContentComponent::widgetOf(const ScriptComponent* sc) const
{
    auto* c = content.get();

    if (c == nullptr || sc == nullptr)
        return nullptr;

    // Finds the wrapper through the shared index: name to component index, component index to list
    // entry.
    auto* w = wrappers[c->getComponentIndex(sc->getName())];
    return w != nullptr ? w->getComponent() : nullptr;
}

void ScriptContentComponent::collectUnlockedAt(juce::Array<ScriptComponent*>& list, juce::Point<int> p) const
{
    // Appends to the list without clearing it, with later components first. Hidden widgets are
    // included; locked ones are not.
    for (int i = wrappers.size(); --i >= 0;)
    {
        auto* w = wrappers[i];
        auto* sc = w != nullptr ? w->getScriptComponent() : nullptr;

        if (sc == nullptr || w->getComponent() == nullptr ||
            static_cast<bool>(sc->getPropertyValueAt(ScriptComponent::locked)))
            continue;

        if (content_component_cpp::boundsIn(*this, *w->getComponent()).contains(p))
            list.add(sc);
    }
}

void ScriptContentComponent::collectTouchedByArea(juce::Array<ScriptComponent*>& list, juce::Rectangle<int> area) const
{
    // Unlike collectUnlockedAt(), this starts with an empty list.
    list.clearQuick();

    for (int i = wrappers.size(); --i >= 0;)
    {
        auto* w = wrappers[i];
        auto* sc = w != nullptr ? w->getScriptComponent() : nullptr;
        auto* widget = w != nullptr ? w->getComponent() : nullptr;

        if (sc == nullptr || widget == nullptr || !sc->isShowing(true) ||
            static_cast<bool>(sc->getPropertyValueAt(ScriptComponent::locked)))
            continue;

        const auto b = content_component_cpp::boundsIn(*this, *widget);
        auto* parentWidget = widget->getParentComponent();
        const auto pb = parentWidget != nullptr ? content_component_cpp::boundsIn(*this, *parentWidget) : b;

        // Takes widgets that cross the edge of the area, not those wholly inside, and only if the
        // parent touches the area too. For an area of 100 x 100 at the origin, a 50 x 50 widget at
        // (80, 80) is added and a 20 x 20 one at (10, 10) is not.
        if (b.intersects(area) && !area.contains(b) && pb.intersects(area))
            list.addIfNotAlreadyThere(sc);
    }
}

juce::String ScriptContentComponent::contentName() const
{
    auto* c = content.get();
    return c != nullptr ? c->getName() : juce::String();
}

juce::Colour ScriptContentComponent::contentColour() const
{
    auto* c = content.get();
    return c != nullptr ? c->getColour() : juce::Colour(0xff777777);
}

//==============================================================================
void ScriptContentComponent::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(0xff252525));
}

void ScriptContentComponent::paintOverChildren(juce::Graphics& g)
{
    if (auto* c = content.get())
    {
        for (const auto& guide : c->getVisualGuides())
        {
            g.setColour(guide.colour);

            // Kind 2 is drawn as an outline one unit thick, other kinds are filled.
            if (guide.kind == 2)
                g.drawRect(guide.area, 1.0f);
            else
                g.fillRect(guide.area);
        }
    }

    if (!rebuilding)
        return;

    // Drawn last, so the dark layer covers the guides as well as the widgets.
    g.fillAll(juce::Colours::black.withAlpha(0.8f));
    g.setColour(juce::Colours::white);
    g.setFont(getCurrentBoldFont(14.0f));
    g.drawText("Rebuilding...", getLocalBounds(), juce::Justification(36), false);
}

bool ScriptContentComponent::keyPressed(const juce::KeyPress& key)
{
    auto* c = content.get();

    if (c == nullptr)
        return false;

    for (const auto& [k, callback] : c->getKeyPressCallbacks())
    {
        // Compares key code and modifiers, not the typed character. The first match ends the
        // search, so a second callback for the same key isn't called.
        if (k.getKeyCode() == key.getKeyCode() && k.getModifiers() == key.getModifiers())
        {
            auto obj = makeKeyPressObject(key);
            WeakCallbackHolder holder(processor, callback, 1);
            holder.call(&obj, 1);
            return true;
        }
    }

    // Returning false lets the key travel on to the parent component.
    return false;
}

void ScriptContentComponent::resized()
{
    // Done before the checks below, so the overlay fills the component even when there is no
    // content.
    modalOverlay.setBounds(getLocalBounds());

    auto* c = content.get();

    // If the processor already has a different content, these widgets are outdated and their
    // positions are left alone; a rebuild sets them anew.
    if (processor == nullptr || c == nullptr || processor->getScriptingContent() != c)
        return;

    for (auto* w : wrappers)
        if (w != nullptr && w->getComponent() != nullptr && w->getScriptComponent() != nullptr)
            if (const auto pos = w->getScriptComponent()->getPosition(); w->getComponent()->getBounds() != pos)
                w->getComponent()->setBounds(pos);
}

std::unique_ptr<juce::ComponentTraverser> ScriptContentComponent::createKeyboardFocusTraverser()
{
    return std::make_unique<SimpleTraverser>();
}

//==============================================================================
void ScriptContentComponent::changeListenerCallback(SafeChangeBroadcaster* b)
{
    auto* c = content.get();

    if (c == nullptr)
        return;

    if (processorRef.get() == nullptr)
    {
        // Without its processor the interface can't act on input, so it is disabled instead of
        // updated.
        setEnabled(false);
        return;
    }

    if (auto* sc = dynamic_cast<ScriptComponent*>(b))
        if (auto* w = wrappers[c->getComponentIndex(sc->getName())])
            w->refreshWidgetValue(sc->getValue());
}

void ScriptContentComponent::scriptCompiled(JavascriptProcessor* p)
{
    // The null test matters: if this processor isn't a JavascriptProcessor the cast gives null,
    // which would equal a null p.
    if (p != nullptr && dynamic_cast<JavascriptProcessor*>(processor) == p)
        rebuildNotifier.notify(processor->getScriptingContent());
}

void ScriptContentComponent::onContentRebuilt()
{
    if (processor == nullptr)
        return;

    auto* c = processor->getScriptingContent();
    rebuildNotifier.notify(c);

    if (c != nullptr)
    {
        // Read now and captured by value, so a posted call doesn't have to touch the content,
        // which may have changed by then.
        const bool wantsKeys = !c->getKeyPressCallbacks().isEmpty();
        juce::WeakReference<ScriptContentComponent> safeThis(this);
        auto f = [safeThis, wantsKeys]()
        {
            if (auto* cc = safeThis.get())
                cc->setWantsKeyboardFocus(wantsKeys);
        };

        if (juce::MessageManager::getInstance()->isThisTheMessageThread())
            f();
        else
            juce::MessageManager::callAsync(f);
    }
}

void ScriptContentComponent::onRebuildStateChanged(bool isRebuilding)
{
    if (isRebuilding)
        clearWrappers();

    rebuilding = isRebuilding;
    // The repaint runs later, when this component may already be deleted, hence the weak
    // reference.
    juce::WeakReference<ScriptContentComponent> safeThis(this);
    new DelayedFunctionCaller(
        [safeThis]()
        {
            if (auto* cc = safeThis.get())
                cc->repaint();
        },
        100);
}

void ScriptContentComponent::onProcessorDeleted(Processor*)
{
    if (auto* c = content.get())
        c->recreateComponentsFromTree();

    // Removes the widgets at once, because their wrappers work with the processor that is going
    // away. This component itself lives on without them.
    deleteAllWrappers();
}

//==============================================================================
void ScriptContentComponent::showPopupPanel(ScriptCreatedComponentWrapper* w, bool show)
{
    // Closing needs no wrapper; w is ignored in this case.
    if (!show)
    {
        modalOverlay.closePopup();
        return;
    }

    auto* panel = w != nullptr ? dynamic_cast<ScriptingApi::Content::ScriptPanel*>(w->getScriptComponent()) : nullptr;

    // Asking again for the panel that is already open changes nothing.
    if (panel == nullptr || panel == modalOverlay.getPopupPanel())
        return;

    modalOverlay.showFor(panel, w->getComponent());
}

} // namespace runa

namespace runa
{

//==============================================================================
void ScriptContentComponent::showTextInput(ScriptingApi::Content::TextInputDataBase::Ptr input)
{
    currentTextInput = input;

    // An input that is already done is remembered but not shown again.
    if (input == nullptr || input->done)
        return;

    // This component is the fallback parent, used if no parent is named, the name isn't found or
    // the wrapper found has no widget.
    juce::Component* parentWidget = this;

    if (input->parentId.isNotEmpty())
    {
        for (auto* w : wrappers)
        {
            if (w != nullptr && w->getScriptComponent() != nullptr &&
                w->getScriptComponent()->getName().toString() == input->parentId)
            {
                if (w->getComponent() != nullptr)
                    parentWidget = w->getComponent();

                break;
            }
        }
    }

    input->show(parentWidget);
}

//==============================================================================
void ScriptContentComponent::prepareForScreenshot()
{
    // called on the script thread, maybe under lock 1: post instead of locking the message manager
    juce::Component::SafePointer<ScriptContentComponent> safeThis(this);
    juce::MessageManager::callAsync(
        [safeThis]()
        {
            if (auto* c = safeThis.getComponent())
                c->repaint();
        });
}

void ScriptContentComponent::takeScreenshot(const juce::File& file, juce::Rectangle<float> area)
{
    juce::WeakReference<ScriptContentComponent> safeThis(this);
    // File and area are captured by value, since the caller may have returned long before the
    // message thread gets here.
    juce::MessageManager::callAsync(
        [safeThis, file, area]()
        {
            if (auto* c = safeThis.get())
            {
                const auto r = c->writeScreenshot(file, area);

                // There is no caller left to return the result to, so a failure is reported
                // through the content, if it still exists.
                if (r.failed())
                    if (auto* content = c->getContent())
                        content->reportScriptError(r.getErrorMessage());
            }
        });
}

juce::Result ScriptContentComponent::writeScreenshot(const juce::File& file, juce::Rectangle<float> area)
{
    double scale = 1.0;

    // Multiplies the scale factors of this component and its parents, so the image gets the size
    // seen on screen. A scale of 1.5 inside a parent scaled by 2 gives 3, and an area of 200 x 100
    // becomes an image of 600 x 300. The absolute values let a mirrored axis count by its size.
    for (juce::Component* c = this; c != nullptr; c = c->getParentComponent())
        if (c->isTransformed())
        {
            const auto t = c->getTransform();
            scale *= (std::abs(static_cast<double>(t.mat00)) + std::abs(static_cast<double>(t.mat11))) * 0.5;
        }

    repaint();
    const auto bounds = area.toNearestInt();

    // Tested after rounding, so an area only 0.4 wide counts as empty too.
    if (bounds.isEmpty())
        return juce::Result::fail("Screenshot area is empty");

    juce::Image img;

    {
        // shaders show their captured images in this software drawing
        const ScriptingObjects::ScriptShader::ScopedScreenshotCapture capture;
        // Has to run while capture exists; the inner block ends the capture straight afterwards.
        // The true argument clips the area to this component's bounds.
        img = createComponentSnapshot(bounds, true, static_cast<float>(scale));
    }

    const auto temp = file.getSiblingFile(file.getFileName() + ".part");
    // A FileOutputStream continues at the end of an existing file, so a leftover temporary file
    // would end up in front of the new image.
    temp.deleteFile();
    bool written = false;

    {
        // The inner block closes the stream before the file is moved; an open file can't be moved
        // on every platform.
        juce::FileOutputStream out(temp, 16384);
        juce::PNGImageFormat png;
        written = out.openedOk() && png.writeImageToStream(img, out);

        if (written)
        {
            // Flushing before the status check makes errors in writing the last buffered bytes
            // count as a failure.
            out.flush();
            written = out.getStatus().wasOk();
        }
    }

    // the old file stays until the new one is complete
    if (!written || !temp.moveFileTo(file))
    {
        // Also reached when the move fails, so no partial file is left beside the target.
        temp.deleteFile();
        return juce::Result::fail("Can't write the screenshot " + file.getFullPathName());
    }

    return juce::Result::ok();
}

void ScriptContentComponent::onVisualGuidesChanged()
{
    juce::Component::SafePointer<ScriptContentComponent> safeThis(this);
    // Posted, so the guides may be changed from another thread; the safe pointer covers deletion
    // before the message is handled.
    juce::MessageManager::callAsync(
        [safeThis]()
        {
            if (auto* c = safeThis.getComponent())
                c->repaint();
        });
}

} // namespace runa
