// The File object's audio, MIDI and zip methods.

#include "scripting/api/ScriptFile.h"

#include "core/util/CheckedAudioReader.h"
#include "core/util/FloatSanitizers.h"
#include "core/util/NamePool.h"
#include "core/util/Utf8.h"
#include "core/valuetree/VarTreeConversion.h"
#include "frontend/KillStateHandler.h"
#include "frontend/MainController.h"
#include "frontend/SampleManager.h"
#include "modules/core/Processor.h"
#include "modules/dsp/VariantBuffer.h"
#include "modules/midi/MidiFileReader.h"
#include "modules/sampler/AudioFileLoading.h"
#include "modules/sampler/RlacArchiver.h"
#include "scripting/api/ScriptingMessageHolder.h"
#include "scripting/interpreter/IndexedObject.h"
#include "scripting/interpreter/VarKind.h"
#include "scripting/objects/ProcessorWithScriptingContent.h"
#include "scripting/objects/WeakCallbackHolder.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <memory>
#include <vector>

namespace runa
{

// Entry size up to which ZipExtraction::run() announces an entry once, before unpacking it,
// instead of in timed parts. The default is 200 * 1024 * 1024 bytes. The test is "greater than",
// so an entry of exactly this size still counts as small. It is loaded afresh for each entry.
std::atomic<juce::int64> ScriptingObjects::ScriptFile::zipDirectReportBytes{209715200};
// Small entries are announced only while the archive holds fewer entries than this: with 499
// entries each small one is reported, with 500 none of them is. It is loaded once per archive.
std::atomic<int> ScriptingObjects::ScriptFile::zipDirectReportEntries{500};

namespace script_file_media_cpp
{
using SF = ScriptingObjects::ScriptFile;

// Unchecked downcast for the script wrappers at the end. It relies on addMediaMethods()
// registering them on a ScriptFile, so the object they are handed must be one.
SF& self(ApiClass* o)
{
    return *static_cast<SF*>(o);
}

// Null for a value that is no buffer: getObject() yields null for numbers and texts, and
// dynamic_cast passes a null pointer on.
juce::VariantBuffer* asBuffer(const juce::var& v)
{
    return dynamic_cast<juce::VariantBuffer*>(v.getObject());
}

/** The channels of script audio data: each a buffer or an array of numbers. */
struct AudioData
{
    // The vars keep the script's buffers referenced, so the raw sample pointers that
    // writeAudioFile() takes from them stay valid while it writes.
    juce::Array<juce::var> channels;
    // The common length of the channels, at least 1 once read() has returned true.
    int numSamples = 0;
    // Set as soon as one channel is an array of numbers. writeAudioFile() then copies all channels
    // into one float buffer instead of pointing at the script's buffers.
    bool holdsNumbers = false;

    // -1 marks a value that is neither a buffer nor an array. read() turns it down because it
    // demands a length above zero.
    static int lengthOf(const juce::var& channel)
    {
        if (auto* b = asBuffer(channel))
            return b->getNumSamples();

        if (auto* a = channel.getArray())
            return a->size();

        return -1;
    }

    /** False for data of no usable shape or channels of unequal length. */
    bool read(const juce::var& data)
    {
        if (asBuffer(data) != nullptr)
        {
            channels.add(data);
        }
        else if (auto* a = data.getArray(); a != nullptr && !a->isEmpty())
        {
            // The first element decides the shape: [0.1, 0.2, 0.3] is one channel of three
            // samples, [[0.1, 0.2], [0.3, 0.4]] is two channels of two. Buffers and number arrays
            // may be mixed as channels.
            if (asBuffer(a->getFirst()) != nullptr || a->getFirst().isArray())
                channels.addArray(*a);
            else
                channels.add(data);
        }
        else
        {
            return false;
        }

        numSamples = lengthOf(channels.getFirst());

        // The first channel sets the length for the rest: [[1, 2], [3]] fails at the second
        // channel because 1 differs from 2. A plain number among the channels has length -1 and
        // fails as well.
        for (const auto& c : channels)
        {
            if (lengthOf(c) != numSamples || numSamples <= 0)
                return false;

            holdsNumbers = holdsNumbers || c.isArray();
        }

        return true;
    }
};

// One shared identifier, because setProperty() compares the name of every property it sets with
// it. JUCE identifiers compare by pooled pointer, so the test costs no text comparison.
const juce::Identifier& cancelId()
{
    static const juce::Identifier id("Cancel");
    return id;
}

/** A zip progress object. The script may set Cancel on its own thread while
    the job looks at it: the flag behind the property is atomic, and the job
    reads nothing else of an object it has handed out. */
class ZipProgress : public juce::DynamicObject
{
public:
    // The flag is kept in addition to the ordinary property: the script reads Cancel back as
    // usual, while the job polls isCancelled(). Setting a false value again withdraws the request.
    void setProperty(const juce::Identifier& name, const juce::var& newValue) override
    {
        if (name == cancelId())
            cancelled.store(static_cast<bool>(newValue));

        juce::DynamicObject::setProperty(name, newValue);
    }

