/*
 * Connects a broadcaster to script components and to the script's interface, with at most one
 * source object per attach call. A source's constructor hooks into the components or the content,
 * and its destruction undoes that. Value, radio and mouse sources register the broadcaster itself
 * as the listener, so those calls reach it first, while property, visibility and size sources
 * listen themselves and pass changes to sendMessageInternal(). Context menus work the other way
 * round: the component asks closures, which look up a source through the broadcaster's list. The
 * attach methods at the end build the source and hand it to addSource(), and
 * adoptDeliveredValues() feeds delivered values back to radio buttons and menus.
 */
#include "scripting/api/ScriptBroadcaster.h"

#include "core/valuetree/PropertyListener.h"
#include "core/valuetree/RecursivePropertyListener.h"
#include "scripting/api/Content.h"
#include "scripting/api/ScriptBroadcasterHelpers.h"
#include "scripting/components/ScriptComponent.h"
#include "scripting/interpreter/VarKind.h"
#include "scripting/objects/ProcessorWithScriptingContent.h"
#include "ui/widgets/MapItemWithScriptComponentConnection.h"
#include "ui/widgets/SimpleVarBody.h"

#include <utility>

// The sources that follow script components: values, properties, visibility,
// radio groups, mouse events, context menus and the interface size.

namespace runa
{

using namespace script_broadcaster_cpp;

namespace script_broadcaster_cpp
{
using ComponentRefs = juce::Array<juce::WeakReference<ScriptComponent>>;

/** The components that still exist, as script values. */
juce::Array<juce::var> liveComponents(const ComponentRefs& list)
{
    // Deleted components are left out, so the result can be shorter than the list and its
    // positions need not match those of the list.
    juce::Array<juce::var> result;

    for (auto& c : list)
        if (auto* sc = c.get())
            result.add(juce::var(sc));

    return result;
}

/** The live components of inner listeners that each watch one. */
template <typename Inner>
juce::Array<juce::var> liveComponents(const juce::OwnedArray<Inner>& listeners)
{
    // Inner needs a member called component that converts to a weak reference. The references are
    // gathered first so that the overload above applies the same rule for deleted components.
    ComponentRefs refs;

    for (auto* l : listeners)
        refs.add(l->component);

    return liveComponents(refs);
}

/** Takes the listener off the components whose value it still follows. */
void releaseValueListener(const ComponentRefs& list, WeakCallbackHolder::CallableObject* l)
{
    // The comparison protects a listener that was set on the component later by someone else:
    // clearing the slot without it would cut that one off. The pointer l is compared here and not
    // called.
    for (auto& c : list)
        if (auto* sc = c.get())
            if (sc->getValueListener() == l)
                sc->setValueListener(nullptr);
}

} // namespace script_broadcaster_cpp

/** Becomes the value listener of each component: the component calls the
    broadcaster with (component, value) on every change. */
struct Broadcaster::ComponentValueListener : public ListenerBase
{
    // The broadcaster, not this object, becomes the value listener, so this source is not in the
    // path of a change. It remembers the components in order to release them later and to report
    // their current values. Entries that are not script components are skipped.
    ComponentValueListener(Broadcaster* b, const juce::Array<juce::var>& list, const juce::var& m)
        : ListenerBase(m), listener(b)
    {
        for (const auto& cv : list)
        {
            if (auto* c = dynamic_cast<ScriptComponent*>(cv.getObject()))
            {
                components.add(c);
                c->setValueListener(b);
            }
        }
    }

    ~ComponentValueListener() override { releaseValueListener(components, listener); }

    juce::Identifier getItemId() const override { return "ComponentValue"; }
    void registerSpecialBodyItems(ComponentWithPreferredSize::BodyFactory& f) override
    {
        f.registerCreator(valueDisplayCreator);
    }

    juce::Array<juce::var> getElementsAsArray() const override { return liveComponents(components); }

