#pragma once

#include "core/gui/DialogWindowWithBackgroundThread.h"
#include "frontend/dialogs/SampleArchiveContext.h"
#include "modules/sampler/RlacArchiver.h"

#include <memory>

namespace runa
{

class ModalBaseWindow;

/** "Install Sample Archive": extracts a downloaded ".rr1" archive into a
    sample folder, records that folder in the app-data file "LinkWindows" as
    the product's sample location and resumes the plug-in. The two message
    boxes and choosers that pick the archive and the folder come up in the
    constructor, before the dialog is shown.

    The extraction writes only below the chosen folder (the archiver refuses
    entry names that lead elsewhere). */
class SampleDataImporter : public DialogWindowWithBackgroundThread, public rlac::RlacArchiver::Listener
{
public:
    /** The dialog's choices, read once on the message thread when the job starts. */
    struct Options
    {
        juce::File archive;
        juce::File sampleFolder;
        int overwriteMode = rlac::RlacArchiver::OverwriteIfNewer;
        bool deleteArchive = false;
    };

    /** parent: the window the dialog is shown over, through which it reaches
        the main controller. context must outlive the dialog. */
    SampleDataImporter(ModalBaseWindow* parent, SampleArchiveContext& context);
    ~SampleDataImporter() override;

    bool checkBeforeStart() override;
    void runWork() override;
    void workFinished() override;

    void onStatusMessage(const juce::String& message) override;
    void onVerboseMessage(const juce::String&) override {}
    void onCriticalError(const juce::String& message) override;

    juce::File getSampleFolder() const;
    juce::File getArchive() const;

    /** The metadata text of the chosen archive. */
    juce::String getMetadata() const;

    Options getOptions() const;

    const juce::Result& getOutcome() const noexcept { return result; }
    const juce::String& getErrorText() const noexcept { return errorText; }

private:
    juce::String getChooseArchiveText() const;

    juce::Result result;
    juce::String errorText;
    juce::File archiveFile;
    double partProgress = 0.0;
    double totalProgress = 0.0;
    double shownTotalProgress = 0.0;
    ModalBaseWindow* modalParent;
    SampleArchiveContext& context;
    Options runOptions;

    std::unique_ptr<juce::FilenameComponent> archiveChooser;
    std::unique_ptr<juce::FilenameComponent> folderChooser;
    std::unique_ptr<juce::ProgressBar> totalProgressBar;

    JUCE_DECLARE_NON_COPYABLE(SampleDataImporter)
};

} // namespace runa
