#pragma once

#include <cstdint>
#include <memory>

namespace juce
{
class AudioFormatWriter;
class File;
class String;
template <typename Type>
class AudioBuffer;
} // namespace juce

namespace runa
{

class OutputFile;
class RenderInput;

/** Audio files of the offline render tools: any format JUCE reads in; out,
    stereo in the format the file's extension names: 32-bit float WAV
    (".wav"), 24-bit FLAC (".flac") or 24-bit AIFF (".aif", ".aiff"). */
class RenderFiles
{
public:
    /** Reads a mono or stereo file of 8 kHz or more and at most an hour into a
        stereo buffer (mono is copied to both channels); see RenderInput. */
    static bool read(const juce::File& file, juce::AudioBuffer<float>& buffer, double& sampleRate, juce::String& error);

    /** Why no output can be written under the file's name (its extension
        names no format written, and the message names those that are);
        empty when one can. */
    static juce::String checkOutputName(const juce::File& file);

    /** "32-bit float WAV", "24-bit FLAC", "24-bit AIFF": the format written
        under the file's name. */
    static juce::String describeFormat(const juce::File& file);

    /** A stereo writer, in the format of the target's extension, into an
        output file, which must have been created; null, with `error`, when
        none can be made. The writer must be gone before the file is
        committed. */
    static std::unique_ptr<juce::AudioFormatWriter> createWriter(OutputFile& file, double sampleRate,
                                                                 juce::String& error);

    /** Writes the first two channels of a buffer in the format of the
        target's extension into an output file that has been created, and
        commits it. */
    static bool write(OutputFile& file, const juce::AudioBuffer<float>& buffer, double sampleRate, juce::String& error);

    /** write() without the commit: false with the error of a write that
        failed. */
    static bool writeInto(OutputFile& file, const juce::AudioBuffer<float>& buffer, double sampleRate,
                          juce::String& error);

    /** The first two channels as a 32-bit float WAV file, which is replaced
        only once it is whole. */
    static bool writeWav(const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate,
                         juce::String& error);

    /** Converts the first two channels of a buffer to another sample rate
        (windowed-sinc interpolation; no extra low-pass when going down). */
    static void resample(juce::AudioBuffer<float>& buffer, double fromRate, double toRate);

    /** Opens the input of a render tool: the file named by input (relative
        to the working folder), or with no name the built-in guitar phrase
        at sampleRate, and says on stdout what it is (and before a pipe is
        read, that it is; on stderr what is missing from a file cut short). Returns 0, or after an error on
        stderr the exit code: 2 when the output would overwrite the input, 1
        when the file cannot be read. */
    static int openInput(const juce::String& input, const juce::File& outputFile, double sampleRate,
                         RenderInput& result);

    /** After the input has been read: says on stderr how many of its frames
        hold samples that are NaN or infinite (the engine plays such a frame
        as silence). Returns 0, or 1 after an error that says which channel
        holds no finite sample when no frame is finite in both (the render
        would be silence). */
    static int checkFinite(const RenderInput& input);

    /** "peak -2.54 dB" for the largest magnitude of an output, and over 1
        "peak +0.60 dB, over full scale". */
    static juce::String describePeak(float peak);

    /** The output line's text: the file, its format and its peak, and for
        a format of whole numbers over full scale that the file holds the
        audio clipped there. */
    static juce::String describeOutput(const juce::File& file, float peak);

    /** openInput() read whole into a buffer, with sampleRate set to the
        input's rate, and checkFinite(). */
    static int loadInput(const juce::String& input, const juce::File& outputFile, juce::AudioBuffer<float>& buffer,
                         double& sampleRate);

    /** How far a render of a minute or more has come, on stdout a line a
        tenth: "rendering: 40 % (24.0 of 60.0 s)". */
    class Progress
    {
    public:
        Progress(std::int64_t totalFrames, double sampleRate);

        /** The frames rendered so far. */
        void reached(std::int64_t framesDone);

        /** Renders of this length or longer show their progress. */
        static constexpr double fromSeconds = 60.0;

    private:
        std::int64_t total;
        double rate;
        bool shown;
        int shownTenths = 0;
    };

    RenderFiles() = delete;
};

} // namespace runa
