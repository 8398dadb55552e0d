/*
 * Opens a WAV stream by walking its chunks until the format and the sample data are both known,
 * then serves its 64-bit samples converted to 32-bit floats. The open step does all the checking
 * and records where the data starts and how many whole frames it holds. The read step relies on
 * those values alone: it seeks straight to the wanted frame and de-interleaves in pieces. Samples
 * that the stream cannot deliver come out as silence.
 */
#include "tools/Float64WavReader.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace runa
{

namespace
{

std::uint32_t littleEndian32(const std::uint8_t* b)
{
    // The top byte is widened first, since shifting a byte of 128 or more by 24 would not fit a
    // signed int.
    return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}

int littleEndian16(const std::uint8_t* b)
{
    return b[0] | (b[1] << 8);
}

constexpr int maxChannels = 64;

/** IEEE float, as the format tag or as the first field of an extensible
    format's sub-format. */
constexpr int floatFormat = 3;
constexpr int extensibleFormat = 0xfffe;

/** A sample beyond the float range is infinite (a cast of it would be
    undefined), NaN stays NaN. The file's bytes are little-endian, as this
    machine's are. */
float toFloat(double v)
{
    // NaN fails every comparison, so it needs its own test to get past the range check.
    if (std::isnan(v) || std::abs(v) <= std::numeric_limits<float>::max())
        return static_cast<float>(v);

    return v > 0.0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
}

} // namespace

Float64WavReader::Float64WavReader(juce::InputStream* stream) : juce::AudioFormatReader(stream, "WAV file") {}

std::unique_ptr<juce::AudioFormatReader> Float64WavReader::open(std::unique_ptr<juce::InputStream> stream)
{
    if (stream == nullptr)
        return nullptr;

    const auto total = stream->getTotalLength();
    std::uint8_t header[12];

    if (total < 12 || !stream->setPosition(0) || stream->read(header, 12) != 12 ||
        std::memcmp(header, "RIFF", 4) != 0 || std::memcmp(header + 8, "WAVE", 4) != 0)
        return nullptr;

    int channels = 0, bits = 0;
    double rate = 0.0;
    bool isFloat = false, haveFormat = false;
    juce::int64 dataStart = -1, dataSize = 0;

    while (stream->getPosition() + 8 <= total)
    {
        std::uint8_t chunk[8];

        if (stream->read(chunk, 8) != 8)
            break;

        const auto body = stream->getPosition();
        // Held in 64 bits so that adding a chunk size near 4 GiB to the position cannot overflow.
        const auto size = static_cast<juce::int64>(littleEndian32(chunk + 4));

        if (std::memcmp(chunk, "fmt ", 4) == 0 && size >= 16)
        {
            // Zero-filled, because a plain format chunk has only 16 or 18 of these 40 bytes.
            std::uint8_t format[40] = {};

            if (stream->read(format, static_cast<int>(std::min<juce::int64>(size, 40))) < 16)
                return nullptr;

            const int tag = littleEndian16(format);
            channels = littleEndian16(format + 2);
            rate = static_cast<double>(littleEndian32(format + 4));
            bits = littleEndian16(format + 14);
            isFloat = tag == floatFormat || (tag == extensibleFormat && size >= 40 && littleEndian16(format + 24) == 3);
            haveFormat = true;
        }
        else if (std::memcmp(chunk, "data", 4) == 0)
        {
            dataStart = body;
            // A size field larger than the stream, as in a truncated file, is cut to the bytes
            // really there.
            dataSize = std::min(size, total - body);
        }

        if (haveFormat && dataStart >= 0)
            break;

        // Chunks are padded to an even length: a size of 5 moves on by 6 bytes.
        if (!stream->setPosition(body + size + (size & 1)))
            break;
    }

    if (!haveFormat || !isFloat || bits != 64 || channels < 1 || channels > maxChannels || rate <= 0.0 || dataStart < 0)
        return nullptr;

    // Up to here a return frees the stream; from here the reader owns it.
    std::unique_ptr<Float64WavReader> reader(new Float64WavReader(stream.release()));
    reader->sampleRate = rate;
    reader->numChannels = static_cast<unsigned int>(channels);
    reader->bitsPerSample = 32; // delivered as floats
    reader->usesFloatingPointData = true;
    // Only whole frames count: 100 bytes of stereo give 100 / 16 = 6 frames, and the last 4 bytes
    // are ignored.
    reader->lengthInSamples = dataSize / (8 * channels);
    reader->dataStart = dataStart;
    return reader;
}

bool Float64WavReader::readSamples(int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                                   juce::int64 startSampleInFile, int numSamples)
{
    // Zeroes what lies past the end and shortens numSamples to match: with 1000 frames, 200 wanted
    // from 900 leave 100 to read.
    clearSamplesBeyondAvailableLength(destChannels, numDestChannels, startOffsetInDestBuffer, startSampleInFile,
                                      numSamples, lengthInSamples);

    if (numSamples <= 0)
        return true;

    const auto channels = static_cast<int>(numChannels);
    constexpr int framesAtATime = 1024;
    std::vector<double> frames(static_cast<size_t>(framesAtATime * channels));

    if (!input->setPosition(dataStart + startSampleInFile * 8 * channels))
        return false;

    for (int done = 0; done < numSamples;)
    {
        const int n = std::min(framesAtATime, numSamples - done);
        const auto wanted = static_cast<int>(sizeof(double)) * n * channels;
        const auto got = input->read(frames.data(), wanted);

        // After a short read, only complete doubles are kept: 20 bytes leave 2 values and the rest
        // become zero. A negative result counts as nothing read.
        if (got < wanted)
            std::fill(frames.begin() + std::max(0, got) / static_cast<int>(sizeof(double)), frames.end(), 0.0);

        for (int c = 0; c < numDestChannels; ++c)
        {
            if (destChannels[c] == nullptr)
                continue;

            // The int pointers really address floats, as usesFloatingPointData tells the caller.
            auto* out = reinterpret_cast<float*>(destChannels[c]) + startOffsetInDestBuffer + done;

            for (int i = 0; i < n; ++i)
                out[i] = c < channels ? toFloat(frames[static_cast<size_t>(i * channels + c)]) : 0.0f;
        }

        done += n;
    }

    return true;
}

} // namespace runa
