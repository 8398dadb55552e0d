#pragma once

// Untrusted input may make the system report a fault in an alert window
// (a network child that cannot be built); a fuzz target answers every modal
// step without building a window, as nobody could answer it.

#include "resources/dialogs/DialogUtilities.h"

namespace fuzzwindows
{

struct NoWindows : runa::DialogPresenter
{
    int runModal(runa::IconAlertWindow&) override { return 0; }
    bool askOkCancel(const juce::String&, const juce::String&) override { return false; }
    int showMenu(const juce::PopupMenu&, juce::Component*) override { return 0; }

    juce::File chooseFileIn(ChooserKind, const juce::String&, const juce::File&, const juce::String&) override
    {
        return {};
    }
};

/** Installs the presenter for the rest of the process. */
inline void install()
{
    static NoWindows presenter;
    static const bool installed = (runa::DialogPresenter::setCurrent(&presenter), true);
    (void)installed;
}

} // namespace fuzzwindows
