/*
 * Checks images that know their size and format at once but decode their pixels later, on the
 * first read or ahead of time on worker threads. The tests get such images from the compressor or
 * from createImage with a decoder function of their own, and compare them with an eager decode of
 * the same bytes or with fixed colours. The decoders that count share one counter, so a test that
 * checks it resets it before creating its images.
 */
#include "resources/pools/LazyImagePixelData.h"

#include "core/util/PermanentMemoryInputStream.h"
#include "resources/pools/PoolBase.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace runa
{
namespace
{

juce::MemoryBlock pngOf(const juce::Image& image)
{
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream(image, out);
    return out.getMemoryBlock();
}

// Red reaches 29 * 8 = 232 and green 19 * 12 = 228, so neither wraps and every position has its
// own colour; a shifted row or swapped channel shows up. ARGB pictures get alpha 128, and since
// JUCE stores those premultiplied, their colours may be rounded.
juce::Image testPicture(juce::Image::PixelFormat format)
{
    juce::Image image(format, 30, 20, true);

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            image.setPixelAt(x, y,
                             juce::Colour::fromRGBA(static_cast<juce::uint8>(x * 8), static_cast<juce::uint8>(y * 12),
                                                    200, format == juce::Image::ARGB ? 128 : 255));
    return image;
}

// Atomic because decoders run on reader and worker threads as well as on the test's own.
std::atomic<int> decodeCalls{0};

juce::Image countingDecoder(const void* data, size_t size)
{
    ++decodeCalls;
    return PoolBase::DataProvider::Compressor::decodeImage(data, size);
}

// Counts its calls too, so a test can tell that a failed decode ran just once.
juce::Image failingDecoder(const void*, size_t)
{
    ++decodeCalls;
    return {};
}

juce::Image smallerDecoder(const void*, size_t)
{
    juce::Image image(juce::Image::ARGB, 4, 4, false);
    image.clear(image.getBounds(), juce::Colours::red);
    return image;
}

// The bounds are compared first so the loop stays inside both images. A failed ASSERT leaves only
// this helper, not the calling test.
void expectSamePixels(const juce::Image& a, const juce::Image& b)
{
    ASSERT_EQ(a.getBounds(), b.getBounds());

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            ASSERT_EQ(a.getPixelAt(x, y).getARGB(), b.getPixelAt(x, y).getARGB()) << x << ", " << y;
}

TEST(LazyImagePixelDataTest, EmbeddedPicturesDecodeOnFirstUseToWhatTheDecoderGives)
{
    PoolBase::DataProvider::Compressor compressor;

    // a copied stream, and bytes that stay in place and are pointed at
    for (auto [format, inPlace] : {std::pair(juce::Image::ARGB, false), std::pair(juce::Image::RGB, false),
                                   std::pair(juce::Image::ARGB, true), std::pair(juce::Image::RGB, true)})
    {
        SCOPED_TRACE(inPlace ? "in place" : "copied");
        // Declared before the lazy image and so destroyed after it, which the in-place case needs
        // because its stream points straight into this block.
        const auto bytes = pngOf(testPicture(format));
        const auto eager = PoolBase::DataProvider::Compressor::decodeImage(bytes.getData(), bytes.getSize());
        ASSERT_TRUE(eager.isValid());

        // opaque pictures come back exactly, channels in the toolkit's order
        if (format == juce::Image::RGB)
            expectSamePixels(eager, testPicture(format));

        juce::Image lazy;
        compressor.create(inPlace ? new PermanentMemoryInputStream(bytes.getData(), bytes.getSize())
                                  : new juce::MemoryInputStream(bytes, true),
                          &lazy);
        ASSERT_TRUE(lazy.isValid());

        // The cast shows that the compressor handed out a lazy image and not one already decoded.
        auto* pixels = dynamic_cast<LazyImagePixelData*>(lazy.getPixelData());
        ASSERT_NE(pixels, nullptr);

        // size, format and properties are known before the pixels
        EXPECT_EQ(lazy.getFormat(), eager.getFormat());
        EXPECT_EQ(lazy.getBounds(), eager.getBounds());
        // The two defaults differ on purpose: if the property were missing on both sides, -1
        // against -2 would still fail.
        EXPECT_EQ(lazy.getProperties()->getWithDefault("originalImageHadAlpha", -1),
                  eager.getProperties()->getWithDefault("originalImageHadAlpha", -2));
        // Has to come before any pixel is read, since the comparison below triggers the decode.
        EXPECT_FALSE(pixels->isDecoded());

        expectSamePixels(lazy, eager);
        EXPECT_TRUE(pixels->isDecoded());

        // drawing onto it, and copies of it, work on the decoded pixels
        auto copy = lazy.createCopy();
        {
            // The inner scope ends the Graphics before pixels are read back. The copy was taken
            // earlier and must keep the old colours.
            juce::Graphics g(lazy);
            g.fillAll(juce::Colours::green);
        }
        EXPECT_EQ(lazy.getPixelAt(5, 5), juce::Colours::green);
        EXPECT_EQ(copy.getPixelAt(5, 5), eager.getPixelAt(5, 5));

        juce::Image target(juce::Image::ARGB, 30, 20, true);
        // The target starts transparent, so drawing onto it leaves the source's own colour, even
        // at half alpha.
        juce::Graphics(target).drawImageAt(copy, 0, 0);
        EXPECT_EQ(target.getPixelAt(7, 3).getARGB(), eager.getPixelAt(7, 3).getARGB());
    }
}

TEST(LazyImagePixelDataTest, UndecodableOrMismatchedBytesGiveThePromisedSize)
{
    auto broken = LazyImagePixelData::createImage(juce::Image::ARGB, 10, 8, {}, &failingDecoder);
    EXPECT_EQ(broken.getBounds(), juce::Rectangle<int>(10, 8));
    EXPECT_EQ(broken.getPixelAt(9, 7).getARGB(), 0u);

    auto smaller = LazyImagePixelData::createImage(juce::Image::ARGB, 10, 8, {}, &smallerDecoder);
    EXPECT_EQ(smaller.getBounds(), juce::Rectangle<int>(10, 8));
    // Pixel (3, 3) is the last one of the 4 by 4 picture and (9, 7) the last of the promised 10 by
    // 8. Red in the first and transparent in the second means the smaller picture sits unscaled at
    // the top left.
    EXPECT_EQ(smaller.getPixelAt(3, 3), juce::Colours::red);
    EXPECT_EQ(smaller.getPixelAt(9, 7).getARGB(), 0u);

    EXPECT_FALSE(LazyImagePixelData::createImage(juce::Image::ARGB, 0, 8, {}, &failingDecoder).isValid());
}

TEST(LazyImagePixelDataTest, ThreadsReadingAtOnceDecodeOnce)
{
    const auto bytes = pngOf(testPicture(juce::Image::ARGB));
    const auto expected = PoolBase::DataProvider::Compressor::decodeImage(bytes.getData(), bytes.getSize());

    // Only the first read of an image can race, so each round starts with a new undecoded one.
    for (int round = 0; round < 20; ++round)
    {
        decodeCalls = 0;
        auto image = LazyImagePixelData::createImage(juce::Image::ARGB, 30, 20, bytes, &countingDecoder);
        std::vector<std::thread> readers;
        std::atomic<int> mismatches{0};

        for (int t = 0; t < 4; ++t)
            readers.emplace_back(
                [&, t]
                {
                    // Opening the pixels for reading is what makes the four threads compete for
                    // the decode.
                    const juce::Image::BitmapData data(image, juce::Image::BitmapData::readOnly);

                    if (data.getPixelColour(t, t) != expected.getPixelAt(t, t))
                        ++mismatches;
                });

        // Joining first makes both counters final and keeps the locals captured by reference alive
        // while threads use them.
        for (auto& r : readers)
            r.join();

        EXPECT_EQ(decodeCalls.load(), 1);
        EXPECT_EQ(mismatches.load(), 0);
    }
}

// Polls the flag and reads no pixel, because a read would decode by itself and hide a worker that
// never did. Gives false for an image that is not lazy or when the limit passes.
bool decodedWithin(const juce::Image& image, std::chrono::milliseconds limit)
{
    auto* lazy = dynamic_cast<LazyImagePixelData*>(image.getPixelData());
    const auto end = std::chrono::steady_clock::now() + limit;

    while (lazy != nullptr && !lazy->isDecoded() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));

    return lazy != nullptr && lazy->isDecoded();
}

TEST(LazyImagePixelDataTest, PicturesDecodedAheadAreReadyUntouchedAndDecodedOnce)
{
    const auto bytes = pngOf(testPicture(juce::Image::ARGB));
    const auto expected = PoolBase::DataProvider::Compressor::decodeImage(bytes.getData(), bytes.getSize());

    struct Case
    {
        const char* name;
        int pictures;
        bool readAtOnce; ///< a reader comes while the workers may be decoding
    };

    const Case cases[] = {
        {"one picture", 1, false}, {"more pictures than workers", 9, false}, {"read at once", 6, true}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        decodeCalls = 0;
        juce::Array<juce::Image> images;

        for (int i = 0; i < c.pictures; ++i)
            images.add(LazyImagePixelData::createImage(juce::Image::ARGB, 30, 20, bytes, &countingDecoder));

        // a plain image and an empty one are passed over
        juce::Image plain(juce::Image::ARGB, 4, 4, true);
        // Copying the array copies image handles that share their pixel data, so decoding through
        // this list shows up in the original one.
        auto withOthers = images;
        withOthers.add(plain);
        withOthers.add(juce::Image());

        LazyImagePixelData::decodeAhead(withOthers);

        // These reads may meet a worker on the same picture, yet the total below must still be
        // six.
        if (c.readAtOnce)
            for (auto& image : images)
                expectSamePixels(image, expected);

        for (auto& image : images)
            ASSERT_TRUE(decodedWithin(image, std::chrono::seconds(10)));

        // The pictures share the same bytes but not a decode: nine pictures mean nine calls.
        EXPECT_EQ(decodeCalls.load(), c.pictures);

        for (auto& image : images)
            expectSamePixels(image, expected);

        // asking again for decoded pictures decodes nothing
        LazyImagePixelData::decodeAhead(images);
        // A decode that should not happen cannot be waited for, so this gives a stray one time to
        // show in the counter.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(decodeCalls.load(), c.pictures);
    }
}

TEST(LazyImagePixelDataTest, AFailedDecodeAheadGivesThePromisedBlank)
{
    decodeCalls = 0;
    auto broken = LazyImagePixelData::createImage(juce::Image::ARGB, 10, 8, {}, &failingDecoder);
    LazyImagePixelData::decodeAhead({broken});

    // A failed decode still has to count as decoded, otherwise this wait would run into its limit.
    ASSERT_TRUE(decodedWithin(broken, std::chrono::seconds(10)));
    EXPECT_EQ(decodeCalls.load(), 1);
    EXPECT_EQ(broken.getBounds(), juce::Rectangle<int>(0, 0, 10, 8));
    EXPECT_EQ(broken.getPixelAt(5, 4).getARGB(), 0u);
}

} // namespace
} // namespace runa
