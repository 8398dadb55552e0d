/*
 * Supplies test data for the sample archiver and ways to look at its results. A builder appends
 * flags, sizes, texts and raw bytes to one memory stream in call order, and its larger methods
 * chain those small ones into complete entries. Audio can be encoded to FLAC in memory and passed
 * to the builder as an entry's data. The listener and the folder listing then capture what was
 * reported and what was written to disk.
 */
#pragma once

// Builds sample archives byte by byte, including broken and hostile ones.

#include "modules/sampler/RlacArchiver.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

namespace runa
{
namespace test
{

// Nothing is checked or completed: the bytes are exactly the calls made, in their order. Leaving
// out a call, or mixing small pieces by hand, gives a truncated or contradictory archive.
class ArchiveBuilder
{
public:
    using A = rlac::RlacArchiver;

    ArchiveBuilder& flag(int f)
    {
        out.writeInt(f);
        return *this;
    }

    // UTF-8 followed by a zero byte, with no length in front.
    ArchiveBuilder& text(const juce::String& s)
    {
        out.write(s.toRawUTF8(), s.getNumBytesAsUTF8());
        out.writeByte(0);
        return *this;
    }

    // Independent of the data that follows, so a test can announce a length that does not match.
    ArchiveBuilder& size(juce::int64 n)
    {
        out.writeInt64(n);
        return *this;
    }

    ArchiveBuilder& bytes(const juce::String& content)
    {
        out.write(content.toRawUTF8(), content.getNumBytesAsUTF8());
        return *this;
    }

    ArchiveBuilder& raw(const char* data, size_t numBytes)
    {
        out.write(data, numBytes);
        return *this;
    }

    ArchiveBuilder& metadata(const juce::String& json)
    {
        return flag(A::BeginMetadata).text(json).flag(A::EndMetadata);
    }

    ArchiveBuilder& header(const juce::String& content)
    {
        return flag(A::BeginHeaderFile).size(content.getNumBytesAsUTF8()).bytes(content).flag(A::EndHeaderFile);
    }

    ArchiveBuilder& additional(const juce::String& path, const juce::String& content)
    {
        // The size counts the content alone, not the path that stands between the two.
        return flag(A::BeginAdditionalFile)
            .size(content.getNumBytesAsUTF8())
            .text(path)
            .bytes(content)
            .flag(A::EndAdditionalFile);
    }

    /** A monolith entry whose data lies in this part; continuesInNextPart
        ends it with the split flag instead. */
    ArchiveBuilder& monolith(const juce::String& path, const juce::String& isoTime, const juce::String& data,
                             bool continuesInNextPart = false)
    {
        flag(A::BeginName).text(path).flag(A::EndName);
        flag(A::BeginTime).text(isoTime).flag(A::EndTime);
        // The length covers the data in this part only; a continuation states its own length
        // again.
        flag(A::BeginMonolithLength).size(data.getNumBytesAsUTF8()).flag(A::EndMonolithLength);
        flag(A::BeginMonolith).bytes(data);
        return flag(continuesInNextPart ? A::SplitMonolith : A::EndMonolith);
    }

    /** The same with binary data (FLAC files). */
    ArchiveBuilder& monolith(const juce::String& path, const juce::String& isoTime, const juce::MemoryBlock& data,
                             bool continuesInNextPart = false)
    {
        flag(A::BeginName).text(path).flag(A::EndName);
        flag(A::BeginTime).text(isoTime).flag(A::EndTime);
        flag(A::BeginMonolithLength).size(static_cast<juce::int64>(data.getSize())).flag(A::EndMonolithLength);
        flag(A::BeginMonolith).raw(static_cast<const char*>(data.getData()), data.getSize());
        return flag(continuesInNextPart ? A::SplitMonolith : A::EndMonolith);
    }

