/*
 * Decodes a whole audio file into floats by loading its bytes into memory, opening a checked
 * reader over them and letting it fill the result, with failures thrown as a juce::String that
 * callers must catch.
 */
#include "modules/sampler/AudioFileLoading.h"

#include "core/util/CheckedAudioReader.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace runa
{

juce::AudioBuffer<float> loadAudioFile(const juce::File& file, double* speedFactor, double* sampleRate)
{
    if (!file.existsAsFile())
        throw juce::String("File " + file.getFullPathName() + " does not exist");

    const auto cannotOpen = juce::String("File " + file.getFileName() + " can not be opened");

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    // The stream reads this block without copying it, so the block is declared before the reader
    // and outlives it.
    juce::MemoryBlock data;

    if (!file.loadFileAsData(data))
        throw cannotOpen;

    // the header checks of every outside audio file: no length the bytes cannot hold
    auto reader = CheckedAudioReader::open(formats, std::make_unique<juce::MemoryInputStream>(data, false));

    if (reader == nullptr)
        throw cannotOpen;

    juce::AudioBuffer<float> result;
    // The clock starts once the bytes are in memory and the reader is open, so disk access is left
    // out: 10 s of audio decoded in 0.05 s gives a factor of 200.
    const auto start = juce::Time::getMillisecondCounterHiRes();

    if (!CheckedAudioReader::readWhole(*reader, result))
        throw cannotOpen;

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
