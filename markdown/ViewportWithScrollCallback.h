#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace runa
{

/** A viewport that tells its listeners of every change of its visible area. */
class ViewportWithScrollCallback : public juce::Viewport
{
public:
    /** Held weakly: a listener may go without telling the viewport. */
    class Listener
    {
    public:
        virtual ~Listener();
        virtual void scrolled(juce::Rectangle<int> visibleArea) = 0;

    private:
        JUCE_DECLARE_WEAK_REFERENCEABLE(Listener)
    };

    void addListener(Listener* l);
    void removeListener(Listener* l);
    int getNumListeners() const noexcept { return listeners.size(); }

    void visibleAreaChanged(const juce::Rectangle<int>& newVisibleArea) override;

    juce::Rectangle<int> lastVisibleArea;

private:
    juce::Array<juce::WeakReference<Listener>> listeners;
};

} // namespace runa
