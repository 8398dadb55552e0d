/*
 * Packs the monolith files of the project or of one expansion into an archive, from a dialog whose
 * job runs on a worker thread. The job copies the controls into an Options value once under the
 * message lock, and its later steps work from that copy. It then gathers the monoliths the sample
 * maps refer to and hands them either to the archiver or to a ZIP writer that splits them into
 * parts. Errors are kept in criticalError and the files produced in writtenFiles; when the work is
 * finished, the error text decides which message the user sees.
 */
#include "frontend/dialogs/SampleDataExporter.h"

#include "core/valuetree/BinaryTreeReader.h"
#include "core/valuetree/DeepTree.h"
#include "frontend/dialogs/SampleArchiveDialogHelpers.h"
#include "modules/sampler/MonolithFileLocator.h"
#include "resources/support/XmlFileReader.h"

namespace runa
{

namespace exporter_detail
{

/** The file stream of one ZIP part as the builder sees it: passes on what
    it writes and relays the progress the builder keeps in a double of this
    thread to the dialog's progress (which the message thread reads). */
class ZipPartOutput : public juce::OutputStream
{
public:
    ZipPartOutput(juce::OutputStream& t, const double& builderProgress, SampleDataExporter& d)
        : target(t), progress(builderProgress), dialog(d)
    {
    }

    void flush() override { target.flush(); }
    bool setPosition(juce::int64 pos) override { return target.setPosition(pos); }
    juce::int64 getPosition() override { return target.getPosition(); }