    // Gives one (component, value) set per live component. Two sliders at 0.25 and 0.5 give [[a,
    // 0.25], [b, 0.5]], so a caller gets two sets of two arguments, not one set of four.
    juce::Array<juce::var> getInitialArgs() const override
    {
        juce::Array<juce::var> sets;

        for (auto& c : components)
            if (auto* sc = c.get())
                sets.add(juce::Array<juce::var>{juce::var(sc), sc->getValue()});

        return sets;
    }

    // Not owned. It is kept so that the destructor can tell whether a component still has this
    // broadcaster as its listener.
    WeakCallbackHolder::CallableObject* listener;
    ComponentRefs components;
};

/** Sends (component, property, value) for each watched property of each
    component: once per pair when attached, then on every change. */
struct Broadcaster::ComponentPropertyListener : public ListenerBase
{
    // Watches all the given properties of one component. The callback captures this, so the object
    // must stay at one address, which holding it by pointer in an OwnedArray ensures.
    struct InternalListener
    {
        InternalListener(Broadcaster* b, ScriptComponent* c, const juce::Array<juce::Identifier>& ids)
            : parent(b), component(c)
        {
            // Keeps the text of each id, because the message carries the property name as a string
            // and changed() can then look it up by id.
            for (const auto& id : ids)
                names.set(id, id.toString());

            // Synchronous mode makes changed() run within the property change itself, so the
            // message is started before the code that set the property goes on.
            listener.setCallback(c->getPropertyValueTree(), ids, valuetree::AsyncMode::Synchronously,
                                 [this](const juce::Identifier& id, const juce::var& v) { changed(id, v); });
        }

        void changed(const juce::Identifier& id, const juce::var& newValue)
        {
            // Both ends are weak references and may have gone since the listener was set up.
            // Without either of them there is nothing to send or nowhere to send it, so the change
            // is dropped.
            auto* b = parent.get();
            auto* c = component.get();

            if (b == nullptr || c == nullptr)
                return;

            // an undefined value stands for the stored one, else the default
            auto v = isUndefinedOrVoid(newValue) ? c->getPropertyValue(id) : newValue;

            // Second fallback step: if neither the change nor the stored property has a value, the
            // component's default is sent, so the receiver sees the value in effect instead of
            // undefined.
            if (isUndefinedOrVoid(v))
                v = c->getDefaultValue(id);

            b->sendMessageInternal(juce::Array<juce::var>{juce::var(c), names[id], v}, false);
        }

        juce::WeakReference<Broadcaster> parent;
        juce::WeakReference<ScriptComponent> component;
        juce::NamedValueSet names;
        // Declared last, so it is destroyed first, while the names and references that its
        // callback reads still exist.
        valuetree::PropertyListener listener;
    };

    ComponentPropertyListener(Broadcaster* b, const juce::Array<juce::var>& list,
                              const juce::Array<juce::Identifier>& ids, const juce::var& m)
        : ListenerBase(m), propertyIds(ids)
    {
        // One inner listener per component, each with the full list of ids. A component that
        // appears twice in the list gets two listeners and so sends twice.
        for (const auto& cv : list)
            if (auto* c = dynamic_cast<ScriptComponent*>(cv.getObject()))
                listeners.add(new InternalListener(b, c, ids));
    }

    juce::Identifier getItemId() const override { return "ComponentProperties"; }
    void registerSpecialBodyItems(ComponentWithPreferredSize::BodyFactory& f) override
    {
        f.registerCreator(propertyMapCreator);
    }
    // The pairs already go out once on attachment, so running the initial step as well would
    // repeat them.
    bool runsInitialStep() const override { return false; }

    juce::Array<juce::var> getElementsAsArray() const override { return liveComponents(listeners); }

