#include "markdown/MarkdownParser.h"

#include "core/gui/PathFactory.h"
#include "tests/TemporaryFolder.h"
#include "tests/markdown/LoopbackServer.h"

#include <gtest/gtest.h>

#include <atomic>

namespace runa
{
namespace
{

juce::MemoryBlock pngBytes(juce::Colour c, int w, int h)
{
    juce::Image img(juce::Image::ARGB, w, h, true);
    img.clear(img.getBounds(), c);
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream(img, out);
    return out.getMemoryBlock();
}

/** "/ok.png" with a picture, "/slow.png" after six seconds, "/late.png"
    after one, "/missing.png" 404. */
test::LoopbackServer::Reply pictureReply(const juce::String& path)
{
    test::LoopbackServer::Reply r;
    r.delayMs = path == "/slow.png" ? 6000 : path == "/late.png" ? 1000 : 0;
    r.status = path != "/missing.png" ? 200 : 404;
    r.body = path != "/missing.png" ? pngBytes(juce::Colours::green, 24, 12) : juce::MemoryBlock("nothing", 7);
    r.contentType = "image/png";
    return r;
}

TEST(URLImageProvider, DownloadsOnceAndLeavesNothingOfAFailure)
{
    test::LoopbackServer server(pictureReply);
    ASSERT_TRUE(server.listening);

    const auto folder = test::uniqueTempFolder("webimages");
    MarkdownParser::URLImageProvider provider(folder, nullptr);
    EXPECT_TRUE(folder.isDirectory());

    const auto ok = provider.getImage(MarkdownLink({}, server.address("/ok.png")), 100.0f);
    ASSERT_TRUE(ok.isValid());
    EXPECT_EQ(ok.getWidth(), 24);
    EXPECT_TRUE(folder.getChildFile("ok.png").existsAsFile());

    EXPECT_FALSE(provider.getImage(MarkdownLink({}, server.address("/missing.png")), 100.0f).isValid());

    const auto start = juce::Time::getMillisecondCounter();
    EXPECT_FALSE(provider.getImage(MarkdownLink({}, server.address("/slow.png")), 100.0f).isValid());
    EXPECT_LT(juce::Time::getMillisecondCounter() - start, 7500u);

    EXPECT_TRUE(provider.getImage(MarkdownLink({}, server.address("/late.png")), 100.0f).isValid())
        << "a reply within the time arrives";

    auto left = folder.findChildFiles(juce::File::findFiles, true);
    left.sort();
    ASSERT_EQ(left.size(), 2) << "only the pictures that arrived";
    EXPECT_EQ(left[0].getFileName(), "late.png");
    EXPECT_EQ(left[1].getFileName(), "ok.png");

    // not web links, other schemes and paths that leave the folder give nothing
    EXPECT_FALSE(provider.getImage(MarkdownLink({}, "/images/a.png"), 100.0f).isValid());
    EXPECT_FALSE(provider.getImage(MarkdownLink({}, "httpx://127.0.0.1/a.png"), 100.0f).isValid());
    EXPECT_EQ(provider.getLocalFile(MarkdownLink({}, "http://127.0.0.1/../../x.png")), juce::File());
    folder.deleteRecursively();
}

TEST(PictureBytes, BrokenPngsAreRefusedBeforeDecoding)
{
    const auto good = pngBytes(juce::Colours::red, 16, 8);
    const auto* g = static_cast<const std::uint8_t*>(good.getData());

    const auto changed = [&](size_t at, std::uint8_t value)
    {
        juce::MemoryBlock m(good);
        static_cast<std::uint8_t*>(m.getData())[at] = value;
        return m;
    };

    // IHDR's width is at 16..19 and its checksum follows the 13 header bytes
    const std::pair<juce::MemoryBlock, bool> cases[] = {{good, true},
                                                        {juce::MemoryBlock(g, good.getSize() - 1), false},
                                                        {juce::MemoryBlock(g, 40), false},
                                                        {changed(19, (std::uint8_t)(g[19] + 1)), false},
                                                        {changed(good.getSize() - 20, 0xff), false},
                                                        {juce::MemoryBlock("\x89PNG\r\n\x1a\n", 8), false}};

    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const auto& [bytes, ok] = cases[i];
        EXPECT_EQ(MarkdownParser::isSafePng(bytes.getData(), bytes.getSize()), ok) << i;
        EXPECT_EQ(MarkdownParser::loadPicture(bytes.getData(), bytes.getSize()).isValid(), ok) << i;
    }