    bool isCancelled() const noexcept { return cancelled.load(); }

    /** Only for objects the job has not handed out (never read across threads). */
    ZipProgress* copy()
    {
        // The copy starts without an owner. The caller has to pass it to send() or put it into a
        // smart pointer.
        auto* c = new ZipProgress();

        // The qualified call bypasses the override above, so the flag is not derived from the
        // property here but carried over on its own below.
        for (const auto& nv : getProperties())
            c->juce::DynamicObject::setProperty(nv.name, nv.value);

        c->cancelled.store(cancelled.load());
        return c;
    }

private:
    std::atomic<bool> cancelled{false};
};

juce::var metadataObject(const juce::StringPairArray& values)
{
    // by index, into an indexed object: a file may hold a quarter of a
    // million keys (four per AIFF marker), each found along the list otherwise
    auto* o = new IndexedObject();
    const auto& keys = values.getAllKeys();
    const auto& texts = values.getAllValues();

    // An empty key is stored under "_", because a JUCE identifier must not be empty.
    for (int i = 0; i < keys.size(); ++i)
        o->assign(NamePool::get(keys[i].isEmpty() ? juce::String("_") : keys[i]), texts[i]);

    return juce::var(o);
}

// The size is tested before loading, so an oversized file is never pulled into memory.
// readMidiSequence() tests the limit again, as it is public and may be given bytes from elsewhere.
bool readWholeFile(const juce::File& f, juce::MemoryBlock& data)
{
    return f.existsAsFile() && f.getSize() <= static_cast<juce::int64>(SF::MaxMidiFileBytes) && f.loadFileAsData(data);
}

} // namespace script_file_media_cpp

//==============================================================================
class ScriptingObjects::ScriptFile::ZipExtraction
{
public:
    // Only stores its arguments. The archive is opened and the callback holder made in run(), and
    // so on the loading thread.
    ZipExtraction(ScriptFile& f, const juce::File& targetFolder, bool shouldOverwrite, const juce::var& callback)
        : fileObject(&f), archive(f.getFile()), target(targetFolder), overwrite(shouldOverwrite), function(callback)
    {
    }

    void run();

private:
    using ZipProgress = script_file_media_cpp::ZipProgress;

    // Takes ownership of the progress object. Without a usable callback, the local var takes a
    // reference and releases it again, which deletes an object nobody else holds. One that is
    // still held, like entryCopy in run(), survives.
    void send(ZipProgress* progress)
    {
        if (holder != nullptr && *holder)
        {
            juce::var arg(progress);
            holder->call(&arg, 1);
        }
        else
        {
            juce::var drop(progress);
        }
    }

    void setLoadingProgress(double p)
    {
        if (auto* proc = fileObject->getProcessor())
            if (auto* mc = proc->getMainController())
                mc->getSampleManager().getLoadingProgressRef().store(p);
    }

