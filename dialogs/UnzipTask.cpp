/*
 * Background jobs of a dialog that put files on disk: unpacking a zip or sample archive, writing a
 * dialog asset, and copying a file or folder. Each constructor just installs a function on its
 * job, which later runs with the WaitJob it is handed and reads its settings, paths, state and
 * stop request from there. The zip, asset and copy jobs write through a temporary sibling that
 * replaces the target once complete, so a failure keeps the previous file. Target locations are
 * checked before the folders leading to them are made.
 */
#include "dialogs/UnzipTask.h"

#include "core/platform/Platform.h"
#include "core/util/Utf8.h"
#include "dialogs/Asset.h"
#include "dialogs/EventConsole.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <vector>

namespace runa::multipage::factory
{

namespace
{

void logFileOperation(State& s, const juce::String& text)
{
    s.logMessage(MessageType::FileOperation, text);
}

/** Whether a folder on the way from the root down to f is a link. */
bool passesThroughLink(const juce::File& root, const juce::File& f)
{
    // each level asked once, walking down from the root
    return Platform::isBelow(f, root) && Platform::hasLinkBelow(root, f);
}

// Gives replaceFileFromStream() no stop callback, so a copy that has begun runs to its end. An
// unreadable source returns before anything is created beside the target.
bool copyFileSafely(const juce::File& source, const juce::File& target)
{
    juce::FileInputStream in(source);

    if (!in.openedOk())
        return false;

    return replaceFileFromStream(target, in, {});
}

// Longest wait between two progress updates in RlacDecoder, and so also roughly how long a stop
// request can go unnoticed there.
constexpr int ExtractionPollMs = 10;

/** One archive extraction on a thread of its own, so that the job can show
    its progress while it runs; the archiver stops when this thread is asked
    to exit. */
class ArchiveExtraction : public juce::Thread
{
public:
    explicit ArchiveExtraction(State& s) : Thread("RLAC Extraction"), state(s)
    {
        // The archiver writes its progress through these addresses, so this object must stay alive
        // and in place until the thread has ended.
        data.progress = &fileProgress;
        data.partProgress = &partProgress;
        data.totalProgress = &totalProgress;
    }

    // The running thread uses data, state and the progress fields, so destruction asks it to exit
    // and waits without a limit (-1); a timeout would kill the thread in the middle of a write.
    ~ArchiveExtraction() override { stopThread(-1); }

    // Runs on the extraction thread. Handing this thread to the archiver is what lets
    // signalThreadShouldExit() reach the extraction.
    void run() override
    {
        rlac::RlacArchiver archiver(this);
        archiver.setListener(&state);
        succeeded = archiver.extractSampleData(data);
    }

    /** The archiver stores these with relaxed atomic stores. */
    double getProgress(bool total) const
    {
        // The fields are plain doubles written from the other thread, so the read has to be atomic
        // too, or it would be a data race. Relaxed order is enough because the value is just shown
        // and nothing else depends on it.
        double v = 0.0;
        __atomic_load(total ? &totalProgress : &partProgress, &v, __ATOMIC_RELAXED);
        return v;
    }

