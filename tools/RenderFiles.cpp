#include "tools/RenderFiles.h"

#include "tools/GuitarPhrase.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstdio>
#include <memory>

namespace runa
{

bool RenderFiles::read(const juce::File& file, juce::AudioBuffer<float>& buffer, double& sampleRate,
                       juce::String& error)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(file));

    if (reader == nullptr)
    {
        error = "cannot read \"" + file.getFullPathName() + "\" as audio";
        return false;
    }

    const auto channels = static_cast<int>(reader->numChannels);

    if (channels < 1 || channels > 2 || reader->lengthInSamples <= 0 || reader->sampleRate < 8000.0 ||
        reader->lengthInSamples > static_cast<juce::int64>(reader->sampleRate * 3600.0))
    {
        error = "\"" + file.getFullPathName() + "\" must be mono or stereo, 8 kHz or more and at most an hour long";
        return false;
    }

    const auto length = static_cast<int>(reader->lengthInSamples);
    buffer.setSize(2, length);
    buffer.clear();

    if (!reader->read(&buffer, 0, length, 0, true, true))
    {
        error = "cannot read the samples of \"" + file.getFullPathName() + "\"";
        return false;
    }

    if (channels == 1)
        buffer.copyFrom(1, 0, buffer, 0, 0, length);

    sampleRate = reader->sampleRate;
    return true;
}

bool RenderFiles::writeWav(const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate,
                           juce::String& error)
{
    if (buffer.getNumChannels() < 2)
    {
        error = "the buffer has fewer than two channels";
        return false;
    }

    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream>(file);

    if (stream->failedToOpen())
    {
        error = "cannot write \"" + file.getFullPathName() + "\"";
        return false;
    }

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer(wav.createWriterFor(stream.get(), sampleRate, 2, 32, {}, 0));

    if (writer == nullptr)
    {
        error = "cannot write a WAV file at " + juce::String(sampleRate) + " Hz";
        return false;
    }

    stream.release(); // the writer owns the stream now

    if (!writer->writeFromAudioSampleBuffer(buffer, 0, buffer.getNumSamples()))
    {
        error = "writing \"" + file.getFullPathName() + "\" failed";
        return false;
    }

    return true;
}

void RenderFiles::resample(juce::AudioBuffer<float>& buffer, double fromRate, double toRate)
{
    if (fromRate <= 0.0 || toRate <= 0.0 || fromRate == toRate || buffer.getNumSamples() == 0)
        return;

    const int inputLength = buffer.getNumSamples();
    const auto outputLength = static_cast<int>(std::llround(inputLength * toRate / fromRate));
    juce::AudioBuffer<float> result(2, juce::jmax(1, outputLength));

    for (int c = 0; c < 2; ++c)
    {
        juce::WindowedSincInterpolator interpolator;
        interpolator.process(fromRate / toRate, buffer.getReadPointer(juce::jmin(c, buffer.getNumChannels() - 1)),
                             result.getWritePointer(c), result.getNumSamples(), inputLength, 0);
    }

    buffer = std::move(result);
}

int RenderFiles::loadInput(const juce::String& input, const juce::File& outputFile, juce::AudioBuffer<float>& buffer,
                           double& sampleRate)
{
    if (input.isEmpty())
    {
        GuitarPhrase::renderStereo(sampleRate, buffer);
        std::printf("input: built-in guitar phrase, %.1f s at %g Hz\n", buffer.getNumSamples() / sampleRate,
                    sampleRate);
        return 0;
    }

    const auto inputFile = juce::File::getCurrentWorkingDirectory().getChildFile(input);

    if (inputFile == outputFile)
    {
        std::fprintf(stderr, "error: the output would overwrite the input\n");
        return 2;
    }

    juce::String error;

    if (!read(inputFile, buffer, sampleRate, error))
    {
        std::fprintf(stderr, "error: %s\n", error.toRawUTF8());
        return 1;
    }

    std::printf("input: %s, %d samples at %g Hz\n", inputFile.getFullPathName().toRawUTF8(), buffer.getNumSamples(),
                sampleRate);
    return 0;
}

} // namespace runa