    /** The start of a further part that continues an entry. */
    ArchiveBuilder& continuation(const juce::String& data, bool continuesAgain = false)
    {
        flag(A::BeginMonolithLength).size(data.getNumBytesAsUTF8()).flag(A::EndMonolithLength);
        flag(A::ResumeMonolith).bytes(data);
        return flag(continuesAgain ? A::SplitMonolith : A::EndMonolith);
    }

    ArchiveBuilder& continuation(const juce::MemoryBlock& data, bool continuesAgain = false)
    {
        flag(A::BeginMonolithLength).size(static_cast<juce::int64>(data.getSize())).flag(A::EndMonolithLength);
        flag(A::ResumeMonolith).raw(static_cast<const char*>(data.getData()), data.getSize());
        return flag(continuesAgain ? A::SplitMonolith : A::EndMonolith);
    }

    ArchiveBuilder& end() { return flag(A::EndOfArchive); }

    // Returns a copy, so the builder can be extended afterwards without changing it.
    juce::MemoryBlock getData() const { return out.getMemoryBlock(); }

    bool writeTo(const juce::File& f) const { return f.replaceWithData(out.getData(), out.getDataSize()); }

private:
    juce::MemoryOutputStream out;
};

/** The audio as a FLAC file of whole 16- or 24-bit values, each float
    rounded at that depth. */
inline juce::MemoryBlock makeFlac(const juce::AudioBuffer<float>& audio, double rate = 44100.0, int bits = 16)
{
    juce::MemoryBlock data;
    juce::FlacAudioFormat flac;
    std::unique_ptr<juce::AudioFormatWriter> writer(
        flac.createWriterFor(new juce::MemoryOutputStream(data, false), rate,
                             static_cast<unsigned int>(audio.getNumChannels()), bits, {}, 5));

    const double scale = bits == 24 ? 8388607.0 : 32767.0;
    // The writer expects samples at the top of a 32-bit int. At 16 bits the factor is 1 << 16 =
    // 65536, so 0.5 becomes 16384 after rounding and is written as 16384 * 65536.
    const int toTop = 1 << (32 - bits);
    const int n = audio.getNumSamples();
    // The extra element keeps the block from being empty when there are no samples.
    juce::HeapBlock<int> ints(static_cast<size_t>(audio.getNumChannels() * n) + 1);
    std::vector<const int*> channels;

    for (int c = 0; c < audio.getNumChannels(); ++c)
    {
        for (int i = 0; i < n; ++i)
            ints[c * n + i] =
                juce::roundToInt(juce::jlimit(-scale, scale, scale * static_cast<double>(audio.getSample(c, i)))) *
                toTop;

        channels.push_back(ints.get() + c * n);
    }

    // The writer takes a list of channel pointers that ends with null.
    channels.push_back(nullptr);

    if (n > 0)
        writer->write(channels.data(), n);

    // Deleting the writer finishes the FLAC stream and deletes the memory stream it owns, which
    // trims the block to the bytes written. Returning before that would give incomplete data.
    writer.reset();
    return data;
}

/** Records what the archiver reports. */
struct RecordingArchiveListener : public rlac::RlacArchiver::Listener
{
    void onStatusMessage(const juce::String& m) override { statuses.add(m); }
    void onVerboseMessage(const juce::String& m) override { verbose.add(m); }
    void onCriticalError(const juce::String& m) override { errors.add(m); }

    juce::StringArray statuses, verbose, errors;
};

/** Every file and folder below root, as paths relative to it. */
inline juce::StringArray listTree(const juce::File& root)
{
    juce::StringArray paths;

    for (const auto& entry : juce::RangedDirectoryIterator(root, true, "*", juce::File::findFilesAndDirectories))
        paths.add(entry.getFile().getRelativePathFrom(root));

    // Directory order differs between platforms, so sorting makes the list comparable with a
    // literal; false keeps the sort case-sensitive.
    paths.sort(false);
    return paths;
}

} // namespace test
} // namespace runa
