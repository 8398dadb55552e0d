#pragma once

#include "core/gui/DialogWindowWithBackgroundThread.h"
#include "core/objects/ControlledObject.h"
#include "frontend/dialogs/SampleArchiveContext.h"
#include "modules/sampler/RlacArchiver.h"

#include <memory>

namespace runa
{

/** "Package sample monolith files": collects the monolith files of the
    project's sample maps or of one expansion and writes them as an RLAC
    sample archive (".rr1") or as ZIP parts of at most a chosen size (".bxq").

    The completion reports what really happened: an export that wrote no
    file (no monoliths found, or a monolith that could not be read or
    written) ends with "Export Error" and the reason, never with the success
    message. */
class SampleDataExporter : public DialogWindowWithBackgroundThread,
                           public rlac::RlacArchiver::Listener,
                           public ControlledObject
{
public:
    /** The dialog's choices, read once on the message thread when the job starts. */
    struct Options
    {
        int format = 0; ///< 0 RLAC archive, 1 ZIP parts
        int splitIndex = 0;
        bool fullDynamics = true;
        int source = -1; ///< -1 the project, else the expansion index
        juce::String expansionName;
        juce::File rxiFile;
        juce::File targetDirectory;
    };

    /** context must outlive the dialog. */
    SampleDataExporter(MainController* mc, SampleArchiveContext& context);
    ~SampleDataExporter() override;

    void runWork() override;
    void workFinished() override;

    void onStatusMessage(const juce::String& message) override;
    void onVerboseMessage(const juce::String&) override {}
    void onCriticalError(const juce::String& message) override;

    void setTargetDirectory(const juce::String& path);

    /** The chosen expansion's name; empty for "Factory Content Samples". */
    juce::String getExpansionName() const;

    /** The wavetable maps ("*.rwm") directly in the chosen source's sample
        folder (message thread); the export adds them to the archive. */
    juce::Array<juce::File> getWavetableMonoliths() const;

    /** The choices as they stand (message thread). */
    Options getOptions() const;

    /** The archive's or the first ZIP part's file for the choices. */
    juce::File getTargetFile(const Options& o) const;

    /** The metadata object on one line: "Name", "Version", "Company",
        "Expansion" (with an expansion), "RxiName" (with an RXI file) and
        "BitDepth" (24 or 16). */
    juce::String createMetadataJSON(const Options& o);

    /** The monolith files of the source's sample maps, sorted; empty after a
        critical error for a missing folder or file. */
    juce::Array<juce::File> collectMonoliths(int source);

    /** Writes the files into ZIP parts of at most partSize bytes each, the
        first at firstPart (or the next free name beside it), the others with
        "(2)", "(3)", ... before the extension; stops early when the worker is
        asked to stop. False after a write error. */
    bool writeZipParts(const juce::Array<juce::File>& files, const juce::File& firstPart, juce::int64 partSize);

    /** The "Name" of the "ExpansionInfo" child of an RXI file, written as XML
        or as a binary value tree, read through the checked readers; empty
        when the file cannot be read. */
    static juce::String readRxiName(const juce::File& rxi);

    /** 1,048,576 times 500, 1000, 1500 or 2000 for the four "split" choices. */
    static juce::int64 getPartSize(int splitIndex);

    const juce::String& getCriticalError() const noexcept { return criticalError; }
    int getNumExportedFiles() const noexcept { return numExported; }
    const juce::Array<juce::File>& getWrittenFiles() const noexcept { return writtenFiles; }

private:
    bool writeZipPart(juce::ZipFile::Builder& builder, const juce::File& file);
    juce::Array<juce::File> wavetableMonolithsOf(int source) const;

    SampleArchiveContext& context;

    juce::String exportLog;
    juce::String criticalError;
    double totalProgress = 0.0;
    double shownTotalProgress = 0.0;
    int numExported = 0;
    juce::Array<juce::File> writtenFiles;

    std::unique_ptr<juce::FilenameComponent> rxiChooser;
    std::unique_ptr<juce::FilenameComponent> targetChooser;
    std::unique_ptr<juce::ProgressBar> totalProgressBar;

    JUCE_DECLARE_NON_COPYABLE(SampleDataExporter)
};

} // namespace runa
