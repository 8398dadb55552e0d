/*
 * Holds the selection of script components being edited, changes their properties through one undo
 * manager and reports both to registered listeners. Selecting a component also records its
 * processor as the edited one, and selection and property messages reach only listeners of that
 * processor. Undoable property edits become PropertyChange actions, which remember the old values,
 * write the new one and notify if asked. Connecting a target component to a parameter and editing
 * through a JSON popup take their own paths; the popup itself is a function installed from
 * outside, and without one those edits do nothing.
 */
#include "scripting/objects/ScriptComponentEditBroadcaster.h"

#include "core/valuetree/VarTreeConversion.h"
#include "frontend/LockHelpers.h"
#include "frontend/MainController.h"
#include "modules/core/Processor.h"
#include "scripting/components/ScriptComboBox.h"
#include "scripting/components/ScriptComponent.h"
#include "scripting/components/ScriptPanel.h"
#include "scripting/components/ScriptSlider.h"
#include "scripting/components/ScriptedViewport.h"
#include "scripting/graphics/ScriptTableListModel.h"
#include "scripting/objects/ContentEdit.h"
#include "scripting/objects/ProcessorWithScriptingContent.h"

#include <cmath>

namespace runa
{

//==============================================================================
ScriptComponentEditListener::ScriptComponentEditListener(Processor* p) : processor(p)
{
    // Only looks the broadcaster up. No messages arrive until registerAtBroadcaster() is called,
    // and without a processor or main controller that call does nothing.
    if (p != nullptr && p->getMainController() != nullptr)
        broadcaster = p->getMainController()->getScriptComponentEditBroadcaster();
}

ScriptComponentEditListener::~ScriptComponentEditListener()
{
    // Clearing the master makes the weak references to this listener read null, so the broadcaster
    // drops its entry on the next walk through the list even if nobody unregistered.
    masterReference.clear();
    processor = nullptr;
}

void ScriptComponentEditListener::registerAtBroadcaster()
{
    if (broadcaster != nullptr)
        broadcaster->addEditListener(this);
}

void ScriptComponentEditListener::unregisterFromBroadcaster()
{
    if (broadcaster != nullptr)
        broadcaster->removeEditListener(this);
}

Processor* ScriptComponentEditListener::getEditedProcessor() const
{
    return processor.get();
}

//==============================================================================
ScriptComponentEditBroadcaster::PropertyChange::PropertyChange(ScriptComponentEditBroadcaster* b, ScriptComponent* c,
                                                               const juce::Identifier& id_, const juce::var& v, bool n)
    : broadcaster(b), id(id_), newValue(v), notify(n)
{
    components.add(ScriptComponent::Ptr(c));
}

// Takes the components over from the list: the caller's list is empty afterwards, so anything
// still needed from it has to be read before.
ScriptComponentEditBroadcaster::PropertyChange::PropertyChange(ScriptComponentEditBroadcaster* b, ComponentList& list,
                                                               const juce::Identifier& id_, const juce::var& v, bool n)
    : broadcaster(b), id(id_), newValue(v), notify(n)
{
    for (auto* c : list)
        components.add(ScriptComponent::Ptr(c));

    list.clear();
}

// Runs when the change is first made and again on a redo. JUCE's undo manager does not record an
// action that returns false here.
bool ScriptComponentEditBroadcaster::PropertyChange::perform()
{
    for (auto& c : components)
    {
        if (c == nullptr)
            return false;

        // The old value has to be read before the write below. It is stored at the component's own
        // position, which is how undo() pairs the two arrays.
        oldValues.add(currentValue(c.get(), id));
        c->setPropertyChecked(id, newValue, true);

        if (notify)
            broadcaster->notifyPropertyListeners(c.get(), id, newValue);
    }

    return true;
}

// Gives each component its own former value back, so components that differed before a shared
// change differ again. Returning false makes JUCE's undo manager clear its history.
bool ScriptComponentEditBroadcaster::PropertyChange::undo()
{
    for (int i = 0; i < components.size(); ++i)
    {
        auto c = components[i];

        if (c == nullptr)
            return false;

        const auto v = oldValues[i];
        c->setPropertyChecked(id, v, true);

        if (notify)
            broadcaster->notifyPropertyListeners(c.get(), id, v);
    }

    return true;
}

// Walks the live selection, not a copy, and skips entries whose component is gone. Null therefore
// means the end, never a gap in the middle.
ScriptComponentEditBroadcaster::ScriptComponent* ScriptComponentEditBroadcaster::SelectionIterator::next()
{
    while (index < broadcaster->selection.size())
    {
        if (auto* c = broadcaster->selection[index++].get())
            return c;
    }

    return nullptr;
}

//==============================================================================
ScriptComponentEditBroadcaster::ScriptComponentEditBroadcaster()
    : undoManager(UndoManagerUnits, UndoManagerTransactions)
{
}

ScriptComponentEditBroadcaster::~ScriptComponentEditBroadcaster() = default;

juce::var ScriptComponentEditBroadcaster::currentValue(ScriptComponent* c, const juce::Identifier& id)
{
    return c != nullptr ? c->getPropertyValue(id) : juce::var();
}

void ScriptComponentEditBroadcaster::sendSelectionMessage(bool notify)
{
    if (notify)
        notifySelectionListeners();
}

// Keeps a component and its direct parent from being selected together: a component whose parent
// is selected is not added, and adding a parent removes its selected children. Only one level of
// parenthood is looked at.
void ScriptComponentEditBroadcaster::selectComponent(ScriptComponent* c, bool notify)
{
    if (c == nullptr)
        return;

    for (int i = 0; i < selection.size();)
    {
        auto* s = selection[i].get();

        if (s == c || s == c->getParentScriptComponent())
            return;

        // After a removal the next entry moves into position i, so the index advances only when
        // nothing was removed.
        if (s != nullptr && s->getParentScriptComponent() == c)
            selection.remove(i);
        else
            ++i;
    }

    selection.add(c);
    // Has to be set before the message goes out, because it decides which listeners receive it.
    editedProcessor = c->getProcessor();
    sendSelectionMessage(notify);
}

void ScriptComponentEditBroadcaster::deselectComponent(ScriptComponent* c, bool notify)
{
    if (c == nullptr)
        return;

    selection.removeObject(c);
    sendSelectionMessage(notify);
}

// The edited processor stays as it was, so its listeners still hear that the selection is now
// empty.
void ScriptComponentEditBroadcaster::deselectAll(bool notify)
{
    selection.clear();
    sendSelectionMessage(notify);
}

void ScriptComponentEditBroadcaster::selectOnly(ScriptComponent* c, bool notify)
{
    if (c == nullptr)
    {
        deselectAll(notify);
        return;
    }

    // Cleared without a message, so listeners get a single one, for the finished selection.
    selection.clear();
    selectComponent(c, notify);
}

// The order counts: the same components in another order are a new selection. An identical list
// sends no message. The caller's list ends up empty in both cases.
void ScriptComponentEditBroadcaster::replaceSelection(ComponentList& list, bool notify)
{
    bool same = list.size() == selection.size();

    for (int i = 0; same && i < list.size(); ++i)
        same = list[i] == selection[i];

    if (!same)
    {
        // The list holds the former selection from here until it is cleared below.
        selection.swapWith(list);
        sendSelectionMessage(notify);
    }

    list.clear();
}

// With the command key down a click toggles the component and leaves the others selected; a click
// on nothing then changes nothing. Without the key, a click on nothing clears the selection.
void ScriptComponentEditBroadcaster::selectWithModifiers(ScriptComponent* c, juce::ModifierKeys mods, bool notify)
{
    if (!mods.isCommandDown())
    {
        selectOnly(c, notify);
        return;
    }

    if (c == nullptr)
        return;

    if (isInSelection(c))
        deselectComponent(c, notify);
    else
        selectComponent(c, notify);
}

// Adds silently, sorts, then sends one message, so listeners never see the unsorted state. The
// message goes out even if the component was already selected.
void ScriptComponentEditBroadcaster::selectAndSortByContentOrder(ScriptComponent* c)
{
    selectComponent(c, false);

    if (selection.size() > 1)
    {
        struct ByContentIndex
        {
            static int indexOf(ScriptComponent* c)
            {
                // Components without a content sort before all others, since real positions start
                // at 0.
                if (c == nullptr || c->getParentContent() == nullptr)
                    return -1;

                return c->getParentContent()->getComponentIndex(c->getName());
            }

            int compareElements(ScriptComponent* a, ScriptComponent* b) const
            {
                const int ia = indexOf(a), ib = indexOf(b);
                return ia < ib ? -1 : (ia > ib ? 1 : 0);
            }
        };

        ByContentIndex sorter;
        // The second argument keeps entries that compare equal in their present order. With
        // content positions 4, 1 and 7 the selection becomes 1, 4, 7.
        selection.sort(sorter, true);
    }

    notifySelectionListeners();
}

bool ScriptComponentEditBroadcaster::isInSelection(ScriptComponent* c) const
{
    return c != nullptr && selection.contains(c);
}

bool ScriptComponentEditBroadcaster::isFirstSelected(ScriptComponent* c) const
{
    return selection.getFirst().get() == c;
}

bool ScriptComponentEditBroadcaster::isEditing(Processor* p) const
{
    return editedProcessor.get() == p;
}

bool ScriptComponentEditBroadcaster::isCoordinateProperty(const juce::Identifier& id)
{
    static const juce::Identifier x("x"), y("y");
    return id == x || id == y;
}

//==============================================================================
void ScriptComponentEditBroadcaster::changeProperty(ScriptComponent* c, const juce::Identifier& id,
                                                    const juce::var& newValue, bool notify)
{
    undoManager.perform(new PropertyChange(this, c, id, newValue, notify));
}

void ScriptComponentEditBroadcaster::changePropertyOfSelection(const juce::Identifier& id, const juce::var& newValue,
                                                               bool notify)
{
    // One action covers the whole selection, so a single undo reverts all of it. The list is a
    // snapshot: later changes to the selection do not affect what the undo touches.
    ComponentList list;
    SelectionIterator it(this);

    while (auto* c = it.next())
        list.add(c);

    undoManager.perform(new PropertyChange(this, list, id, newValue, notify));
}

void ScriptComponentEditBroadcaster::offsetProperty(ScriptComponent* c, const juce::Identifier& id,
                                                    const juce::var& delta, bool notify)
{
    // The action stores the resulting value, not the delta, so a redo writes the same number
    // again. A value of 10 with a delta of -3 is stored as 7.
    const double v = static_cast<double>(delta) + static_cast<double>(currentValue(c, id));
    undoManager.perform(new PropertyChange(this, c, id, v, notify));
}

void ScriptComponentEditBroadcaster::offsetPropertyOfSelection(const juce::Identifier& id, const juce::var& delta,
                                                               bool notify)
{
    SelectionIterator it(this);

    // Needs one action per component, since each ends at a different value: with a delta of 5,
    // positions 10 and 50 become 15 and 55.
    while (auto* c = it.next())
        offsetProperty(c, id, delta, notify);
}

void ScriptComponentEditBroadcaster::changePropertyWithoutUndo(ScriptComponent* c, const juce::Identifier& id,
                                                               const juce::var& value, bool notify)
{
    if (c == nullptr)
        return;

    c->setPropertyChecked(id, value, true);

    if (notify)
        notifyPropertyListeners(c, id, value);
}

// Does nothing unless the edited processor has scripting content, which means that a component
// must have been selected at some point.
void ScriptComponentEditBroadcaster::undoOrRedo(bool shouldUndo)
{
    auto* sp = dynamic_cast<ProcessorWithScriptingContent*>(editedProcessor.get());

    if (sp == nullptr || sp->getScriptingContent() == nullptr)
        return;

    // Keeps the content's update watcher suspended until this method returns, so across the undo
    // or redo and the listener calls below.
    ValueTreeUpdateWatcher::ScopedSuspender ss(sp->getScriptingContent()->getUpdateWatcher());

    if (shouldUndo)
        undoManager.undo();
    else
        undoManager.redo();

    // Unlike the other messages this one goes to every live listener, whichever processor it
    // edits.
    for (int i = 0; i < listeners.size(); ++i)
    {
        if (auto* l = listeners[i].get())
            l->onUndoRedo();
    }
}

// Reads the present value as the old one, so it has to be called before the change is made. A
// component Knob1 going from 10 to 20 in x gives "Knob1.x: 10 -> 20"; a null component gives the
// wording for a whole selection.
juce::String ScriptComponentEditBroadcaster::describePropertyChange(ScriptComponent* c, const juce::Identifier& id,
                                                                    const juce::var& newValue)
{
    if (c != nullptr)
        return c->getName().toString() + "." + id.toString() + ": " + c->getPropertyValue(id).toString() + " -> " +
               newValue.toString();

    return "Property Change for selection: " + id.toString() + " -> " + newValue.toString();
}

//==============================================================================
void ScriptComponentEditBroadcaster::addEditListener(ScriptComponentEditListener* l)
{
    // A listener registered twice is kept once, so it gets each message once.
    if (l != nullptr && !listeners.contains(l))
        listeners.add(l);
}

void ScriptComponentEditBroadcaster::removeEditListener(ScriptComponentEditListener* l)
{
    listeners.removeAllInstancesOf(l);
}

// Calls the function for the listeners whose processor is the edited one and removes dead entries
// on the way. The index stays put after a removal, because the next entry has moved into that
// place.
void ScriptComponentEditBroadcaster::callListenersOfEditedProcessor(
    const std::function<void(ScriptComponentEditListener&)>& f)
{
    for (int i = 0; i < listeners.size();)
    {
        auto* l = listeners[i].get();

        if (l == nullptr)
        {
            listeners.remove(i);
            continue;
        }

        if (l->getEditedProcessor() == editedProcessor.get())
            f(*l);

        ++i;
    }
}

void ScriptComponentEditBroadcaster::notifySelectionListeners()
{
    callListenersOfEditedProcessor([](ScriptComponentEditListener& l) { l.onSelectionChanged(); });
}

// The component argument is not used: each listener gets one call per selected component, with the
// same property and value. With an empty selection no listener is called.
void ScriptComponentEditBroadcaster::notifyPropertyListeners(ScriptComponent*, const juce::Identifier& id,
                                                             const juce::var& value)
{
    callListenersOfEditedProcessor(
        [this, &id, &value](ScriptComponentEditListener& l)
        {
            SelectionIterator it(this);

            while (auto* s = it.next())
                l.onPropertyChanged(s, id, value);
        });
}

//==============================================================================
void ScriptComponentEditBroadcaster::setConnectionMode(bool on)
{
    connectionMode = on;

    // Leaving the mode drops the target. Entering it takes the selected component as target only
    // if exactly one is selected.
    if (!on)
        setConnectionTarget(nullptr);
    else if (selection.size() == 1)
        setConnectionTarget(selection.getFirst().get());
}

// Works as a toggle: passing the present target again clears it. The message is sent synchronously
// in either case and carries null when there is no target.
void ScriptComponentEditBroadcaster::setConnectionTarget(ScriptComponent* c)
{
    if (connectionTarget.get() == c)
        connectionTarget = nullptr;
    else
        connectionTarget = c;

    targetBroadcaster.sendMessage(juce::sendNotificationSync, connectionTarget.get());
}

// Copies the parameter's name, range, value and ids onto the target and then drops the target.
// These writes go straight to the component, not through the undo manager.
void ScriptComponentEditBroadcaster::connectTargetToParameter(const ParameterConnectionData& d)
{
    auto* t = connectionTarget.get();

    if (t == nullptr)
        return;

    const auto set = [t](int index, const juce::var& v) { t->setPropertyChecked(t->getIdFor(index), v, true); };
    auto* knob = dynamic_cast<ScriptingApi::Content::ScriptSlider*>(t);

    // The mode is written before the range, so the limits from the connection data are the last
    // ones set.
    if (knob != nullptr && d.modeName.isNotEmpty())
        set(27, d.modeName);

    if (dynamic_cast<ScriptingApi::Content::ScriptComboBox*>(t) != nullptr)
        set(27, d.itemNames.joinIntoString("\n"));

    set(0, d.name);
    set(8, d.min);
    set(9, d.max);

    // Turns the skew into the value at the middle of the knob's travel, the point where the
    // normalised position raised to the skew gives 0.5. With a range of 0 to 100 and a skew of
    // 0.5, that is 0.5 squared, 0.25, so 25. A skew of 1 would give the plain centre and is left
    // out.
    if (knob != nullptr && d.skew != 1.0)
        set(30, d.min + (d.max - d.min) * std::exp(std::log(0.5) / d.skew));

    t->setValue(d.value);
    set(25, d.processorId);
    set(26, d.parameterId);

    setConnectionTarget(nullptr);
}

namespace script_component_edit_broadcaster_cpp
{

// One function shared by all broadcasters, created on first use and empty until
// setJSONPopupShower() fills it.
ScriptComponentEditBroadcaster::JSONPopupShower& shower()
{
    static ScriptComponentEditBroadcaster::JSONPopupShower f;
    return f;
}

ScriptingApi::Content* contentOf(ScriptingApi::Content::ScriptComponent* c)
{
    auto* sp = c != nullptr ? c->getScriptProcessor() : nullptr;
    return sp != nullptr ? sp->getScriptingContent() : nullptr;
}

} // namespace script_component_edit_broadcaster_cpp

// Returns the function installed before, so a caller can put it back later.
ScriptComponentEditBroadcaster::JSONPopupShower ScriptComponentEditBroadcaster::setJSONPopupShower(JSONPopupShower f)
{
    auto old = std::move(script_component_edit_broadcaster_cpp::shower());
    script_component_edit_broadcaster_cpp::shower() = std::move(f);
    return old;
}

void ScriptComponentEditBroadcaster::editSelectionAsJSON(juce::Component* t)
{
    using namespace script_component_edit_broadcaster_cpp;

    auto* content = contentOf(firstSelected());

    if (content == nullptr || !shower())
        return;

    // One entry per live selected component, in selection order; replaceSelectionTrees() matches
    // the edited array to the components by that position.
    juce::Array<juce::var> list;
    SelectionIterator it(this);

    while (auto* sc = it.next())
        list.add(contentPropertiesToVar(
            contentedit::findComponentTree(content->getContentProperties(), sc->getName().toString())));

    JSONPopup p;
    p.target = t;
    p.value = list;
    p.name = "Editing JSON";
    p.fireOnEveryChange = true;
    p.callback = [this](const juce::var& v) { replaceSelectionTrees(v); };
    shower()(p);
}

// Entry j of the array replaces the property tree of the j-th selected component. Surplus entries
// or components are left alone: three components and two entries change the first two.
void ScriptComponentEditBroadcaster::replaceSelectionTrees(const juce::var& newValue)
{
    using namespace script_component_edit_broadcaster_cpp;

    auto* array = newValue.getArray();
    auto* content = contentOf(firstSelected());

    if (array == nullptr || content == nullptr)
        return;

    // Works on a copy, so a selection that changes while trees are replaced cannot shift the
    // pairing.
    const auto list = copySelection();
    ValueTreeUpdateWatcher::ScopedSuspender ss(content->getUpdateWatcher());

    for (int j = 0; j < juce::jmin(list.size(), array->size()); ++j)
    {
        auto* sc = list[j].get();

        if (sc == nullptr)
            continue;

        // Looked up anew in each round, because an earlier replacement may have exchanged the tree
        // that contained this one.
        auto tree = contentedit::findComponentTree(content->getContentProperties(), sc->getName().toString());
        auto newTree = varToContentProperties(array->getReference(j));

        if (!tree.isValid() || !tree.getParent().isValid() || !newTree.isValid())
            continue;

        auto parent = tree.getParent();
        // The position has to be taken before the removal; afterwards indexOf() gives -1, and
        // addChild() would append the new tree at the end. Both steps go through the undo manager,
        // so they can be reverted.
        const int index = parent.indexOf(tree);
        parent.removeChild(tree, &undoManager);
        parent.addChild(newTree, index, &undoManager);
    }
}

// Handles a panel's data object or a viewport's table rows, and returns false for anything else.
// These edits bypass the undo manager.
bool ScriptComponentEditBroadcaster::editFirstSelectedData(juce::Component* t)
{
    using namespace script_component_edit_broadcaster_cpp;

    if (!shower())
        return false;

    JSONPopup p;
    p.target = t;

    if (auto* panel = dynamic_cast<ScriptingApi::Content::ScriptPanel*>(firstSelected()))
    {
        // The popup may outlive the component, so the callback holds it weakly and does nothing
        // once it is gone.
        ScriptComponent::WeakPtr weak(panel);
        p.value = panel->getDataObject();
        p.name = "Editing Panel.data (non-persistent!)";
        p.callback = [weak](const juce::var& v)
        {
            auto* pn = dynamic_cast<ScriptingApi::Content::ScriptPanel*>(weak.get());
            auto* target = pn != nullptr ? pn->getDataObject().getDynamicObject() : nullptr;
            auto* edited = v.getDynamicObject();

            if (target == nullptr || edited == nullptr)
                return;

            // The object is emptied and refilled in place, not exchanged, so whoever holds a
            // reference to it sees the edited values. Properties missing from the edited version
            // disappear.
            target->clear();

            for (const auto& nv : edited->getProperties())
                target->setProperty(nv.name, nv.value);

            pn->repaint();
        };
    }
    else if (auto* vp = dynamic_cast<ScriptingApi::Content::ScriptedViewport*>(firstSelected()))
    {
        auto* model = vp->getTableModel();

        if (model == nullptr)
            return false;

        ScriptComponent::WeakPtr weak(vp);
        p.value = model->getRowData();
        p.name = "Editing Viewport table rows (non-persistent!)";
        p.callback = [weak](const juce::var& v)
        {
            auto* view = dynamic_cast<ScriptingApi::Content::ScriptedViewport*>(weak.get());
            auto* m = view != nullptr ? view->getTableModel() : nullptr;

            if (m == nullptr)
                return;

            {
                // The script lock covers only the exchange of the rows and is released at the end
                // of this block, before the repaint message is sent.
                auto* sp = view->getScriptProcessor();
                const LockHelpers::SafeLock sl(sp != nullptr ? sp->getMainController() : nullptr,
                                               LockHelpers::Type::ScriptLock);
                m->setRowData(v);
            }

            view->sendRepaintMessage();
        };
    }
    else
    {
        return false;
    }

    return shower()(p);
}

} // namespace runa
