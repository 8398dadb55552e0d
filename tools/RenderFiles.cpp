/*
 * Carries audio between files and memory for the render tools. Input comes in through a
 * RenderInput, which loadInput and read drain into a buffer. Output goes the other way: a writer
 * is made on the stream of an OutputFile, fills it and is destroyed, the file is asked whether a
 * write failed, and then it is committed. That order has to stay, since a writer can still write
 * while it is destroyed. The functions that take an input name print their messages and return
 * exit codes; the others hand their errors back as text.
 */
#include "tools/RenderFiles.h"

#include "tools/FloatWavWriter.h"
#include "tools/GuitarPhrase.h"
#include "tools/OutputFile.h"
#include "tools/RenderInput.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace runa
{

bool RenderFiles::read(const juce::File& file, juce::AudioBuffer<float>& buffer, double& sampleRate,
                       juce::String& error)
{
    RenderInput input;
    juce::String warning;

    // A file cut short still counts as read: the frames it holds land in the buffer, and the
    // warning stays local.
    if (!input.openFile(file, error, warning) || !input.readAll(buffer, error))
        return false;

    // Set only on success. No resampleTo came before, so this is the file's own rate.
    sampleRate = input.getSampleRate();
    return true;
}

namespace
{

// The value none stands for an extension that is not written: checkOutputName refuses it, while
// describeFormat and createWriterFor treat it like wav.
enum class Format
{
    none,
    wav,
    flac,
    aiff
};

Format formatOf(const juce::File& file)
{
    // The extension includes its dot, and lower case lets "Take.WAV" match ".wav".
    const auto extension = file.getFileExtension().toLowerCase();

    if (extension == ".wav")
        return Format::wav;

    if (extension == ".flac")
        return Format::flac;

    if (extension == ".aif" || extension == ".aiff")
        return Format::aiff;

    return Format::none;
}

std::unique_ptr<juce::AudioFormatWriter> createWriterFor(Format format, OutputFile& file, double sampleRate,
                                                         juce::String& error)
{
    // This pointer keeps ownership until a writer exists, so an early return frees the stream.
    // JUCE's createWriterFor leaves the stream alone when it returns null.
    auto stream = file.createStream();

    if (stream == nullptr)
    {
        error = "\"" + file.getTarget().getFullPathName() + "\" was not created";
        return nullptr;
    }

    std::unique_ptr<juce::AudioFormatWriter> writer;

    if (format == Format::flac || format == Format::aiff)
    {
        juce::FlacAudioFormat flac;
        juce::AiffAudioFormat aiff;
        juce::AudioFormat& writerFormat = format == Format::flac ? static_cast<juce::AudioFormat&>(flac) : aiff;
        // Two channels of 24 bits, no metadata and quality index 0.
        writer.reset(writerFormat.createWriterFor(stream.get(), sampleRate, 2, 24, {}, 0));
    }
    else
        writer = std::make_unique<FloatWavWriter>(stream.get(), sampleRate, 2);

    // Reached with null only by FLAC and AIFF, as make_unique gives an object or throws. A write
    // error kept by the file is the more exact reason, so it goes before the one about the rate.
    if (writer == nullptr)
    {
        // the header could not be written (the disk full), or the format takes no such rate
        const auto writeError = file.getWriteError();
        error = writeError.isNotEmpty() ? writeError
                                        : "cannot write " + RenderFiles::describeFormat(file.getTarget()) + " at " +
                                              juce::String(sampleRate) + " Hz";
        return nullptr;
    }

    stream.release(); // the writer owns the stream now
    return writer;
}

/** Writes the buffer and ends the writer; false with the error of a write that failed. */
bool writeWith(std::unique_ptr<juce::AudioFormatWriter> writer, OutputFile& file,
               const juce::AudioBuffer<float>& buffer, juce::String& error)
{
    // createWriter or createWriterFor has already put the reason into error.
    if (writer == nullptr)
        return false;

    // a failed write is kept by the file
    writer->writeFromAudioSampleBuffer(buffer, 0, buffer.getNumSamples());
    // Ends the writer before the error is asked for: JUCE's writers complete their header on
    // destruction, and a failure there has to be seen too.
    writer = nullptr;
    error = file.getWriteError();
    return error.isEmpty();
}

} // namespace

juce::String RenderFiles::checkOutputName(const juce::File& file)
{
    if (formatOf(file) != Format::none)
        return {};

    const auto extension = file.getFileExtension();
    // For "take.mp3" the reason reads: ".mp3" names no format written. A name without a dot gets
    // the other text.
    return "cannot write \"" + file.getFullPathName() + "\": " +
           (extension.isEmpty() ? juce::String("its name has no extension to tell the format")
                                : "\"" + extension + "\" names no format written") +
           "; the output is written as WAV (\".wav\", 32-bit float), FLAC (\".flac\", 24-bit) or AIFF (\".aif\" or "
           "\".aiff\", 24-bit), by its extension";
}

juce::String RenderFiles::describeFormat(const juce::File& file)
{
    switch (formatOf(file))
    {
    case Format::flac:
        return "24-bit FLAC";
    case Format::aiff:
        return "24-bit AIFF";
    case Format::wav:
    case Format::none:
        break;
    }

    return "32-bit float WAV";
}

std::unique_ptr<juce::AudioFormatWriter> RenderFiles::createWriter(OutputFile& file, double sampleRate,
                                                                   juce::String& error)
{
    // Checked before any stream is made; without this, an unknown extension would fall through to
    // the float WAV writer.
    if (const auto problem = checkOutputName(file.getTarget()); problem.isNotEmpty())
    {
        error = problem;
        return nullptr;
    }

    return createWriterFor(formatOf(file.getTarget()), file, sampleRate, error);
}

bool RenderFiles::write(OutputFile& file, const juce::AudioBuffer<float>& buffer, double sampleRate,
                        juce::String& error)
{
    // A failed write stops here, so the target is not committed with partial audio.
    return writeInto(file, buffer, sampleRate, error) && file.commit(error);
}

bool RenderFiles::writeInto(OutputFile& file, const juce::AudioBuffer<float>& buffer, double sampleRate,
                            juce::String& error)
{
    // The writer is opened for two channels, so a mono buffer has to be refused, not padded.
    if (buffer.getNumChannels() < 2)
    {
        error = "the buffer has fewer than two channels";
        return false;
    }

    // The writer is made while the arguments are evaluated, so its error is in place when
    // writeWith sees a null writer.
    return writeWith(createWriter(file, sampleRate, error), file, buffer, error);
}

// Unlike write(), this creates the OutputFile itself and ignores the extension: "take.tmp" is
// written as float WAV too.
bool RenderFiles::writeWav(const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate,
                           juce::String& error)
{
    if (buffer.getNumChannels() < 2)
    {
        error = "the buffer has fewer than two channels";
        return false;
    }

    OutputFile output(file);
    // Each step runs only if the one before it succeeded, and writeWith has destroyed the writer
    // by the time of the commit.
    return output.create(error) &&
           writeWith(createWriterFor(Format::wav, output, sampleRate, error), output, buffer, error) &&
           output.commit(error);
}

void RenderFiles::resample(juce::AudioBuffer<float>& buffer, double fromRate, double toRate)
{
    // The buffer stays as it is here, channel count included; a converted buffer has two channels.
    if (fromRate <= 0.0 || toRate <= 0.0 || fromRate == toRate || buffer.getNumSamples() == 0)
        return;

    RenderInput input;
    // openBuffer copies the samples, so the buffer can be replaced below. The rate has to be set
    // before the first read, as resampleTo does nothing later.
    input.openBuffer(buffer, fromRate);
    input.resampleTo(toRate);

    // A single sample taken from 96000 to 44100 Hz comes to 0.46 frames, which rounds to 0; the
    // minimum keeps one sample in the result.
    juce::AudioBuffer<float> result(2, static_cast<int>(juce::jmax<juce::int64>(1, input.getLength())));
    input.read(result, 0, result.getNumSamples());
    buffer = std::move(result);
}

int RenderFiles::openInput(const juce::String& input, const juce::File& outputFile, double sampleRate,
                           RenderInput& result)
{
    if (input.isEmpty())
    {
        // This buffer may end with the block because the RenderInput keeps its own copy.
        juce::AudioBuffer<float> phrase;
        GuitarPhrase::renderStereo(sampleRate, phrase);
        result.openBuffer(phrase, sampleRate);
        std::printf("input: built-in guitar phrase, %.1f s at %g Hz\n", phrase.getNumSamples() / sampleRate,
                    sampleRate);
        return 0;
    }

    // An absolute path is taken as it stands; a relative one is resolved against the working
    // folder.
    const auto inputFile = juce::File::getCurrentWorkingDirectory().getChildFile(input);

    if (inputFile == outputFile)
    {
        std::fprintf(stderr, "error: the output would overwrite the input\n");
        return 2;
    }

    juce::String error, warning;

    // never a wait without a word
    if (RenderInput::isStream(inputFile))
    {
        std::printf("input: %s is a pipe or a FIFO, read into memory first (up to %lld MB; a FIFO waits for "
                    "something to write into it)\n",
                    inputFile.getFullPathName().toRawUTF8(), static_cast<long long>(RenderInput::maxStreamBytes >> 20));
        // openFile may block until a FIFO gets a writer, and a buffered line would stay unseen for
        // that long.
        std::fflush(stdout);
    }

    if (!result.openFile(inputFile, error, warning))
    {
        std::fprintf(stderr, "error: %s\n", error.toRawUTF8());
        return 1;
    }

    // A warning does not stop the render: the frames that are there are used and the result is 0.
    if (warning.isNotEmpty())
        std::fprintf(stderr, "warning: %s\n", warning.toRawUTF8());

    std::printf("input: %s, %lld samples at %g Hz\n", inputFile.getFullPathName().toRawUTF8(),
                static_cast<long long>(result.getNumInputFrames()), result.getSampleRate());
    return 0;
}

int RenderFiles::loadInput(const juce::String& input, const juce::File& outputFile, juce::AudioBuffer<float>& buffer,
                           double& sampleRate)
{
    RenderInput source;

    // sampleRate goes in as the rate for the built-in phrase and comes out, further down, as the
    // rate of the input opened.
    if (const int result = openInput(input, outputFile, sampleRate, source); result != 0)
        return result;

    juce::String error;

    if (!source.readAll(buffer, error))
    {
        std::fprintf(stderr, "error: %s\n", error.toRawUTF8());
        return 1;
    }

    sampleRate = source.getSampleRate();
    // Has to follow readAll, since the broken frames of a file are counted while they are read.
    return checkFinite(source);
}

int RenderFiles::checkFinite(const RenderInput& input)
{
    const auto broken = input.getNumNonFiniteFrames();
    const auto frames = input.getNumSourceFrames();

    // An empty input ends here too, with 0 broken frames of 0.
    if (broken == 0)
        return 0;

    if (broken < frames)
    {
        std::fprintf(stderr,
                     "warning: %lld of the input's %lld frames hold samples that are NaN or infinite: those frames "
                     "are played as silence\n",
                     static_cast<long long>(broken), static_cast<long long>(frames));
        return 0;
    }

    // From here no frame is finite in both channels. Neither channel need be wholly broken for
    // that: of 10 frames, 6 may be broken on the left and the other 4 on the right, which is the
    // last case below.
    const auto left = input.getNumNonFiniteFrames(0), right = input.getNumNonFiniteFrames(1);

    if (left >= frames && right >= frames)
        std::fprintf(stderr, "error: the input holds no finite samples: all of its %lld frames are NaN or infinite\n",
                     static_cast<long long>(frames));
    else if (left >= frames || right >= frames)
        std::fprintf(stderr,
                     "error: the input's %s channel holds no finite sample (all of its %lld frames are NaN or "
                     "infinite); a frame with a NaN or infinite sample in either channel is played as silence, so "
                     "the render would be silent\n",
                     left >= frames ? "left" : "right", static_cast<long long>(frames));
    else
        std::fprintf(stderr,
                     "error: each of the input's %lld frames holds a NaN or infinite sample in one channel or the "
                     "other; such a frame is played as silence, so the render would be silent\n",
                     static_cast<long long>(frames));

    return 1;
}

// At 48000 Hz progress shows from 2880000 frames on.
RenderFiles::Progress::Progress(std::int64_t totalFrames, double sampleRate)
    : total(totalFrames), rate(sampleRate), shown(static_cast<double>(totalFrames) >= fromSeconds * sampleRate)
{
}

void RenderFiles::Progress::reached(std::int64_t done)
{
    // Multiplying first keeps the tenths: 1152000 of 2880000 frames gives 4, printed as 40 %. The
    // minimum of 1 avoids a division by zero.
    const int tenths = static_cast<int>(done * 10 / std::max<std::int64_t>(1, total));

    // shownTenths starts at 0, so no line is printed for 0 %, and a step over several tenths
    // prints just the last.
    if (!shown || tenths <= shownTenths)
        return;

    shownTenths = tenths;
    std::printf("rendering: %d %% (%.1f of %.1f s)\n", tenths * 10, static_cast<double>(done) / rate,
                static_cast<double>(total) / rate);
    std::fflush(stdout);
}

juce::String RenderFiles::describePeak(float peak)
{
    // Silence has no finite level, so a peak of 0 is given as -200 dB. A peak of 0.5 gives -6.02
    // dB, and exactly 1 counts as not over.
    const float db = juce::Decibels::gainToDecibels(peak, -200.0f);
    return peak > 1.0f ? "peak +" + juce::String(db, 2) + " dB, over full scale"
                       : "peak " + juce::String(db, 2) + " dB";
}

juce::String RenderFiles::describeOutput(const juce::File& file, float peak)
{
    const auto format = describeFormat(file);
    // Float WAV keeps samples above 1, so the note about clipping is left out for it. A peak of
    // 1.2 in a FLAC file gives +1.58 dB and the note.
    return file.getFullPathName() + " (" + format + "), " + describePeak(peak) +
           (peak > 1.0f && formatOf(file) != Format::wav ? " (the " + format + " file holds it clipped there)"
                                                         : juce::String());
}

} // namespace runa