    // a header claiming a picture beyond 8192 pixels is refused before any allocation
    juce::MemoryBlock huge(good);
    auto* h = static_cast<std::uint8_t*>(huge.getData());
    h[16] = 0, h[17] = 0, h[18] = 0x40, h[19] = 0x00; // 16384 wide
    juce::MemoryBlock crcInput(h + 12, 17);
    // recompute the header checksum so only the size is wrong
    juce::uint32 c = 0xffffffffu;
    for (size_t i = 0; i < crcInput.getSize(); ++i)
    {
        c ^= static_cast<const std::uint8_t*>(crcInput.getData())[i];
        for (int k = 0; k < 8; ++k)
            c = (c & 1) != 0 ? 0xedb88320u ^ (c >> 1) : c >> 1;
    }
    c ^= 0xffffffffu;
    h[29] = (std::uint8_t)(c >> 24), h[30] = (std::uint8_t)(c >> 16), h[31] = (std::uint8_t)(c >> 8),
    h[32] = (std::uint8_t)c;
    EXPECT_FALSE(MarkdownParser::isSafePng(huge.getData(), huge.getSize()));
}

TEST(FileBasedImageProvider, ReadsPicturesAndVectorFilesBelowTheRoot)
{
    const auto root = test::uniqueTempFolder("fileimages");
    root.getChildFile("images").createDirectory();
    const auto png = pngBytes(juce::Colours::red, 40, 20);
    root.getChildFile("images/a.png").replaceWithData(png.getData(), png.getSize());
    root.getChildFile("images/b.gif").replaceWithData(png.getData(), png.getSize());
    root.getChildFile("images/c.svg")
        .replaceWithText("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"20\" height=\"10\"><rect width=\"20\" "
                         "height=\"10\"/></svg>");
    root.getChildFile("images/broken.svg").replaceWithText("<svg");

    MarkdownParser::FileBasedImageProvider provider(nullptr, root);

    struct Case
    {
        const char* link;
        float width;
        int expectedWidth; // 0: null image
    };

    const Case cases[] = {
        {"/images/a.png", 100.0f, 40},  {"/images/a.png", 20.0f, 20}, {"/images/a.png:50%", 20.0f, 10},
        {"/images/b.gif", 100.0f, 40},  {"/images/c.svg", 60.0f, 60}, {"/images/broken.svg", 60.0f, 0},
        {"/images/none.png", 60.0f, 0}, {"/../secret.png", 60.0f, 0}, {"https://x.invalid/a.png", 60.0f, 0}};

    for (const auto& c : cases)
    {
        const auto img = provider.getImage(MarkdownLink(root, c.link), c.width);
        EXPECT_EQ(img.isValid() ? img.getWidth() : 0, c.expectedWidth) << c.link;
    }

    root.deleteRecursively();
}

TEST(GlobalPathProvider, DrawsIconsOfTheSharedPool)
{
    struct Square : public PathFactory
    {
        juce::Path createPath(const juce::String& name) override
        {
            juce::Path p;

            if (name == "square")
                p.addRectangle(0, 0, 4, 4);

            return p;
        }
    };

    MarkdownParser::GlobalPathProvider a(nullptr), b(nullptr);
    EXPECT_EQ(&a.getPool(), &b.getPool());
    EXPECT_EQ(a.getId().toString(), "GlobalPathProvider");
    EXPECT_EQ(a.getPriority(), 5);

    EXPECT_FALSE(a.getImage(MarkdownLink({}, "/images/icon_square"), 30.0f).isValid()) << "no factory yet";

    a.getPool().factories.add(new Square());
    const auto img = b.getImage(MarkdownLink({}, "/images/icon_square:4px"), 30.0f);
    ASSERT_TRUE(img.isValid());
    EXPECT_EQ(img.getWidth(), 10) << "at least 10";
    EXPECT_EQ(img.getPixelAt(5, 5), juce::Colour(0xff424242));
    EXPECT_FALSE(b.getImage(MarkdownLink({}, "/images/icon_round"), 30.0f).isValid());
    EXPECT_FALSE(b.getImage(MarkdownLink({}, "/images/a.png"), 30.0f).isValid());
    a.getPool().factories.clear();
}

} // namespace
} // namespace runa
