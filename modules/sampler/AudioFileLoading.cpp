#include "modules/sampler/AudioFileLoading.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <limits>
#include <memory>
#include <new>

namespace runa
{

juce::AudioBuffer<float> loadAudioFile(const juce::File& file, double* speedFactor, double* sampleRate)
{
    if (!file.existsAsFile())
        throw juce::String("File " + file.getFullPathName() + " does not exist");

    const auto cannotOpen = juce::String("File " + file.getFileName() + " can not be opened");

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    juce::MemoryBlock data;

    if (!file.loadFileAsData(data))
        throw cannotOpen;

    std::unique_ptr<juce::AudioFormatReader> reader(
        formats.createReaderFor(std::make_unique<juce::MemoryInputStream>(data, false)));

    // a reader without channels or frame size (some broken headers) reads nothing sensible
    if (reader == nullptr || reader->numChannels == 0 || reader->bitsPerSample < 8 || reader->lengthInSamples < 0 ||
        reader->lengthInSamples > std::numeric_limits<int>::max())
        throw cannotOpen;

    juce::AudioBuffer<float> result;

    try
    {
        result.setSize(static_cast<int>(reader->numChannels), static_cast<int>(reader->lengthInSamples));
    }
    catch (const std::bad_alloc&)
    {
        throw cannotOpen;
    }

    const auto start = juce::Time::getMillisecondCounterHiRes();
    reader->read(&result, 0, result.getNumSamples(), 0, true, true);
    const auto elapsedSeconds = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;

    if (sampleRate != nullptr)
        *sampleRate = reader->sampleRate;

    if (speedFactor != nullptr)
    {
        const auto audioSeconds = reader->sampleRate > 0.0 ? result.getNumSamples() / reader->sampleRate : 0.0;
        *speedFactor = elapsedSeconds > 0.0 ? audioSeconds / elapsedSeconds : 0.0;
    }

    return result;
}

} // namespace runa