    // Components form the outer loop and properties the inner one: components a and b with ids x
    // and y give the sets a/x, a/y, b/x, b/y.
    juce::Array<juce::var> getInitialArgs() const override
    {
        juce::Array<juce::var> sets;

        for (auto* l : listeners)
            if (auto* c = l->component.get())
                for (const auto& id : propertyIds)
                    sets.add(juce::Array<juce::var>{juce::var(c), id.toString(), c->getPropertyValue(id)});

        return sets;
    }

    juce::Array<juce::Identifier> propertyIds;
    juce::OwnedArray<InternalListener> listeners;
};

/** Sends (component id, visible) when the component or one of its parent
    components changes "visible"; visible is the AND up the parents. */
struct Broadcaster::ComponentVisibilityListener : public ListenerBase
{
    // Follows the visibility of one component through the property tree. It keeps the component's
    // own node for working out the result, but listens at the root, because a change in a parent's
    // node alters the result too.
    struct InternalListener
    {
        InternalListener(Broadcaster* b, ScriptComponent* c) : parent(b), component(c), tree(c->getPropertyValueTree())
        {
            auto root = tree;

            // A ValueTree is a handle to a shared node, so climbing re-points the local variable
            // and leaves the member tree on the component.
            while (root.getParent().isValid())
                root = root.getParent();

            // At the root, "visible" changes of unrelated components arrive here as well;
            // changed() filters them out.
            listener.setCallback(root, {visibleId}, valuetree::AsyncMode::Synchronously,
                                 [this](juce::ValueTree& t, const juce::Identifier&) { changed(t); });
        }

        juce::Array<juce::var> getVisibilityArgs() const
        {
            bool visible = true;

            // Stops at the first hidden node or at the first node that is not a "Component". A
            // node without the property counts as visible. For a visible button in a hidden panel
            // the loop reads true, then false, and ends with false.
            for (auto node = tree; visible && node.hasType("Component"); node = node.getParent())
                visible = static_cast<bool>(node.getProperty(visibleId, true));

            return {tree.getProperty("id"), visible};
        }

        void changed(const juce::ValueTree& t)
        {
            auto* b = parent.get();

            if (b == nullptr || component.get() == nullptr)
                return;

            // Lets through the component itself and its ancestors at any depth, and ignores
            // siblings and children. The combined state is passed on even if it did not change:
            // toggling a button inside a hidden panel yields (id, false) both times.
            if (t == tree || tree.isAChildOf(t))
                b->sendMessageInternal(getVisibilityArgs(), false);
        }

        const juce::Identifier visibleId{"visible"};
        juce::WeakReference<Broadcaster> parent;
        juce::WeakReference<ScriptComponent> component;
        juce::ValueTree tree;
        // Declared last, so it goes first on destruction, before the tree and the references that
        // its callback uses.
        valuetree::RecursivePropertyListener listener;
    };

    ComponentVisibilityListener(Broadcaster* b, const juce::Array<juce::var>& list, const juce::var& m)
        : ListenerBase(m)
    {
        for (const auto& cv : list)
            if (auto* c = dynamic_cast<ScriptComponent*>(cv.getObject()))
                listeners.add(new InternalListener(b, c));
    }

    juce::Identifier getItemId() const override { return "ComponentVisibility"; }
    void registerSpecialBodyItems(ComponentWithPreferredSize::BodyFactory& f) override
    {
        f.registerCreator(propertyMapCreator);
    }

    juce::Array<juce::var> getElementsAsArray() const override { return liveComponents(listeners); }

    // Uses the same calculation as a later change, so the first message and the following ones
    // agree about hidden parents.
    juce::Array<juce::var> getInitialArgs() const override
    {
        juce::Array<juce::var> sets;

        for (auto* l : listeners)
            if (l->component.get() != nullptr)
                sets.add(l->getVisibilityArgs());

        return sets;
    }

