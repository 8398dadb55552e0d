/*
 * Gives the provider of debug rows its default lookups and does the bookkeeping its holder needs
 * to notify the tools showing them. A hover text goes from the token through findDebugObject() to
 * a linear scan of the rows. The holder keeps weak references to its components under
 * componentLock, and both broadcasts walk that list: the rebuild message works on a copy, the
 * clear message keeps the lock. Components enter and leave the list through setHolder(), which
 * their constructor and destructor use as well.
 */
#include "scripting/interpreter/ApiProviderBase.h"

namespace runa
{

void ApiProviderBase::getTypeColourAndLetter(int, juce::Colour& colour, char& letter) const
{
    colour = juce::Colours::white;
    letter = 'U';
}

juce::String ApiProviderBase::getHoverText(const juce::String& token)
{
    // The lookup is virtual, so a subclass that resolves tokens in its own way changes the hover
    // text with it.
    if (auto* o = findDebugObject(token))
        return o->debugDataTypeText() + " " + o->debugNameText() + ": " + o->debugValueText();

    return {};
}

DebugableObjectBase* ApiProviderBase::findDebugObject(const juce::String& token)
{
    return findDebugObjectInRows(token);
}

DebugableObjectBase* ApiProviderBase::findDebugObjectInRows(const juce::String& token) const
{
    // An object whose type or instance name is empty would otherwise match an empty token.
    if (token.isEmpty())
        return nullptr;

    const int numRows = getNumDebugRows();

    for (int i = 0; i < numRows; ++i)
    {
        auto row = getDebugRow(i);
        auto* o = row != nullptr ? row->debugObject() : nullptr;

        if (o == nullptr)
            continue;

        // A hidden object does not end the search: a later row with the same name can still be
        // returned.
        if ((o->objectTypeId().toString() == token || o->instanceId().toString() == token) &&
            !o->hiddenFromCompletion())
            return o;
    }

    return nullptr;
}

//==============================================================================
ApiProviderBase::Holder::Holder() = default;

ApiProviderBase::Holder::~Holder()
{
    // Cleared first, so that components holding a weak reference read null from here on and do not
    // try to unregister from a holder being destroyed.
    masterReference.clear();
    repaintUpdater.cancelPendingUpdate();
}

void ApiProviderBase::Holder::editorFocusChanged(juce::CodeEditorComponent*, juce::CodeDocument::Position,
                                                 juce::Component::FocusChangeType)
{
}

void ApiProviderBase::Holder::showDefinitionOf(const juce::String&, const juce::String&) {}

bool ApiProviderBase::Holder::interceptEditorKey(const juce::KeyPress&, juce::CodeEditorComponent*)
{
    return false;
}

void ApiProviderBase::Holder::extendEditorMenu(juce::PopupMenu&, juce::CodeEditorComponent*, const juce::MouseEvent&) {}

bool ApiProviderBase::Holder::handleEditorMenuResult(int, juce::CodeEditorComponent*)
{
    return false;
}

void ApiProviderBase::Holder::paintEditorDecorations(const juce::Identifier&, juce::Graphics&,
                                                     juce::CodeEditorComponent*)
{
}

void ApiProviderBase::Holder::editorGutterClicked(const juce::Identifier&, juce::CodeEditorComponent*,
                                                  const juce::MouseEvent&)
{
}

void ApiProviderBase::Holder::sendRebuildMessage()
{
    juce::Array<juce::WeakReference<ApiComponentBase>> copy;

    {
        // The lock covers the copying only, so a callback can register or unregister components
        // without waiting. One that registers meanwhile is not called in this round.
        const juce::ScopedLock sl(componentLock);
        copy = components;
    }

    // a component may come or go from inside the call
    for (auto& c : copy)
        if (auto* component = c.get())
            component->providerWasRebuilt();
}

void ApiProviderBase::Holder::sendClearMessage()
{
    const juce::ScopedLock sl(componentLock);

    // The lock is re-entrant, so a callback on this thread may change the list; size and entry are
    // therefore read afresh at each step.
    for (int i = 0; i < components.size(); ++i)
        if (auto* component = components.getReference(i).get())
            component->providerCleared();
}

int ApiProviderBase::Holder::getNumRegisteredComponents() const
{
    const juce::ScopedLock sl(componentLock);
    return components.size();
}

void ApiProviderBase::Holder::registerComponent(ApiComponentBase* c)
{
    const juce::ScopedLock sl(componentLock);

    // A second entry would make each broadcast call the component twice.
    for (const auto& existing : components)
        if (existing.get() == c)
            return;

    components.add(c);
}

void ApiProviderBase::Holder::unregisterComponent(ApiComponentBase* c)
{
    const juce::ScopedLock sl(componentLock);

    // Runs downwards, so a removal does not shift entries still to be looked at.
    for (int i = components.size(); --i >= 0;)
        if (components.getReference(i).get() == c)
            components.remove(i);
}

void ApiProviderBase::Holder::addRepaintListener(juce::Component* c)
{
    repaintUpdater.components.add(c);
}

void ApiProviderBase::Holder::removeRepaintListener(juce::Component* c)
{
    auto& list = repaintUpdater.components;

    for (int i = list.size(); --i >= 0;)
        if (list.getReference(i).getComponent() == c)
            list.remove(i);
}

ApiProviderBase::Holder::ScopedCompileState::ScopedCompileState(Holder& h)
    : holder(h), previous(h.compiling.exchange(1))
{
    // Taken after the flag is raised, so isCompiling() is already true while this thread waits for
    // readers to leave.
    lock.emplace(h.getCompileLock());
}

ApiProviderBase::Holder::ScopedCompileState::~ScopedCompileState()
{
    // Released by hand, since the member would otherwise outlive this body and the flag would fall
    // while the lock was still held.
    lock.reset();
    holder.compiling.store(previous);
}

void ApiProviderBase::Holder::RepaintUpdater::setUpdateState(int value)
{
    // Exchange compares and stores in one step: of two threads that both change 0 to 1, just one
    // triggers the repaint.
    if (updateState.exchange(value) != value)
        triggerAsyncUpdate();
}

void ApiProviderBase::Holder::RepaintUpdater::handleAsyncUpdate()
{
    for (auto& c : components)
        if (auto* component = c.getComponent())
            component->repaint();
}

//==============================================================================
// providerCleared() comes on the thread that compiles: a subclass that holds
// state passes no holder here and calls setHolder() at the end of its own
// constructor, so no call reaches it half-built.
ApiProviderBase::ApiComponentBase::ApiComponentBase(Holder* h)
{
    setHolder(h);
}

ApiProviderBase::ApiComponentBase::~ApiComponentBase()
{
    // Must come before the master reference is cleared: unregisterComponent() finds the entry by
    // comparing its weak reference with this object, which fails once that reads null.
    setHolder(nullptr);
    masterReference.clear();
}

ApiProviderBase* ApiProviderBase::ApiComponentBase::getProviderBase() const
{
    auto* h = holder.get();
    return h != nullptr ? h->getProviderBase() : nullptr;
}

void ApiProviderBase::ApiComponentBase::setHolder(Holder* h)
{
    // Passing the current holder again also unregisters first, which moves the component to the
    // end of the registration order.
    if (auto* old = holder.get())
        old->unregisterComponent(this);

    // Set before registering, so a broadcast that arrives right after registration already finds
    // the new holder through getHolder().
    holder = h;

    if (h != nullptr)
        h->registerComponent(this);
}

} // namespace runa
