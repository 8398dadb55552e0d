/*
 * Loads small Lottie animations into RLottieAnimation, as JSON or as zstd-compressed memory-block
 * text, and judges them mostly by the ARGB values of single pixels. An animation gets its data in
 * the constructor and its canvas from setSize, and counts as valid only with both. renderAt then
 * sets the frame and draws it into a fresh image. Many tests share the sliding square: on a 200 x
 * 100 canvas it covers (0, 30) to (40, 70) at frame 0 and has reached the middle at frame 30.
 */
#include "ui/data/RLottieAnimation.h"

#include "core/compression/ZCompressor.h"
#include "core/util/MemoryBlockText.h"
#include "tests/TemporaryFolder.h"
#include "tests/ui/data/RLottieTestData.h"
#include "ui/data/RunaRLottieManager.h"

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace runa
{
namespace
{

constexpr juce::uint32 red = 0xffff0000;
constexpr juce::uint32 clear = 0x00000000;

juce::uint32 argbAt(const juce::Image& img, int x, int y)
{
    return img.getPixelAt(x, y).getARGB();
}

// The memory-block text of a zstd frame of the bytes.
juce::String compressedText(const juce::MemoryBlock& bytes)
{
    zstd::ZCompressor<zstd::NoDictionaryProvider<void>> compressor(0, 3);
    juce::MemoryBlock frame;
    EXPECT_TRUE(compressor.compress(bytes, frame).wasOk());
    return MemoryBlockText::encode(frame.getData(), frame.getSize());
}

juce::String compressedText(const juce::String& text)
{
    // The byte count leaves out the terminating zero, so the frame holds the characters alone.
    // Frames that include the zero have a test of their own below.
    return compressedText(juce::MemoryBlock(text.toRawUTF8(), text.getNumBytesAsUTF8()));
}

// An animation of the test data on a 200 x 100 canvas at frame 0.
RLottieAnimation::Ptr makeSlidingSquare(RLottieManager* manager = nullptr)
{
    auto a = std::make_unique<RLottieAnimation>(manager, test::slidingSquareJson);
    a->setSize(200, 100);
    return a;
}

juce::Image renderAt(RLottieAnimation& a, int frame, int w, int h, juce::Point<int> topLeft = {})
{
    juce::Image img(juce::Image::ARGB, w, h, true);
    juce::Graphics g(img);
    a.setFrame(frame);
    a.render(g, topLeft);
    return img;
}

TEST(RLottieAnimation, JsonAndItsCompressedFormLoadTheSameAnimation)
{
    RunaRLottieManager manager(nullptr);
    manager.init();

    for (auto* data : {test::slidingSquareJson, test::slidingSquareCompressed})
    {
        SCOPED_TRACE(juce::String(data).substring(0, 12).toStdString());
        RLottieAnimation a(&manager, data);
        a.setSize(200, 100);

        EXPECT_TRUE(a.isValid());
        EXPECT_EQ(a.getNumFrames(), 60);
        EXPECT_DOUBLE_EQ(a.getFrameRate(), 30.0);
        EXPECT_EQ(a.getManager(), &manager);
        EXPECT_EQ(argbAt(renderAt(a, 0, 200, 100), 20, 50), red);
    }

    EXPECT_EQ(RLottieAnimation::decodeAnimationText(test::slidingSquareCompressed), test::slidingSquareJson);
}

TEST(RLottieAnimation, TextsCompressedWithTheirZeroByteDecode)
{
    // the framework's compressor keeps a string's zero byte in the frame
    zstd::ZCompressor<zstd::NoDictionaryProvider<void>> compressor(2, 19);
    juce::MemoryBlock frame;
    ASSERT_TRUE(compressor.compress(juce::String(test::slidingSquareJson), frame).wasOk());
    EXPECT_EQ(RLottieAnimation::decodeAnimationText(frame.toBase64Encoding()), test::slidingSquareJson);
}

TEST(RLottieAnimation, DataThatMakesNoAnimationLeavesItInvalid)
{
    juce::MemoryBlock brokenUtf8;
    // Ten bytes of JSON punctuation around 0xC3 0x28. 0xC3 opens a two-byte UTF-8 sequence, but
    // 0x28 is no continuation byte, as those run from 0x80 to 0xBF.
    brokenUtf8.append("{\"v\":\"\xc3\x28\"}", 10);

    struct Case
    {
        const char* what;
        juce::String data;
    };

    // The cases give up at different stages: plain text that is no animation, a block of zero
    // bytes ("0."), bytes that are no zstd frame, frames whose content is unusable, and
    // well-formed JSON with nothing to draw.
    const Case cases[] = {
        {"empty", {}},
        {"an open brace", "{"},
        {"plain text", "not an animation"},
        {"a JSON array", "[1, 2]"},
        {"an empty block", "0."},
        {"a block that is no zstd frame", MemoryBlockText::encode("abcdef", 6)},
        {"a frame of text that is no animation", compressedText(juce::String("hello"))},
        {"a frame of broken UTF-8", compressedText(brokenUtf8)},
        {"JSON without layers", R"({"v":"5.7.4","fr":30,"ip":0,"op":60,"w":200,"h":100})"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        RLottieAnimation a(nullptr, c.data);
        a.setSize(200, 100);

        EXPECT_FALSE(a.isValid());
        EXPECT_EQ(a.getNumFrames(), 0);
        EXPECT_EQ(a.getFrameRate(), 0.0);

        a.setFrame(10);
        EXPECT_EQ(a.getCurrentFrame(), 0);

        // draws nothing
        EXPECT_EQ(argbAt(renderAt(a, 0, 200, 100), 20, 50), clear);
    }
}

TEST(RLottieAnimation, CompressedDataExpandsOnlyUpToTheLimit)
{
    struct Case
    {
        size_t size;
        bool expands;
    };

    // The limit is inclusive: exactly MaxExpandedSize bytes expand, one more yields an empty
    // string. Spaces pack so well that even 64 MiB take under 20000 characters, so the input's
    // length says nothing about the expanded size and the limit has to apply to the output.
    const Case cases[] = {
        {1024 * 1024, true},
        {RLottieAnimation::MaxExpandedSize, true},
        {RLottieAnimation::MaxExpandedSize + 1, false},
        {64 * 1024 * 1024, false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.size);
        juce::MemoryBlock spaces(c.size);
        spaces.fillWith(' ');
        const auto text = compressedText(spaces);

        EXPECT_LT(text.length(), 20000);
        EXPECT_EQ(RLottieAnimation::decodeAnimationText(text).length(), c.expands ? static_cast<int>(c.size) : 0);
    }

    // text that is not in the memory-block form passes unchanged
    EXPECT_EQ(RLottieAnimation::decodeAnimationText("12.AB"), "12.AB");
}

TEST(RLottieAnimation, CacheKeysTellApartDataWithTheSameStringHash)
{
    // "Aa" and "BB" have the same 31-based 32-bit hash
    const juce::String a = juce::String(test::slidingSquareJson).replace("\"slide\"", "\"Aa\"");
    const juce::String b = juce::String(test::slidingSquareJson).replace("\"slide\"", "\"BB\"");
    ASSERT_EQ(a.hashCode(), b.hashCode());

    EXPECT_NE(RLottieAnimation::getCacheKey(a), RLottieAnimation::getCacheKey(b));
    // A String built from the raw characters has its own storage, so the keys must agree by
    // content and not by a shared pointer.
    EXPECT_EQ(RLottieAnimation::getCacheKey(a), RLottieAnimation::getCacheKey(juce::String(a.toRawUTF8())));
    EXPECT_EQ(RLottieAnimation::getCacheKey(a).length(), 64);
}

TEST(RLottieAnimation, FramesAreLimitedToZeroUpToTheFrameCount)
{
    auto a = makeSlidingSquare();

    // The upper end is the frame count itself, not the last index: 60 is stored as it is, and 1000
    // comes down to 60.
    for (auto [frame, stored] : {std::pair{-5, 0}, {0, 0}, {30, 30}, {60, 60}, {1000, 60}})
    {
        a->setFrame(frame);
        EXPECT_EQ(a->getCurrentFrame(), stored) << frame;
    }
}

TEST(RLottieAnimation, FramesRenderByValue)
{
    auto a = makeSlidingSquare();

    struct Case
    {
        int frame, x, y;
        juce::uint32 argb;
    };

    // (1, 31) lies just inside the square's top left corner, (42, 50) just past its right edge and
    // (20, 28) just above it. The cases share one animation and its canvas, so the clear pixel at
    // frame 30 also shows that the square of frame 0 was wiped.
    const Case cases[] = {
        {0, 20, 50, red},    {0, 1, 31, red},    {0, 42, 50, clear},  {0, 20, 28, clear},
        {0, 100, 50, clear}, {30, 100, 50, red}, {30, 20, 50, clear}, {59, 178, 50, red},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.frame) + " at " + juce::String(c.x) + ", " + juce::String(c.y));
        EXPECT_EQ(argbAt(renderAt(*a, c.frame, 200, 100), c.x, c.y), c.argb);
    }
}

TEST(RLottieAnimation, FramesRenderIntoImageSectionsByTheirLineStride)
{
    auto a = makeSlidingSquare();

    juce::Image whole(juce::Image::ARGB, 200, 100, true);
    ASSERT_TRUE(a->renderFrame(0, whole));

    // a section of a wider image: its lines lie 4 x 320 bytes apart
    juce::Image wide(juce::Image::ARGB, 320, 120, true);
    // The section shares the wide image's pixels. Each of its lines fills 800 of the 1280 bytes
    // between line starts, so a renderer that assumed tightly packed lines would skew the picture.
    auto section = wide.getClippedImage({60, 10, 200, 100});
    ASSERT_TRUE(a->renderFrame(0, section));

    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x)
            ASSERT_EQ(argbAt(section, x, y), argbAt(whole, x, y)) << x << ", " << y;

    // only ARGB pixels are written
    juce::Image rgb(juce::Image::RGB, 200, 100, true);
    EXPECT_FALSE(a->renderFrame(0, rgb));
}

