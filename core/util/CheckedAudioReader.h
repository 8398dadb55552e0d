#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>
#include <memory>

namespace runa
{

/** The one way audio files of outside origin are opened. The toolkit's
    readers believe their headers: a file of a few bytes may claim billions
    of frames (and a buffer of that size, or a scan that never ends), and an
    AIFF without a sample size divides by zero. A reader comes back only for
    a stream whose chunks fit in it, with 8 bits or more and 1 to maxChannels
    channels, and its lengthInSamples is lowered to what the stream can hold:
    the frames of its bytes for WAV and AIFF, maxFramesPerByte per byte for
    compressed formats. A WAV whose "data" chunk comes before its "fmt "
    chunk (a legal order the toolkit's reader counts as no frames) gets the
    frames of that chunk. The toolkit's WAV reader also parses a WAV's iXML
    and axml chunks with its XML parser, which overflows its stack, hangs or
    reads past the text on some documents: such a chunk, or one larger than
    maxXmlChunkBytes, is hidden from it (read as a "JUNK" chunk), so the
    file plays without that metadata. The toolkit's readers make several
    texts of each loop, cue point, cue text, marker and comment, at a cost
    far above their bytes: they see no more than maxMarkers of each kind
    (an AIFF's markers its loops name among them), and a text whose length
    would have them read all the rest of the file is hidden. */
struct CheckedAudioReader
{
    static constexpr int maxChannels = 64;

    /** A file read whole may not hold more samples over all its channels. */
    static constexpr std::int64_t maxSamples = std::int64_t(1) << 29;

    /** Compressed formats hold no more frames per byte than this (FLAC's
        densest frames give about 5,500). */
    static constexpr std::int64_t maxFramesPerByte = 8192;

    /** A WAV's iXML or axml chunk (metadata the toolkit's reader parses as
        XML) larger than this is passed by unread. */
    static constexpr std::int64_t maxXmlChunkBytes = 1 << 20;

    /** The most loops, cue points, cue texts, markers and comments of a
        WAV or AIFF file the toolkit's readers turn into metadata. */
    static constexpr int maxMarkers = 1024;

    /** The first of the formats that reads the stream, as the format manager
        picks it; null when none does or the checks fail. */
    static std::unique_ptr<juce::AudioFormatReader> open(juce::AudioFormatManager& formats,
                                                         std::unique_ptr<juce::InputStream> stream);

    /** The first of the formats that claims the file's extension and reads it. */
    static std::unique_ptr<juce::AudioFormatReader> open(juce::AudioFormatManager& formats, const juce::File& file);

    /** The stream read through one format. */
    static std::unique_ptr<juce::AudioFormatReader> open(juce::AudioFormat& format,
                                                         std::unique_ptr<juce::InputStream> stream);

    /** The format's memory-mapped reader of the file, null when the format
        has none or the file fails the checks; a file whose metadata the
        stream reader sees otherwise (an iXML or axml chunk that fails them,
        more than maxMarkers of a kind) is not mapped at all, since the
        mapped reader reads its header itself. Its length is that of the header: map sections
        within the stream reader's. */
    static std::unique_ptr<juce::MemoryMappedAudioFormatReader> openMemoryMapped(juce::AudioFormat& format,
                                                                                 const juce::File& file);

    /** Reads all the reader's frames into the buffer, resized to them. False
        when they exceed the limit over all channels (the buffer untouched),
        or when memory runs out or the reader fails (the buffer emptied). */
    static bool readWhole(juce::AudioFormatReader& reader, juce::AudioSampleBuffer& buffer,
                          std::int64_t limit = maxSamples);

    /** False for a WAV or AIFF stream whose chunks the toolkit's reader would
        trip over: an AIFF without channels or with fewer than 8 bits (a frame
        size of 0), more markers than the chunk holds, a chunk other than the
        audio running past the end. Other streams pass; the position is
        reset. */
    static bool isReadable(juce::InputStream& in);
};

} // namespace runa