    // Filled in by the job before startThread(); the extraction thread works on it from then on,
    // so it must not be changed while that runs.
    rlac::RlacArchiver::DecompressData data;
    // Stays false unless the archiver reports success. Atomic because it is set on the extraction
    // thread and read on the job's.
    std::atomic<bool> succeeded{false};

private:
    // Also serves as the archiver's listener, so it has to outlive the thread.
    State& state;
    double fileProgress = 0.0, partProgress = 0.0, totalProgress = 0.0;
};

} // namespace

bool replaceFileFromStream(const juce::File& target, juce::InputStream& in, const std::function<bool()>& shouldStop)
{
    // Lies in the target's own folder, so the last step is a move within one folder. Its
    // destructor removes the temporary file on the early returns below.
    juce::TemporaryFile temp(target, juce::TemporaryFile::useHiddenFile);

    {
        // The inner block closes this stream before the swap at the end; some platforms refuse to
        // move a file that is still open.
        juce::FileOutputStream out(temp.getFile());

        if (!out.openedOk())
            return false;

        juce::HeapBlock<char> buffer(65536);

        for (;;)
        {
            // Asked before each block of up to 64 KB, so a large file can be abandoned midway. An
            // empty function means the copy can't be stopped.
            if (shouldStop && shouldStop())
                return false;

            const int n = in.read(buffer, 65536);

            if (n <= 0)
                break;

            if (!out.write(buffer, static_cast<size_t>(n)))
                return false;
        }

        // The stream buffers its writes, so an error such as a full disk may surface only at the
        // flush. Checking the status before it could let an incomplete file replace the target.
        out.flush();

        if (out.getStatus().failed())
            return false;
    }

    return temp.overwriteTargetFileWithTemporary();
}

//==============================================================================

juce::File UnzipTask::getDestination(const juce::File& folder, juce::String entryName, bool skipFirstFolder)
{
    // a folder entry ends with a separator
    while (entryName.endsWithChar('/') || entryName.endsWithChar('\\'))
        entryName = entryName.dropLastCharacters(1);

    // A name made of separators alone, such as "/", is empty by now and stands for the folder
    // itself.
    if (entryName.isEmpty())
        return folder;

    // the whole name is checked, so dropping its first folder refuses what is
    // refused without: "../x", "/x" and "~/x" as much as "a/~/x" is accepted
    if (!rlac::RlacArchiver::isSafeEntryName(entryName))
        return {};

    // With this flag "pack/a/b.wav" becomes "a/b.wav". A name with a single level, such as "pack/"
    // or "readme.txt", becomes empty and maps to the folder, which extract() then passes over.
    if (skipFirstFolder)
    {
        entryName = entryName.replaceCharacter('\\', '/');
        entryName = entryName.fromFirstOccurrenceOf("/", false, false);

        if (entryName.isEmpty())
            return folder;
    }

    // every level below the folder that exists is asked whether it is a link
    return rlac::RlacArchiver::getTargetFileBelow(folder, entryName);
}

juce::File UnzipTask::convertFlacToWav(const juce::File& flacFile)
{
    juce::FlacAudioFormat flac;
    // The reader takes ownership of the input stream; the true argument has the stream deleted as
    // well when no reader can be made.
    std::unique_ptr<juce::AudioFormatReader> reader(flac.createReaderFor(new juce::FileInputStream(flacFile), true));

    if (reader == nullptr)
        return {};

    const auto wavFile = flacFile.withFileExtension(".wav");
    juce::TemporaryFile temp(wavFile, juce::TemporaryFile::useHiddenFile);
    juce::WavAudioFormat wav;
    // Set inside the block but tested after it: the writer's destructor has to finish the WAV
    // header and close the file before the swap.
    bool complete = false;

    {
        auto stream = std::make_unique<juce::FileOutputStream>(temp.getFile());

        if (!stream->openedOk())
            return {};

        std::unique_ptr<juce::AudioFormatWriter> writer(
            wav.createWriterFor(stream.get(), reader->sampleRate, reader->getChannelLayout(),
                                static_cast<int>(reader->bitsPerSample), reader->metadataValues, 0));

        if (writer == nullptr)
            return {};

        // The writer owns the stream from here on, so the unique_ptr must let go or it would be
        // deleted twice. Until this point the unique_ptr frees it when no writer could be made.
        stream.release();
        complete = writer->writeFromAudioReader(*reader, 0, reader->lengthInSamples);
    }

    if (!complete || !temp.overwriteTargetFileWithTemporary())
        return {};

    return wavFile;
}

// Works in two passes that share destinations, indexed by entry number, so skipped entries keep
// their slot and the numbers stay aligned. A stop in the second pass leaves the files written so
// far in place.
juce::Result UnzipTask::extract(WaitJob& job, juce::ZipFile& zip, const juce::String& archiveName,
                                const juce::File& targetFolder, const juce::var& info, bool paceSmallArchives)
{
    auto& s = job.getState();
    const bool overwrite = static_cast<bool>(info.getProperty("Overwrite", true));
    const bool skipFirstFolder = static_cast<bool>(info.getProperty("SkipFirstFolder", false));
    const bool decodeFlac = static_cast<bool>(info.getProperty("DecodeFlac", false));
    const int n = zip.getNumEntries();
    auto stop = [&job] { return job.shouldStop(); };

    // every name is checked before anything is written, so a refused archive
    // leaves nothing behind; a name's bytes are checked before any string
    // operation, which would walk a broken sequence past its end
    std::vector<juce::File> destinations(static_cast<size_t>(juce::jmax(0, n)));

    for (int i = 0; i < n; ++i)
    {
        const auto* entry = zip.getEntry(i);

        // Skipped entries keep a null File in their slot; the second pass repeats this test before
        // it uses the slot.
        if (entry == nullptr || entry->isSymbolicLink)
            continue;

        // The message gives the entry's number, counted from 1, because a malformed name can't be
        // put into a string.
        if (!Utf8::isWellFormed(entry->filename))
            return juce::Result::fail("Archive " + archiveName + ": the name of entry " + juce::String(i + 1) +
                                      " is not UTF-8");

        const auto destination = getDestination(targetFolder, entry->filename, skipFirstFolder);

        if (destination == juce::File())
            return juce::Result::fail("Entry " + entry->filename + " is outside the target directory");

        destinations[static_cast<size_t>(i)] = destination;
    }

    for (int i = 0; i < n; ++i)
    {
        if (job.shouldStop())
            return juce::Result::fail("Aborted");

        // Counts entries rather than bytes: index 3 of 12 reports 0.25. An empty archive never
        // enters the loop, so there is no division by zero.
        job.setProgress(static_cast<double>(i) / static_cast<double>(n));

        const auto* entry = zip.getEntry(i);
        const auto& destination = destinations[static_cast<size_t>(i)];

        // An entry whose name came out empty resolves to the target folder itself and has nothing
        // to write.
        if (entry == nullptr || entry->isSymbolicLink || destination == targetFolder)
            continue;

        // Read from the entry's own name, since getDestination() has already cut the trailing
        // separator off the path.
        const bool isFolder = entry->filename.endsWithChar('/') || entry->filename.endsWithChar('\\');

        if (isFolder)
        {
            Platform::createFolder(destination);
        }
        else if (overwrite || !destination.exists())
        {
            // a failed entry is left out quietly; the written-file list tells what arrived
            Platform::createFolder(destination.getParentDirectory());
            std::unique_ptr<juce::InputStream> in(zip.createStreamForEntry(i));

            if (in != nullptr && replaceFileFromStream(destination, *in, stop))
            {
                auto written = destination;

                // The WAV takes the place of the FLAC file in the written-file list only when both
                // the conversion and the deletion succeeded; otherwise the FLAC path is recorded.
                if (decodeFlac && destination.hasFileExtension(".flac"))
                    if (const auto wav = convertFlacToWav(destination); wav != juce::File())
                        if (destination.deleteFile())
                            written = wav;

                s.addWrittenFile(written, true);

                // a line per entry only for a console to show
                if (s.eventLogger.hasListenerOfType<EventConsole>())
                    logFileOperation(s, "  Uncompressing " + destination.getFullPathName() + " (" +
                                            juce::String(entry->uncompressedSize / 1024) + "kB)");
            }
        }

        // An entry cut short by a stop looks like a failed one above, so the job is asked again
        // here to report the abort.
        if (job.shouldStop())
            return juce::Result::fail("Aborted");

        // An archive of 9 entries gains at most 900 ms; one of 10 or more is not slowed. A false
        // from waitMs() is handled as a stop.
        if (paceSmallArchives && n < 10 && !job.waitMs(100))
            return juce::Result::fail("Aborted");
    }

    logFileOperation(s, "Unzip operation complete (" + juce::String(n) + " files)");
    return juce::Result::ok();
}

UnzipTask::UnzipTask(Dialog& d, int width, const juce::var& obj) : BackgroundTask(d, width, obj)
{
    // Looks for the source as a file on disk first and falls back to an archive asset of the
    // dialog. Both ways end in one ZipFile, so extract() need not know where the bytes came from.
    job->taskFunction = [](WaitJob& j) -> juce::Result
    {
        auto& s = j.getState();
        const auto& info = j.getTaskInfo();
        const auto target = j.getFile("Target");

        if (target == juce::File())
            return juce::Result::fail("No target directory specified");

        const auto rawSource = info.getProperty("Source", "").toString();
        const auto sourceText = j.resolve(rawSource);
        const auto source = Platform::getAbsoluteFile(sourceText);
        std::unique_ptr<juce::ZipFile> zip;
        // The memory stream made for an asset reads straight from this block, so the block is
        // declared out here to last through the extraction.
        juce::MemoryBlock assetData;
        juce::String archiveName;

        if (source.existsAsFile())
        {
            zip = std::make_unique<juce::ZipFile>(source);
            archiveName = source.getFullPathName();
        }
        else
        {
            Asset::Ptr asset;

            {
                // The asset is looked up under the message manager lock. Passing the current
                // thread lets an exit request break off the wait; the lock is then not gained and
                // the job ends instead of hanging.
                const juce::MessageManagerLock mml(juce::Thread::getCurrentThread());

                if (!mml.lockWasGained())
                    return juce::Result::fail("Aborted");

                asset = s.getAssetReference(info, "Source");

                // Copied while the lock is held, so the long extraction can run without the lock
                // and without touching the asset's own data.
                if (asset != nullptr && asset->type == static_cast<int>(Asset::Type::Archive))
                    assetData = asset->data;
            }

            if (asset == nullptr || asset->type != static_cast<int>(Asset::Type::Archive))
            {
                // Covers both a source that was not found and an asset of another type: with
                // "SkipIfNoSource" set, either one counts as success.
                if (static_cast<bool>(info.getProperty("SkipIfNoSource", false)))
                {
                    logFileOperation(s, "Skip extracting of nonexistent source " + sourceText);
                    return juce::Result::ok();
                }

                return juce::Result::fail(asset != nullptr ? "Asset type is not an archive"
                                                           : "No source archive specified");
            }

            archiveName = asset->filename;
            logFileOperation(s, "Open zip file from asset with filename " + archiveName);
            // The false argument avoids a second copy of the bytes, and true gives the stream to
            // the ZipFile to delete.
            zip = std::make_unique<juce::ZipFile>(new juce::MemoryInputStream(assetData, false), true);
        }

        logFileOperation(s, "Create directory " + target.getFullPathName());
        target.createDirectory();

        if (source.existsAsFile())
            logFileOperation(s, "Open zip file from " + source.getFullPathName());

        const auto r = extract(j, *zip, archiveName, target, info);

        if (r.failed())
            return r;

        // Lets go of the archive before its file may be deleted. "Cleanup" is reached only after a
        // successful extraction and applies only to a source on disk, not to an asset.
        zip = nullptr;

        if (source.existsAsFile() && static_cast<bool>(info.getProperty("Cleanup", false)) && !source.deleteFile())
            throw juce::Result::fail("Can't delete source archive");

        return juce::Result::ok();
    };
}

//==============================================================================

CopyAsset::CopyAsset(Dialog& d, int width, const juce::var& obj) : BackgroundTask(d, width, obj)
{
    job->taskFunction = [](WaitJob& j) -> juce::Result
    {
        auto& s = j.getState();
        Asset::Ptr asset;

        {
            // The lock covers just the lookup; the file work further down runs without holding up
            // the message thread.
            const juce::MessageManagerLock mml(juce::Thread::getCurrentThread());

            if (!mml.lockWasGained())
                return juce::Result::fail("Aborted");

            asset = s.getAssetReference(j.getTaskInfo(), "Source");
        }

        if (asset == nullptr)
            return juce::Result::fail("Can't find asset");

        const auto folder = j.getFile("Target");

        if (folder == juce::File())
            throw juce::Result::fail("No target directory specified");

        // the stored name only names a file inside the target folder
        auto name = asset->filename.replaceCharacter('\\', '/');

        // An absolute path keeps only its last part, so "/a/b/c.wav" becomes "c.wav", while a
        // relative "sub/c.wav" keeps its subfolder.
        if (Platform::isAbsolutePath(name))
            name = name.fromLastOccurrenceOf("/", false, false);

        const auto target = rlac::RlacArchiver::getSafeTargetFile(folder, name);

        // These checks come before the first folder is created, so a refused name leaves the disk
        // unchanged. An absolute path ending in a slash arrives here as an empty name.
        if (target == juce::File() || name.isEmpty() || passesThroughLink(folder, target))
            throw juce::Result::fail("Write error: " + folder.getChildFile(name).getFullPathName());

        s.logMessage(MessageType::FileOperation,
                     "Trying to write asset " + asset->id + " to " + target.getFullPathName());

        if (!folder.isDirectory())
        {
            // Recorded only when the folder did not exist yet, so a folder that was already there
            // stays out of the written-file list.
            s.addWrittenFile(folder, true);

            if (!folder.createDirectory())
                throw juce::Result::fail("Can't create directory " + folder.getFullPathName());
        }

        // A name such as "sub/c.wav" needs its subfolder before the temporary file can be opened
        // beside the target.
        target.getParentDirectory().createDirectory();
        const auto start = juce::Time::getMillisecondCounter();

        {
            juce::TemporaryFile temp(target, juce::TemporaryFile::useHiddenFile);

            if (!asset->writeToFile(temp.getFile(), j) || !temp.overwriteTargetFileWithTemporary())
                throw juce::Result::fail("Write error: " + target.getFullPathName());
        }

        // A write faster than 500 ms is followed by about one second of stepped progress, 100
        // waits of 10 ms. The file is already in place, so a stop here does not take it back. The
        // unsigned difference stays right when the millisecond counter wraps.
        if (juce::Time::getMillisecondCounter() - start < 500)
        {
            for (int i = 0; i < 100; ++i)
            {
                if (!j.waitMs(10))
                    return juce::Result::fail("Aborted");

                j.setProgress(static_cast<double>(i) / 100.0);
            }
        }

        j.setProgress(1.0);
        s.addWrittenFile(target, true);
        s.logMessage(MessageType::FileOperation, "... Done");
        return juce::Result::ok();
    };
}

//==============================================================================

CopySiblingFile::CopySiblingFile(Dialog& d, int width, const juce::var& obj) : BackgroundTask(d, width, obj)
{
    job->taskFunction = [](WaitJob& j) -> juce::Result
    {
        const auto source = j.getFile("Source");
        const auto target = j.getFile("Target");

        // The target has to exist already; this job creates folders only below it.
        if (!target.isDirectory())
            return juce::Result::fail("Target is not a directory");

        // A link as the source fails this test and the folder test below, and so ends in the
        // "Can't find source file" error.
        if (source.existsAsFile() && !source.isSymbolicLink())
        {
            if (!copyFileSafely(source, target.getChildFile(source.getFileName())))
                return juce::Result::fail("Can't copy file to target");

            return juce::Result::ok();
        }

        if (source.isDirectory() && !source.isSymbolicLink())
        {
            // Paths are taken relative to the source's parent, which keeps the source folder's own
            // name: "/a/Kit/x/1.wav" copied into "/t" arrives as "/t/Kit/x/1.wav".
            const auto base = source.getParentDirectory();

            // Lists files alone and makes folders as files need them, so an empty folder is not
            // recreated in the target.
            for (const auto& entry : juce::RangedDirectoryIterator(source, true, "*", juce::File::findFiles,
                                                                   juce::File::FollowSymlinks::no))
            {
                if (j.shouldStop())
                    return juce::Result::fail("Aborted");

                const auto f = entry.getFile();

                if (f.isSymbolicLink())
                    continue;

                const auto destination = target.getChildFile(f.getRelativePathFrom(base));

                // The order matters: both location checks must pass before createFolder() runs, or
                // folders could be made outside the target or through a link. The first failure
                // ends the job and keeps the files copied before it.
                if (!Platform::isBelow(destination, target) ||
                    passesThroughLink(target, destination.getParentDirectory()) ||
                    !Platform::createFolder(destination.getParentDirectory()) || !copyFileSafely(f, destination))
                    return juce::Result::fail("Error at writing file " + destination.getFullPathName());
            }

            // The copy loop reports no progress, so the bar moves here, over about 0.9 seconds.
            for (int i = 0; i < 30; ++i)
            {
                if (!j.waitMs(30))
                    return juce::Result::fail("Aborted");

                j.setProgress(static_cast<double>(i) / 30.0);
            }

            return juce::Result::ok();
        }

        return juce::Result::fail("Can't find source file " + source.getFullPathName());
    };
}

//==============================================================================

RlacDecoder::RlacDecoder(Dialog& d, int width, const juce::var& obj) : BackgroundTask(d, width, obj)
{
    job->taskFunction = [](WaitJob& j) -> juce::Result
    {
        auto& s = j.getState();
        const auto source = j.getFile("Source");
        const auto target = j.getFile("Target");

        if (target != juce::File() && !target.isDirectory())
            target.createDirectory();

        const auto& info = j.getTaskInfo();
        const bool useTotal = static_cast<bool>(info.getProperty("UseTotalProgress", false));

        if (!source.existsAsFile())
            return juce::Result::fail("No source archive specified");

        if (target == juce::File())
            return juce::Result::fail("No target directory specified");

        ArchiveExtraction extraction(s);
        auto& data = extraction.data;
        data.option = rlac::RlacArchiver::ForceOverwrite;
        data.sourceFile = source;
        data.targetDirectory = target;
        data.normalise = static_cast<bool>(info.getProperty("SupportFullDynamics", false));

        // All settings have to be in data by now, because the new thread reads them from here on.
        extraction.startThread();

        // the job follows the archive's progress while it runs and passes a stop on
        while (extraction.isThreadRunning())
        {
            j.setProgress(extraction.getProgress(useTotal));

            if (j.shouldStop())
            {
                extraction.signalThreadShouldExit();
                // Waits without a limit because extraction lives in this stack frame and the
                // archiver may still be using it.
                extraction.waitForThreadToExit(-1);
                return juce::Result::fail("Aborted");
            }

            // Returns as soon as the thread ends, so a finished extraction is not held up by the
            // poll interval.
            extraction.waitForThreadToExit(ExtractionPollMs);
        }

        // The thread may have moved on after the last update in the loop, so its final value is
        // fetched once more.
        j.setProgress(extraction.getProgress(useTotal));

        if (!extraction.succeeded.load())
            return juce::Result::fail("RLAC extraction failed");

        if (static_cast<bool>(info.getProperty("Cleanup", false)))
        {
            // The dot is part of the prefix: for "Kit.x1", the files "Kit.x1" and "Kit.x2" are
            // deleted and "Kit2.x1" stays. Whatever follows the dot is not looked at.
            const auto stem = source.getFileNameWithoutExtension() + ".";

            for (const auto& f : source.getParentDirectory().findChildFiles(juce::File::findFiles, false, "*",
                                                                            juce::File::FollowSymlinks::no))
                if (f.getFileName().startsWith(stem))
                    f.deleteFile();
        }

        return juce::Result::ok();
    };
}

} // namespace runa::multipage::factory
