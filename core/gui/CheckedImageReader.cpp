/*
 * Turns PNG, JPEG or GIF bytes into a juce::Image, picking the decoder by the leading bytes and
 * returning a null image for data it rejects. The file overload limits the size, reads everything
 * into memory and passes it to the memory overload. PNG data is first walked chunk by chunk and
 * inflated once as a trial, and only then goes to JUCE's decoder. JPEG data goes through libjpeg,
 * whose fatal errors come back as a long jump and end as a false result. GIF data is decoded here
 * by a class that advances one read position through the bytes.
 */
#include "core/gui/CheckedImageReader.h"

#include <array>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

// libjpeg's typedefs stay out of the global namespace.
namespace runa::checked_jpeg
{
extern "C"
{
#include <jpeglib.h>
}
} // namespace runa::checked_jpeg

namespace runa
{

namespace checked_image_reader_cpp
{

// Widening the first factor makes the product 64-bit. The limit is on the area, so a JPEG twice
// maxSide wide still passes at half of maxSide in height.
constexpr std::uint64_t maxPixels = (std::uint64_t)CheckedImageReader::maxSide * CheckedImageReader::maxSide;

juce::uint32 crc32Of(const std::uint8_t* d, size_t n)
{
    // Built once, on the first call. Entry 128, for example, shifts right seven times to 1, and
    // the eighth step turns that into 0xedb88320.
    static const auto table = []
    {
        std::array<juce::uint32, 256> t{};

        for (juce::uint32 i = 0; i < 256; ++i)
        {
            auto c = i;

            for (int k = 0; k < 8; ++k)
                c = (c & 1) != 0 ? 0xedb88320u ^ (c >> 1) : c >> 1;

            t[i] = c;
        }

        return t;
    }();

    // Starting from all ones and inverting at the end is the CRC convention of PNG chunks; zero
    // bytes of input give 0.
    juce::uint32 c = 0xffffffffu;

    for (size_t i = 0; i < n; ++i)
        c = table[(c ^ d[i]) & 0xff] ^ (c >> 8);

    return c ^ 0xffffffffu;
}

juce::uint32 bigEndian32(const std::uint8_t* d)
{
    // The casts come before the shifts so that a high first byte is not shifted into the sign bit
    // of an int. Bytes 0, 0, 1, 2 give 258. The caller guarantees four readable bytes.
    return ((juce::uint32)d[0] << 24) | ((juce::uint32)d[1] << 16) | ((juce::uint32)d[2] << 8) | (juce::uint32)d[3];
}

/** The inflated size of the image data of a PNG header, or 0 for a header
    the format does not allow. */
juce::uint64 expectedPngDataSize(juce::uint32 w, juce::uint32 h, int depth, int colourType, int interlace)
{
    int channels = 0;

    // Samples stored per pixel; type 3 stores one palette index, not three colour values.
    switch (colourType)
    {
    case 0:
        channels = 1;
        break;
    case 2:
        channels = 3;
        break;
    case 3:
        channels = 1;
        break;
    case 4:
        channels = 2;
        break;
    case 6:
        channels = 4;
        break;
    default:
        return 0;
    }

    if (depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 16)
        return 0;

    // Rows are padded to whole bytes: 10 pixels of one 1-bit channel take (10 + 7) / 8 = 2 bytes.
    const auto rowBytes = [&](juce::uint64 width)
    { return (width * (juce::uint64)channels * (juce::uint64)depth + 7) / 8; };

    // Each row is preceded by one filter byte, so a 4 x 2 picture with four 8-bit channels
    // inflates to 2 * (16 + 1) = 34 bytes.
    if (interlace == 0)
        return (juce::uint64)h * (rowBytes(w) + 1);

    if (interlace != 1)
        return 0;

    // The seven Adam7 passes, each as first column, first row, column step and row step.
    static constexpr int passes[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                         {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    juce::uint64 total = 0;

    for (const auto& p : passes)
    {
        // Rounds up the number of columns the pass touches. For the second pass a width of 5 gives
        // (5 - 4 + 7) / 8 = 1; a width of 4 gives 0 through the comparison, which also keeps the
        // unsigned subtraction from wrapping.
        const auto pw =
            w > (juce::uint32)p[0] ? (w - (juce::uint32)p[0] + (juce::uint32)p[2] - 1) / (juce::uint32)p[2] : 0;
        const auto ph =
            h > (juce::uint32)p[1] ? (h - (juce::uint32)p[1] + (juce::uint32)p[3] - 1) / (juce::uint32)p[3] : 0;

        // A pass without columns or rows has no filter bytes either, so it must add nothing.
        if (pw > 0 && ph > 0)
            total += (juce::uint64)ph * (rowBytes(pw) + 1);
    }

    return total;
}

/** libjpeg state; its error handler jumps back into the function that set the jump buffer. */
struct JpegReader
{
    checked_jpeg::jpeg_decompress_struct info;
    checked_jpeg::jpeg_error_mgr errors;
    std::jmp_buf jump;
};

void jpegErrorExit(checked_jpeg::j_common_ptr common)
{
    // libjpeg requires that this handler never returns. client_data leads from the library's
    // struct back to the reader holding the jump buffer.
    std::longjmp(static_cast<JpegReader*>(common->client_data)->jump, 1);
}

// Replaces libjpeg's default handler, which prints messages to stderr.
void jpegOutputMessage(checked_jpeg::j_common_ptr) {}

// Only plain data lives in the two functions that set the jump buffer.
bool jpegStart(JpegReader& r, const void* data, size_t size)
{
    // The direct call yields 0; a later long jump arrives here again with 1 and turns the libjpeg
    // error into a false result.
    if (setjmp(r.jump) != 0)
        return false;

    // The library's create macro names its struct unqualified, so the function behind it is called
    // directly. libjpeg compares the version and struct size with its own.
    checked_jpeg::jpeg_CreateDecompress(&r.info, JPEG_LIB_VERSION, sizeof(checked_jpeg::jpeg_decompress_struct));
    checked_jpeg::jpeg_mem_src(&r.info, static_cast<const unsigned char*>(data), static_cast<unsigned long>(size));

    if (checked_jpeg::jpeg_read_header(&r.info, TRUE) != JPEG_HEADER_OK)
        return false;

    // Checked before decompression starts, because that is when libjpeg allocates its working
    // buffers for these dimensions.
    if (static_cast<std::uint64_t>(r.info.image_width) * r.info.image_height > maxPixels)
        return false;

    // Output settings take effect only between reading the header and starting. A colour space
    // libjpeg cannot convert to RGB ends in the error handler.
    r.info.out_color_space = checked_jpeg::JCS_RGB;
    r.info.quantize_colors = FALSE;
    checked_jpeg::jpeg_start_decompress(&r.info);
    // decodeJpeg sizes its rows at three bytes per pixel, so any other component count must fail
    // here.
    return r.info.output_components == 3 && r.info.output_width > 0 && r.info.output_height > 0;
}

bool jpegReadRows(JpegReader& r, juce::uint8* rows, size_t rowBytes)
{
    // Set anew, since the jump buffer filled in jpegStart became invalid when that function
    // returned.
    if (setjmp(r.jump) != 0)
        return false;

    while (r.info.output_scanline < r.info.output_height)
    {
        // libjpeg advances output_scanline itself, so it serves as both loop counter and row
        // index.
        checked_jpeg::JSAMPROW row = rows + static_cast<size_t>(r.info.output_scanline) * rowBytes;

        if (checked_jpeg::jpeg_read_scanlines(&r.info, &row, 1) != 1)
            return false;
    }

    checked_jpeg::jpeg_finish_decompress(&r.info);
    return true;
}

juce::Image decodeJpeg(const void* data, size_t size)
{
    JpegReader reader;
    // The destroy call below runs even if creation failed; in a zeroed struct the memory manager
    // is null, which libjpeg skips.
    std::memset(&reader, 0, sizeof(reader));
    reader.info.err = checked_jpeg::jpeg_std_error(&reader.errors);
    reader.errors.error_exit = jpegErrorExit;
    reader.errors.output_message = jpegOutputMessage;
    reader.info.client_data = &reader;

    // These objects live outside the functions that can be jumped through, so no long jump passes
    // over their destructors.
    juce::Image image;
    juce::HeapBlock<juce::uint8> rows;

    if (jpegStart(reader, data, size))
    {
        const auto width = static_cast<size_t>(reader.info.output_width);
        const auto height = static_cast<size_t>(reader.info.output_height);
        rows.malloc(width * height * 3);

        if (rows != nullptr && jpegReadRows(reader, rows.get(), width * 3))
        {
            // The pixels are left uncleared because the loops below write every one.
            image = juce::Image(juce::Image::RGB, static_cast<int>(width), static_cast<int>(height), false);
            image.getProperties()->set("originalImageHadAlpha", false);
            const juce::Image::BitmapData bitmap(image, juce::Image::BitmapData::writeOnly);

            for (int y = 0; y < bitmap.height; ++y)
            {
                const auto* src = rows.get() + static_cast<size_t>(y) * width * 3;
                auto* dest = bitmap.getLinePointer(y);

                // The destination advances by the bitmap's own stride, which may be larger than
                // the three bytes of a source pixel.
                for (int x = 0; x < bitmap.width; ++x, src += 3, dest += bitmap.pixelStride)
                    reinterpret_cast<juce::PixelRGB*>(dest)->setARGB(0, src[0], src[1], src[2]);
            }
        }
    }

    // Both outcomes reach this point, and libjpeg's allocations are released here.
    checked_jpeg::jpeg_destroy_decompress(&reader.info);
    return image;
}

/** Reads the first picture of a GIF as the toolkit's reader does (its size, its palette, the transparent colour of
    a control block before it), but within the bytes: every length is checked and the code stream decodes through
    a bounded table. */
class GifDecoder
{
public:
    // Keeps the pointer without copying, so the bytes must outlive the decoder.
    GifDecoder(const std::uint8_t* d, size_t n) : data(d), size(n) {}

    juce::Image decode()
    {
        // The 13 bytes are the 6 of the signature and the 7 of the screen descriptor, which covers
        // the fixed offsets read below.
        if (size < 13 || (std::memcmp(data, "GIF87a", 6) != 0 && std::memcmp(data, "GIF89a", 6) != 0))
            return {};

        if (le16(6) == 0 || le16(8) == 0)
            return {};

        const auto flags = data[10];
        pos = 13;

        // The low three bits give the palette size, from 2 << 0 = 2 to 2 << 7 = 256 colours, so it
        // always fits the array.
        if ((flags & 0x80) != 0 && !readPalette(2 << (flags & 7)))
            return {};

        int transparent = -1;

        while (pos < size)
        {
            const auto b = data[pos++];

            if (b == ';')
                return {};

            if (b == '!')
            {
                if (!readExtension(transparent))
                    return {};

                continue;
            }

            // The first frame ends the walk, whether or not it decodes. Bytes other than the three
            // markers are stepped over singly.
            if (b == ',')
                return readFrame(transparent);
        }

        return {};
    }

private:
    // Little-endian and without a range check: callers make sure both bytes exist. 0x2c, 0x01
    // gives 300.
    int le16(size_t at) const { return data[at] | (data[at + 1] << 8); }

    bool readPalette(int numColours)
    {
        // pos never exceeds size, so the subtraction cannot wrap.
        if ((size_t)numColours * 3 > size - pos)
            return false;

        for (int i = 0; i < numColours; ++i, pos += 3)
        {
            palette[(size_t)i].setARGB(0xff, data[pos], data[pos + 1], data[pos + 2]);
            palette[(size_t)i].premultiply();
        }

        return true;
    }

    /** Skips data blocks up to the empty one; false when the bytes end first. */
    bool skipBlocks()
    {
        while (pos < size)
        {
            const auto n = data[pos++];

            if (n == 0)
                return true;

            if (n > size - pos)
                return false;

            pos += n;
        }

        return false;
    }

    bool readExtension(int& transparent)
    {
        if (pos >= size)
            return false;

        const auto type = data[pos++];

        // In a graphic control block the length is at pos, the flags follow, and the transparent
        // index is at pos + 4. pos stays on the length byte so that skipBlocks can step over the
        // whole block.
        if (type == 0xf9 && pos < size && data[pos] >= 4 && size - pos > 4 && (data[pos + 1] & 1) != 0)
            transparent = data[pos + 4];

        return skipBlocks();
    }

    juce::Image readFrame(int transparent)
    {
        // Nine descriptor bytes plus at least one more; the frame's offsets in the first four are
        // not used.
        if (size - pos < 10)
            return {};

        const auto width = le16(pos + 4), height = le16(pos + 6);
        const auto flags = data[pos + 8];
        pos += 9;

        if (width == 0 || height == 0 || (std::uint64_t)width * (std::uint64_t)height > maxPixels)
            return {};

        // A local palette overwrites the global one from entry 0; entries beyond its size keep
        // their global colours.
        if ((flags & 0x80) != 0 && !readPalette(2 << (flags & 7)))
            return {};

        if (pos >= size)
            return {};

        const int minCodeSize = data[pos++];

        // With at most 8 bits, each plain colour code is below 256 and indexes the palette within
        // its bounds.
        if (minCodeSize < 1 || minCodeSize > 8)
            return {};

        // the code stream, its blocks joined
        std::vector<std::uint8_t> codes;

        while (pos < size && data[pos] != 0)
        {
            const size_t n = data[pos++];

            // A cut-off block ends the collection, but the complete blocks before it are still
            // decoded.
            if (n > size - pos)
                break;

            codes.insert(codes.end(), data + pos, data + pos + n);
            pos += n;
        }

        // Must follow both palette reads, or a local palette would make the entry opaque again.
        if (transparent >= 0)
            palette[(size_t)transparent].setARGB(0, 0, 0, 0);

        const bool hasAlpha = transparent >= 0;
        // The image starts cleared, so when the codes end early the remaining pixels are
        // transparent, or black without alpha.
        juce::Image image(hasAlpha ? juce::Image::ARGB : juce::Image::RGB, width, height, true);
        image.getProperties()->set("originalImageHadAlpha", hasAlpha);
        writePixels(image, codes, minCodeSize, (flags & 0x40) != 0);
        return image;
    }

    void writePixels(juce::Image& image, const std::vector<std::uint8_t>& codes, int minCodeSize, bool interlaced)
    {
        const juce::Image::BitmapData dest(image, juce::Image::BitmapData::writeOnly);
        const bool hasAlpha = image.hasAlphaChannel();
        int x = 0, y = 0, step = interlaced ? 8 : 1, pass = 0;

        const auto put = [&](int index)
        {
            auto* p = dest.getPixelPointer(x, y);

            if (hasAlpha)
                reinterpret_cast<juce::PixelARGB*>(p)->set(palette[(size_t)index]);
            else
                reinterpret_cast<juce::PixelRGB*>(p)->set(palette[(size_t)index]);

            if (++x < dest.width)
                return true;

            x = 0;
            y += step;

            // Interlaced rows come in four passes: for height 10 these are 0, 8, then 4, then 2,
            // 6, then 1, 3, 5, 7, 9. The loop repeats because a low picture can have passes
            // without rows. False means the last row is done.
            while (y >= dest.height)
            {
                if (!interlaced || ++pass > 3)
                    return false;

                y = pass == 1 ? 4 : pass == 2 ? 2 : 1;
                step = pass == 1 ? 8 : pass == 2 ? 4 : 2;
            }

            return true;
        };

        constexpr int maxCodes = 4096;
        // For a minimum size of 2 the colours are 0 to 3, clear is 4, end is 5, the first free
        // entry is 6, and codes start 3 bits wide.
        const int clearCode = 1 << minCodeSize, endCode = clearCode + 1;
        std::array<std::uint16_t, maxCodes> prefix{};
        std::array<std::uint8_t, maxCodes> suffix{};
        std::array<std::uint8_t, maxCodes + 1> stack{};

        for (int i = 0; i < clearCode; ++i)
            suffix[(size_t)i] = (std::uint8_t)i;

        int codeSize = minCodeSize + 1, next = clearCode + 2, previous = -1, first = 0;
        size_t bit = 0;
        const size_t numBits = codes.size() * 8;

        while (bit + (size_t)codeSize <= numBits)
        {
            int code = 0;

            // Codes are packed from the lowest bit up: with 3-bit codes the byte 0x8c yields 4
            // first and then 1.
            for (int i = 0; i < codeSize; ++i, ++bit)
                code |= ((codes[bit >> 3] >> (bit & 7)) & 1) << i;

            if (code == clearCode)
            {
                // The tables need no wiping: codes above next are refused below, so stale entries
                // are not reached.
                codeSize = minCodeSize + 1;
                next = clearCode + 2;
                previous = -1;
                continue;
            }

            if (code == endCode)
                return;

            // The first code after a clear has no predecessor, so it must be a plain colour and
            // adds no table entry.
            if (previous < 0)
            {
                if (code > clearCode)
                    return;

                previous = first = code;

                if (!put(code))
                    return;

                continue;
            }

            const int current = code;
            size_t depth = 0;

            if (code >= next)
            {
                if (code > next)
                    return;

                // A code equal to next names the entry about to be made: the previous string plus
                // its own first colour. That colour is pushed first because the stack empties in
                // reverse. After clear, the codes 1, 6 at minimum size 2 give 1, then 1, 1.
                stack[depth++] = (std::uint8_t)first;
                code = previous;
            }

            // each entry's prefix is an earlier entry, so this ends within the table
            while (code > endCode)
            {
                stack[depth++] = suffix[(size_t)code];
                code = prefix[(size_t)code];
            }

            first = code;
            stack[depth++] = (std::uint8_t)first;

            // Once all 4096 entries exist the table stays as it is, and decoding continues with
            // 12-bit codes until a clear.
            if (next < maxCodes)
            {
                prefix[(size_t)next] = (std::uint16_t)previous;
                suffix[(size_t)next] = (std::uint8_t)first;

                // The width grows as soon as next no longer fits: when next becomes 8, codes go
                // from 3 to 4 bits.
                if (++next == (1 << codeSize) && codeSize < 12)
                    ++codeSize;
            }

            previous = current;

            while (depth > 0)
                if (!put(stack[--depth]))
                    return;
        }
    }

    const std::uint8_t* data;
    size_t size;
    size_t pos = 0;
    std::array<juce::PixelARGB, 256> palette{};
};

} // namespace checked_image_reader_cpp

// Accepts data only if every chunk up to IEND fits the bytes and matches its CRC, IHDR comes
// first, and the joined IDAT bodies inflate to the size the header implies. Bytes after IEND are
// not examined.
bool CheckedImageReader::isSafePng(const void* data, size_t size)
{
    using namespace checked_image_reader_cpp;
    static constexpr std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
    const auto* d = static_cast<const std::uint8_t*>(data);

    if (d == nullptr || size < 8 || std::memcmp(d, signature, 8) != 0)
        return false;

    size_t pos = 8;
    juce::uint64 expected = 0;
    bool first = true, ended = false;
    juce::MemoryOutputStream idat;

    // Twelve bytes are the length, type and CRC around a chunk body; having them also keeps the
    // subtraction in the length check from wrapping.
    while (pos + 12 <= size && !ended)
    {
        const auto length = bigEndian32(d + pos);

        if (length > size - pos - 12)
            return false;

        const auto* type = d + pos + 4;
        const auto* body = d + pos + 8;

        // The CRC covers the type and body but not the length field, hence length + 4 bytes from
        // the type.
        if (crc32Of(type, (size_t)length + 4) != bigEndian32(body + length))
            return false;

        const juce::String name((const char*)type, 4);

        if (first)
        {
            if (name != "IHDR" || length != 13)
                return false;

            const auto w = bigEndian32(body), h = bigEndian32(body + 4);

            // Bytes 10 and 11 are the compression and filter methods, for which PNG defines only
            // 0.
            if (w == 0 || h == 0 || w > (juce::uint32)maxSide || h > (juce::uint32)maxSide || body[10] != 0 ||
                body[11] != 0)
                return false;

            expected = expectedPngDataSize(w, h, body[8], body[9], body[12]);

            if (expected == 0)
                return false;

            first = false;
        }
        else if (name == "IDAT")
            idat.write(body, length);
        else if (name == "IEND")
            ended = true;

        pos += (size_t)length + 12;
    }

    if (!ended || idat.getDataSize() == 0)
        return false;

    // the image data must inflate cleanly to exactly the size of the picture
    juce::MemoryInputStream compressed(idat.getData(), idat.getDataSize(), false);
    juce::GZIPDecompressorInputStream inflater(&compressed, false, juce::GZIPDecompressorInputStream::zlibFormat);
    juce::uint64 produced = 0;
    // The output is only counted, so one small buffer is reused whatever the picture's size.
    char buffer[16384];

    for (;;)
    {
        const auto n = inflater.read(buffer, (int)sizeof(buffer));

        if (n <= 0)
            break;

        produced += (juce::uint64)n;

        // Stops at the first excess, so a stream that expands far beyond its picture is not
        // inflated to the end.
        if (produced > expected)
            return false;
    }

    return produced == expected && inflater.isExhausted();
}

juce::Image CheckedImageReader::load(const void* data, size_t size)
{
    using namespace checked_image_reader_cpp;
    const auto* b = static_cast<const std::uint8_t*>(data);

    // Four bytes are needed because the PNG test reads up to b[3].
    if (b == nullptr || size < 4)
        return {};

    // Running out of memory while decoding gives a null image; other exceptions pass through to
    // the caller.
    try
    {
        // the toolkit's own tests, in the order it tries its formats
        if (b[1] == 'P' && b[2] == 'N' && b[3] == 'G')
        {
            if (!isSafePng(data, size))
                return {};

            juce::MemoryInputStream in(data, size, false);
            return juce::PNGImageFormat().decodeImage(in);
        }

        if (size >= 24 && b[0] == 0xff && b[1] == 0xd8 && b[2] == 0xff)
            return decodeJpeg(data, size);

        if (b[0] == 'G' && b[1] == 'I' && b[2] == 'F')
            return GifDecoder(b, size).decode();
    }
    catch (const std::bad_alloc&)
    {
    }

    return {};
}

juce::Image CheckedImageReader::load(const juce::File& file)
{
    juce::MemoryBlock bytes;

    // The size is tested before loading, so an oversized file is never read into memory.
    if (!file.existsAsFile() || file.getSize() > maxFileSize || !file.loadFileAsData(bytes))
        return {};

    return load(bytes.getData(), bytes.getSize());
}

} // namespace runa