    juce::OwnedArray<InternalListener> listeners;
};

/** Sends the index of the button of a radio group that was switched on;
    after a delivery the buttons follow the first value. */
struct Broadcaster::RadioGroupListener : public ListenerBase
{
    // Collects the group's buttons in content order and finds the starting selection. An index is
    // a position among these buttons, not in the content: if components 1, 3 and 4 form the group
    // and 3 is on, the selected index is 1.
    RadioGroupListener(Broadcaster* b, ScriptingApi::Content* content, int group, const juce::var& m)
        : ListenerBase(m), listener(b), radioGroup(group)
    {
        for (int i = 0; i < content->getNumComponents(); ++i)
        {
            auto* c = content->getComponent(i);

            // A component without the "radioGroup" property is treated as being in group 0.
            if (c == nullptr || VarKind::toInt(c->getPropertyValueTree().getProperty("radioGroup", 0)) != group)
                continue;

            // Runs before the button is added, so the current size is the index this button is
            // about to get. If several buttons are on, the first one wins.
            if (selectedIndex == -1 && static_cast<bool>(c->getValue()))
                selectedIndex = buttons.size();

            buttons.add(c);
            c->setValueListener(b);
        }

        // With no button on, the broadcaster's first default value picks the index. If that is
        // undefined too, the index stays -1, which means no selection.
        const auto first = b->getNumArguments() > 0 ? b->defaultValues[0] : juce::var();

        if (selectedIndex == -1 && !isUndefinedOrVoid(first))
            selectedIndex = VarKind::toInt(first);
    }

    ~RadioGroupListener() override { releaseValueListener(buttons, listener); }

    juce::Identifier getItemId() const override { return "RadioGroup"; }
    void registerSpecialBodyItems(ComponentWithPreferredSize::BodyFactory& f) override
    {
        f.registerCreator(createRadioGroupBody);
    }

    juce::Array<juce::var> getElementsAsArray() const override { return liveComponents(buttons); }

    // A bare index, since a radio group message has a single argument. It is -1 when nothing is
    // selected.
    juce::Array<juce::var> getInitialArgs() const override { return {juce::var(selectedIndex)}; }

    // Gives -1 for a value that is not a script component or not in the group. The null test in
    // the loop matters: a deleted button's reference also reads as null and would otherwise match.
    int indexOf(const juce::var& component) const
    {
        auto* c = dynamic_cast<ScriptComponent*>(component.getObject());

        for (int i = 0; c != nullptr && i < buttons.size(); ++i)
            if (buttons.getReference(i).get() == c)
                return i;

        return -1;
    }

    // Makes the buttons follow a delivered index. Index 2 in a group of four sets them to off,
    // off, on, off; an index outside the group, such as -1, switches them all off.
    void adopt(int index)
    {
        if (index == selectedIndex)
            return;

        // Stored before the buttons are set, so that a call coming back in with the same index
        // during setValue() returns at the check above instead of starting over.
        selectedIndex = index;

        for (int i = 0; i < buttons.size(); ++i)
            if (auto* c = buttons.getReference(i).get())
                c->setValue(i == index);
    }

    WeakCallbackHolder::CallableObject* listener;
    int radioGroup = 0;
    int selectedIndex = -1;
    // Deleted buttons stay in the array as empty references, so the indexes of the remaining ones
    // do not shift.
    ComponentRefs buttons;
};

/** The mouse-listener entries a source put on components; they leave with it. */
struct MouseEntries
{
    ~MouseEntries() { removeAll(); }

    // The id returned by the component is the only handle for taking this entry off again, so it
    // is stored next to the component.
    void add(ScriptComponent* c, const ScriptComponent::MouseListenerEntry& e)
    {
        entries.emplace_back(c, c->addMouseListenerEntry(e));
    }

    // Components that were deleted in the meantime are skipped. Emptying the list makes a further
    // call do nothing, so no id is removed twice.
    void removeAll()
    {
        for (auto& [c, id] : entries)
            if (auto* sc = c.get())
                sc->removeMouseListenerEntry(id);

        entries.clear();
    }

