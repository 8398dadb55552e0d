/*
 * Implements the listener handling around shared data objects: who hears of a changed source, and
 * which look-and-feel an editor uses. Listeners and sources are held by weak references, which
 * read null once the object is gone.
 */
#include "core/data/ComplexDataUIBase.h"

namespace runa
{

ComplexDataUIBase::SourceListener::~SourceListener()
{
    masterReference.clear();
}

void ComplexDataUIBase::SourceWatcher::addSourceListener(SourceListener* l)
{
    if (l == nullptr)
        return;

    for (const auto& existing : listeners)
    {
        if (existing.get() == l)
            return;
    }

    listeners.add(juce::WeakReference<SourceListener>(l));
}

void ComplexDataUIBase::SourceWatcher::removeSourceListener(SourceListener* l)
{
    // Runs backwards so that a removal does not shift entries still to be visited.
    for (int i = listeners.size(); --i >= 0;)
    {
        if (listeners.getReference(i).get() == l)
            listeners.remove(i);
    }
}

void ComplexDataUIBase::SourceWatcher::setNewSource(ComplexDataUIBase* newSource)
{
    auto* oldSource = currentSource.get();

    if (oldSource == newSource)
        return;

    // a copy, so that a listener may unregister itself
    auto current = listeners;

    for (const auto& l : current)
    {
        if (auto* listener = l.get())
            listener->sourceHasChanged(oldSource, newSource);
    }

    // Set after the calls, so during them the watcher still holds the old source.
    currentSource = newSource;
}

ComplexDataUIBase::EditorBase::~EditorBase() = default;

void ComplexDataUIBase::EditorBase::setSpecialLookAndFeel(juce::LookAndFeel* l, bool shouldOwn)
{
    laf = l;

    // Resetting to the pointer already owned would delete the look-and-feel about to be used.
    if (shouldOwn && ownedLaf.get() != l)
        ownedLaf.reset(l);

    if (auto* c = dynamic_cast<juce::Component*>(this))
        c->setLookAndFeel(l);
}

ComplexDataUIBase::~ComplexDataUIBase()
{
    masterReference.clear();
}

} // namespace runa
