/*
 * Writes 32-bit float WAV data behind a header of fixed size. The constructor puts down a header
 * for zero frames, each write appends interleaved samples and counts them, and the destructor goes
 * back to fill in the final sizes. Because the header reserves room for 64-bit sizes, a file that
 * outgrows the 32-bit fields becomes RF64 without its samples being moved. The stream must
 * therefore be able to seek back to where the header began.
 */
#include "tools/FloatWavWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace runa
{

namespace
{

/** Little-endian fields of a header, built in memory. */
class HeaderBytes
{
public:
    void tag(const char* fourCharacters) { append(fourCharacters, 4); }

    void u16(juce::uint32 v) { little(v, 2); }
    void u32(juce::uint32 v) { little(v, 4); }

    void u64(juce::uint64 v)
    {
        u32(static_cast<juce::uint32>(v & 0xffffffffu));
        u32(static_cast<juce::uint32>(v >> 32));
    }

    void zeros(size_t n)
    {
        for (size_t i = 0; i < n; ++i)
            bytes[size++] = 0;
    }

    const char* data() const noexcept { return bytes; }
    size_t getSize() const noexcept { return size; }

private:
    void little(juce::uint32 v, int count)
    {
        for (int i = 0; i < count; ++i)
            bytes[size++] = static_cast<char>((v >> (8 * i)) & 0xffu);
    }

    void append(const char* data, size_t n)
    {
        // No bounds check here: the fields appended must add up to no more than headerBytes.
        std::memcpy(bytes + size, data, n);
        size += n;
    }

    char bytes[FloatWavWriter::headerBytes] = {};
    size_t size = 0;
};

constexpr juce::uint64 riffLimit = std::numeric_limits<juce::uint32>::max();

} // namespace

FloatWavWriter::FloatWavWriter(juce::OutputStream* stream, double rate, unsigned int channels)
    : juce::AudioFormatWriter(stream, "WAV file", rate, channels, 32)
{
    usesFloatingPointData = true;
    // The stream need not be at 0, so the later rewrite returns to this position.
    headerPosition = output->getPosition();
    writeHeader();
}

FloatWavWriter::~FloatWavWriter()
{
    if (output != nullptr)
    {
        writeHeader();
        output->flush();
    }
}

bool FloatWavWriter::write(const int** samples, int numSamples)
{
    // One failed write is final: later calls report failure without touching the stream.
    if (failed || numSamples <= 0)
        return !failed;

    const auto count = static_cast<size_t>(numSamples) * numChannels;

    // The buffer only grows, so repeated blocks of one size allocate once.
    if (count > capacity)
    {
        interleaved.realloc(count);
        capacity = count;
    }

    for (unsigned int c = 0; c < numChannels; ++c)
    {
        const auto* source = reinterpret_cast<const float*>(samples[c]);

        for (int i = 0; i < numSamples; ++i)
            interleaved[static_cast<size_t>(i) * numChannels + c] =
                source != nullptr ? juce::ByteOrder::swapIfBigEndian(source[i]) : 0.0f;
    }

    if (!output->write(interleaved.get(), count * sizeof(float)))
    {
        failed = true;
        return false;
    }

    // Counted only after a successful write, so the header never claims frames from a failed one.
    frames += static_cast<juce::uint64>(numSamples);
    return true;
}

bool FloatWavWriter::writeHeader()
{
    const juce::uint32 blockAlign = numChannels * 4;
    const juce::uint64 dataBytes = frames * blockAlign;
    // The RIFF size leaves out its own tag and size field, which are 8 bytes.
    const juce::uint64 riffBytes = headerBytes - 8 + dataBytes;
    const bool rf64 = riffBytes > riffLimit;
    const auto rate = static_cast<juce::uint32>(std::lround(sampleRate));

    HeaderBytes h;
    h.tag(rf64 ? "RF64" : "RIFF");
    h.u32(rf64 ? static_cast<juce::uint32>(riffLimit) : static_cast<juce::uint32>(riffBytes));
    h.tag("WAVE");

    // room for the sizes of an RF64 file
    h.tag(rf64 ? "ds64" : "JUNK");
    // Both variants fill 28 bytes, three 64-bit sizes and one 32-bit count (3 * 8 + 4), so the
    // samples start at the same offset either way.
    h.u32(28);

    if (rf64)
    {
        h.u64(riffBytes);
        h.u64(dataBytes);
        h.u64(frames);
        h.u32(0); // no table
    }
    else
        h.zeros(28);

    h.tag("fmt ");
    h.u32(18);
    h.u16(3); // WAVE_FORMAT_IEEE_FLOAT
    h.u16(numChannels);
    h.u32(rate);
    h.u32(rate * blockAlign);
    h.u16(blockAlign);
    h.u16(32);
    h.u16(0); // cbSize: no extension

    h.tag("fact");
    h.u32(4);
    h.u32(static_cast<juce::uint32>(std::min<juce::uint64>(frames, riffLimit)));

    h.tag("data");
    // In RF64 the 32-bit size fields hold 0xffffffff, which sends readers to the ds64 chunk.
    h.u32(rf64 ? static_cast<juce::uint32>(riffLimit) : static_cast<juce::uint32>(dataBytes));
    jassert(h.getSize() == static_cast<size_t>(headerBytes));

    const auto end = output->getPosition();

    if (!output->setPosition(headerPosition) || !output->write(h.data(), h.getSize()))
        return false;

    // On the first call the stream already stands just after the header. Once samples follow, the
    // position must return to their end.
    return end <= headerPosition + headerBytes || output->setPosition(end);
}

} // namespace runa