    std::vector<std::pair<juce::WeakReference<ScriptComponent>, int>> entries;
};

/** Calls the broadcaster with (component, event) for the mouse events each
    component's callback level allows. */
struct Broadcaster::MouseEventListener : public ListenerBase
{
    // Puts one entry per component with the broadcaster as its listener. The level is an index
    // into the list of names in attachToComponentMouseEvents().
    MouseEventListener(Broadcaster* b, const juce::Array<juce::var>& list, int level, const juce::var& m)
        : ListenerBase(m)
    {
        for (const auto& cv : list)
        {
            if (auto* c = dynamic_cast<ScriptComponent*>(cv.getObject()))
            {
                components.add(c);
                // itemsFunction is left unset here; registerMenus() relies on that to tell a plain
                // mouse entry from a menu entry of the same broadcaster.
                ScriptComponent::MouseListenerEntry e;
                e.listener = b;
                e.callbackLevel = level;
                e.popupModifiers = juce::ModifierKeys::rightButtonModifier;
                entries.add(c, e);
            }
        }
    }

    juce::Identifier getItemId() const override { return "MouseEvents"; }
    juce::Array<juce::var> getElementsAsArray() const override { return liveComponents(components); }
    juce::Array<juce::var> getInitialArgs() const override { return {}; }

    ComponentRefs components;
    MouseEntries entries;
};

/** Puts a popup menu on each component. The menu asks the first context-menu
    source of the broadcaster for its items and their states. */
struct Broadcaster::ContextMenuListener : public ListenerBase
{
    // The state function takes two arguments: what is asked and the item index. This runs before
    // addSource(), so the menu closures, which search the broadcaster's list, can find this source
    // only after it has been added.
    ContextMenuListener(Broadcaster* b, const juce::Array<juce::var>& list, const juce::var& f,
                        const juce::StringArray& items, const juce::var& m, bool useLeftClick)
        : ListenerBase(m), stateFunction(b->getScriptProcessor(), b, f, 2), itemList(items), parent(b),
          leftClick(useLeftClick)
    {
        stateFunction.retainFunction();

        for (const auto& cv : list)
            if (auto* c = dynamic_cast<ScriptComponent*>(cv.getObject()))
                components.add(c);

        registerMenus();
        refreshState();
    }

    /** One menu per broadcaster and component: adds the entries no other
        context-menu source of the broadcaster holds. */
    void registerMenus()
    {
        auto* b = parent.get();

        if (b == nullptr)
            return;

        for (auto& ref : components)
        {
            auto* c = ref.get();

            if (c == nullptr)
                continue;

            bool present = false;

            // An entry counts as a menu of this broadcaster when the listener matches and it has
            // an items function. Without this test, two menu sources on the same component would
            // open two menus.
            for (const auto& e : c->getMouseListeners())
                present |= e.listener.get() == static_cast<WeakCallbackHolder::CallableObject*>(b) &&
                           e.itemsFunction != nullptr;

            if (present)
                continue;

            // The closures hold a weak reference to the broadcaster and not this source. Each
            // answer is looked up at the time of the call, so it follows whichever menu source is
            // first by then, and falls back to false or empty once the broadcaster is gone.
            juce::WeakReference<Broadcaster> weakParent(b);
            ScriptComponent::MouseListenerEntry e;
            e.listener = b;
            e.callbackLevel = 1;
            e.tickedFunction = [weakParent](int i)
            { return answer(weakParent, i, &ContextMenuListener::activeStates); };
            e.enabledFunction = [weakParent](int i)
            { return answer(weakParent, i, &ContextMenuListener::enabledStates); };
            // Reads the text cached by refreshState(); an index outside the cached texts gives an
            // empty string.
            e.textFunction = [weakParent](int i) -> juce::var
            {
                auto* l = first(weakParent);
                return l != nullptr && juce::isPositiveAndBelow(i, l->itemTexts.size()) ? l->itemTexts[i]
                                                                                        : juce::String();
            };
            e.itemsFunction = [weakParent]()
            {
                auto* l = first(weakParent);
                return l != nullptr ? l->itemList : juce::StringArray();
            };
            // The button is chosen by the source that registers the entry, while items and states
            // come from the first menu source.
            e.popupModifiers =
                leftClick ? juce::ModifierKeys::leftButtonModifier : juce::ModifierKeys::rightButtonModifier;
            e.delay = 60;
            entries.add(c, e);
        }
    }