    bool write(const void* data, size_t numBytes) override
    {
        // Passes on the progress before the bytes, so the dialog trails the builder by one write;
        // writeZipPart() sets the last value itself. The builder updates its double on this same
        // thread, so reading it here needs no lock.
        dialog.setProgress(progress);
        return target.write(data, numBytes);
    }

private:
    juce::OutputStream& target;
    const double& progress;
    SampleDataExporter& dialog;
};

} // namespace exporter_detail

SampleDataExporter::SampleDataExporter(MainController* mc, SampleArchiveContext& c)
    : DialogWindowWithBackgroundThread("Package sample monolith files"), ControlledObject(mc), context(c)
{
    addComboBox("format", {"RR Archive (custom FLAC)", "BXQ (Vorrin Sample Archive)"}, "Output format");
    addComboBox("split", {"500 MB", "1 GB", "1.5 GB", "2 GB"}, "Split archive size");

    addComboBox("supportFull", {"Yes", "No"}, "Support Full Dynamics range");

    // Item 1 is "No": a project without full dynamics starts with the 16 bit choice, which the
    // user can still change.
    if (!context.isFullDynamicsSupported())
        getComboBoxComponent("supportFull")->setSelectedItemIndex(1, juce::dontSendNotification);

    // Item 0 stands for the project itself, so expansion i sits at item i + 1.
    juce::StringArray sources{"Factory Content Samples"};

    for (int i = 0; i < context.getNumExpansions(); ++i)
        sources.add(context.getExpansionName(i));

    addComboBox("expansions", sources, "Select expansion to export");

    const auto current = context.getCurrentExpansionIndex();

    // With three expansions and current = 2, item 3 is selected; -1, meaning no current expansion,
    // leaves the selection alone.
    if (current >= 0 && current < context.getNumExpansions())
        getComboBoxComponent("expansions")->setSelectedItemIndex(current + 1, juce::dontSendNotification);

    addComboBox("resume", {"Yes", "No"}, "Resume on existing archive");

    rxiChooser = std::make_unique<juce::FilenameComponent>("RXI File", juce::File(), false, false, false, "*.rxi",
                                                           juce::String(), "Choose optional RXI file to embed");
    rxiChooser->setSize(300, 24);
    addCustomComponent(rxiChooser.get());

    // The path can be typed here as well as browsed for, so its text may be relative or half
    // finished; getOptions() turns such text into a null File.
    targetChooser = std::make_unique<juce::FilenameComponent>(
        "Target directory", juce::File(), true, true, true, juce::String(), juce::String(), "Choose export directory");
    targetChooser->setSize(300, 24);
    addCustomComponent(targetChooser.get());

    totalProgressBar = SampleArchiveDialogHelpers::addTotalProgressBar(*this, totalProgress, shownTotalProgress);

    addStandardControls(true);
    showStatusMessage("Select the target file and press OK");
}

SampleDataExporter::~SampleDataExporter()
{
    // the job and the alert window's layout use this class's members
    stopWorker();

    // The custom components belong to this class's members, so they leave the window while those
    // members still exist.
    while (getNumCustomComponents() > 0)
        removeCustomComponent(0);
}

void SampleDataExporter::onStatusMessage(const juce::String& message)
{
    exportLog << message << "\n";
    showStatusMessage(message);
}

void SampleDataExporter::onCriticalError(const juce::String& message)
{
    // The message box shows the latest error only, while the log collects them all. A non-empty
    // text also marks the run as failed for runWork() and workFinished().
    criticalError = message;
    exportLog << "CRITICAL ERROR: " << message;
}

void SampleDataExporter::setTargetDirectory(const juce::String& path)
{
    targetChooser->setCurrentFile(juce::File(path), false, juce::dontSendNotification);
}

// Reads GUI components, so it needs the message thread or the message lock.
SampleDataExporter::Options SampleDataExporter::getOptions() const
{
    Options o;
    o.format = getComboBoxComponent("format")->getSelectedItemIndex();
    o.splitIndex = getComboBoxComponent("split")->getSelectedItemIndex();
    o.fullDynamics = getComboBoxComponent("supportFull")->getSelectedItemIndex() == 0;

    auto* expansions = getComboBoxComponent("expansions");

    // Item 0 is the project and needs no search; for a later item the expansion's index is looked
    // up by its name.
    if (expansions->getSelectedItemIndex() > 0)
    {
        const auto chosen = expansions->getText();

        for (int i = 0; i < context.getNumExpansions(); ++i)
        {
            if (context.getExpansionName(i) == chosen)
            {
                o.source = i;
                o.expansionName = chosen;
                break;
            }
        }
    }

    o.rxiFile = SampleArchiveDialogHelpers::getChosenFile(*rxiChooser);
    o.targetDirectory = SampleArchiveDialogHelpers::getChosenFile(*targetChooser);
    return o;
}

juce::String SampleDataExporter::getExpansionName() const
{
    return getOptions().expansionName;
}

juce::Array<juce::File> SampleDataExporter::getWavetableMonoliths() const
{
    return wavetableMonolithsOf(getOptions().source);
}

// Takes the source as an argument so that the worker can call it without touching the controls,
// which getWavetableMonoliths() reads.
juce::Array<juce::File> SampleDataExporter::wavetableMonolithsOf(int source) const
{
    return context.getSampleFolder(source).findChildFiles(juce::File::findFiles, false, "*.rwm");
}

juce::int64 SampleDataExporter::getPartSize(int splitIndex)
{
    static const juce::int64 megabytes[] = {500, 1000, 1500, 2000};
    // Index 1 gives 1000 * 1048576 = 1048576000 bytes. An index outside the table is clamped: -1
    // counts as 0, and 7 as 3.
    return 1048576 * megabytes[juce::jlimit(0, 3, splitIndex)];
}

juce::File SampleDataExporter::getTargetFile(const Options& o) const
{
    // For product "My Synth" and version "1.2.0", format 0 gives "My Synth_1_2_0_Samples.rr1" for
    // the project itself, and the other format gives "my_synth_samples_1_2_0.bxq".
    const auto version = context.getProductVersion().replaceCharacter('.', '_');
    juce::String name;

    if (o.format == 0)
        name = o.source >= 0 ? o.expansionName + "_Samples.rr1"
                             : context.getProductName() + "_" + version + "_Samples.rr1";
    else
        name = context.getProductName().toLowerCase().replaceCharacter(' ', '_') + "_samples_" + version + ".bxq";

    // a name is never a path: the file stays in the export folder
    return o.targetDirectory.getChildFile(name.replaceCharacters("/\\", "__"));
}

juce::String SampleDataExporter::readRxiName(const juce::File& rxi)
{
    juce::ValueTree tree;
    juce::FileInputStream in(rxi);

    if (!in.openedOk())
        return {};

    // The first byte tells the two forms apart: XML text begins with '<', and anything else is
    // read as a binary tree.
    if (in.readByte() == '<')
    {
        juce::String error;

        if (auto xml = XmlFileReader::read(rxi, error))
            tree = valuetree::DeepTree::fromXml(*xml);
    }
    else if (in.getTotalLength() <= XmlFileReader::MaxFileSize)
    {
        // the binary form through the checked reader: the toolkit's trusts its counts and nesting
        juce::MemoryBlock bytes;
        // Goes back to the start, because the test above has consumed the first byte.
        in.setPosition(0);
        in.readIntoMemoryBlock(bytes);
        tree = valuetree::BinaryTreeReader::read(bytes.getData(), bytes.getSize());
    }

    // A file that could not be parsed leaves the tree invalid, and the lookups on it then give an
    // empty name instead of failing.
    const auto name = tree.getChildWithName("ExpansionInfo").getProperty("Name").toString();
    valuetree::DeepTree::release(tree);
    return name;
}

juce::String SampleDataExporter::createMetadataJSON(const Options& o)
{
    auto* obj = new juce::DynamicObject();
    // The var shares ownership of the object and frees it at the end of the method; obj is only a
    // handle for setting properties until then.
    juce::var metadata(obj);

    obj->setProperty("Name", context.getProductName());
    obj->setProperty("Version", context.getProductVersion());
    obj->setProperty("Company", context.getCompanyName());

    if (o.source >= 0)
        obj->setProperty("Expansion", o.expansionName);

    if (o.rxiFile.existsAsFile())
    {
        showStatusMessage("Writing RXI name");
        obj->setProperty("RxiName", readRxiName(o.rxiFile));
    }

    obj->setProperty("BitDepth", o.fullDynamics ? 24 : 16);

    return juce::JSON::toString(metadata, true, 15);
}

juce::Array<juce::File> SampleDataExporter::collectMonoliths(int source)
{
    juce::Array<juce::File> files;
    const auto sampleFolder = context.getSampleFolder(source);

    for (const auto& map : context.loadSampleMaps(source))
    {
        // Maps that are not monoliths are skipped. For the others the folder has to be added
        // before the files are asked for, since it is where they are looked up.
        MonolithFileLocator ref(map);

        if (!ref.isMonolith())
            continue;

        ref.addSampleDirectory(sampleFolder);

        try
        {
            for (const auto& f : ref.getAllFiles())
                if (f.existsAsFile())
                    files.addIfNotAlreadyThere(f);
        }
        catch (const juce::Result& r)
        {
            // One failing map gives up the whole collection: the empty list keeps a partial set of
            // samples from being exported, and the recorded error reports the cause.
            onCriticalError(r.getErrorMessage());
            return {};
        }
    }

    // Sorting makes the order in the archive, and so the split into parts, independent of the
    // order of the sample maps.
    files.sort();
    numExported = files.size();
    return files;
}

bool SampleDataExporter::writeZipPart(juce::ZipFile::Builder& builder, const juce::File& file)
{
    // A JUCE file output stream opens an existing file at its end, so an old file has to go first
    // or the archive would be appended to it.
    if (file.existsAsFile() && !file.deleteFile())
    {
        onCriticalError("Can't replace " + file.getFullPathName());
        return false;
    }

    {
        juce::FileOutputStream out(file, 16384);
        double builderProgress = 0.0;
        // Declared after the stream and the double because it holds references to both.
        exporter_detail::ZipPartOutput relay(out, builderProgress, *this);

        const auto written = out.openedOk() && builder.writeToStream(relay, &builderProgress);
        setProgress(builderProgress);

        if (written)
        {
            // Up to 16384 bytes may still wait in the buffer, so a full disk can show only at this
            // flush. The status is therefore checked after it, and only then does the file count
            // as written.
            out.flush();

            if (out.getStatus().wasOk())
            {
                writtenFiles.add(file);
                return true;
            }
        }
    }

    onCriticalError("Can't write " + file.getFullPathName());
    return false;
}

bool SampleDataExporter::writeZipParts(const juce::Array<juce::File>& files, const juce::File& firstPart,
                                       juce::int64 partSize)
{
    // An archive from an earlier export is kept: the new one takes the next free numbered name.
    auto partFile = firstPart.existsAsFile() ? firstPart.getNonexistentSibling(false) : firstPart;
    const auto firstPartFile = partFile;

    auto builder = std::make_unique<juce::ZipFile::Builder>();
    juce::int64 runningTotal = 0;
    int numInPart = 0;

    for (const auto& f : files)
    {
        if (threadShouldExit())
            break;

        // With a part size of 500 and files of 300, 150 and 100, the first two make 450. The third
        // would make 550, so the part is written with two files and the next one starts with the
        // 100.
        const auto size = f.getSize();

        // a part never starts empty, even for a file larger than a part
        if (runningTotal + size > partSize && numInPart > 0)
        {
            showStatusMessage("Write " + f.getFileName());

            if (!writeZipPart(*builder, partFile))
                return false;

            builder = std::make_unique<juce::ZipFile::Builder>();
            runningTotal = 0;
            numInPart = 0;
            // Picks the first numbered name not on disk, so it must come after the previous part
            // is written; earlier, it could return that part's name again. Starting from the first
            // part keeps the numbers on one base name.
            partFile = firstPartFile.getNonexistentSibling(true);
        }

        // Level 0 stores the file uncompressed, so the sum of the file sizes comes close to the
        // size of the part. The builder only notes the file here and reads it when the part is
        // written, so it must stay in place until then.
        builder->addFile(f, 0, f.getFileName());
        runningTotal += size;
        ++numInPart;
    }

    if (numInPart > 0)
        return writeZipPart(*builder, partFile);

    // An empty list ends here with success and no file; runWork() notices that from the empty
    // writtenFiles.
    return true;
}

void SampleDataExporter::runWork()
{
    // Clears the results of an earlier run, since the checks at the end rely on them.
    exportLog.clear();
    criticalError.clear();
    writtenFiles.clear();
    numExported = 0;
    storeProgress(totalProgress, 0.0);

    showStatusMessage("Collecting samples");
    showStatusMessage("Exporting");

    Options o;

    {
        // Held only while the controls are read, so the interface stays responsive during the
        // export. Waiting for the lock ends without it when the worker is told to stop, and the
        // job then quits.
        const juce::MessageManagerLock mm(juce::Thread::getCurrentThread());

        if (!mm.lockWasGained())
            return;

        o = getOptions();
    }

    if (!o.targetDirectory.isDirectory())
    {
        onCriticalError("The export directory " + o.targetDirectory.getFullPathName().quoted() + " doesn't exist");
        return;
    }

    rlac::RlacArchiver archiver(getWorker());
    archiver.setListener(this);

    rlac::RlacArchiver::CompressData job;
    job.targetFile = getTargetFile(o);
    job.optionalHeaderFile = o.rxiFile;
    job.additionalFiles = wavetableMonolithsOf(o.source);
    job.metadataJSON = createMetadataJSON(o);
    job.fileList = collectMonoliths(o.source);
    // The job gets pointers to the dialog's own progress values, so both have to outlive the
    // compression; the destructor stops the worker before they go.
    job.progress = &getProgressReference();
    job.totalProgress = &totalProgress;
    job.partSize = getPartSize(o.splitIndex);

    if (o.format == 0)
    {
        // An empty list, whether nothing was found or collecting failed, never reaches the
        // archiver.
        if (!job.fileList.isEmpty() && archiver.compressSampleData(job))
            writtenFiles.add(job.targetFile);
    }
    else
    {
        writeZipParts(job.fileList, job.targetFile, job.partSize);
    }

    // Reports an empty result only when no earlier error explains it and the user did not cancel.
    if (writtenFiles.isEmpty() && criticalError.isEmpty() && !threadShouldExit())
        onCriticalError("No sample monolith files were found: nothing was written");
}

void SampleDataExporter::workFinished()
{
    if (criticalError.isNotEmpty())
    {
        context.showMessage("Export Error", criticalError, SampleArchiveContext::MessageIcon::Error);
        // The log is written only after an error and replaces the one from an earlier failed
        // export.
        context.getDesktopFolder().getChildFile("RLACLog.txt").replaceWithText(exportLog, false, false, "\n");
        return;
    }

    context.showMessage("Samples successfully exported", "All samples were exported without errors",
                        SampleArchiveContext::MessageIcon::Info);
}

} // namespace runa
