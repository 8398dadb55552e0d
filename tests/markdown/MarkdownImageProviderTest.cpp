/*
 * Checks the providers that turn a markdown link into a picture, taken from the web, from files
 * below a root, from a compressed store or from drawn icons. Each test puts its pictures in place,
 * asks for them by link with a width, and reads an invalid image as a refusal. One set of sound
 * and malformed pictures goes through several providers, which have to agree on the outcome. The
 * icon providers share one pool, so what is added through one is seen by the other and has to be
 * removed at the end.
 */
#include "markdown/MarkdownParser.h"

#include "core/compression/ZCompressor.h"
#include "markdown/DatabaseCrawler.h"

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
    // Cleared on creation and then filled with one colour, so the encoded picture depends on
    // nothing but the arguments.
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
    // Paths other than the two named ones are answered without delay.
    r.delayMs = path == "/slow.png" ? 6000 : path == "/late.png" ? 1000 : 0;
    r.status = path != "/missing.png" ? 200 : 404;
    // The 404 reply carries seven bytes that are no picture, yet goes out as image/png like the
    // others, so the content type gives no hint of the failure.
    r.body = path != "/missing.png" ? pngBytes(juce::Colours::green, 24, 12) : juce::MemoryBlock("nothing", 7);
    r.contentType = "image/png";
    return r;
}

TEST(URLImageProvider, DownloadsOnceAndLeavesNothingOfAFailure)
{
    test::LoopbackServer server(pictureReply);
    // Stops here if the server did not start, as the downloads below would fail for a reason that
    // has nothing to do with the provider.
    ASSERT_TRUE(server.listening);

    const auto folder = test::uniqueTempFolder("webimages");
    MarkdownParser::URLImageProvider provider(folder, nullptr);
    // The folder has to exist once the provider is constructed, before anything is downloaded.
    EXPECT_TRUE(folder.isDirectory());

    const auto ok = provider.getImage(MarkdownLink({}, server.address("/ok.png")), 100.0f);
    ASSERT_TRUE(ok.isValid());
    // The width asked for is an upper limit for bitmaps: a picture 24 wide is not enlarged to 100.
    EXPECT_EQ(ok.getWidth(), 24);
    EXPECT_TRUE(folder.getChildFile("ok.png").existsAsFile());

    EXPECT_FALSE(provider.getImage(MarkdownLink({}, server.address("/missing.png")), 100.0f).isValid());

    // The server does send a valid picture after 6000 ms, so an invalid image means the provider
    // gave up earlier. The limit of 7500 leaves slack for a slow machine, and the unsigned
    // difference stays right if the counter wraps.
    const auto start = juce::Time::getMillisecondCounter();
    EXPECT_FALSE(provider.getImage(MarkdownLink({}, server.address("/slow.png")), 100.0f).isValid());
    EXPECT_LT(juce::Time::getMillisecondCounter() - start, 7500u);

    EXPECT_TRUE(provider.getImage(MarkdownLink({}, server.address("/late.png")), 100.0f).isValid())
        << "a reply within the time arrives";

    auto left = folder.findChildFiles(juce::File::findFiles, true);
    // The order in which files are found is not fixed, so they are sorted before being compared by
    // index. The failed downloads must not leave even a partial file.
    left.sort();
    ASSERT_EQ(left.size(), 2) << "only the pictures that arrived";
    EXPECT_EQ(left[0].getFileName(), "late.png");
    EXPECT_EQ(left[1].getFileName(), "ok.png");

    // not web links, other schemes and paths that leave the folder give nothing
    EXPECT_FALSE(provider.getImage(MarkdownLink({}, "/images/a.png"), 100.0f).isValid());
    // This scheme starts with "http", so comparing only the beginning of the address would let it
    // through.
    EXPECT_FALSE(provider.getImage(MarkdownLink({}, "httpx://127.0.0.1/a.png"), 100.0f).isValid());
    // The two parent steps would lead out of the download folder, and the answer is an empty file
    // instead of a path.
    EXPECT_EQ(provider.getLocalFile(MarkdownLink({}, "http://127.0.0.1/../../x.png")), juce::File());
    folder.deleteRecursively();
}

/** A GIF of width 0 whose code stream names a million pixels, each after a clear code. */
juce::MemoryBlock flatGif()
{
    juce::MemoryOutputStream out;
    // The length is given because the data contains zero bytes, at which a plain C string would
    // end.
    out.write("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\x00\x00\x00\x00\x00,\x00\x00\x00\x00\x00\x00\x01\x00\x00\x02",
              30);

    for (int block = 0; block < 4000; ++block)
    {
        // A GIF data block starts with its length. 255 is the largest, and the 85 groups of 3
        // bytes that follow fill it exactly; 4000 such blocks make 1,020,000 bytes of codes.
        out.writeByte((char)255);

        for (int i = 0; i < 85; ++i)
            out.write("\x04\x41\x10", 3);
    }

    out.write("\x00;", 2);
    return out.getMemoryBlock();
}