    // Keeps the File object alive until the job has finished, even if the script has dropped its
    // last reference.
    juce::ReferenceCountedObjectPtr<ScriptFile> fileObject;
    const juce::File archive, target;
    const bool overwrite;
    juce::var function;
    // Made at the start of run() and reset on each way out of it, so the script function is not
    // held longer than the extraction takes, even while the job object lives on.
    std::unique_ptr<WeakCallbackHolder> holder;
};

// Reports with a fresh object each time: Status 0 once at the start, 1 while entries are unpacked,
// 2 after the last. A failure or an abort ends with Error filled and Status still 1, and no Status
// 2 follows. The first failing entry stops the run; files unpacked before it stay on disk.
void ScriptingObjects::ScriptFile::ZipExtraction::run()
{
    juce::ZipFile zip(archive);

    holder = std::make_unique<WeakCallbackHolder>(fileObject->getScriptProcessor(), fileObject.get(), function, 1);
    holder->setThisObject(fileObject.get());
    holder->retainFunction();

    // The template of the reports. It is never handed out itself, so the job can go on reading and
    // copying it while the script works on the copies.
    std::unique_ptr<ZipProgress> base(new ZipProgress());
    base->setProperty("Status", 0);
    base->setProperty("Progress", 0.0);
    base->setProperty("TotalBytesWritten", 0);
    base->setProperty("Cancel", false);
    base->setProperty("Target", target.getFullPathName());
    base->setProperty("CurrentFile", juce::String());
    base->setProperty("Error", juce::String());

    send(base->copy());
    base->setProperty("Status", 1);

    const int numEntries = zip.getNumEntries();

    // An archive without entries needs no target: it passes here and goes straight to the final
    // report.
    if (target == juce::File() && numEntries > 0)
    {
        auto* failed = base->copy();
        failed->setProperty("Error", "No target folder");
        send(failed);
        holder = nullptr;
        return;
    }

    // A negative claimed size counts as 0, here and in "written", so it cannot pull the sums
    // backwards.
    juce::int64 total = 0;

    for (int i = 0; i < numEntries; ++i)
        total += juce::jmax<juce::int64>(0, zip.getEntry(i)->uncompressedSize);

    const bool fewEntries = numEntries < zipDirectReportEntries.load();
    juce::int64 written = 0;

    for (int i = 0; i < numEntries; ++i)
    {
        // Looked at before each entry, so an entry that has been started is finished first. The
        // script gets no closing report in this case.
        if (juce::Thread::currentThreadShouldExit())
        {
            holder = nullptr;
            return;
        }

        const auto* entry = zip.getEntry(i);
        // A name that is not well-formed UTF-8 must not reach a script string. It is reported as
        // empty, and unpackZipEntry() refuses the entry below.
        const auto name = Utf8::isWellFormed(entry->filename) ? entry->filename : juce::String();
        // Counts entries, not bytes: the third of four entries starts at 2 / 4 = 0.5. Only the
        // timed parts of a large entry work with bytes.
        const double progress = static_cast<double>(i) / numEntries;
        setLoadingProgress(progress);

        // The job holds its own reference, so it can still look at the cancel flag after the
        // script has received the object and let go of it.
        juce::ReferenceCountedObjectPtr<ZipProgress> entryCopy(base->copy());
        entryCopy->setProperty("Progress", progress);
        entryCopy->setProperty("TotalBytesWritten", written);
        entryCopy->setProperty("CurrentFile", name);

        const bool large = entry->uncompressedSize > zipDirectReportBytes.load();
        // Filled for a large entry only. Each timed part is a copy of it, since an object that was
        // sent must not be read again.
        std::unique_ptr<ZipProgress> partTemplate;

        if (!large && fewEntries)
            send(entryCopy.get());
        else if (large)
            partTemplate.reset(entryCopy->copy());

        // a large entry reports its part done every 200 ms
        auto lastReport = juce::Time::getMillisecondCounter();
        const auto onBytes = [&](juce::int64 done)
        {
            // Both counters are unsigned, so the difference stays right when the millisecond
            // counter wraps to zero.
            if (partTemplate == nullptr || juce::Time::getMillisecondCounter() - lastReport < 200)
                return;

            lastReport = juce::Time::getMillisecondCounter();
            // "done" belongs to this entry, "written" to the ones before it. With entries of 100
            // MB and 300 MB, 150 MB into the second give (150 + 100) / 400 = 0.625.
            const double p = total > 0 ? static_cast<double>(done + written) / static_cast<double>(total) : 0.0;
            setLoadingProgress(p);
            auto* part = partTemplate->copy();
            part->setProperty("Progress", p);
            send(part);
        };

        const auto error = unpackZipEntry(zip, i, target, overwrite, onBytes);
        // Grows by the claimed size, not by the bytes that reached the disk, so an existing file
        // that was kept still moves the sum on towards the total.
        written += juce::jmax<juce::int64>(0, entry->uncompressedSize);

        if (error.isNotEmpty())
        {
            auto* failed = base->copy();
            failed->setProperty("Progress", progress);
            failed->setProperty("TotalBytesWritten", written);
            failed->setProperty("CurrentFile", name);
            failed->setProperty("Error", error);
            send(failed);
            holder = nullptr;
            return;
        }

        // The flag is read once the entry is complete, so an abort leaves no half-written file
        // behind.
        if (entryCopy->isCancelled())
        {
            auto* aborted = base->copy();
            aborted->setProperty("Progress", progress);
            aborted->setProperty("TotalBytesWritten", written);
            aborted->setProperty("CurrentFile", name);
            aborted->setProperty("Cancel", true);
            aborted->setProperty("Error", "User abort");
            send(aborted);
            holder = nullptr;
            return;
        }
    }

    auto* done = base->copy();
    done->setProperty("Status", 2);
    done->setProperty("Progress", 1.0);
    done->setProperty("TotalBytesWritten", written);
    done->setProperty("CurrentFile", juce::String());
    send(done);
    holder = nullptr;
}

//==============================================================================
juce::File ScriptingObjects::ScriptFile::getZipEntryTarget(const juce::File& targetFolder,
                                                           const juce::String& entryName, bool isSymbolicLink)
{
    // the toolkit reads entry names as UTF-8 without checking them; a broken
    // one would be walked past its end
    if (isSymbolicLink || !Utf8::isWellFormed(entryName))
        return {};

    // a folder entry ends in a separator; the check sees its name without it
    auto name = entryName;

    // "samples/loops//" becomes "samples/loops", and a backslash counts as a separator as well.
    while (name.endsWithChar('/') || name.endsWithChar('\\'))
        name = name.dropLastCharacters(1);

    return rlac::RlacArchiver::getSafeTargetFile(targetFolder, name);
}

juce::String ScriptingObjects::ScriptFile::unpackZipEntry(juce::ZipFile& zip, int index, const juce::File& targetFolder,
                                                          bool overwrite,
                                                          const std::function<void(juce::int64)>& onBytesWritten)
{
    const auto* entry = zip.getEntry(index);

    if (entry == nullptr)
        return "Failed to read zip entry";

    // Tested here as well as in getZipEntryTarget(), because the refusal below quotes the name and
    // a broken one must not get into the message.
    if (!Utf8::isWellFormed(entry->filename))
        return "Refused zip entry: a name that is no UTF-8 text";

    const auto target = getZipEntryTarget(targetFolder, entry->filename, entry->isSymbolicLink);

    if (target == juce::File())
        return "Refused zip entry: " + entry->filename;

    // Overwrite plays no part for a folder entry: createDirectory() also succeeds for a folder
    // that is already there.
    if (entry->filename.endsWithChar('/') || entry->filename.endsWithChar('\\'))
        return target.createDirectory() ? juce::String() : "Failed to create folder: " + target.getFullPathName();

    const auto cannotWrite = "Failed to write to target file: " + target.getFullPathName();

    if (target.exists())
    {
        if (!overwrite)
            return {};

        // The old file has to go first, because a FileOutputStream opens an existing file at its
        // end and would append. A folder standing in the file's place is not removed; the entry
        // fails instead.
        if (target.isDirectory() || !target.deleteFile())
            return cannotWrite;
    }

    // An archive need not list a folder before the files in it, or at all, so missing parents are
    // made here.
    if (!target.getParentDirectory().createDirectory())
        return cannotWrite;

    std::unique_ptr<juce::InputStream> in(zip.createStreamForEntry(index));

    if (in == nullptr)
        return "Failed to read zip entry: " + entry->filename;

    juce::FileOutputStream out(target);

    if (out.failedToOpen())
        return cannotWrite;

    // never more than the entry claims, whatever its stream yields
    const juce::int64 size = juce::jmax<juce::int64>(0, entry->uncompressedSize);
    juce::HeapBlock<char> chunk(65536);
    juce::int64 done = 0;

    while (done < size)
    {
        // An entry of 100000 bytes is read as 65536 and then 34464. The last request shrinks to
        // the rest, so surplus data in the stream is left unread.
        const int wanted = static_cast<int>(juce::jmin<juce::int64>(65536, size - done));
        const int got = in->read(chunk.get(), wanted);

        if (got <= 0)
            break;

        if (!out.write(chunk.get(), static_cast<size_t>(got)))
            return cannotWrite;

        done += got;

        if (onBytesWritten)
            onBytesWritten(done);
    }

    // The stream buffers its writes, so an error such as a full disk may show in the status only
    // after the flush.
    out.flush();
    return out.getStatus().wasOk() ? juce::String() : cannotWrite;
}

//==============================================================================
bool ScriptingObjects::ScriptFile::writeAudioFile(const juce::var& data, double sampleRate, int bitDepth) const
{
    using namespace script_file_media_cpp;

    // The finite test has to catch a NaN rate, because the comparison NaN <= 0.0 is false.
    if (file == juce::File() || file.isDirectory() || !std::isfinite(sampleRate) || sampleRate <= 0.0)
        return false;

    AudioData audio;

    if (!audio.read(data))
        return false;

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    auto* format = formats.findFormatForFileExtension(file.getFileExtension());

    if (format == nullptr)
        return false;

    const int numChannels = audio.channels.size();
    juce::AudioBuffer<float> copied;
    // One pointer per channel, either into a script buffer or into "copied", which is the layout
    // writeFromFloatArrays() expects.
    std::vector<const float*> pointers(static_cast<size_t>(numChannels));

    // Sized before any pointer into it is taken, since a later resize could move the samples.
    if (audio.holdsNumbers)
        copied.setSize(numChannels, audio.numSamples);

    for (int c = 0; c < numChannels; ++c)
    {
        const auto& channel = audio.channels.getReference(c);

        // With buffers only, nothing is copied: the writer reads the script's samples directly.
        if (!audio.holdsNumbers)
        {
            pointers[static_cast<size_t>(c)] = asBuffer(channel)->getReadPointer();
            continue;
        }

        auto* dest = copied.getWritePointer(c);

        if (auto* b = asBuffer(channel))
        {
            juce::FloatVectorOperations::copy(dest, b->getReadPointer(), audio.numSamples);
        }
        else
        {
            const auto& numbers = *channel.getArray();

            for (int i = 0; i < audio.numSamples; ++i)
            {
                // Narrowed to float first and sanitized afterwards, so the check sees the very
                // value that is written.
                auto v = static_cast<float>(static_cast<double>(numbers.getReference(i)));
                FloatSanitizers::sanitizeFloatNumber(v);
                dest[i] = v;
            }
        }

        pointers[static_cast<size_t>(c)] = dest;
    }

    // the old file stays until the new one is complete
    juce::TemporaryFile temp(file, juce::TemporaryFile::useHiddenFile);
    // Declared after the temporary file and so destroyed before it: on an early return the stream
    // is closed by the time TemporaryFile deletes its file.
    auto out = std::make_unique<juce::FileOutputStream>(temp.getFile(), 16384);

    if (out->failedToOpen())
        return false;

    std::unique_ptr<juce::AudioFormatWriter> writer(format->createWriterFor(
        out.get(), sampleRate, static_cast<unsigned int>(numChannels), bitDepth, juce::StringPairArray(), 9));

    if (writer == nullptr)
        return false;

    // From here the writer owns the stream. With a null writer the stream stays with "out", which
    // then deletes it.
    out.release();

    if (!writer->writeFromFloatArrays(pointers.data(), numChannels, audio.numSamples))
        return false;

    // Destroying the writer completes the file's header and closes the stream. This has to come
    // before the temporary file takes the target's place.
    writer = nullptr;
    return temp.overwriteTargetFileWithTemporary();
}

juce::var ScriptingObjects::ScriptFile::loadAsAudioFile() const
{
    double rate = 0.0;
    const auto audio = loadAudioFile(file, nullptr, &rate);

    juce::Array<juce::var> channels;

    for (int c = 0; c < audio.getNumChannels(); ++c)
    {
        auto* b = new juce::VariantBuffer(audio.getNumSamples());

        if (audio.getNumSamples() > 0)
            juce::FloatVectorOperations::copy(b->getWritePointer(), audio.getReadPointer(c), audio.getNumSamples());

        channels.add(juce::var(b));
    }

    if (channels.size() == 1)
        return channels.getFirst();

    return channels;
}

juce::var ScriptingObjects::ScriptFile::loadAudioMetadata() const
{
    if (!file.existsAsFile())
        return {};

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    auto reader = CheckedAudioReader::open(formats, file);

    if (reader == nullptr)
        return {};

    auto* o = new juce::DynamicObject();
    o->setProperty("SampleRate", reader->sampleRate);
    o->setProperty("NumChannels", static_cast<int>(reader->numChannels));
    o->setProperty("NumSamples", reader->lengthInSamples);
    o->setProperty("BitDepth", static_cast<int>(reader->bitsPerSample));
    o->setProperty("Format", reader->getFormatName());
    o->setProperty("File", file.getFullPathName());
    o->setProperty("Metadata", script_file_media_cpp::metadataObject(reader->metadataValues));
    return juce::var(o);
}

// Returns null for missing, empty, oversized or unparsable bytes, so callers must test the result.
// loadAsMidiFile() puts a new sequence in its place, loadMidiMetadata() answers with void.
RunaMidiSequence::Ptr ScriptingObjects::ScriptFile::readMidiSequence(const void* data, size_t numBytes, int trackIndex)
{
    if (data == nullptr || numBytes == 0 || numBytes > MaxMidiFileBytes)
        return nullptr;

    // Reads the caller's memory without copying it, which is enough because the stream ends with
    // this call.
    juce::MemoryInputStream in(data, numBytes, false);
    juce::MidiFile midi;

    if (!MidiFileReader::read(in, midi))
        return nullptr;

    RunaMidiSequence::Ptr seq(new RunaMidiSequence());
    seq->loadFrom(midi);
    seq->setTimestampFormat(RunaMidiSequence::TimestampFormat::Ticks);

    if (juce::isPositiveAndBelow(trackIndex, seq->getNumTracks()))
        seq->setCurrentTrackIndex(trackIndex);

    return seq;
}

juce::var ScriptingObjects::ScriptFile::loadMidiMetadata() const
{
    juce::MemoryBlock data;

    if (!script_file_media_cpp::readWholeFile(file, data))
        return {};

    auto seq = readMidiSequence(data.getData(), data.getSize(), 0);
    return seq != nullptr ? seq->getTimeSignature().toJSON() : juce::var();
}

juce::var ScriptingObjects::ScriptFile::loadAsMidiFile(int trackIndex) const
{
    // The comparison is case-sensitive: "Song.MID" gives void.
    if (!file.existsAsFile() || file.getFileExtension() != ".mid")
        return {};

    juce::MemoryBlock data;
    RunaMidiSequence::Ptr seq;

    if (script_file_media_cpp::readWholeFile(file, data))
        seq = readMidiSequence(data.getData(), data.getSize(), trackIndex);

    // A ".mid" file that is too large or does not parse still yields an object with both
    // properties, taken from a new sequence, so a script can read them without a test for void.
    if (seq == nullptr)
    {
        seq = new RunaMidiSequence();
        seq->setTimestampFormat(RunaMidiSequence::TimestampFormat::Ticks);
    }

    juce::Array<juce::var> events;

    if (seq->getNumTracks() > 0)
    {
        for (const auto& e : seq->getEventList(44100.0, 120.0, RunaMidiSequence::TimestampFormat::Ticks))
        {
            auto* h = new ScriptingMessageHolder(getScriptProcessor());
            h->setEvent(e);
            events.add(juce::var(h));
        }
    }

    auto* o = new juce::DynamicObject();
    o->setProperty("TimeSignature", seq->getTimeSignature().toJSON());
    o->setProperty("Events", events);
    return juce::var(o);
}

bool ScriptingObjects::ScriptFile::writeMidiFile(const juce::var& eventList, const juce::var& timeSignature) const
{
    auto* list = eventList.getArray();

    if (list == nullptr || file == juce::File() || file.isDirectory())
        return false;

    juce::Array<RunaEvent> events;

    // Items that are no message holders are passed over, and the remaining events keep their
    // order.
    for (const auto& item : *list)
        if (auto* h = ScriptingMessageHolder::fromVar(item))
            events.add(h->getEvent());

    RunaMidiSequence::TimeSignature signature;

    if (timeSignature.isObject())
        signature.loadFromValueTree(valueTreeFromVar(timeSignature, "TimeSignature"));

    if (signature.numBars == 0.0)
        signature.numBars =
            events.isEmpty()
                ? 0.0
                : std::ceil(static_cast<double>(events.getLast().getTimeStamp()) / RunaMidiSequence::TicksPerQuarter);

    auto seq = RunaMidiSequence::createEmpty(signature);
    seq->setTimestampFormat(RunaMidiSequence::TimestampFormat::Ticks);
    seq->setEvents(events, signature.bpm, 44100.0, RunaMidiSequence::TimestampFormat::Ticks);

    const auto written = seq->writeToTempFile();

    if (!written.existsAsFile())
        return false;

    // a copy beside the target replaces it in one step; the old file stays on failure
    juce::TemporaryFile sibling(file, juce::TemporaryFile::useHiddenFile);
    // The && leaves the target untouched when the copy fails. The intermediate file is deleted on
    // either outcome.
    const bool ok = written.copyFileTo(sibling.getFile()) && sibling.overwriteTargetFileWithTemporary();
    written.deleteFile();
    return ok;
}

void ScriptingObjects::ScriptFile::extractZipFile(const juce::var& targetValue, bool overwrite,
                                                  const juce::var& callback)
{
    // Stays empty for a relative path or a value that is neither a text nor a File. The job then
    // reports the missing folder through the callback.
    juce::File target;

    if (targetValue.isString() && juce::File::isAbsolutePath(targetValue.toString()))
        target = juce::File(targetValue.toString());
    else if (auto* f = dynamic_cast<ScriptFile*>(targetValue.getObject()))
        target = f->getFile();

    auto* p = getProcessor();
    auto* mc = p != nullptr ? p->getMainController() : nullptr;

    if (mc == nullptr)
        return;

    // Shared, because the lambda may have to be copied, while a ZipExtraction cannot be: it holds
    // a unique_ptr.
    auto job = std::make_shared<ZipExtraction>(*this, target, overwrite, callback);

    mc->getKillStateHandler().killVoicesAndCall(
        p,
        [job](Processor*)
        {
            job->run();
            return SafeFunctionCall::done;
        },
        ThreadRole::SampleLoadingThread);
}

int ScriptingObjects::ScriptFile::getNumZippedItems() const
{
    if (!file.existsAsFile())
        return 0;

    // Counts all entries, those for folders included.
    juce::ZipFile zip(file);
    return zip.getNumEntries();
}

//==============================================================================
void ScriptingObjects::ScriptFile::addMediaMethods()
{
    using script_file_media_cpp::self;

    // Adapters between the script's untyped arguments and the typed methods above. Each takes the
    // object and then as many vars as the script function has parameters.
    struct W
    {
        static juce::var writeAudioFile(ApiClass* o, juce::var data, juce::var rate, juce::var depth)
        {
            return self(o).writeAudioFile(data, static_cast<double>(rate), VarKind::toInt(depth));
        }

        static juce::var loadAsAudioFile(ApiClass* o) { return self(o).loadAsAudioFile(); }
        static juce::var loadAudioMetadata(ApiClass* o) { return self(o).loadAudioMetadata(); }
        static juce::var loadMidiMetadata(ApiClass* o) { return self(o).loadMidiMetadata(); }

        static juce::var loadAsMidiFile(ApiClass* o, juce::var track)
        {
            return self(o).loadAsMidiFile(VarKind::toInt(track));
        }

        static juce::var writeMidiFile(ApiClass* o, juce::var list, juce::var signature)
        {
            return self(o).writeMidiFile(list, signature);
        }

        static juce::var extractZipFile(ApiClass* o, juce::var target, juce::var overwrite, juce::var callback)
        {
            self(o).extractZipFile(target, static_cast<bool>(overwrite), callback);
            // There is no result to return: the unpacking is handed to another thread, and its
            // outcome reaches the script through the callback.
            return juce::var::undefined();
        }

        static juce::var getNumZippedItems(ApiClass* o) { return self(o).getNumZippedItems(); }
    };

    addFunction(RUNA_API_NAME("writeAudioFile"), W::writeAudioFile);
    addFunction(RUNA_API_NAME("loadAsAudioFile"), W::loadAsAudioFile);
    addFunction(RUNA_API_NAME("loadAudioMetadata"), W::loadAudioMetadata);
    addFunction(RUNA_API_NAME("loadMidiMetadata"), W::loadMidiMetadata);
    addFunction(RUNA_API_NAME("loadAsMidiFile"), W::loadAsMidiFile);
    addFunction(RUNA_API_NAME("writeMidiFile"), W::writeMidiFile);
    addFunction(RUNA_API_NAME("extractZipFile"), W::extractZipFile);
    addFunction(RUNA_API_NAME("getNumZippedItems"), W::getNumZippedItems);
}

} // namespace runa
