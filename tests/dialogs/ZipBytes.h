/*
 * Builds a zip archive in memory from entries a test has queued. The add methods turn names and
 * texts into raw bytes and append them to one list, and build() walks that list once, writing each
 * entry's local header and data to one stream while collecting its directory record in a second.
 * The directory and the end record then follow the data. Because build() only reads the list, it
 * can be called again after more entries are added.
 */
#pragma once

// Zip archives written byte by byte, so tests can hold names and link
// entries that juce::ZipFile::Builder never writes.

#include <juce_core/juce_core.h>

namespace runa::multipage::test
{

struct ZipBytes
{
    struct Entry
    {
        // Raw bytes rather than a string, so a name that is not valid UTF-8 reaches the archive
        // unchanged.
        juce::MemoryBlock name;
        juce::MemoryBlock data;
        // Changes only the mode written to the central directory. For a link, data holds the
        // target path, as Unix zips store it.
        bool link = false;
    };

    // The size leaves out the terminating zero, so none ends up in a name or in the data.
    static juce::MemoryBlock bytesOf(const juce::String& s) { return {s.toRawUTF8(), s.getNumBytesAsUTF8()}; }

    void add(const juce::String& name, const juce::String& text, bool link = false)
    {
        entries.push_back({bytesOf(name), bytesOf(text), link});
    }

    void add(const juce::String& name, const juce::MemoryBlock& data)
    {
        entries.push_back({bytesOf(name), data, false});
    }

    /** An entry whose name is the bytes as they stand, broken UTF-8 included. */
    void addRawName(const juce::MemoryBlock& name, const juce::String& text)
    {
        entries.push_back({name, bytesOf(text), false});
    }

    /** Stored (uncompressed) entries, a central directory and its end record. */
    juce::MemoryBlock build() const
    {
        juce::MemoryOutputStream out;
        juce::MemoryOutputStream central;
        std::vector<juce::int64> offsets;

        for (const auto& e : entries)
        {
            const auto crc = crc32(e.data);
            const auto nameBytes = static_cast<int>(e.name.getSize());
            const auto size = static_cast<int>(e.data.getSize());
            // Taken before the header is written, because the directory record must point at the
            // first byte of the local header.
            offsets.push_back(out.getPosition());

            out.writeInt(0x04034b50);
            out.writeShort(20);
            out.writeShort(0);
            out.writeShort(0); // stored
            out.writeInt(0);   // time and date
            out.writeInt(static_cast<int>(crc));
            // Compressed and uncompressed size are equal, since stored data is copied as it is.
            out.writeInt(size);
            out.writeInt(size);
            out.writeShort(static_cast<short>(nameBytes));
            out.writeShort(0);
            out.write(e.name.getData(), e.name.getSize());
            out.write(e.data.getData(), e.data.getSize());

            central.writeInt(0x02014b50);
            central.writeShort(static_cast<short>(0x0314)); // made on unix
            central.writeShort(20);
            central.writeShort(0);
            central.writeShort(0);
            central.writeInt(0);
            central.writeInt(static_cast<int>(crc));
            central.writeInt(size);
            central.writeInt(size);
            central.writeShort(static_cast<short>(nameBytes));
            central.writeShort(0);
            central.writeShort(0);
            central.writeShort(0);
            central.writeShort(0);
            // The Unix mode sits in the upper 16 bits: a link gives 0xA1FF0000, a plain file
            // 0x81A40000. Readers take these bits as a mode because the record says it was made on
            // Unix.
            central.writeInt(static_cast<int>((e.link ? 0120777u : 0100644u) << 16));
            central.writeInt(static_cast<int>(offsets.back()));
            central.write(e.name.getData(), e.name.getSize());
        }

        const auto centralStart = out.getPosition();
        out << central.getMemoryBlock();

        out.writeInt(0x06054b50);
        out.writeShort(0);
        out.writeShort(0);
        // The count for this disk and the total are the same in a single-part archive. Both are
        // 16-bit fields.
        out.writeShort(static_cast<short>(entries.size()));
        out.writeShort(static_cast<short>(entries.size()));
        out.writeInt(static_cast<int>(central.getDataSize()));
        out.writeInt(static_cast<int>(centralStart));
        out.writeShort(0);
        return out.getMemoryBlock();
    }

    // The bitwise CRC-32 that zip uses, lowest bit first. Empty data leaves the start value
    // untouched, so the result is ~0xffffffff = 0.
    static juce::uint32 crc32(const juce::MemoryBlock& data)
    {
        juce::uint32 crc = 0xffffffffu;

        for (size_t i = 0; i < data.getSize(); ++i)
        {
            // The cast keeps bytes of 0x80 and above from being sign-extended into the upper bits.
            crc ^= static_cast<juce::uint8>(data[i]);

            for (int k = 0; k < 8; ++k)
                crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
        }

        return ~crc;
    }

    std::vector<Entry> entries;
};

} // namespace runa::multipage::test
