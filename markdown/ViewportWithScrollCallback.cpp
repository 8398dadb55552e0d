/*
 * Passes each change of the visible area on to weakly held listeners, dropping dead ones on the
 * way.
 */
#include "markdown/ViewportWithScrollCallback.h"

namespace runa
{

ViewportWithScrollCallback::Listener::~Listener()
{
    masterReference.clear();
}

void ViewportWithScrollCallback::addListener(Listener* l)
{
    listeners.addIfNotAlreadyThere(l);
}

void ViewportWithScrollCallback::removeListener(Listener* l)
{
    listeners.removeAllInstancesOf(l);
}

void ViewportWithScrollCallback::visibleAreaChanged(const juce::Rectangle<int>& newVisibleArea)
{
    lastVisibleArea = newVisibleArea;

    for (int i = 0; i < listeners.size();)
    {
        // The index moves on only past a live listener; after a removal the next entry already
        // sits at i.
        if (auto* l = listeners.getReference(i).get())
        {
            l->scrolled(newVisibleArea);
            ++i;
        }
        else
            listeners.remove(i);
    }
}

} // namespace runa
