/*
 * Checks CheckedImageReader with pictures made in memory: sound ones must come out pixel for
 * pixel, broken ones must give an invalid image or, for a damaged GIF stream, one of the size its
 * frame names. PNG and JPEG bytes come from the toolkit's own writers, GIFs from a small encoder
 * here, so the tests know the offsets of the bytes they break. Much of the damage is done to
 * copies of a good picture, so that little else differs from a readable one.
 */
#include "core/gui/CheckedImageReader.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace runa
{
namespace
{

using Bytes = std::vector<std::uint8_t>;

Bytes bytesOf(const juce::MemoryBlock& m)
{
    const auto* p = static_cast<const std::uint8_t*>(m.getData());
    return Bytes(p, p + m.getSize());
}

// Takes the size apart from the text because some cases hold zero bytes: "\0PNG" measured as a C
// string would have length 0.
Bytes bytesOf(const char* text, size_t size)
{
    return Bytes(text, text + size);
}

juce::Image load(const Bytes& b)
{
    return CheckedImageReader::load(b.data(), b.size());
}

// The hue turns by (x + y) / (w + h), from 0 at the top left to just under a full turn, so that
// shifted or missing rows show up as differing pixels. The picture has no alpha channel.
Bytes encoded(juce::ImageFileFormat&& format, juce::Colour c, int w, int h)
{
    juce::Image img(juce::Image::RGB, w, h, true);

    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixelAt(x, y, c.withRotatedHue((float)(x + y) / (float)(w + h)));

    juce::MemoryOutputStream out;
    format.writeImageToStream(img, out);
    return bytesOf(out.getMemoryBlock());
}

/** A GIF with a 256-colour palette (colour i = (i, 255 - i, 3i)) and one frame of the indices, LZW coded with a
    growing table. */
Bytes gif(int w, int h, const std::vector<int>& indices, bool interlaced = false, int transparent = -1)
{
    Bytes out{'G', 'I', 'F', '8', '9', 'a'};
    const auto le16 = [&](int v)
    {
        out.push_back((std::uint8_t)(v & 0xff));
        out.push_back((std::uint8_t)(v >> 8));
    };

    le16(w);
    le16(h);
    out.insert(out.end(), {0xf7, 0, 0});

    for (int i = 0; i < 256; ++i)
        out.insert(out.end(), {(std::uint8_t)i, (std::uint8_t)(255 - i), (std::uint8_t)(3 * i)});

    // The control block puts 8 bytes before the frame, so offsets counted from the palette's end
    // hold only for GIFs made without a transparent colour.
    if (transparent >= 0)
        out.insert(out.end(), {'!', 0xf9, 4, 1, 0, 0, (std::uint8_t)transparent, 0});

    out.push_back(',');
    le16(0);
    le16(0);
    le16(w);
    le16(h);
    out.push_back(interlaced ? 0x40 : 0);
    out.push_back(8);

    // LZW, least significant bit first
    Bytes codes;
    // With 8 bits per index, 256 clears the table, 257 ends the data and 258 is the first free
    // entry, so codes start 9 bits wide.
    int bitCount = 0, codeSize = 9, next = 258;
    const auto emit = [&](int code)
    {
        // Code 256 at 9 bits leaves the first byte zero and sets bit 0 of the second; the next
        // code then starts at bit 1 of that second byte.
        for (int i = 0; i < codeSize; ++i, ++bitCount)
        {
            if ((bitCount & 7) == 0)
                codes.push_back(0);

            codes.back() |= (std::uint8_t)(((code >> i) & 1) << (bitCount & 7));
        }
    };

    std::map<std::pair<int, int>, int> table;
    emit(256);
    int prefix = -1;

    for (const auto index : indices)
    {
        if (prefix < 0)
        {
            prefix = index;
            continue;
        }

        if (const auto it = table.find({prefix, index}); it != table.end())
        {
            prefix = it->second;
            continue;
        }

        emit(prefix);

        if (next < 4096)
        {
            table[{prefix, index}] = next++;

            // The reader's table lags one entry behind this one, so the width grows one entry
            // late: adding entry 511 makes next 512 and keeps 9 bits, adding entry 512 makes it
            // 513 and moves to 10. Once next is 4096 the table stays as it is, with codes of 12
            // bits.
            if (next == (1 << codeSize) + 1 && codeSize < 12)
                ++codeSize;
        }

        prefix = index;
    }

    if (prefix >= 0)
    {
        emit(prefix);

        // the reader adds an entry for the last code too, which may widen the end code
        if (next < 4096 && ++next == (1 << codeSize) + 1 && codeSize < 12)
            ++codeSize;
    }

    emit(257);

    // Each block of up to 255 bytes stands behind its length: 300 bytes become blocks of 255 and
    // 45. The 0 written after the loop ends the chain.
    for (size_t i = 0; i < codes.size(); i += 255)
    {
        const auto n = std::min<size_t>(255, codes.size() - i);
        out.push_back((std::uint8_t)n);
        out.insert(out.end(), codes.begin() + (std::ptrdiff_t)i, codes.begin() + (std::ptrdiff_t)(i + n));
    }

    out.insert(out.end(), {0, ';'});
    return out;
}

// Gives indices 0 to 10, raised by 200 in every fifth column, so both low and high palette entries
// occur. At x = 6, y = 0 the result is 14 % 11 = 3, the index one GIF case makes transparent.
std::vector<int> pattern(int w, int h)
{
    std::vector<int> v;

    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            v.push_back(((x / 3) * 7 + y * y) % 11 + (x % 5 == 0 ? 200 : 0));

    return v;
}

// the 1 by 1 picture of many pages: white, transparent through its control block
const Bytes tinyGif{0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80, 0x00, 0x00, 0xff, 0xff,
                    0xff, 0x00, 0x00, 0x00, 0x21, 0xf9, 0x04, 0x01, 0x00, 0x00, 0x00, 0x00, 0x2c, 0x00, 0x00,
                    0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3b};

TEST(CheckedImageReader, BrokenPngsAreRefusedBeforeDecoding)
{
    const auto good = encoded(juce::PNGImageFormat(), juce::Colours::red, 16, 8);

    const auto changed = [&](size_t at, std::uint8_t value)
    {
        auto m = good;
        m[at] = value;
        return m;
    };

    // IHDR's width is at 16..19 and its checksum follows the 13 header bytes; the toolkit takes any first byte
    const std::pair<Bytes, bool> cases[] = {{good, true},
                                            {Bytes(good.begin(), good.end() - 1), false},
                                            {Bytes(good.begin(), good.begin() + 40), false},
                                            {changed(19, (std::uint8_t)(good[19] + 1)), false},
                                            {changed(good.size() - 20, 0xff), false},
                                            {changed(0, 'x'), false},
                                            {bytesOf("\x89PNG\r\n\x1a\n", 8), false},
                                            {bytesOf("xPNG\r\n\x1a\n", 8), false},
                                            {bytesOf("\0PNG", 4), false}};

    // The cut at 40 leaves the 8-byte signature, the 25-byte header chunk and 7 bytes of the next
    // chunk. The byte 20 from the end lies before the 12-byte end chunk and the 4-byte checksum in
    // front of it, so changing it damages chunk data and leaves the stored checksum stale.
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const auto& [bytes, ok] = cases[i];
        EXPECT_EQ(CheckedImageReader::isSafePng(bytes.data(), bytes.size()), ok) << i;
        EXPECT_EQ(load(bytes).isValid(), ok) << i;
    }

    // a header claiming a picture beyond 8192 pixels is refused before any allocation
    auto huge = good;
    huge[16] = 0, huge[17] = 0, huge[18] = 0x40, huge[19] = 0x00; // 16384 wide
    // recompute the header checksum so only the size is wrong
    juce::uint32 c = 0xffffffffu;
    // A chunk's checksum covers its type and data but not its length, hence bytes 12 to 28: 4 of
    // type and 13 of header. It is stored high byte first at 29 to 32.
    for (size_t i = 12; i < 29; ++i)
    {
        c ^= huge[i];
        for (int k = 0; k < 8; ++k)
            c = (c & 1) != 0 ? 0xedb88320u ^ (c >> 1) : c >> 1;
    }
    c ^= 0xffffffffu;
    huge[29] = (std::uint8_t)(c >> 24), huge[30] = (std::uint8_t)(c >> 16), huge[31] = (std::uint8_t)(c >> 8),
    huge[32] = (std::uint8_t)c;
    EXPECT_FALSE(CheckedImageReader::isSafePng(huge.data(), huge.size()));
}

TEST(CheckedImageReader, ReadsSoundPngAndJpegAsTheToolkitDoes)
{
    const std::pair<const char*, Bytes> cases[] = {
        {"png", encoded(juce::PNGImageFormat(), juce::Colours::red, 21, 13)},
        {"jpeg", encoded(juce::JPEGImageFormat(), juce::Colours::blue, 30, 17)}};

    for (const auto& [name, bytes] : cases)
    {
        const auto img = load(bytes);
        // JPEG loses detail, so the measure is the toolkit's decoding of the same bytes and not
        // the pixels that were encoded.
        const auto expected = juce::ImageFileFormat::loadFrom(bytes.data(), bytes.size());
        ASSERT_TRUE(img.isValid()) << name;
        ASSERT_EQ(img.getBounds(), expected.getBounds()) << name;
        EXPECT_EQ(img.hasAlphaChannel(), expected.hasAlphaChannel()) << name;

        int differing = 0;

        for (int y = 0; y < img.getHeight(); ++y)
            for (int x = 0; x < img.getWidth(); ++x)
                differing += img.getPixelAt(x, y) != expected.getPixelAt(x, y);

        EXPECT_EQ(differing, 0) << name;
    }
}

TEST(CheckedImageReader, ReadsTheFirstPictureOfAGif)
{
    constexpr int w = 61, h = 37;
    const auto indices = pattern(w, h);

    // the rows of an interlaced picture come as every 8th from 0, every 8th from 4, every 4th from 2, every 2nd
    // from 1
    std::vector<int> rowOrder;

    // With 37 rows the four passes give 5, 5, 9 and 18 rows, which takes each row exactly once.
    for (const auto& [start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
        for (int y = start; y < h; y += step)
            rowOrder.push_back(y);

    std::vector<int> interlacedIndices;

    // Only the order of the rows in the stream changes, so the same expected picture serves the
    // plain and the interlaced case.
    for (const auto y : rowOrder)
        interlacedIndices.insert(interlacedIndices.end(), indices.begin() + y * w, indices.begin() + (y + 1) * w);

    struct Case
    {
        const char* name;
        Bytes bytes;
        int transparent;
    };

    const Case cases[] = {{"plain", gif(w, h, indices), -1},
                          {"interlaced", gif(w, h, interlacedIndices, true), -1},
                          {"with a transparent colour", gif(w, h, indices, false, 3), 3}};

    for (const auto& c : cases)
    {
        const auto img = load(c.bytes);
        ASSERT_EQ(img.getBounds(), juce::Rectangle<int>(w, h)) << c.name;
        EXPECT_EQ(img.hasAlphaChannel(), c.transparent >= 0) << c.name;

        int differing = 0;

        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                const auto i = indices[(size_t)(y * w + x)];
                // Repeats the palette formula of gif(), cut to a byte: index 200 has blue 600 -
                // 512 = 88. A transparent value of -1 matches no index. Transparent pixels must be
                // zero in all channels, not their palette colour with alpha 0.
                const auto expected = i == c.transparent
                                          ? juce::Colour(0x00000000)
                                          : juce::Colour((juce::uint8)i, (juce::uint8)(255 - i), (juce::uint8)(3 * i));
                differing += img.getPixelAt(x, y) != expected;
            }

        EXPECT_EQ(differing, 0) << c.name;
    }

    const auto tiny = load(tinyGif);
    ASSERT_EQ(tiny.getBounds(), juce::Rectangle<int>(1, 1));
    EXPECT_EQ(tiny.getPixelAt(0, 0).getAlpha(), 0) << "its one colour is the transparent one";
}

TEST(CheckedImageReader, BrokenGifsGiveNothingOrTheirDeclaredSize)
{
    const auto good = gif(9, 4, pattern(9, 4));
    const auto withByte = [](Bytes b, size_t at, std::uint8_t v)
    {
        b[at] = v;
        return b;
    };

    // the frame's descriptor follows the 13-byte header and the 768-byte palette
    const size_t descriptor = 13 + 768;
    // Stops the test if gif() ever writes something between palette and frame, as the offsets
    // below would then hit other bytes.
    ASSERT_EQ(good[descriptor], ',');

    // Counted from the comma, the width is at 5 and 6, the height at 7 and 8, the flags at 9 and
    // the code size at 10, low bytes first.
    const std::pair<const char*, Bytes> refused[] = {
        {"frame of width 0", withByte(withByte(good, descriptor + 5, 0), descriptor + 6, 0)},
        {"frame of height 0", withByte(withByte(good, descriptor + 7, 0), descriptor + 8, 0)},
        {"code size 12", withByte(good, descriptor + 10, 12)},
        {"code size 0", withByte(good, descriptor + 10, 0)},
        {"screen of width 0", withByte(withByte(good, 6, 0), 7, 0)},
        {"no frame", Bytes{'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, ';'}},
        {"another version", withByte(good, 4, '8')},
        {"65535 by 65535",
         withByte(withByte(withByte(withByte(good, descriptor + 5, 0xff), descriptor + 6, 0xff), descriptor + 7, 0xff),
                  descriptor + 8, 0xff)}};

    for (const auto& [name, bytes] : refused)
        EXPECT_FALSE(load(bytes).isValid()) << name;

    // cut anywhere, or with the stream's bytes changed, a picture keeps the size its frame names
    for (size_t n = 0; n < good.size(); ++n)
    {
        const auto img = load(Bytes(good.begin(), good.begin() + (std::ptrdiff_t)n));
        EXPECT_TRUE(!img.isValid() || img.getBounds() == juce::Rectangle<int>(9, 4)) << n;
    }

    // Starts at the length byte of the first data block. A 0 there ends the data before any code;
    // 0xff claims 255 bytes where at most 43 exist, since 36 pixels need no more than 38 codes of
    // 9 bits.
    for (size_t at = descriptor + 11; at < good.size(); ++at)
        for (const std::uint8_t v : {0x00, 0xff, 0x81})
        {
            const auto img = load(withByte(good, at, v));
            EXPECT_TRUE(!img.isValid() || img.getBounds() == juce::Rectangle<int>(9, 4)) << at;
        }
}

TEST(CheckedImageReader, OtherBytesAndFilesGiveNothing)
{
    const Bytes cases[] = {{}, {'G', 'I'}, bytesOf("BM\0\0\0\0", 6), bytesOf("\xff\xd8\xff", 3), Bytes(24, 0xff)};

    for (const auto& b : cases)
        EXPECT_FALSE(load(b).isValid());

    EXPECT_FALSE(CheckedImageReader::load(nullptr, 10).isValid());
    EXPECT_FALSE(CheckedImageReader::load(juce::File()).isValid());

    const auto f = juce::File::createTempFile(".gif");
    f.replaceWithData(tinyGif.data(), tinyGif.size());
    // An EXPECT that fails lets the test go on, so the temporary file is deleted either way; an
    // ASSERT would leave it behind.
    EXPECT_EQ(CheckedImageReader::load(f).getWidth(), 1);
    f.deleteFile();
}

} // namespace
} // namespace runa