TEST(RLottieAnimation, ScaledCanvasesDrawAtTheirLogicalSizeFromTheTopLeft)
{
    auto a = std::make_unique<RLottieAnimation>(nullptr, test::slidingSquareJson);
    a->setSize(100, 50);
    // The canvas grows to 200 x 100 pixels, while render still covers 100 x 50 in the target, so
    // the positions checked below are unscaled.
    a->setScaleFactor(2.0f);

    EXPECT_EQ(a->getCanvas().getWidth(), 200);
    EXPECT_EQ(a->getCanvas().getHeight(), 100);

    for (auto topLeft : {juce::Point<int>(), juce::Point<int>(50, 40)})
    {
        SCOPED_TRACE(topLeft.toString());
        const auto img = renderAt(*a, 0, 200, 150, topLeft);

        // frame 0's square covers (0, 15) .. (20, 35) in logical pixels
        EXPECT_EQ(argbAt(img, topLeft.x + 10, topLeft.y + 25), red);
        EXPECT_EQ(argbAt(img, topLeft.x + 25, topLeft.y + 25), clear);
        EXPECT_EQ(argbAt(img, topLeft.x + 10, topLeft.y + 40), clear);
    }
}

TEST(RLottieAnimation, ANewCanvasIsRenderedAgainAndAnUnchangedFrameReusesIt)
{
    auto a = makeSlidingSquare();
    EXPECT_EQ(argbAt(renderAt(*a, 0, 200, 100), 20, 50), red);

    // the same frame again comes from the canvas as it stands
    juce::Image canvas = a->getCanvas();
    // A copied juce::Image shares its pixels, so this writes into the animation's own canvas.
    // Frame 0 leaves (100, 50) clear, so rendering it again would wipe the green.
    canvas.setPixelAt(100, 50, juce::Colours::green);
    EXPECT_EQ(argbAt(renderAt(*a, 0, 200, 100), 100, 50), juce::Colours::green.getARGB());

    // a resize makes a cleared canvas, which the same frame fills again
    a->setSize(100, 50);
    EXPECT_EQ(a->getCanvas().getWidth(), 100);
    EXPECT_EQ(argbAt(renderAt(*a, 0, 100, 50), 10, 25), red);

    // sizes without pixels make no canvas
    for (auto [w, h] : {std::pair{0, 50}, {100, -1}, {RLottieAnimation::MaxCanvasSide + 1, 10}})
    {
        a->setSize(w, h);
        EXPECT_FALSE(a->isValid()) << w << " x " << h;
    }

    // An unusable size is not final: the loaded animation stays, and the next valid size brings a
    // canvas back.
    a->setSize(200, 100);
    EXPECT_TRUE(a->isValid());
}