    // Searches in list order and returns null if the broadcaster is gone or has no menu source, so
    // callers must check the result.
    static ContextMenuListener* first(const juce::WeakReference<Broadcaster>& b)
    {
        if (auto* p = b.get())
            for (auto* l : p->attachedListeners)
                if (auto* menu = dynamic_cast<ContextMenuListener*>(l))
                    return menu;

        return nullptr;
    }

    // The member pointer selects the ticked or the enabled states, so both share one range check.
    // With three items, index 3 is out of range and answers false.
    static bool answer(const juce::WeakReference<Broadcaster>& b, int i, juce::Array<bool> ContextMenuListener::*states)
    {
        auto* l = first(b);
        return l != nullptr && juce::isPositiveAndBelow(i, (l->*states).size()) && (l->*states)[i];
    }

    // Asks the script function about each item and caches the answers, so that opening a menu
    // reads arrays and does not run script code. Two items cause six calls: "active", "enabled"
    // and "text" for index 0, then for index 1.
    void refreshState()
    {
        const int n = itemList.size();
        activeStates.resize(n);
        enabledStates.resize(n);

        for (int i = 0; i < n; ++i)
        {
            // Runs the function synchronously; a failed call counts as an undefined answer.
            const auto ask = [this, i](const char* what)
            {
                const juce::var args[2] = {juce::var(what), juce::var(i)};
                juce::var rv;
                return stateFunction.callSync(args, 2, &rv).wasOk() ? rv : juce::var();
            };

            // An undefined answer converts to false, so a function that returns nothing for
            // "enabled" leaves the item disabled.
            activeStates.set(i, static_cast<bool>(ask("active")));
            enabledStates.set(i, static_cast<bool>(ask("enabled")));
            const auto text = ask("text");
            // StringArray::set() appends when the index is past the end, so the first run fills
            // the array in order and later runs replace its entries.
            itemTexts.set(i, isUndefinedOrVoid(text) ? juce::String() : text.toString());
        }
    }

    juce::Identifier getItemId() const override { return "ContextMenu"; }
    juce::Array<juce::var> getElementsAsArray() const override { return {}; }
    juce::Array<juce::var> getInitialArgs() const override { return {}; }

    WeakCallbackHolder stateFunction;
    juce::StringArray itemList;
    juce::Array<bool> activeStates, enabledStates;
    juce::StringArray itemTexts;
    juce::WeakReference<Broadcaster> parent;
    bool leftClick = false;
    ComponentRefs components;
    MouseEntries entries;
};

/** Sends (width, height) of the script's interface. */
struct Broadcaster::InterfaceSizeListener : public ListenerBase
{
    // Registers this object with the content's size broadcaster. The content is held weakly, so
    // the destructor removes the registration only if the content still exists.
    InterfaceSizeListener(Broadcaster* b, ScriptingApi::Content* c, const juce::var& m)
        : ListenerBase(m), parent(b), content(c)
    {
        c->getInterfaceSizeBroadcaster().addListener(*this, [](InterfaceSizeListener& l, int w, int h)
                                                     { l.sizeChanged(w, h); });
    }

    ~InterfaceSizeListener() override
    {
        if (auto* c = content.get())
            c->getInterfaceSizeBroadcaster().removeListener(this);
    }

