/*
 * Reduces a tree's change callbacks to one listener call. sendUpdate is the gate: it drops a
 * change while ignoring, keeps it as a mark while suspended, and drops it while the listener is
 * already updating.
 */
#include "scripting/api/ValueTreeUpdateWatcher.h"

namespace runa
{

ValueTreeUpdateWatcher::Listener::~Listener()
{
    masterReference.clear();
}

ValueTreeUpdateWatcher::ScopedSuspender::ScopedSuspender(ValueTreeUpdateWatcher* w) : watcher(w)
{
    if (auto* p = watcher.get())
        p->suspended = true;
}

ValueTreeUpdateWatcher::ScopedSuspender::~ScopedSuspender()
{
    if (auto* p = watcher.get())
    {
        p->suspended = false;

        // The mark is cleared before sending, so three changes during the suspension give one call
        // and the next suspension starts without a mark.
        if (std::exchange(p->pending, false))
            p->sendUpdate();
    }
}

ValueTreeUpdateWatcher::ScopedIgnorer::ScopedIgnorer(ValueTreeUpdateWatcher* w) : watcher(w)
{
    if (auto* p = watcher.get())
        p->ignoring = true;
}

ValueTreeUpdateWatcher::ScopedIgnorer::~ScopedIgnorer()
{
    if (auto* p = watcher.get())
        p->ignoring = false;
}

ValueTreeUpdateWatcher::ValueTreeUpdateWatcher(juce::ValueTree treeToWatch, Listener* l)
    : tree(std::move(treeToWatch)), listener(l)
{
    tree.addListener(this);
}

ValueTreeUpdateWatcher::~ValueTreeUpdateWatcher()
{
    tree.removeListener(this);
    masterReference.clear();
}

void ValueTreeUpdateWatcher::sendUpdate()
{
    // Tested before the suspension, so an ignored change leaves no pending mark to be sent later.
    if (ignoring)
        return;

    if (suspended)
    {
        pending = true;
        return;
    }

    if (recursionGuard)
        return;

    // Changes the listener makes to the tree come back here within this call; the guard keeps them
    // from looping.
    const juce::ScopedValueSetter<bool> guard(recursionGuard, true);

    if (auto* l = listener.get())
        l->valueTreeNeedsUpdate();
}

void ValueTreeUpdateWatcher::valueTreePropertyChanged(juce::ValueTree&, const juce::Identifier& id)
{
    if (recursionGuard)
        return;

    static const juce::Identifier idProperty("id"), parentProperty("parentComponent");

    if (id == idProperty || id == parentProperty)
        sendUpdate();
}

} // namespace runa
