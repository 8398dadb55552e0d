#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace runa
{

class MainController;

/** What the dialog bases of the core take from the layers above it: the
    look-and-feel of alert windows and the markdown help button of dialog
    columns. Those layers install their makers once at start-up (message
    thread); until they do, dialogs use a plain JUCE look-and-feel and
    labelled columns get no help button. */
class DialogServices
{
public:
    /** A small button that shows a markdown help text when clicked. */
    class HelpButton : public juce::Component
    {
    public:
        ~HelpButton() override;

        virtual void setHelpText(const juce::String& markdown) = 0;

        /** The markdown style, as its layer writes it into a var. */
        virtual void setHelpStyle(const juce::var& styleData) = 0;
    };

    using LookAndFeelFactory = std::function<juce::LookAndFeel*(MainController*)>;
    using HelpButtonFactory = std::function<HelpButton*()>;
    using ErrorBoxFunction = std::function<void(const juce::String& title, const juce::String& text)>;

    /** Installs the maker of alert look-and-feels; an empty function restores
        the plain one. */
    static void setLookAndFeelFactory(LookAndFeelFactory f);

    /** Installs the maker of help buttons; an empty function means none. */
    static void setHelpButtonFactory(HelpButtonFactory f);

    /** Installs what shows an error box for layers below the dialogs; an
        empty function means a plain JUCE box. */
    static void setErrorBoxFunction(ErrorBoxFunction f);

    /** Shows an error box with an OK button (message thread). */
    static void showErrorBox(const juce::String& title, const juce::String& text);

    /** A new look-and-feel for alert windows, owned by the caller. */
    static juce::LookAndFeel* createAlertWindowLookAndFeel(MainController* mc);

    /** Whether a maker of alert looks is installed. */
    static bool hasLookAndFeelFactory();

    /** A new help button owned by the caller, or null when none is installed. */
    static HelpButton* createHelpButton();
};

} // namespace runa