    void sizeChanged(int w, int h)
    {
        // Stored before the broadcaster is checked, so that getElementsAsArray() reports the
        // latest size.
        currentSize = juce::Array<juce::var>{w, h};

        if (auto* b = parent.get())
            b->sendMessageInternal(currentSize, false);
    }

    juce::Identifier getItemId() const override { return "InterfaceSizeListener"; }
    juce::Array<juce::var> getElementsAsArray() const override { return currentSize; }

    // Reads the content directly and so needs no earlier size change. The outer var turns the pair
    // into one set: a 600 by 400 interface gives [[600, 400]], not two sets of one value.
    juce::Array<juce::var> getInitialArgs() const override
    {
        if (auto* c = content.get())
            return {juce::var(juce::Array<juce::var>{c->getContentWidth(), c->getContentHeight()})};

        return {};
    }

    juce::WeakReference<Broadcaster> parent;
    juce::WeakReference<ScriptingApi::Content> content;
    juce::Array<juce::var> currentSize;

    JUCE_DECLARE_WEAK_REFERENCEABLE(InterfaceSizeListener)
};

// The removal has to come first: while the old source exists, its entries still count as present
// and registerMenus() would skip those components. Running it on the remaining sources is
// harmless, as it adds only what is missing.
bool Broadcaster::removeSource(const juce::var& m)
{
    const bool removed = removeFirstMatch(attachedListeners, m);

    // a menu that left with the removed source moves to the next one
    for (auto* l : attachedListeners)
        if (auto* menu = dynamic_cast<ContextMenuListener*>(l))
            menu->registerMenus();

    return removed;
}

// Unlike removeSource(), this registers no menus again, because no source is left to hold them.
void Broadcaster::removeAllSources()
{
    attachedListeners.clear();
}

//==============================================================================
void Broadcaster::attachToComponentValue(const juce::var& componentIds, const juce::var& m)
{
    auto* l = new ComponentValueListener(this, resolveComponents(componentIds), m);
    addSource(l);

    // still attached: its messages meet the count rule
    if (getNumArguments() != 2)
        itemErrors.sendMessage(juce::sendNotificationAsync, l,
                               "If you want to attach a broadcaster to value events, it needs two parameters "
                               "(component, value)");
}

// Radio buttons are updated before the menus, so a state function that reads the buttons sees the
// new selection.
void Broadcaster::adoptDeliveredValues()
{
    for (auto* l : attachedListeners)
        if (auto* radio = dynamic_cast<RadioGroupListener*>(l))
            radio->adopt(VarKind::toInt(getLastValue(0)));

    refreshContextMenuState();
}

// Handles a value call from a component while a radio group source is attached, and returns
// whether the call was taken. Moving from button 0 to button 2 can bring two calls: the one for
// button 0 with false is swallowed, the one for button 2 with true sends 2.
bool Broadcaster::takeRadioGroupCall(const juce::var::NativeFunctionArgs& args)
{
    for (auto* l : attachedListeners)
    {
        if (auto* radio = dynamic_cast<RadioGroupListener*>(l))
        {
            // a button turned on sends its index in the group
            if (args.numArguments >= 2 && static_cast<bool>(args.arguments[1]))
            {
                const int index = radio->indexOf(args.arguments[0]);

                if (index != -1)
                    sendMessageInternal(index, false);
            }

            // Also reached for a button turned off or a component outside the group, so the raw
            // (component, value) pair is not treated as a message.
            return true;
        }
    }

    return false;
}

// Refreshes later menu sources too, although only the first is asked, so their states are current
// if they move up.
void Broadcaster::refreshContextMenuState()
{
    for (auto* l : attachedListeners)
        if (auto* menu = dynamic_cast<ContextMenuListener*>(l))
            menu->refreshState();
}

void Broadcaster::attachToComponentMouseEvents(const juce::var& componentIds, const juce::var& callbackLevel,
                                               const juce::var& m)
{
    // The position in this list is the numeric level: "Clicks Only" gives 2, and "Context Menu"
    // gives 1, the level that registerMenus() uses. Names must match exactly; an unknown one gives
    // -1.
    static const juce::StringArray levels{
        "No Callbacks", "Context Menu", "Clicks Only", "Clicks & Hover", "Clicks, Hover & Dragging", "All Callbacks"};

    // repeated identical events are all sent
    forceSend = true;
    addSource(
        new MouseEventListener(this, resolveComponents(componentIds), levels.indexOf(callbackLevel.toString()), m));
}

void Broadcaster::attachToContextMenu(const juce::var& componentIds, const juce::var& stateFunction,
                                      const juce::var& itemList, const juce::var& m, bool useLeftClick)
{
    // The order matters: an item's position here is the index passed to the state function.
    juce::StringArray items;

    for (const auto& i : toArray(itemList))
        items.add(i.toString());

    enableQueue = true;
    addSource(new ContextMenuListener(this, resolveComponents(componentIds), stateFunction, items, m, useLeftClick));
}

//==============================================================================
juce::Array<juce::Identifier> Broadcaster::getPropertyIdsFromValue(const juce::var& v)
{
    // Empty entries are skipped because a juce::Identifier must not be made from an empty string.
    juce::Array<juce::Identifier> ids;

    for (const auto& e : toArray(v))
        if (e.toString().isNotEmpty())
            ids.add(juce::Identifier(e.toString()));

    return ids;
}

void Broadcaster::attachToComponentProperties(const juce::var& componentIds, const juce::var& propertyIds,
                                              const juce::var& m)
{
    const auto components = resolveComponents(componentIds);
    const auto ids = getPropertyIdsFromValue(propertyIds);
    // Remembers only the first unknown id. The source is still attached with all the ids, and the
    // error is reported afterwards.
    juce::Identifier illegal;

    for (const auto& cv : components)
    {
        auto* c = dynamic_cast<ScriptComponent*>(cv.getObject());

        for (const auto& id : ids)
            if (illegal.isNull() && !c->hasPropertyId(id))
                illegal = id;
    }

    auto* l = new ComponentPropertyListener(this, components, ids, m);
    addSource(l);

    if (illegal.isValid())
        itemErrors.sendMessage(juce::sendNotificationAsync, l, "Illegal property id: " + illegal.toString());
}

void Broadcaster::attachToComponentVisibility(const juce::var& componentIds, const juce::var& m)
{
    auto* l = new ComponentVisibilityListener(this, resolveComponents(componentIds), m);
    addSource(l);

    // The source stays attached when the count is wrong; the error message is sent in addition.
    if (getNumArguments() != 2)
        itemErrors.sendMessage(juce::sendNotificationAsync, l,
                               "If you want to attach a broadcaster to visibility events, it needs two parameters "
                               "(id, isVisible)");
}

void Broadcaster::attachToInterfaceSize(const juce::var& m)
{
    auto* content = getScriptProcessor() != nullptr ? getScriptProcessor()->getScriptingContent() : nullptr;

    // Without a processor or content there is no size to follow, so nothing is attached and no
    // error is sent.
    if (content == nullptr)
        return;

    auto* l = new InterfaceSizeListener(this, content, m);
    addSource(l);

    if (getNumArguments() != 2)
        itemErrors.sendMessage(juce::sendNotificationAsync, l,
                               "If you want to attach a broadcaster to interface size events, it needs two "
                               "parameters (width, height)");
}

void Broadcaster::attachToRadioGroup(int radioGroupIndex, const juce::var& m)
{
    // The group is found by scanning the content, so without one nothing is attached.
    if (auto* content = getScriptProcessor() != nullptr ? getScriptProcessor()->getScriptingContent() : nullptr)
        addSource(new RadioGroupListener(this, content, radioGroupIndex, m));
}

} // namespace runa