TEST(PictureProviders, OutsidePicturesGoThroughTheCheckedReaders)
{
    const auto root = test::uniqueTempFolder("outsidepictures");
    const auto cache = root.getChildFile("cache");
    const auto web = root.getChildFile("web");
    root.getChildFile("images").createDirectory();
    cache.createDirectory();
    web.createDirectory();

    // Copies just the bytes of the text, without a terminating zero.
    const auto text = [](const juce::String& t) { return juce::MemoryBlock(t.toRawUTF8(), t.getNumBytesAsUTF8()); };
    juce::String deep;

    // 20000 groups opened inside each other and never closed. A reader that calls itself for each
    // level would need as many stack frames.
    for (int i = 0; i < 20000; ++i)
        deep << "<g>";

    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
        int expectedWidth; // 0: null image
    };

    // The pictures are asked for at width 60. A vector picture is drawn at that width, so the 20
    // wide one gives 60, while bitmaps that are narrower keep their 1 and 30. The malformed ones
    // must give no image and must not hang or crash the reader.
    const Case cases[] = {
        {"ok.svg", text("<svg width=\"20\" height=\"10\"><rect width=\"20\" height=\"10\"/></svg>"), 60},
        {"tiny.gif",
         juce::MemoryBlock("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00!\xf9\x04\x01\x00\x00\x00\x00,"
                           "\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;",
                           43),
         1},
        {"png.png", pngBytes(juce::Colours::red, 30, 10), 30},
        {"bad.png", juce::MemoryBlock("xPNG\r\n\x1a\n", 8), 0},
        {"flat.gif", flatGif(), 0},
        {"hang.svg", text("<svg> <?x?>b</svg>"), 0},
        {"entity.svg", text("<svg>&<O>&#x;>"), 0},
        {"deep.svg", text("<svg>" + deep + "</svg>"), 0},
        {"v.svg", text("<svg><path d=\"v\"/></svg>"), 0},
        {"wide.svg", text("<svg width=\"20\" height=\"10\"><rect width=\"9999999999\" height=\"1\"/></svg>"), 0}};

    // Holds one child for each picture, with its link path and raw bytes, which is the form the
    // stored pictures are read from.
    juce::ValueTree images("Images");

    for (const auto& c : cases)
    {
        // The same bytes go to the images folder, the download folder and the store, so a
        // difference in the results can only come from the providers.
        root.getChildFile("images").getChildFile(c.name).replaceWithData(c.bytes.getData(), c.bytes.getSize());
        web.getChildFile(c.name).replaceWithData(c.bytes.getData(), c.bytes.getSize());
        juce::ValueTree image("Image");
        image.setProperty("URL", juce::String("/images/") + c.name, nullptr);
        image.setProperty("Data", c.bytes, nullptr);
        images.appendChild(image, nullptr);
    }

    zstd::ZCompressor<zstd::NoDictionaryProvider<void>> compressor(2, 19);
    auto imagesFile = cache.getChildFile("images.dat");
    // The store has to be on disk before its provider is used, as that provider is given only the
    // folder.
    ASSERT_TRUE(compressor.compress(images, imagesFile).wasOk());

    MarkdownParser::FileBasedImageProvider files(nullptr, root);
    MarkdownParser::URLImageProvider downloaded(web, nullptr);
    DatabaseCrawler::Provider stored(cache, nullptr);

    for (const auto& c : cases)
    {
        const auto name = juce::String(c.name);
        const auto isVector = name.endsWith(".svg");

        // Maps an invalid image to 0, the mark for a refusal in the table.
        const auto widthOf = [](const juce::Image& img) { return img.isValid() ? img.getWidth() : 0; };
        EXPECT_EQ(widthOf(files.getImage(MarkdownLink(root, "/images/" + name), 60.0f)), c.expectedWidth) << name;
        EXPECT_EQ(widthOf(stored.getImage(MarkdownLink({}, "/images/" + name), 60.0f)), c.expectedWidth) << name;

        if (!isVector)
        {
            // No server runs in this test. The file already lies in the download folder under the
            // link's name, so it is read from there without a request.
            EXPECT_EQ(widthOf(downloaded.getImage(MarkdownLink({}, "http://127.0.0.1/" + name), 60.0f)),
                      c.expectedWidth)
                << name;
        }
    }

    root.deleteRecursively();
}

TEST(FileBasedImageProvider, ReadsPicturesAndVectorFilesBelowTheRoot)
{
    const auto root = test::uniqueTempFolder("fileimages");
    root.getChildFile("images").createDirectory();
    const auto png = pngBytes(juce::Colours::red, 40, 20);
    root.getChildFile("images/a.png").replaceWithData(png.getData(), png.getSize());
    // PNG data under a gif name: the picture is expected to load, so its content decides on the
    // format and not the extension.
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

    // A bitmap 40 wide stays at 40 when 100 is allowed and shrinks to 20 when only 20 is. With 50%
    // the limit itself is halved, from 20 to 10. A missing file, a path above the root and a web
    // link give no image.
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

            // An unknown name leaves the path empty, and the provider has to answer that with no
            // image, as the request for icon_round checks.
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
    // Added through one provider and drawn by the other. The factory is asked for the part of the
    // name after "icon_", and the 4 pixels in the link are raised to the minimum of 10.
    const auto img = b.getImage(MarkdownLink({}, "/images/icon_square:4px"), 30.0f);
    ASSERT_TRUE(img.isValid());
    EXPECT_EQ(img.getWidth(), 10) << "at least 10";
    // The middle of the image lies inside the filled square, away from its smoothed edges.
    EXPECT_EQ(img.getPixelAt(5, 5), juce::Colour(0xff424242));
    EXPECT_FALSE(b.getImage(MarkdownLink({}, "/images/icon_round"), 30.0f).isValid());
    EXPECT_FALSE(b.getImage(MarkdownLink({}, "/images/a.png"), 30.0f).isValid());
    // The pool is shared, so the factory is removed to keep its icon from showing up for other
    // users of the pool.
    a.getPool().factories.clear();
}

} // namespace
} // namespace runa
