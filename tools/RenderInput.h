#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <array>
#include <memory>
#include <vector>

namespace runa
{

/** The input of an offline render, read a block at a time so that a long
    file is never held whole: an audio file (mono copied to both channels) or
    audio already in memory, at its own rate or resampled, then a tail of
    silence. Files are opened through CheckedAudioReader. */
class RenderInput
{
public:
    RenderInput();
    ~RenderInput();

    RenderInput(const RenderInput&) = delete;
    RenderInput& operator=(const RenderInput&) = delete;

    /** A mono or stereo file of 8 bits or more, 8 kHz or more and at most an
        hour (WAV files of 64-bit float samples too). One that holds fewer
        frames than its header claims opens with the frames it holds, and
        `warning` says so. A pipe or a FIFO, which cannot be read twice, is
        read once into memory, up to maxStreamBytes (a FIFO waits for a
        writer). False, with `error` naming what is wrong (no audio file, the
        field of its header out of range, a format not read, no frames, too
        many channels, too low a rate, too long), when it cannot be
        rendered. */
    bool openFile(const juce::File& file, juce::String& error, juce::String& warning);

    /** Whether the path is a pipe, a FIFO or a device rather than a file. */
    static bool isStream(const juce::File& file);

    /** The bytes of a pipe or FIFO read into memory at most. */
    static constexpr juce::int64 maxStreamBytes = juce::int64(1) << 30;

    /** The first two channels of a buffer (one is copied to both), copied. */
    void openBuffer(const juce::AudioBuffer<float>& audio, double sampleRate);

    /** Delivers the input at another rate from here on (windowed-sinc
        interpolation; no extra low-pass when going down). Call it before
        the first read. */
    void resampleTo(double newRate);

    /** Seconds of silence delivered after the input (at the delivered rate). */
    void setTail(double seconds);

    double getSampleRate() const noexcept { return rate; }

    /** The frames of the input at the delivered rate, without the tail. */
    juce::int64 getNumInputFrames() const noexcept { return numInputFrames; }

    /** The frames of the source read so far (or of a buffer, all of them)
        that hold a sample that is not finite (NaN or infinite): in either
        channel, or with a channel (0 or 1, a mono file's in both) in that
        one. */
    juce::int64 getNumNonFiniteFrames() const noexcept { return numNonFinite[0]; }
    juce::int64 getNumNonFiniteFrames(int channel) const noexcept { return numNonFinite[channel == 0 ? 1 : 2]; }

    /** The frames of the source, at its own rate. */
    juce::int64 getNumSourceFrames() const noexcept { return sourceLength; }

    /** The frames of input and tail. */
    juce::int64 getLength() const noexcept { return numInputFrames + static_cast<juce::int64>(tailSeconds * rate); }

    /** The next frames into both channels of a buffer from a start sample:
        the input, then silence. False when the file fails to read. */
    bool read(juce::AudioBuffer<float>& destination, int startSample, int numSamples);

    /** The rest as one stereo buffer. False, with `error`, when it holds
        more samples than CheckedAudioReader reads whole, when memory runs
        out or when the file fails to read. */
    bool readAll(juce::AudioBuffer<float>& buffer, juce::String& error);

private:
    /** The next frames of the source at its own rate, then zeros. */
    bool readSource(juce::AudioBuffer<float>& destination, int startSample, int numSamples);

    /** The next frames at the delivered rate. */
    bool readResampled(juce::AudioBuffer<float>& destination, int startSample, int numSamples);

    /** Reads a pipe or FIFO whole into streamBytes. */
    bool readStream(const juce::File& file, juce::String& error);

    juce::MemoryBlock streamBytes; ///< what a pipe gave; the reader reads it
    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::AudioBuffer<float> memory;
    juce::int64 sourceLength = 0;
    juce::int64 sourcePosition = 0;
    std::array<juce::int64, 3> numNonFinite{};
    double sourceRate = 44100.0;

    double rate = 44100.0;
    juce::int64 numInputFrames = 0;
    double tailSeconds = 0.0;
    juce::int64 position = 0;

    // source frames the interpolators have not taken yet
    std::array<juce::WindowedSincInterpolator, 2> interpolators;
    std::array<std::vector<float>, 2> pending;
    juce::AudioBuffer<float> sourceBlock;
};

} // namespace runa
