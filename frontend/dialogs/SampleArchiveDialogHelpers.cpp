/*
 * Turns a chooser's text into a file and builds the total progress bar that the sample-archive
 * dialogs share.
 */
#include "frontend/dialogs/SampleArchiveDialogHelpers.h"

namespace runa
{

juce::File SampleArchiveDialogHelpers::getChosenFile(const juce::FilenameComponent& chooser)
{
    const auto text = chooser.getCurrentFileText().trim();
    return juce::File::isAbsolutePath(text) ? juce::File(text) : juce::File();
}

std::unique_ptr<juce::ProgressBar>
SampleArchiveDialogHelpers::addTotalProgressBar(DialogWindowWithBackgroundThread& dialog, const double& totalProgress,
                                                double& shown)
{
    // The bar keeps a reference to shown, so that double has to outlive the bar.
    auto bar = std::make_unique<juce::ProgressBar>(shown);
    dialog.addProgressMirror(totalProgress, shown);
    bar->setName("Total Progress");
    bar->setTextToDisplay("Total Progress");
    bar->setSize(300, 24);
    // The dialog gets a bare pointer; the caller owns the bar and removes it from the dialog
    // before destroying it.
    dialog.addCustomComponent(bar.get());
    return bar;
}

} // namespace runa
