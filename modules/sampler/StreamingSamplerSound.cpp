#include "modules/sampler/StreamingSamplerSound.h"

#include "core/util/CheckedAudioReader.h"

#include <cmath>
#include <cstdlib>

namespace runa
{

namespace
{

// the fade of the release start never asks for more than this
constexpr int maxReleaseFadeTime = 1 << 20;

int clampedFadeTime(const StreamingHelpers::ReleaseStartOptions& o)
{
    return juce::jlimit(0, maxReleaseFadeTime, o.releaseFadeTime);
}

/** Whether numSamples samples of numChannels channels can be had, so that a
    failing preload becomes an error instead of a broken buffer. */
bool canAllocate(juce::int64 numSamples, int numChannels, bool isFloat)
{
    const auto bytes = numSamples * numChannels * (isFloat ? 4 : 2) + 64;

    if (bytes <= 0 || bytes > (juce::int64(1) << 40))
        return false;

    auto* p = std::malloc(static_cast<size_t>(bytes));

    if (p == nullptr)
        return false;

    std::free(p);
    return true;
}

} // namespace

//==============================================================================
StreamingSamplerSound::FileAccess::FileAccess(StreamingSamplerSound& owner, StreamingSamplerSoundPool* p)
    : pool(p), sound(owner)
{
}

StreamingSamplerSound::FileAccess::~FileAccess() = default;

juce::AudioFormatManager& StreamingSamplerSound::FileAccess::getFormatManager() const
{
    auto* p = pool.get();
    return p != nullptr ? p->afm : StreamingSamplerSoundPool::getDefaultFormatManager();
}

void StreamingSamplerSound::FileAccess::setFile(const juce::String& reference)
{
    monolithInfo = nullptr;
    monolithSampleIndex = -1;
    monolithChannelIndex = -1;
    monolithFileName.clear();

    if (juce::File::isAbsolutePath(reference))
    {
        file = juce::File(reference);
        faultyFileName.clear();
        const auto ext = file.getFileExtension();
        mappable = ext.contains("wav") || ext.contains("aif");
        hashCode = file.getFullPathName().hashCode64();
    }
    else
    {
        // an unresolved reference keeps its text as identity
        file = juce::File();
        faultyFileName = reference;
        hashCode = reference.hashCode64();
    }
}

void StreamingSamplerSound::FileAccess::refreshFileInformation()
{
    sound.checkFileReference();

    if (file != juce::File() && file.existsAsFile())
    {
        faultyFileName.clear();
        const auto ext = file.getFileExtension();
        mappable = ext.equalsIgnoreCase(".wav") || ext.startsWithIgnoreCase(".aif");
        hashCode = file.getFullPathName().hashCode64();
    }
}

void StreamingSamplerSound::FileAccess::openFileHandles()
{
    const juce::ScopedWriteLock sl(fileLock);

    if (fileHandlesOpen.load())
        return;

    fileHandlesOpen = true;
    memoryReader.reset();
    normalReader.reset();

    if (monolithInfo != nullptr)
    {
        normalReader.reset(monolithInfo->createMonolithReader(monolithSampleIndex, monolithChannelIndex));
        stereo = normalReader != nullptr && normalReader->numChannels > 1;
        sampleLength = monolithInfo->getMonolithLength(monolithSampleIndex);
        return;
    }

    if (file == juce::File() || !file.existsAsFile())
    {
        sampleLength = 0;
        stereo = false;
        return;
    }

    auto& afm = getFormatManager();

    // the checked reader's length is what the file can hold: the mapped
    // section stays within it
    normalReader = CheckedAudioReader::open(afm, file);

    if (mappable && normalReader != nullptr)
    {
        if (auto* format = afm.findFormatForFileExtension(file.getFileExtension()))
            memoryReader = CheckedAudioReader::openMemoryMapped(*format, file);

        if (memoryReader != nullptr)
        {
            const auto start = static_cast<juce::int64>(sound.sampleStart.load());
            const auto length = juce::jmin(memoryReader->lengthInSamples, normalReader->lengthInSamples);
            const auto end = juce::jmin(length, juce::jmax(start, static_cast<juce::int64>(sound.sampleEnd.load())));
            memoryReader->mapSectionOfFile({start, juce::jmax(start, end)});
            sampleLength = static_cast<int>(juce::jmax<juce::int64>(0, memoryReader->getMappedSection().getLength()));
            stereo = memoryReader->numChannels > 1;
        }
    }

    if (normalReader != nullptr)
    {
        sampleLength = static_cast<int>(juce::jlimit<juce::int64>(0, largestInt, normalReader->lengthInSamples));
        stereo = normalReader->numChannels > 1;
    }
    else
    {
        sampleLength = 0;
        stereo = false;
    }

    if (auto* p = pool.get())
    {
        p->increaseNumOpenFileHandles();
        countedInPool = true;
    }
}

void StreamingSamplerSound::FileAccess::closeFileHandles(bool notifyPool)
{
    // monolith readers stay while the sound lives
    if (monolithInfo != nullptr || voiceCount.load() > 0)
        return;

    const juce::ScopedWriteLock sl(fileLock);

    if (!fileHandlesOpen.exchange(false))
        return;

    memoryReader.reset();
    normalReader.reset();

    if (auto* p = pool.get(); notifyPool && p != nullptr && countedInPool)
        p->decreaseNumOpenFileHandles();

    countedInPool = false;
}

juce::AudioFormatReader* StreamingSamplerSound::FileAccess::getReader()
{
    openFileHandles();

    if (memoryReader != nullptr)
        return memoryReader.get();

    return normalReader.get();
}

void StreamingSamplerSound::FileAccess::readFromDisk(rlac::RlacSampleBuffer& buffer, int destStart, int numSamples,
                                                     int position, bool useMemoryMapped)
{
    numSamples = juce::jmin(numSamples, buffer.getNumSamples() - destStart);

    if (numSamples <= 0 || destStart < 0)
        return;

    if (reversed.load())
    {
        const auto fromEnd = static_cast<juce::int64>(sound.sampleEnd.load()) - numSamples - position;
        position = static_cast<int>(juce::jlimit<juce::int64>(std::numeric_limits<int>::min(), largestInt, fromEnd));
    }

    buffer.clear(destStart, numSamples);

    const auto read = [&]
    {
        if (buffer.isFloatingPoint() && monolithInfo == nullptr)
        {
            const juce::Range<juce::int64> range(position, static_cast<juce::int64>(position) + numSamples);
            bool ok = false;

            if (useMemoryMapped && memoryReader != nullptr && memoryReader->getMappedSection().contains(range))
                ok = memoryReader->read(&buffer.getFloatBuffer(), destStart, numSamples, position, true, true);

            // other formats and ranges outside the mapped section come from
            // the plain reader
            if (!ok && normalReader != nullptr)
                ok = normalReader->read(&buffer.getFloatBuffer(), destStart, numSamples, position, true, true);

            return ok;
        }

        if (auto* sub = dynamic_cast<rlac::RlacSubSectionReader*>(normalReader.get()))
        {
            const juce::ScopedLock readerLock(monolithInfo->getReaderLock(monolithChannelIndex, monolithSampleIndex));
            buffer.setMonoMirror(buffer.getNumChannels() == 1 || sub->numChannels < 2);
            return sub->readIntoSampleBuffer(buffer, destStart, numSamples, position);
        }

        return false;
    };

    bool done = false;
    bool wasOpen = false;

    {
        const juce::ScopedReadLock sl(fileLock);
        wasOpen = fileHandlesOpen.load();

        if (wasOpen)
            done = read();
    }

    // closed files (the last voice of the sound may close them on another
    // thread at any time) are opened and read under one lock, so that no
    // close comes between
    if (!wasOpen)
    {
        const juce::ScopedWriteLock sl(fileLock);
        openFileHandles();
        done = read();
    }

    if (!done)
        buffer.clear(destStart, numSamples);

    if (reversed.load())
        buffer.reverse(destStart, numSamples);
}

juce::AudioFormatReader* StreamingSamplerSound::FileAccess::createReaderForPreview() const
{
    if (monolithInfo != nullptr)
        return monolithInfo->createFallbackReader(monolithSampleIndex, monolithChannelIndex);

    if (file == juce::File() || !file.existsAsFile())
        return nullptr;

    return CheckedAudioReader::open(getFormatManager(), file).release();
}

juce::AudioFormatWriter*
StreamingSamplerSound::FileAccess::createWriterWithSameFormat(juce::FileOutputStream* out) const
{
    std::unique_ptr<juce::FileOutputStream> stream(out);

    if (monolithInfo != nullptr)
        return nullptr;

    std::unique_ptr<juce::AudioFormatReader> reader(createReaderForPreview());

    if (reader == nullptr)
        return nullptr;

    auto& afm = getFormatManager();
    const auto ext = file.getFileExtension();

    for (int i = 0; i < afm.getNumKnownFormats(); ++i)
    {
        auto* format = afm.getKnownFormat(i);

        if (!format->getFileExtensions().contains(ext))
            continue;

        if (auto* w = format->createWriterFor(stream.get(), reader->sampleRate, reader->numChannels,
                                              static_cast<int>(reader->bitsPerSample), reader->metadataValues, 0))
        {
            stream.release();
            return w;
        }

        return nullptr;
    }

    return nullptr;
}

void StreamingSamplerSound::FileAccess::wakeSound()
{
    const juce::ScopedReadLock sl(fileLock);

    if (mappable && memoryReader != nullptr && !memoryReader->getMappedSection().isEmpty())
        memoryReader->touchSample(juce::jmax(memoryReader->getMappedSection().getStart(),
                                             static_cast<juce::int64>(sound.sampleStart.load())));
}

void StreamingSamplerSound::FileAccess::decreaseVoiceCount() noexcept
{
    auto n = voiceCount.load();

    while (n > 0 && !voiceCount.compare_exchange_weak(n, n - 1))
    {
    }
}

//==============================================================================
StreamingSamplerSound::StreamingSamplerSound(const juce::String& fileReference, StreamingSamplerSoundPool* p)
    : fileAccess(*this, p)
{
    fileAccess.setFile(fileReference);
}

StreamingSamplerSound::StreamingSamplerSound(RlacMonolithInfo::Ptr info, int channelIndex, int sampleIndex)
    : fileAccess(*this, nullptr), preloadBuffer(false, 2, 0)
{
    fileAccess.monolithInfo = info;
    fileAccess.monolithChannelIndex = channelIndex;
    fileAccess.monolithSampleIndex = sampleIndex;
    fileAccess.missing = sampleIndex == -1 || info == nullptr;

    if (info != nullptr && sampleIndex != -1)
        fileAccess.monolithFileName = info->getFileName(channelIndex, sampleIndex);

    fileAccess.hashCode = fileAccess.monolithFileName.hashCode64();

    // a sample the monolith lacks, or whose part file is missing, is empty
    const auto markEmpty = [this]
    {
        fileAccess.missing = true;
        fileAccess.sampleLength = 0;
        sampleEnd = 0;
        loopEnd = 0;
    };

    if (info == nullptr || fileAccess.missing.load())
    {
        markEmpty();
        return;
    }

    // the sample's readers stay open for the sound's life
    fileAccess.openFileHandles();

    if (fileAccess.normalReader == nullptr)
    {
        markEmpty();
        return;
    }

    sampleRate = info->getMonolithSampleRate(sampleIndex);
    sampleEnd = fileAccess.sampleLength.load();
    loopEnd = fileAccess.sampleLength.load();
    preloadBuffer = rlac::RlacSampleBuffer(false, getNumSourceChannels(), 0);
}

StreamingSamplerSound::~StreamingSamplerSound()
{
    fileAccess.voiceCount = 0;
    fileAccess.closeFileHandles(true);
    masterReference.clear();
}

juce::CriticalSection& StreamingSamplerSound::getSharingLock()
{
    static juce::CriticalSection sharingLock;
    return sharingLock;
}

bool StreamingSamplerSound::appliesToNote(int midiNote)
{
    return juce::isPositiveAndBelow(midiNote, 128) && midiNotes[static_cast<size_t>(midiNote)];
}

juce::String StreamingSamplerSound::getFileName(bool fullPath) const
{
    if (isMonolithic())
        return fileAccess.monolithFileName;

    if (fileAccess.faultyFileName.isNotEmpty())
        return fullPath ? fileAccess.faultyFileName : fileAccess.faultyFileName.fromLastOccurrenceOf("/", false, false);

    return fullPath ? fileAccess.file.getFullPathName() : fileAccess.file.getFileName();
}

void StreamingSamplerSound::checkFileReference()
{
    // a monolith sample's mark never changes here
    if (isMonolithic() || !fileAccess.missing.load())
        return;

    const auto& file = fileAccess.file;
    const bool exists = file != juce::File() && file.existsAsFile();
    fileAccess.missing = !exists;

    if (exists)
        readHeader();
}

void StreamingSamplerSound::readHeader()
{
    std::unique_ptr<juce::AudioFormatReader> reader(createAudioReader());

    if (reader == nullptr)
        return;

    const auto length = static_cast<int>(juce::jlimit<juce::int64>(0, largestInt, reader->lengthInSamples));

    fileAccess.sampleLength = length;
    sampleRate = reader->sampleRate;
    fileAccess.stereo = reader->numChannels > 1;

    if (sampleEnd.load() == largestInt)
        sampleEnd = length;

    if (loopEnd.load() == largestInt)
        loopEnd = length;
}

void StreamingSamplerSound::replaceFileReference(const juce::String& reference)
{
    fileAccess.closeFileHandles(true);
    fileAccess.setFile(reference);

    if (isMissing())
        return;

    fileAccess.openFileHandles();
    auto* reader = fileAccess.getReader();

    if (reader == nullptr)
        throw LoadingError{getFileName(true), "Error at normal reading"};

    sampleRate = reader->sampleRate;
    setPreloadSize(8192, true);
    fileAccess.closeFileHandles(true);
}

juce::String StreamingSamplerSound::getSampleStateAsText() const
{
    if (isMissing())
        return isPurged() ? "Purged+Missing" : "Missing";

    return isPurged() ? "Purged" : "Normal";
}

void StreamingSamplerSound::setReversed(bool shouldBeReversed)
{
    if (fileAccess.reversed.exchange(shouldBeReversed) == shouldBeReversed)
        return;

    setPreloadSize(preloadSize.load(), true);
    loopChanged();
}

void StreamingSamplerSound::setDelayPreloadInitialisation(bool shouldDelay)
{
    if (delayPreloadInitialisation.exchange(shouldDelay) == shouldDelay)
        return;

    if (!shouldDelay)
    {
        loopChanged();
        setPreloadSize(preloadSize.load(), true);
    }
}

int StreamingSamplerSound::getBitDepth() const
{
    std::unique_ptr<juce::AudioFormatReader> reader(createAudioReader());
    return reader != nullptr ? static_cast<int>(reader->bitsPerSample) : -1;
}

double StreamingSamplerSound::getPitchFactor(int noteToPlay, int rootNote)
{
    return std::pow(2.0, static_cast<double>(noteToPlay - rootNote) / 12.0);
}

void StreamingSamplerSound::setBasicMappingData(const StreamingHelpers::MappingData& data)
{
    rootNote = data.rootNote;
    midiNotes.reset();

    for (int i = 0; i < data.highKey - data.lowKey + 1; ++i)
        if (juce::isPositiveAndBelow(data.lowKey + i, 128))
            midiNotes.set(static_cast<size_t>(data.lowKey + i));

    for (int i = 0; i < data.highVelocity - data.lowVelocity + 1; ++i)
        if (juce::isPositiveAndBelow(data.lowVelocity + i, 128))
            velocityRange.set(static_cast<size_t>(data.lowVelocity + i));
}

juce::AudioFormatReader* StreamingSamplerSound::createAudioReader() const
{
    return fileAccess.createReaderForPreview();
}

float StreamingSamplerSound::getPeakLevel()
{
    const juce::ScopedLock sl(peakLock);

    if (peak >= 0.0f)
        return peak;

    std::unique_ptr<juce::AudioFormatReader> reader(createAudioReader());

    if (reader == nullptr)
        return 0.0f;

    const auto start = static_cast<juce::int64>(getSampleStart());
    const auto end = juce::jmin(static_cast<juce::int64>(getSampleEnd()), reader->lengthInSamples);

    if (end <= start)
    {
        peak = 0.0f;
        return peak;
    }

    juce::Range<float> levels[2];
    reader->readMaxLevels(start, end - start, levels, juce::jmin(2, static_cast<int>(reader->numChannels)));

    float p = 0.0f;

    for (int c = 0; c < juce::jmin(2, static_cast<int>(reader->numChannels)); ++c)
        p = juce::jmax(p, std::abs(levels[c].getStart()), std::abs(levels[c].getEnd()));

    peak = std::isfinite(p) ? p : 0.0f;
    return peak;
}

bool StreamingSamplerSound::replaceAudioFile(const juce::AudioSampleBuffer& b)
{
    if (b.getNumChannels() != (isStereo() ? 2 : 1))
        return false;

    juce::File target;

    if (isMonolithic())
        target = juce::File::isAbsolutePath(fileAccess.monolithFileName) ? juce::File(fileAccess.monolithFileName)
                                                                         : juce::File();
    else if (fileAccess.faultyFileName.isNotEmpty() && juce::File::isAbsolutePath(fileAccess.faultyFileName))
        target = juce::File(fileAccess.faultyFileName);
    else
        target = fileAccess.file;

    if (target == juce::File() || isMonolithic())
        return false;

    juce::TemporaryFile temp(target);
    auto out = std::make_unique<juce::FileOutputStream>(temp.getFile(), 16384);

    if (out->failedToOpen())
        return false;

    std::unique_ptr<juce::AudioFormatWriter> writer(fileAccess.createWriterWithSameFormat(out.release()));

    if (writer == nullptr)
        return false;

    if (!writer->writeFromAudioSampleBuffer(b, 0, b.getNumSamples()) || !writer->flush())
        return false;

    writer.reset();
    fileAccess.closeFileHandles(true);
    return temp.overwriteTargetFileWithTemporary();
}

//==============================================================================
void StreamingSamplerSound::setPreloadSize(int newSize, bool forceReload)
{
    if (delayPreloadInitialisation.load())
    {
        preloadSize = newSize;
        return;
    }

    if (!forceReload && (newSize == preloadSize.load() || (newSize == -1 && entireSampleLoaded.load())))
        return;

    const juce::ScopedLock sl(lock);

    if (isMissing() || isPurged() || newSize == 0)
    {
        preloadSize = 0;
        internalPreloadSize = 0;
        entireSampleLoaded = false;
        preloadBuffer = rlac::RlacSampleBuffer(isFloatStorage(), getNumSourceChannels(), 0);
        return;
    }

    preloadSize = newSize;

    if (sampleEnd.load() == largestInt)
    {
        fileAccess.openFileHandles();
        sampleEnd = fileAccess.sampleLength.load();
        clampLoopToSample(false);
    }

    const int length = getSampleLength();

    // in 64 bits: a start modulation may be as large as an int
    const auto asked = static_cast<juce::int64>(newSize) + sampleStartModulation.load();
    int wanted = static_cast<int>(juce::jmin<juce::int64>(asked, largestInt));

    if (newSize == -1 || length < asked)
    {
        entireSampleLoaded = true;
        wanted = length;
    }
    else
    {
        entireSampleLoaded = false;
    }

    const int internalSize = juce::jmax(minimumPreloadSize, newSize, wanted);
    internalPreloadSize = internalSize;

    fileAccess.openFileHandles();
    const bool reversed = isReversed();
    const int readStart = reversed ? 0 : sampleStart.load();

    if (!canAllocate(internalSize, getNumSourceChannels(), isFloatStorage()))
    {
        preloadBuffer = rlac::RlacSampleBuffer(isFloatStorage(), getNumSourceChannels(), 0);
        internalPreloadSize = 0;
        entireSampleLoaded = false;
        throw LoadingError{getFileName(false), "Preload error (max memory exceeded)."};
    }

    preloadBuffer = rlac::RlacSampleBuffer(isFloatStorage(), getNumSourceChannels(), internalSize);

    if (preloadBuffer.getNumSamples() == 0)
        return;

    preloadBuffer.clear();
    preloadBuffer.prepareGainMaps(readStart);

    if (sampleRate.load() <= 0.0)
    {
        if (auto* reader = fileAccess.getReader())
        {
            sampleRate = reader->sampleRate;
            sampleEnd = static_cast<int>(juce::jmin<juce::int64>(sampleEnd.load(), reader->lengthInSamples));
            clampLoopToSample(false);
        }
    }

    const int ss = sampleStart.load(), se = sampleEnd.load();
    const int ls = loopStart.load(), le = juce::jmin(loopEnd.load(), se);
    const int loopLength = le - ls;
    const int bufferLength = preloadBuffer.getNumSamples();
    const bool loopEndInside =
        reversed ? (se - ls < internalSize) : (le - ss < internalSize && releaseStart.load() == 0);

    if (loopEnabled.load() && loopLength > 0 && loopEndInside)
    {
        // the sample up to the loop end, then as many loop copies as fit
        const int head = reversed ? se - ls : le - ss;
        const int copyFrom = reversed ? (se - ls) - loopLength : ls - ss;

        fileAccess.readFromDisk(preloadBuffer, 0, head, readStart, true);

        if (!preloadBuffer.isFloatingPoint())
            preloadBuffer.bakeGainRanges(false);

        for (int pos = head; pos < bufferLength && copyFrom >= 0;)
        {
            const int n = juce::jmin(loopLength, bufferLength - pos);
            preloadBuffer.copyFrom(preloadBuffer, pos, copyFrom, n);
            pos += n;
        }

        preloadHasLoopCopies = true;
    }
    else
    {
        const int n = juce::jmin(internalSize, length);

        if (n > 0)
            fileAccess.readFromDisk(preloadBuffer, 0, n, readStart, true);

        preloadHasLoopCopies = false;
    }

    createCrossfadeBuffer();
    rebuildReleaseStartCache();
    applyCrossfadeToPreloadBuffer();
}

bool StreamingSamplerSound::preloadSample(int size, juce::String& errorMessage)
{
    try
    {
        setPreloadSize(hasActiveState() ? size : 0, true);
        fileAccess.closeFileHandles(true);
        return true;
    }
    catch (const LoadingError& e)
    {
        errorMessage = "Error loading sample " + e.fileName + ": " + e.errorDescription;
        return false;
    }
}

juce::int64 StreamingSamplerSound::getActualPreloadSize() const
{
    if (isMissing() || isPurged())
        return 0;

    const juce::ScopedLock sl(lock);
    juce::int64 samples = static_cast<juce::int64>(internalPreloadSize.load()) * preloadBuffer.getNumChannels();

    if (crossfadeBuffer != nullptr)
        samples += static_cast<juce::int64>(crossfadeBuffer->getNumSamples()) * crossfadeBuffer->getNumChannels();

    return samples * (isMonolithic() ? 2 : 4);
}

bool StreamingSamplerSound::hasEnoughSamplesForBlock(int position) const noexcept
{
    return (loopEnabled.load() && getLoopLength() > 0) || position < getSampleLength();
}

//==============================================================================
void StreamingSamplerSound::setSampleStart(int start)
{
    // nothing lies before the file's first sample
    start = juce::jmax(0, start);

    if (start == sampleStart.load() || (isLoopEnabled() && start > loopStart.load()))
        return;

    sampleStart = start;
    lengthChanged();

    const int ls = loopStart.load();

    if (start <= ls && ls < static_cast<juce::int64>(start) + preloadBuffer.getNumSamples())
        loopChanged();
}

void StreamingSamplerSound::setSampleEnd(int end)
{
    end = juce::jmax(0, end);

    if (end == sampleEnd.load() || (isLoopEnabled() && loopEnd.load() > end))
        return;

    sampleEnd = end;
    lengthChanged();

    if (isLoopEnabled())
        loopChanged();
}

void StreamingSamplerSound::setSampleStartModulation(int maxOffset)
{
    maxOffset = juce::jmax(0, maxOffset);

    {
        const juce::ScopedLock sl(lock);

        if (sampleStartModulation.exchange(maxOffset) == maxOffset)
            return;
    }

    lengthChanged();
}

int StreamingSamplerSound::getSampleLength() const noexcept
{
    // a missing sound has nothing to play
    if (isMissing())
        return 0;

    // a range longer than any int (a start far below 0) holds no sample
    const auto length = static_cast<juce::int64>(sampleEnd.load()) - sampleStart.load();
    return length > 0 && length <= largestInt ? static_cast<int>(length) : 0;
}

void StreamingSamplerSound::setLoopEnabled(bool shouldBeEnabled)
{
    if (shouldBeEnabled == loopEnabled.load())
        return;

    loopEnabled = shouldBeEnabled;

    if (shouldBeEnabled)
    {
        if (loopStart.load() < sampleStart.load())
            loopStart = sampleStart.load();
        else if (loopEnd.load() > sampleEnd.load())
            loopEnd = sampleEnd.load();
    }

    loopChanged();
}

void StreamingSamplerSound::setLoopStart(int start)
{
    start = juce::jmax(start, sampleStart.load());

    if (loopStart.exchange(start) != start)
        loopChanged();
}

void StreamingSamplerSound::setLoopEnd(int end)
{
    // a loop end before the loop start collapses to it
    end = juce::jmax(loopStart.load(), juce::jmin(end, sampleEnd.load()));

    if (loopEnd.exchange(end) != end)
        loopChanged();
}

void StreamingSamplerSound::setLoopCrossfade(int length)
{
    length = juce::jmax(0, length);

    if (crossfadeLength.exchange(length) != length)
        loopChanged();
}

void StreamingSamplerSound::setCrossfadeGamma(float gamma)
{
    if (crossfadeGamma.exchange(gamma) != gamma && crossfadeLength.load() > 0)
        loopChanged();
}

int StreamingSamplerSound::getLoopStart(bool forReversed) const noexcept
{
    const int end = sampleEnd.load();
    return forReversed ? end - juce::jmin(loopEnd.load(), end) : loopStart.load();
}

int StreamingSamplerSound::getLoopEnd(bool forReversed) const noexcept
{
    // a loop never plays past the sample end
    const int end = sampleEnd.load();
    return forReversed ? end - loopStart.load() : juce::jmin(loopEnd.load(), end);
}

int StreamingSamplerSound::getLoopLength() const noexcept
{
    return juce::jmax(0, getLoopEnd() - loopStart.load());
}

void StreamingSamplerSound::lengthChanged()
{
    const juce::ScopedLock sl(lock);

    if (sampleEnd.load() != largestInt)
        setPreloadSize(preloadSize.load(), true);
}

void StreamingSamplerSound::loopChanged()
{
    if (delayPreloadInitialisation.load())
        return;

    const juce::ScopedLock sl(lock);

    if (sampleEnd.load() == largestInt && loopEnabled.load())
    {
        fileAccess.openFileHandles();
        sampleEnd = fileAccess.sampleLength.load();
    }

    clampLoopToSample(false);
    calculateCrossfadeArea();

    const bool reversed = isReversed();
    const int ss = sampleStart.load(), se = sampleEnd.load(), ls = loopStart.load(), le = loopEnd.load();
    const int preloadSamples = preloadBuffer.getNumSamples();

    if (loopEnabled.load())
    {
        const bool preloadCoversLoop = reversed ? se - ls <= preloadSamples : le - ss <= preloadSamples;

        if (preloadCoversLoop && preloadSamples > 0)
        {
            smallLoopBuffer.reset();
            setPreloadSize(preloadSize.load(), true);
        }
        else if (le - ls >= smallLoopLimit)
        {
            smallLoopBuffer.reset();
        }
        else
        {
            fileAccess.openFileHandles();
            smallLoopBuffer =
                std::make_unique<rlac::RlacSampleBuffer>(isFloatStorage(), getNumSourceChannels(), le - ls);
            fileAccess.readFromDisk(*smallLoopBuffer, 0, le - ls, reversed ? se - le : ls, true);

            if (!smallLoopBuffer->isFloatingPoint())
                smallLoopBuffer->bakeGainRanges(false);

            fileAccess.closeFileHandles(true);
        }

        if (crossfadeLength.load() != 0)
        {
            createCrossfadeBuffer();
            applyCrossfadeToPreloadBuffer();
        }
    }
    else if (se - ls < internalPreloadSize.load())
    {
        smallLoopBuffer.reset();
        setPreloadSize(preloadSize.load(), true);
    }
}

void StreamingSamplerSound::clampLoopToSample(bool withFileLength)
{
    int end = sampleEnd.load();

    // a map may claim more than the file holds
    if (withFileLength)
        end = juce::jmin(end, fileAccess.sampleLength.load());

    // an empty sample (its start past its end) keeps its loop at the end
    end = juce::jmax(0, end);
    const int start = juce::jlimit(0, end, sampleStart.load());
    loopStart = juce::jlimit(start, end, loopStart.load());

    // a loop end before the loop start collapses to it
    loopEnd = juce::jlimit(loopStart.load(), end, loopEnd.load());
}

void StreamingSamplerSound::calculateCrossfadeArea()
{
    // in 64 bits: loop points set since the last clamp may lie anywhere
    const juce::int64 e = getLoopEnd(isReversed());
    const juce::int64 s = getLoopStart(isReversed());
    auto start = e - crossfadeLength.load();
    auto end = juce::jmax(start, e);

    // the crossfade never needs material before the file's first sample
    if (end - start > s)
    {
        start = e - s;
        end = juce::jmax(end, start);
    }

    const auto toInt = [](juce::int64 v)
    { return static_cast<int>(juce::jlimit<juce::int64>(std::numeric_limits<int>::min(), largestInt, v)); };
    crossfadeStart = toInt(start);
    crossfadeEnd = toInt(end);
}

void StreamingSamplerSound::createCrossfadeBuffer()
{
    // a missing sound has nothing to fade; otherwise the file's own length
    // bounds the loop before the crossfade is sized
    const bool fromFile = loopEnabled.load() && !isMissing() && crossfadeLength.load() > 0;

    if (fromFile)
    {
        fileAccess.openFileHandles();
        clampLoopToSample(true);
    }

    calculateCrossfadeArea();

    const int n = crossfadeEnd.load() - crossfadeStart.load();
    const bool reversed = isReversed();
    const int se = sampleEnd.load(), ls = loopStart.load(), le = loopEnd.load();
    const int fadeOutFrom = reversed ? (se - ls) - n : le - n;
    const int fadeInFrom = reversed ? (se - le) - n : ls - n;

    if (fadeInFrom < 0 || n <= 0 || !fromFile)
    {
        crossfadeBuffer.reset();

        if (fromFile)
            fileAccess.closeFileHandles(true);

        return;
    }

    const float gamma = juce::jlimit(1.0f / 32.0f, 32.0f, crossfadeGamma.load());
    auto fadeIn = std::make_unique<rlac::RlacSampleBuffer>(isFloatStorage(), 2, n);
    rlac::RlacSampleBuffer fadeOut(isFloatStorage(), 2, n);

    const auto ramp = [&](rlac::RlacSampleBuffer& b, int from, float startGain, float endGain)
    {
        fileAccess.readFromDisk(b, 0, n, from, false);

        if (!b.isFloatingPoint())
            b.bakeGainRanges(false);

        for (int c = 0; c < 2; ++c)
            b.applyGammaRamp(c, 0, n, startGain, endGain, gamma);
    };

    ramp(*fadeIn, fadeInFrom, 0.0f, 1.0f);
    ramp(fadeOut, fadeOutFrom, 1.0f, 0.0f);
    fadeIn->addFrom(fadeOut, 0, 0, n);
    crossfadeBuffer = std::move(fadeIn);

    fileAccess.closeFileHandles(true);
}

void StreamingSamplerSound::applyCrossfadeToPreloadBuffer()
{
    const int n = crossfadeEnd.load() - crossfadeStart.load();

    if (n <= 0 || crossfadeBuffer == nullptr || !loopEnabled.load())
        return;

    const bool reversed = isReversed();
    const int ss = sampleStart.load(), se = sampleEnd.load(), ls = loopStart.load(), le = loopEnd.load();
    const int loopLength = le - ls;
    const int preloadSamples = preloadBuffer.getNumSamples();
    int b = reversed ? (se - ls) - n : le - n - ss;

    if (b < preloadSamples && releaseStart.load() == 0 && loopLength > 0)
    {
        if (!preloadBuffer.isFloatingPoint())
            preloadBuffer.bakeGainRanges(false);

        // every loop copy in the preload ends with the crossfade
        while (b < preloadSamples)
        {
            const int skip = juce::jmax(0, -b);
            const int count =
                juce::jmin(crossfadeBuffer->getNumSamples() - skip, preloadSamples - (b + skip), n - skip);

            if (count > 0)
                preloadBuffer.copyFrom(*crossfadeBuffer, b + skip, skip, count);

            b += loopLength;
        }
    }

    if (smallLoopBuffer != nullptr)
    {
        const int m = juce::jmin(smallLoopBuffer->getNumSamples(), crossfadeBuffer->getNumSamples());
        smallLoopBuffer->copyFrom(*crossfadeBuffer, smallLoopBuffer->getNumSamples() - m,
                                  crossfadeBuffer->getNumSamples() - m, m);
    }
}

//==============================================================================
void StreamingSamplerSound::fillSampleBuffer(rlac::RlacSampleBuffer& buffer, int samplesToCopy, int position,
                                             int releaseMode)
{
    const juce::ScopedLock sl(lock);
    fillWithLoop(buffer, samplesToCopy, position, releaseMode, true);
}

void StreamingSamplerSound::fillFromMemory(rlac::RlacSampleBuffer& buffer, int samplesToCopy, int position,
                                           int releaseMode) const
{
    fillWithLoop(buffer, samplesToCopy, position, releaseMode, false);
}

void StreamingSamplerSound::fillWithLoop(rlac::RlacSampleBuffer& buffer, int samplesToCopy, int position,
                                         int releaseMode, bool fromDisk) const
{
    samplesToCopy = juce::jmin(samplesToCopy, buffer.getNumSamples());

    if (samplesToCopy <= 0)
        return;

    if (samplesToCopy == buffer.getNumSamples())
        buffer.clearGainRanges(0, samplesToCopy);

    if (fileAccess.getVoiceCount() <= 0 && !entireSampleLoaded.load())
        return;

    const bool reversed = isReversed();

    // the file position in 64 bits: a read near the largest int cannot wrap
    const auto start = static_cast<juce::int64>(position) + (reversed ? 0 : sampleStart.load());
    const int s = getLoopStart(reversed), e = getLoopEnd(reversed);
    const int loopLength = loopEnd.load() - loopStart.load();
    const bool crossesLoopEnd = start + samplesToCopy > e && releaseMode == 0;
    const bool wraps = loopEnabled.load() && loopLength > 0 && crossesLoopEnd;

    // no sample lies beyond the int range
    if (start < std::numeric_limits<int>::min() || (!wraps && start + samplesToCopy > largestInt))
    {
        buffer.clear(0, samplesToCopy);
        return;
    }

    if (wraps)
    {
        const int rem = static_cast<int>((start - s) % loopLength);
        const int wrapped = s + rem;
        const int toLoopEnd = loopLength - rem;

        if (smallLoopBuffer != nullptr)
        {
            int done = 0;

            if (rem < 0)
            {
                done = static_cast<int>(juce::jmin<juce::int64>(s - start, samplesToCopy));
                fillInternal(buffer, done, static_cast<int>(start), releaseMode, 0, fromDisk);
            }
            else
            {
                done = juce::jmin(toLoopEnd, samplesToCopy);
                copyFromLoopBuffer(buffer, 0, rem, done);
            }

            while (samplesToCopy - done > loopLength)
            {
                copyFromLoopBuffer(buffer, done, 0, loopLength);
                done += loopLength;
            }

            if (samplesToCopy > done)
                copyFromLoopBuffer(buffer, done, 0, samplesToCopy - done);

            return;
        }

        if (loopLength < samplesToCopy)
        {
            int done = toLoopEnd;
            fillInternal(buffer, toLoopEnd, rem < 0 ? static_cast<int>(start) : wrapped, releaseMode, 0, fromDisk);

            while (samplesToCopy - done > loopLength)
            {
                fillInternal(buffer, loopLength, s, releaseMode, done, fromDisk);
                done += loopLength;
            }

            if (samplesToCopy > done)
                fillInternal(buffer, samplesToCopy - done, s, releaseMode, done, fromDisk);

            return;
        }

        if (toLoopEnd > samplesToCopy)
        {
            fillInternal(buffer, samplesToCopy, wrapped, releaseMode, 0, fromDisk);
        }
        else
        {
            fillInternal(buffer, toLoopEnd, wrapped, releaseMode, 0, fromDisk);
            fillInternal(buffer, samplesToCopy - toLoopEnd, s, releaseMode, toLoopEnd, fromDisk);
        }

        return;
    }

    int count = samplesToCopy;
    position = static_cast<int>(start);

    if (releaseMode == 1)
    {
        // nothing past the end of the sample in the release
        const int end = reversed ? getSampleLength() : sampleEnd.load();
        count = static_cast<int>(juce::jlimit<juce::int64>(0, samplesToCopy, static_cast<juce::int64>(end) - start));
        buffer.clear(count, samplesToCopy - count);
    }

    fillInternal(buffer, count, position, releaseMode, 0, fromDisk);
}

void StreamingSamplerSound::fillInternal(rlac::RlacSampleBuffer& buffer, int count, int position, int releaseMode,
                                         int destOffset, bool fromDisk) const
{
    if (count <= 0)
        return;

    const int xStart = crossfadeStart.load(), xEnd = crossfadeEnd.load();

    // the release reads the file itself: its preload has no crossfade copies
    if (loopEnabled.load() && xEnd > xStart && xStart < static_cast<juce::int64>(position) + count && position < xEnd &&
        releaseMode == 0)
    {
        const int pre = static_cast<int>(juce::jmax<juce::int64>(0, static_cast<juce::int64>(xStart) - position));
        fillInternal(buffer, pre, position, releaseMode, destOffset, fromDisk);

        const int k = juce::jmin(xEnd - xStart, count - pre);
        int h = 0;

        if (k > 0 && crossfadeBuffer != nullptr)
        {
            const int offset = juce::jmax(0, position - xStart);
            h = juce::jmin(crossfadeBuffer->getNumSamples() - offset, k);

            if (h > 0)
                buffer.copyFrom(*crossfadeBuffer, destOffset + pre, offset, h);
        }

        // what follows the crossfade end is ordinary material
        const int after = count - pre - juce::jmax(0, h);

        if (after > 0)
            fillInternal(buffer, after, position + pre + juce::jmax(0, h), releaseMode,
                         destOffset + pre + juce::jmax(0, h), fromDisk);

        return;
    }

    const bool reversed = isReversed();
    const auto relative =
        reversed ? static_cast<juce::int64>(position) : static_cast<juce::int64>(position) - sampleStart.load();
    const int preloadSamples = preloadBuffer.getNumSamples();
    bool inPreload = relative >= 0 && relative + count <= preloadSamples;

    // past the loop end the preload may hold loop copies instead of the file
    if (inPreload && preloadHasLoopCopies.load())
    {
        const int loopEndInPreload = reversed ? getLoopEnd(true) : getLoopEnd(false) - sampleStart.load();
        inPreload = relative + count <= loopEndInPreload;
    }

    if (inPreload)
        buffer.copyFrom(preloadBuffer, destOffset, static_cast<int>(relative), count);
    else if (fromDisk)
        fileAccess.readFromDisk(buffer, destOffset, count, position, true);
    else
        buffer.clear(destOffset, count);
}

void StreamingSamplerSound::copyFromLoopBuffer(rlac::RlacSampleBuffer& buffer, int destOffset, int sourceOffset,
                                               int count) const
{
    if (count > 0)
        buffer.copyFrom(*smallLoopBuffer, destOffset, sourceOffset, count);
}

//==============================================================================
void StreamingSamplerSound::setReleaseStart(int position)
{
    position = position < 0 ? 0 : juce::jmin(position, sampleEnd.load());

    if (releaseStart.exchange(position) != position)
        lengthChanged();
}

void StreamingSamplerSound::setReleaseStartOptions(StreamingHelpers::ReleaseStartOptions::Ptr options)
{
    const juce::ScopedLock sl(lock);

    if (options == releaseStartOptions)
        return;

    releaseStartOptions = options;
    rebuildReleaseStartCache();
}

void StreamingSamplerSound::rebuildReleaseStartCache()
{
    const juce::ScopedLock sl(lock);
    const int start = releaseStart.load();

    if (start <= 0 || isMissing() || isPurged())
    {
        releaseStartCache.reset();
        return;
    }

    if (releaseStartOptions == nullptr)
        releaseStartOptions = new StreamingHelpers::ReleaseStartOptions();

    const auto& o = *releaseStartOptions;
    const int fadeTime = clampedFadeTime(o);
    const int size = juce::jmax(entireSampleLoaded.load() ? 8192 : preloadBuffer.getNumSamples(), fadeTime + 4096);

    auto cache = std::make_unique<ReleaseStartCache>();
    cache->buffer = rlac::RlacSampleBuffer(isFloatStorage(), 2, size);
    cache->buffer.clear();

    fileAccess.readFromDisk(cache->buffer, 0, size, start, false);

    if (!cache->buffer.isFloatingPoint())
        cache->buffer.bakeGainRanges(false);

    if (o.gainMatchingMode == StreamingHelpers::ReleaseStartOptions::GainMatchingMode::Volume)
        cache->peakAtStart = cache->buffer.getMagnitude(0, fadeTime);

    if (o.useAscendingZeroCrossing)
    {
        float previous = 0.0f;
        int segmentStart = 0;
        std::vector<float> left(static_cast<size_t>(size)), right(static_cast<size_t>(size));
        float* channels[2] = {left.data(), right.data()};
        cache->buffer.convertToFloat(channels, 2, 0, size);

        for (int i = 0; i < size; ++i)
        {
            const float v = left[static_cast<size_t>(i)];

            if (previous < 0.0f && v > 0.0f)
            {
                float p = 0.0f;

                for (int j = segmentStart; j < i; ++j)
                    p = juce::jmax(p, std::abs(left[static_cast<size_t>(j)]), std::abs(right[static_cast<size_t>(j)]));

                cache->zeroCrossings.push_back({i, p});
                segmentStart = i;
            }

            previous = v;
        }
    }

    for (int c = 0; c < 2; ++c)
        cache->buffer.applyGammaRamp(c, 0, fadeTime, 0.0f, 1.0f, o.fadeGamma);

    releaseStartCache = std::move(cache);
}

} // namespace runa
