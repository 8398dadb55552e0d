#include "modules/sampler/StreamingSamplerSound.h"

#include "modules/sampler/RunaLosslessAudioFormat.h"

#include "core/util/CheckedAudioReader.h"

#include <cmath>

namespace runa
{

namespace
{

juce::AudioFormatManager& getFormatManager()
{
    // only read after it is filled, so every thread shares it
    static juce::AudioFormatManager* m = []
    {
        auto* fm = new juce::AudioFormatManager();
        fm->registerBasicFormats();
        fm->registerFormat(new RunaLosslessAudioFormat(), false);
        return fm;
    }();

    return *m;
}

} // namespace

StreamingSamplerSound::StreamingSamplerSound(const juce::String& fileReference)
{
    if (juce::File::isAbsolutePath(fileReference))
    {
        file = juce::File(fileReference);
        hashCode = file.getFullPathName().hashCode64();
    }
    else
    {
        faultyFileName = fileReference;
        hashCode = fileReference.hashCode64();
    }
}

StreamingSamplerSound::~StreamingSamplerSound()
{
    masterReference.clear();
}

juce::CriticalSection& StreamingSamplerSound::getSharingLock()
{
    static juce::CriticalSection lock;
    return lock;
}

juce::String StreamingSamplerSound::getFileName(bool fullPath) const
{
    if (faultyFileName.isNotEmpty())
        return fullPath ? faultyFileName : faultyFileName.fromLastOccurrenceOf("/", false, false);

    return fullPath ? file.getFullPathName() : file.getFileName();
}

void StreamingSamplerSound::checkFileReference()
{
    if (!missing.load())
        return;

    const bool exists = file != juce::File() && file.existsAsFile();
    missing = !exists;

    if (exists)
        readHeader();
}

void StreamingSamplerSound::readHeader()
{
    std::unique_ptr<juce::AudioFormatReader> reader(createAudioReader());

    if (reader == nullptr)
        return;

    const auto length =
        static_cast<int>(juce::jlimit<juce::int64>(0, std::numeric_limits<int>::max(), reader->lengthInSamples));

    fileLength = length;
    sampleRate = reader->sampleRate;
    stereo = reader->numChannels > 1;

    if (sampleEnd.load() == std::numeric_limits<int>::max())
        sampleEnd = length;

    if (loopEnd.load() == std::numeric_limits<int>::max())
        loopEnd = length;
}

juce::String StreamingSamplerSound::getSampleStateAsText() const
{
    if (isMissing())
        return isPurged() ? "Purged+Missing" : "Missing";

    return isPurged() ? "Purged" : "Normal";
}

juce::AudioFormatReader* StreamingSamplerSound::createAudioReader() const
{
    if (file == juce::File() || !file.existsAsFile())
        return nullptr;

    return CheckedAudioReader::open(getFormatManager(), file).release();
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

void StreamingSamplerSound::setSampleStart(int start)
{
    if (start == sampleStart.load() || (isLoopEnabled() && start > loopStart.load()))
        return;

    sampleStart = start;
}

void StreamingSamplerSound::setSampleEnd(int end)
{
    if (end == sampleEnd.load() || (isLoopEnabled() && loopEnd.load() > end))
        return;

    sampleEnd = end;
}

void StreamingSamplerSound::setSampleStartModulation(int maxOffset)
{
    sampleStartModulation = juce::jmax(0, maxOffset);
}

int StreamingSamplerSound::getSampleLength() const noexcept
{
    return juce::jmax(0, sampleEnd.load() - sampleStart.load());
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
}

void StreamingSamplerSound::setLoopStart(int start)
{
    loopStart = juce::jmax(start, sampleStart.load());
}

void StreamingSamplerSound::setLoopEnd(int end)
{
    // a loop end before the loop start collapses to it
    loopEnd = juce::jmax(loopStart.load(), juce::jmin(end, sampleEnd.load()));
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

} // namespace runa