TEST(RLottieAnimation, AnAnimationOutlivesItsManager)
{
    auto manager = std::make_unique<RunaRLottieManager>(nullptr);
    auto a = makeSlidingSquare(manager.get());

    // The manager goes first on purpose: the animation must then report null instead of a pointer
    // to a destroyed object.
    manager.reset();

    // it still renders, and its handle goes with it (LeakSanitizer sees a leak otherwise)
    EXPECT_EQ(a->getManager(), nullptr);
    EXPECT_TRUE(a->isValid());
    EXPECT_EQ(argbAt(renderAt(*a, 30, 200, 100), 100, 50), red);
    a.reset();
}

// Restores the working folder it found.
struct WorkingFolderScope
{
    explicit WorkingFolderScope(const juce::File& f) { EXPECT_TRUE(f.setAsCurrentWorkingDirectory()); }
    ~WorkingFolderScope() { previous.setAsCurrentWorkingDirectory(); }

    // Initialised before the constructor body runs, so it records the folder in use before the
    // change.
    juce::File previous = juce::File::getCurrentWorkingDirectory();
};

TEST(RLottieAnimation, ImagesOutsideTheDataAreNeverRead)
{
    const auto folder = test::uniqueTempFolder("runa-rlottie-assets");
    ASSERT_TRUE(folder.createDirectory());

    juce::Image blue(juce::Image::ARGB, 10, 10, true);
    blue.clear(blue.getBounds(), juce::Colours::blue);
    juce::MemoryOutputStream png;
    ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(blue, png));

    // where a drive-root or empty resource folder would find an image
    for (auto* sub : {"images", " images", "D:\\/images", "D:\\images"})
    {
        const auto dir = std::filesystem::path(folder.getFullPathName().toStdString()) / sub;
        std::filesystem::create_directories(dir);
        // The temporary stream closes at the end of this statement, so the size check sees the
        // complete file. Without that check a missing probe would let the cases that expect no
        // image pass for the wrong reason.
        std::ofstream(dir / "probe.png", std::ios::binary)
            .write(static_cast<const char*>(png.getData()), static_cast<std::streamsize>(png.getDataSize()));
        ASSERT_EQ(std::filesystem::file_size(dir / "probe.png"), png.getDataSize()) << sub;
    }

    // The head leaves the asset object open, each case closes it, and this part closes the asset
    // list. The layer puts the image point (5, 5) at (50, 50), so the 10 x 10 image covers (45,
    // 45) to (55, 55) and the pixel at (50, 50) tells whether it was drawn.
    const juce::String layers =
        R"(],"layers":[{"ddd":0,"ind":1,"ty":2,"refId":"img","sr":1,"ks":{"o":{"a":0,"k":100},"r":{"a":0,"k":0},)"
        R"("p":{"a":0,"k":[50,50,0]},"a":{"a":0,"k":[5,5,0]},"s":{"a":0,"k":[100,100,100]}},"ao":0,"ip":0,"op":10,"st":0,"bm":0}]})";
    const juce::String head =
        R"({"v":"5.7.4","fr":30,"ip":0,"op":10,"w":100,"h":100,"assets":[{"id":"img","w":10,"h":10,)";

    struct Case
    {
        const char* what;
        juce::String asset;
        bool drawn;
    };

    // The three file cases name a probe that exists, so a clear pixel means it was not loaded. The
    // embedded image is the counter-check: it proves that the layer does draw once its image is
    // available.
    const Case cases[] = {
        {"a relative file", R"("u":"images/","p":"probe.png","e":0})", false},
        {"a climbing path", R"("u":"../../..)" + folder.getFullPathName() + R"(/images/","p":"probe.png","e":0})",
         false},
        {"an absolute path", R"("u":")" + folder.getFullPathName() + R"(/images/","p":"probe.png","e":0})", false},
        {"embedded data",
         R"("u":"","p":"data:image/png;base64,)" + juce::Base64::toBase64(png.getData(), png.getDataSize()) +
             R"(","e":1})",
         true},
    };

    WorkingFolderScope scope(folder);

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        RLottieAnimation a(nullptr, head + c.asset + layers);
        a.setSize(100, 100);
        ASSERT_TRUE(a.isValid());

        const auto img = renderAt(a, 0, 100, 100);
        EXPECT_EQ(img.getPixelAt(50, 50).getAlpha() > 0, c.drawn);
    }

    folder.deleteRecursively();
}

} // namespace
} // namespace runa
