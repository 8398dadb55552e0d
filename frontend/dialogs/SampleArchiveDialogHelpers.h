#pragma once

#include "core/gui/DialogWindowWithBackgroundThread.h"

#include <memory>

namespace runa
{

/** What the sample-archive export and install dialogs lay out and read alike. */
struct SampleArchiveDialogHelpers
{
    /** The file a chooser names; a null File while its text is empty or
        relative, which would name something in the working directory. */
    static juce::File getChosenFile(const juce::FilenameComponent& chooser);

    /** Adds the dialog's "Total Progress" bar of 300 by 24 pixels, which shows
        shown and follows totalProgress; the dialog keeps the bar. */
    static std::unique_ptr<juce::ProgressBar> addTotalProgressBar(DialogWindowWithBackgroundThread& dialog,
                                                                  const double& totalProgress, double& shown);
};

} // namespace runa
