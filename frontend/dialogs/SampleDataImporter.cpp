#include "frontend/dialogs/SampleDataImporter.h"

#include "core/gui/ModalBaseWindow.h"
#include "core/platform/Platform.h"
#include "frontend/MainController.h"
#include "frontend/SampleManager.h"
#include "frontend/dialogs/SampleArchiveDialogHelpers.h"

namespace runa
{

namespace importer_detail
{

using Icon = SampleArchiveContext::MessageIcon;

} // namespace importer_detail

SampleDataImporter::SampleDataImporter(ModalBaseWindow* parent, SampleArchiveContext& c)
    : DialogWindowWithBackgroundThread("Install Sample Archive"), result(juce::Result::ok()), modalParent(parent),
      context(c)
{
    context.showMessage("Choose the Sample Archive", getChooseArchiveText(), importer_detail::Icon::Info);
    archiveFile = context.chooseFile("Choose the Sample Archive",
                                     juce::File::getSpecialLocation(juce::File::userHomeDirectory), "*.rr1");

    context.showMessage("Choose the Sample location folder",
                        "Please select the location where you want to install the samples",
                        importer_detail::Icon::Info);
    const auto sampleFolder =
        context.chooseFolder("Choose the Sample location folder", context.getDefaultSampleLocation());

    archiveChooser =
        std::make_unique<juce::FilenameComponent>("Sample Archive Location", archiveFile, true, false, false, "*.rr1",
                                                  juce::String(), "Choose the Sample Archive");
    archiveChooser->setSize(300, 24);
    addCustomComponent(archiveChooser.get());

    folderChooser =
        std::make_unique<juce::FilenameComponent>("Sample Folder", sampleFolder, true, true, true, juce::String(),
                                                  juce::String(), "Choose the Sample location folder");
    folderChooser->setSize(300, 24);
    addCustomComponent(folderChooser.get());

    addComboBox("overwrite", {"Overwrite if newer", "Leave existing files", "Force overwrite"},
                "Overwrite existing samples");
    addComboBox("deleteArchive", {"No", "Yes"}, "Delete Sample Archive after extraction");

    totalProgressBar = SampleArchiveDialogHelpers::addTotalProgressBar(*this, totalProgress, shownTotalProgress);

    addStandardControls(true);

    if (archiveFile.existsAsFile() && sampleFolder.isDirectory())
        showStatusMessage("Press OK to extract the samples");
    else if (!archiveFile.existsAsFile())
        showStatusMessage("Please choose the Sample Archive file");
    else
        showStatusMessage("Please choose the target directory");
}

SampleDataImporter::~SampleDataImporter()
{
    // the job and the alert window's layout use this class's members
    stopWorker();

    while (getNumCustomComponents() > 0)
        removeCustomComponent(0);
}

juce::String SampleDataImporter::getChooseArchiveText() const
{
    return "Please select the " + context.getProductName() + " Resources " + "1.0.0" +
           ".rr1 file that you've downloaded";
}

juce::File SampleDataImporter::getSampleFolder() const
{
    return SampleArchiveDialogHelpers::getChosenFile(*folderChooser);
}

juce::File SampleDataImporter::getArchive() const
{
    return SampleArchiveDialogHelpers::getChosenFile(*archiveChooser);
}

juce::String SampleDataImporter::getMetadata() const
{
    return rlac::RlacArchiver::getMetadataJSON(getArchive());
}

SampleDataImporter::Options SampleDataImporter::getOptions() const
{
    Options o;
    o.archive = getArchive();
    o.sampleFolder = getSampleFolder();
    o.overwriteMode = juce::jmax(0, getComboBoxComponent("overwrite")->getSelectedItemIndex());
    o.deleteArchive = getComboBoxComponent("deleteArchive")->getSelectedItemIndex() == 1;
    return o;
}

void SampleDataImporter::onStatusMessage(const juce::String& message)
{
    showStatusMessage(message);
}

void SampleDataImporter::onCriticalError(const juce::String& message)
{
    showStatusMessage(message);
    errorText = message;
}

bool SampleDataImporter::checkBeforeStart()
{
    if (!getArchive().existsAsFile())
    {
        context.showMessage("No Sample Archive selected", getChooseArchiveText(), importer_detail::Icon::Warning);
        return false;
    }

    if (!getSampleFolder().isDirectory())
    {
        context.showMessage("No Sample Location selected",
                            "Please select the location where you want to install the samples",
                            importer_detail::Icon::Warning);
        return false;
    }

    return true;
}

void SampleDataImporter::runWork()
{
    errorText.clear();

    {
        const juce::MessageManagerLock mm(juce::Thread::getCurrentThread());

        if (!mm.lockWasGained())
        {
            result = juce::Result::fail("User pressed cancel");
            return;
        }

        runOptions = getOptions();
    }

    const auto folder = runOptions.sampleFolder;

    if (!folder.isDirectory())
    {
        result = juce::Result::fail("You haven't specified a valid target directory");
        return;
    }

    result = juce::Result::fail("User pressed cancel");

    showStatusMessage("Reading metadata");
    rlac::RlacArchiver::getMetadataJSON(runOptions.archive);
    showStatusMessage("Importing Samples");

    rlac::RlacArchiver archiver(getWorker());
    archiver.setListener(this);

    rlac::RlacArchiver::DecompressData job;
    job.option = runOptions.overwriteMode;
    job.sourceFile = runOptions.archive;
    job.targetDirectory = folder;
    job.progress = &getProgressReference();
    job.partProgress = &partProgress;
    job.totalProgress = &totalProgress;

    if (!archiver.extractSampleData(job))
    {
        result = juce::Result::fail("Something went wrong during extraction");
        return;
    }

    const auto appData = context.getAppDataDirectory();
    const auto link = appData.getChildFile(Platform::getLinkFileName());

    if (appData.createDirectory().wasOk() && link.replaceWithText(folder.getFullPathName(), false, false, "\n"))
        result = juce::Result::ok();
    else
        result = juce::Result::fail("Can't write the sample location into " + link.getFullPathName());
}

void SampleDataImporter::workFinished()
{
    if (errorText.isNotEmpty())
    {
        context.showMessage("Error during sample installation", errorText, importer_detail::Icon::Info);
        return;
    }

    if (result.failed())
    {
        context.showMessage("Error during sample installation", result.getErrorMessage(), importer_detail::Icon::Info);
        return;
    }

    context.showMessage("Samples imported", "All samples were imported successfully. Please relaunch the instrument.",
                        importer_detail::Icon::Info);

    context.setSamplesInstalled(true);

    if (auto* mc = modalParent != nullptr ? modalParent->getMainController() : nullptr)
    {
        mc->setAudioProcessingSuspended(false);
        mc->getSampleManager().refreshWaitingSamplers();
    }

    if (runOptions.deleteArchive && runOptions.archive.existsAsFile())
        runOptions.archive.deleteFile();
}

} // namespace runa
