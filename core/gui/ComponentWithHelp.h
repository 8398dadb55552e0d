#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace runa
{

/** Mix-in of components that take part in a global help mode: while it is on
    they are veiled with a help icon, and a click asks the handler to show the
    component's help. The class that mixes it in must be a juce::Component. */
class ComponentWithHelp
{
public:
    class GlobalHandler
    {
    public:
        GlobalHandler();
        virtual ~GlobalHandler();

        virtual void showHelp(ComponentWithHelp* c) = 0;

        /** Ignored when c is registered already. */
        void registerComponent(ComponentWithHelp* c);
        void deregisterComponent(ComponentWithHelp* c);

        /** Inverts the help mode and repaints every registered component. */
        void toggleHelp();
        bool isHelpEnabled() const noexcept { return helpMode; }

    private:
        juce::Array<juce::WeakReference<ComponentWithHelp>> registeredComponents;
        bool helpMode = false;

        JUCE_DECLARE_WEAK_REFERENCEABLE(GlobalHandler)
        JUCE_DECLARE_NON_COPYABLE(GlobalHandler)
    };

    /** Registers with the handler, which may be null. */
    explicit ComponentWithHelp(GlobalHandler* handler);
    virtual ~ComponentWithHelp();

    /** What the handler shows for this component. */
    virtual juce::String getHelpReference() const = 0;

    /** Asks the handler to show the help while the help mode is on. */
    void openHelp();

    /** The veil and help icon while the help mode is on. */
    void paintHelp(juce::Graphics& g);

private:
    juce::Path helpIcon;
    juce::WeakReference<GlobalHandler> handler;

    JUCE_DECLARE_WEAK_REFERENCEABLE(ComponentWithHelp)
    JUCE_DECLARE_NON_COPYABLE(ComponentWithHelp)
};

} // namespace runa
