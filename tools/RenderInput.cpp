/*
 * Supplies a render with stereo float frames, pulled in order from an audio file, a pipe held in
 * memory or a copy of a buffer. openFile or openBuffer sets the source and puts positions and
 * counts back to the start; resampleTo may then choose another rate, but only before the first
 * read. read goes straight to readSource when the rates are equal and through readResampled
 * otherwise, and gives silence past the input. Frames with NaN or infinite samples are counted,
 * not changed: for a file as they are read, so its counts are complete only at its end, for a
 * buffer on opening.
 */
#include "tools/RenderInput.h"

#include "core/util/CheckedAudioReader.h"
#include "tools/Float64WavReader.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace runa
{

namespace
{

/** Source frames read at a time. */
constexpr int sourceBlockSize = 8192;

/** The frames a WAV or AIFF file really holds, and the frames its header
    claims; both -1 for other formats. */
std::pair<juce::int64, juce::int64> framesHeldAndClaimed(juce::AudioFormatManager& formats, const juce::File& file,
                                                         const juce::String& formatName)
{
    for (auto* format : formats)
    {
        // The name has to match that of the reader that opened the file, so that both lengths come
        // from the same format.
        if (!format->canHandleFile(file) || format->getFormatName() != formatName)
            continue;

        // the mapped section ends where the file's bytes end
        if (auto mapped = CheckedAudioReader::openMemoryMapped(*format, file);
            mapped != nullptr && mapped->mapEntireFile())
            return {mapped->getMappedSection().getEnd(), mapped->lengthInSamples};

        // The format was found but could not be mapped; the pair of -1 tells openFile that nothing
        // is known.
        break;
    }

    return {-1, -1};
}

std::uint32_t littleEndian32(const std::uint8_t* b)
{
    // The top byte is cast first because a value of 128 or more shifted by 24 does not fit a
    // signed int. The bytes 44 AC 00 00 (hex) give 44100.
    return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}

std::uint32_t bigEndian32(const std::uint8_t* b)
{
    // Here the first byte is the top one and needs the cast: 00 00 AC 44 (hex) gives 44100.
    return (static_cast<std::uint32_t>(b[0]) << 24) | (b[1] << 16) | (b[2] << 8) | b[3];
}

/** The WAV formats that are read: PCM of 8 to 32 bits (tag 1, or an
    extensible format) and float of 32 or 64 bits (tag 3). For another, what
    it holds and what is read; empty for those. */
juce::String describeWavFormat(int tag, int bits)
{
    constexpr int pcm = 1, floating = 3, extensible = 0xfffe;
    const juce::String taken = "the render takes WAV files of 8- to 32-bit PCM or 32- or 64-bit float samples";

    if (tag == pcm && bits > 32 && bits <= 64)
        return "it holds " + juce::String(bits) + "-bit PCM samples: " + taken;

    // Widths outside 8 to 64 are left out on purpose: whyUnreadable has its own message for them.
    if (tag == floating && bits != 32 && bits != 64 && bits >= 8 && bits <= 64)
        return "it holds " + juce::String(bits) + "-bit float samples: " + taken;

    // An extensible tag passes whatever its width, as the tag alone does not tell what the samples
    // are.
    if (tag != pcm && tag != floating && tag != extensible)
        return "it holds samples in WAV format " + juce::String(tag) + " (neither PCM nor float, compressed): " + taken;

    return {};
}

/** Why a stream no reader opens is no audio: for a WAV or AIFF file, the
    field of its header that is out of range or the format it holds. */
juce::String whyUnreadable(juce::InputStream* in)
{
    // Only the first 64 KB are searched; when no format chunk turns up in them, the general
    // message at the end is given.
    constexpr int headBytes = 1 << 16;
    juce::MemoryBlock head;
    std::uint8_t* b = nullptr;
    juce::int64 size = 0;

    if (in != nullptr && in->setPosition(0))
    {
        size = in->readIntoMemoryBlock(head, headBytes);
        b = static_cast<std::uint8_t*>(head.getData());
    }

    // Twelve bytes hold the file's id, its size and its form type, which the comparisons below
    // read.
    if (b == nullptr || size < 12)
        return "it is no audio file";

    const bool wav =
        (std::memcmp(b, "RIFF", 4) == 0 || std::memcmp(b, "RF64", 4) == 0) && std::memcmp(b + 8, "WAVE", 4) == 0;
    const bool aiff =
        std::memcmp(b, "FORM", 4) == 0 && (std::memcmp(b + 8, "AIFF", 4) == 0 || std::memcmp(b + 8, "AIFC", 4) == 0);

    if (!wav && !aiff)
        return "it is no WAV, AIFF, FLAC or Ogg Vorbis file";

    // Walks the chunks, each an id of 4 bytes and a length of 4 bytes before its data. Positions
    // are 64-bit, so a length near 4 GB cannot overflow; it just ends the loop.
    for (juce::int64 at = 12; at + 8 <= size;)
    {
        const auto* chunk = b + at;
        const auto length = static_cast<juce::int64>(wav ? littleEndian32(chunk + 4) : bigEndian32(chunk + 4));

        // The 16 bytes after the chunk's header have to be in the block, since the fields read
        // below reach up to byte 23.
        if (wav && std::memcmp(chunk, "fmt ", 4) == 0 && at + 8 + 16 <= size)
        {
            const int tag = chunk[8] | (chunk[9] << 8);
            const int channels = chunk[10] | (chunk[11] << 8);
            const auto rate = littleEndian32(chunk + 12);
            const int bits = chunk[22] | (chunk[23] << 8);

            if (channels == 0)
                return "its header gives no channels";

            // Asked before the general check of the width, so that 24-bit float, say, is reported
            // as a format and not as a broken header.
            if (const auto taken = describeWavFormat(tag, bits); taken.isNotEmpty())
                return taken;

            if (bits < 8 || bits > 64)
                return "its header gives " + juce::String(bits) + " bits a sample (8 to 64 are read)";

            // Zero, or a rate too large for a signed 32-bit int.
            if (rate == 0 || rate > 0x7fffffffu)
                return "its header gives a sample rate of " + juce::String(static_cast<juce::int64>(rate)) + " Hz";

            // The fields are in range, so the cause lies elsewhere and the last message applies.
            break;
        }

        // AIFF stores these fields with the high byte first, the reverse of WAV.
        if (aiff && std::memcmp(chunk, "COMM", 4) == 0 && at + 8 + 18 <= size)
        {
            const int channels = (chunk[8] << 8) | chunk[9];
            const int bits = (chunk[14] << 8) | chunk[15];

            if (channels == 0)
                return "its header gives no channels";

            if (bits < 8)
                return "its header gives " + juce::String(bits) + " bits a sample (8 or more are read)";

            break;
        }

        // Chunks are padded to an even length: one of 5 bytes at 12 is followed by the next at 12
        // + 8 + 5 + 1 = 26.
        at += 8 + length + (length & 1);
    }

    return "its header or its chunks are broken";
}

/** Adds to the counts the frames of the buffer from a start that hold a
    sample that is not finite: in either channel, in the left, in the right. */
void countNonFinite(const juce::AudioBuffer<float>& audio, int startSample, int numSamples,
                    std::array<juce::int64, 3>& counts)
{
    const float* l = audio.getReadPointer(0, startSample);
    const float* r = audio.getReadPointer(1, startSample);

    for (int i = 0; i < numSamples; ++i)
    {
        const bool left = !std::isfinite(l[i]), right = !std::isfinite(r[i]);
        // A frame broken in both channels adds one to each of the three counts, so the first can
        // be less than the sum of the other two.
        counts[0] += left || right ? 1 : 0;
        counts[1] += left ? 1 : 0;
        counts[2] += right ? 1 : 0;
    }
}

} // namespace

RenderInput::RenderInput() = default;

RenderInput::~RenderInput() = default;

bool RenderInput::isStream(const juce::File& file)
{
    struct stat info = {};
    // stat follows links, so a link to a FIFO counts as a stream. Devices count too; a path that
    // cannot be examined does not.
    return ::stat(file.getFullPathName().toRawUTF8(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode);
}

bool RenderInput::readStream(const juce::File& file, juce::String& error)
{
    const auto name = "\"" + file.getFullPathName() + "\"";

    // a FIFO opens once something writes into it
    const int descriptor = ::open(file.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);

    if (descriptor < 0)
    {
        error = "cannot open " + name + ": " + juce::String::fromUTF8(std::strerror(errno));
        return false;
    }

    streamBytes.reset();
    // Writes straight into streamBytes, starting afresh instead of appending.
    juce::MemoryOutputStream bytes(streamBytes, false);
    std::vector<char> chunk(1 << 16);
    bool tooLong = false;
    int failure = 0;

    for (;;)
    {
        const auto n = ::read(descriptor, chunk.data(), chunk.size());

        // A signal interrupted the call before any data came; that is no failure, so it is tried
        // again.
        if (n < 0 && errno == EINTR)
            continue;

        // Kept at once, because the close that follows may change errno.
        if (n < 0)
            failure = errno;

        if (n <= 0)
            break;

        // Checked before the bytes are stored, so the memory used stays within the limit; a stream
        // of exactly maxStreamBytes is still accepted.
        if (static_cast<juce::int64>(bytes.getDataSize()) + n > maxStreamBytes)
        {
            tooLong = true;
            break;
        }

        bytes.write(chunk.data(), static_cast<size_t>(n));
    }

    ::close(descriptor);
    // The block grows in larger steps than the data; flushing trims it to the bytes really
    // received.
    bytes.flush();

    if (failure != 0)
        error = "reading " + name + " failed: " + juce::String::fromUTF8(std::strerror(failure));
    else if (tooLong)
        error = name + " gives more than " + juce::String(maxStreamBytes >> 20) +
                " MB: a pipe is read into memory, up to that; save it as a file first";
    else
        return true;

    streamBytes.reset();
    return false;
}

bool RenderInput::openFile(const juce::File& file, juce::String& error, juce::String& warning)
{
    const auto name = "\"" + file.getFullPathName() + "\"";
    // Must go before readStream: a reader opened on an earlier pipe reads from streamBytes, which
    // readStream empties.
    reader = nullptr;

    // A FIFO passes this test, as it exists and is no directory.
    if (!file.existsAsFile())
    {
        error = "there is no file " + name;
        return false;
    }

    // a pipe or a FIFO cannot be read twice, as the readers do: it is read once, into memory
    const bool stream = isStream(file);

    // For a plain file, the trial opening in the other branch gets the system's reason for a
    // failure, which a null reader could not tell.
    if (stream)
    {
        if (!readStream(file, error))
            return false;
    }
    else if (juce::FileInputStream in(file); in.failedToOpen())
    {
        error = "cannot open " + name + ": " + in.getStatus().getErrorMessage();
        return false;
    }

    // Each attempt gets a new stream that starts at the first byte. For a pipe it refers to
    // streamBytes without copying, so that member has to outlive the reader.
    const auto openStream = [&]() -> std::unique_ptr<juce::InputStream>
    {
        if (stream)
            return std::make_unique<juce::MemoryInputStream>(streamBytes, false);

        return file.createInputStream();
    };

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    auto opened = stream ? CheckedAudioReader::open(formats, openStream()) : CheckedAudioReader::open(formats, file);

    // JUCE's formats are tried first; the reader for 64-bit float WAV gets only what they refuse.
    if (opened == nullptr)
        opened = Float64WavReader::open(openStream());

    if (opened == nullptr)
    {
        error = "cannot read " + name + " as audio: " + whyUnreadable(openStream().get());
        return false;
    }

    // the checked reader bounds the length by the file's size; a WAV or AIFF
    // file tells exactly how much of what its header claims it holds
    auto length = opened->lengthInSamples;
    // Mapping needs a real file, so a pipe has no such counts.
    const auto [held, claimed] = stream ? std::pair<juce::int64, juce::int64>{-1, -1}
                                        : framesHeldAndClaimed(formats, file, opened->getFormatName());

    // A header that claims 48000 frames in a file that holds 30000 gives a length of 30000 and a
    // warning. The -1 of other formats skips this.
    if (held >= 0 && held < claimed)
    {
        length = std::min(length, held);
        warning = name + " holds " + juce::String(length) + " of the " + juce::String(claimed) +
                  " frames its header claims (it is cut short): only those are rendered";
    }

    const auto channels = static_cast<int>(opened->numChannels);
    const double fileRate = opened->sampleRate;

    juce::String problem;

    // The order matters: the rate is known to be 8000 or more by the time the length in hours is
    // divided by it. At 44100 Hz exactly 158760000 frames, an hour, still pass.
    if (length <= 0)
        problem = name + " holds no audio: " +
                  (claimed > 0 ? "none of the " + juce::String(claimed) + " frames its header claims"
                               : juce::String("its header gives 0 frames"));
    else if (channels > 2)
        problem = name + " has " + juce::String(channels) + " channels: the render takes mono or stereo";
    else if (fileRate < 8000.0)
        problem = name + " is at " + juce::String(fileRate) + " Hz: the render takes 8 kHz or more";
    else if (static_cast<double>(length) > fileRate * 3600.0)
        problem = name + " is " + juce::String(static_cast<double>(length) / fileRate / 3600.0, 1) +
                  " hours long: the render takes at most an hour";

    if (problem.isNotEmpty())
    {
        error = problem;
        return false;
    }

    // Nothing below can fail, so lengths, positions and counts change together and belong to the
    // same source.
    reader = std::move(opened);
    memory.setSize(0, 0);
    sourceLength = length;
    sourcePosition = 0;
    sourceRate = reader->sampleRate;
    rate = sourceRate;
    numInputFrames = length;
    position = 0;
    numNonFinite = {};
    return true;
}

void RenderInput::openBuffer(const juce::AudioBuffer<float>& audio, double sampleRate)
{
    reader = nullptr;
    memory.setSize(2, audio.getNumSamples());

    // The audio needs at least one channel. For mono, the jmin picks channel 0 for the right side
    // as well.
    for (int c = 0; c < 2; ++c)
        memory.copyFrom(c, 0, audio, juce::jmin(c, audio.getNumChannels() - 1), 0, audio.getNumSamples());

    sourceLength = audio.getNumSamples();
    sourcePosition = 0;
    sourceRate = sampleRate;
    rate = sampleRate;
    numInputFrames = sourceLength;
    position = 0;
    numNonFinite = {};
    // Counted here once for the whole buffer; readSource therefore does not count samples that
    // come from memory.
    countNonFinite(memory, 0, memory.getNumSamples(), numNonFinite);
}

void RenderInput::resampleTo(double newRate)
{
    // Once frames have been handed out, position counts them at the old rate, so a later change is
    // ignored.
    if (newRate <= 0.0 || position > 0)
        return;

    rate = newRate;
    // 44100 frames at 44100 Hz become 48000 at 48000 Hz. With equal rates the length is taken over
    // without rounding.
    numInputFrames =
        rate == sourceRate
            ? sourceLength
            : static_cast<juce::int64>(std::llround(static_cast<double>(sourceLength) * rate / sourceRate));

    // Drops the history and the source frames left from an earlier conversion, which would
    // otherwise sound at the start of this one.
    for (int c = 0; c < 2; ++c)
    {
        interpolators[static_cast<size_t>(c)].reset();
        pending[static_cast<size_t>(c)].clear();
    }
}

void RenderInput::setTail(double seconds)
{
    // Negative seconds count as no tail. Opening another source does not change this value.
    tailSeconds = juce::jmax(0.0, seconds);
}

bool RenderInput::readSource(juce::AudioBuffer<float>& destination, int startSample, int numSamples)
{
    // With 100 source frames left and 512 asked for, 100 are read and the other 412 are cleared
    // below.
    const auto available = static_cast<int>(juce::jlimit<juce::int64>(0, numSamples, sourceLength - sourcePosition));

    for (int c = 0; c < 2; ++c)
        destination.clear(c, startSample + available, numSamples - available);

    if (available > 0 && reader != nullptr)
    {
        // A failed read returns before sourcePosition moves.
        if (!reader->read(&destination, startSample, available, sourcePosition, true, true))
            return false;

        // Comes before the count, so that a broken mono frame is counted in both channels.
        if (reader->numChannels == 1)
            destination.copyFrom(1, startSample, destination, 0, startSample, available);

        countNonFinite(destination, startSample, available, numNonFinite);
    }
    else if (available > 0)
    {
        for (int c = 0; c < 2; ++c)
            destination.copyFrom(c, startSample, memory, c, static_cast<int>(sourcePosition), available);
    }

    // Moves by the frames really taken, not by the silence, so it cannot pass sourceLength.
    sourcePosition += available;
    return true;
}

bool RenderInput::readResampled(juce::AudioBuffer<float>& destination, int startSample, int numSamples)
{
    // Source frames used up for each output frame: 2 when going from 96000 to 48000 Hz.
    const double ratio = sourceRate / rate;

    for (int done = 0; done < numSamples;)
    {
        const int n = juce::jmin(numSamples - done, sourceBlockSize);

        // n outputs take at most this many source frames (past the end, silence)
        const auto needed = static_cast<size_t>(std::ceil(n * ratio)) + 2;

        // The size of one channel stands for both: they are filled with equal counts, and their
        // interpolators, reset together and run at the same ratio, use up equal counts.
        while (pending[0].size() < needed)
        {
            // A high ratio can need more than one source block, so the loop fills up in steps of
            // at most sourceBlockSize.
            const auto count = juce::jmin(static_cast<int>(needed - pending[0].size()), sourceBlockSize);
            // The last argument keeps the memory already allocated, so repeated calls do not
            // allocate again.
            sourceBlock.setSize(2, sourceBlockSize, false, false, true);

            if (!readSource(sourceBlock, 0, count))
                return false;

            for (int c = 0; c < 2; ++c)
            {
                const auto* data = sourceBlock.getReadPointer(c);
                pending[static_cast<size_t>(c)].insert(pending[static_cast<size_t>(c)].end(), data, data + count);
            }
        }

        for (int c = 0; c < 2; ++c)
        {
            auto& in = pending[static_cast<size_t>(c)];
            const int used = interpolators[static_cast<size_t>(c)].process(
                ratio, in.data(), destination.getWritePointer(c, startSample + done), n, static_cast<int>(in.size()),
                0);
            // Only the frames used are dropped. The rest wait for the next call, so the output
            // runs on without a gap whatever block sizes the caller asks for.
            in.erase(in.begin(), in.begin() + used);
        }

        done += n;
    }

    return true;
}

bool RenderInput::read(juce::AudioBuffer<float>& destination, int startSample, int numSamples)
{
    // Past the input the difference is negative and is limited to 0. With 1000 frames left and
    // 1024 asked for, 24 are silence.
    const auto inputPart = static_cast<int>(juce::jlimit<juce::int64>(0, numSamples, numInputFrames - position));

    for (int c = 0; c < 2; ++c)
        destination.clear(c, startSample + inputPart, numSamples - inputPart);

    const bool ok = inputPart == 0 || (rate == sourceRate ? readSource(destination, startSample, inputPart)
                                                          : readResampled(destination, startSample, inputPart));

    // Advances over silence and failed reads as well, so position is the place in the output, not
    // in the source.
    position += numSamples;
    return ok;
}

bool RenderInput::readAll(juce::AudioBuffer<float>& buffer, juce::String& error)
{
    const auto remaining = juce::jmax<juce::int64>(0, getLength() - position);

    // The first limit counts the samples of both channels; the second keeps the casts to int below
    // from overflowing.
    if (2 * remaining > CheckedAudioReader::maxSamples || remaining > std::numeric_limits<int>::max())
    {
        error =
            "the input is too long to be held whole (" + juce::String(static_cast<double>(remaining) / rate, 1) + " s)";
        return false;
    }

    try
    {
        buffer.setSize(2, static_cast<int>(remaining));
    }
    catch (const std::bad_alloc&)
    {
        // Leaves an empty buffer behind instead of one in an unknown state.
        buffer.setSize(0, 0);
        error = "there is not enough memory for the input";
        return false;
    }

    // One call takes everything from the current position on; whatever part of the length lies
    // past the input arrives as silence.
    if (!read(buffer, 0, static_cast<int>(remaining)))
    {
        error = "the samples of the input cannot be read";
        return false;
    }

    return true;
}

} // namespace runa
