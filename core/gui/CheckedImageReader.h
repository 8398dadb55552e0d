#pragma once

#include <juce_graphics/juce_graphics.h>

namespace runa
{

/** The one reader of pictures from outside (files, downloads, stored
    documentation, dialog assets). The toolkit's decoders do not survive
    broken data, so the bytes go to the format the toolkit would pick for
    them (PNG when bytes 1 to 3 are "PNG", JPEG after FF D8 FF, GIF after
    "GIF") and then only through a checked path: a PNG after isSafePng to
    the toolkit's decoder, a JPEG through libjpeg with an error handler that
    returns to the reader, a GIF through the reader's own decoder. Anything
    else gives a null image. Pictures are at most maxSide pixels on a side. */
struct CheckedImageReader
{
    static constexpr int maxSide = 8192;

    /** Picture files larger than this are not read. */
    static constexpr juce::int64 maxFileSize = 64 * 1024 * 1024;

    /** Whether bytes that start as a PNG are one the toolkit's decoder can
        take safely: the whole signature, every chunk complete with its
        checksum, a header of at most maxSide by maxSide pixels, image data
        that inflates to its exact size and an end chunk. */
    static bool isSafePng(const void* data, size_t size);

    /** The picture of the bytes, or null when they cannot be read. */
    static juce::Image load(const void* data, size_t size);

    /** The same for a file's bytes; null for a missing or too large file. */
    static juce::Image load(const juce::File& file);

    CheckedImageReader() = delete;
};

} // namespace runa
