#include "css/CSSImage.h"
#include "css/ComponentSelectors.h"
#include "tests/css/StyledRoot.h"

#include <gtest/gtest.h>

namespace runa::simple_css
{
namespace
{

juce::MemoryBlock pngOf(juce::Colour c, int w = 8, int h = 8)
{
    juce::Image image(juce::Image::ARGB, w, h, true);
    image.clear(image.getBounds(), c);
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream(image, out);
    return out.getMemoryBlock();
}

bool waitUntilLoaded(CSSImage& image, int timeoutMs = 5000)
{
    auto* mm = juce::MessageManager::getInstance();
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(timeoutMs);

    while (image.isLoading() && juce::Time::getMillisecondCounter() < end)
        mm->runDispatchLoopUntil(5);

    return !image.isLoading();
}

/** Answers every request with one fixed body, counting the requests; a
    holding server answers only once released. */
struct LocalServer : public juce::Thread
{
    LocalServer(juce::MemoryBlock body, juce::String type, bool holdAnswers = false)
        : juce::Thread("test server"), answer(std::move(body)), contentType(std::move(type)), hold(holdAnswers)
    {
        EXPECT_TRUE(socket.createListener(0, "127.0.0.1"));
        startThread();
    }

    ~LocalServer() override
    {
        signalThreadShouldExit();
        release.signal();
        socket.close();
        stopThread(2000);
    }

    juce::URL url(const juce::String& path) const
    {
        return juce::URL("http://127.0.0.1:" + juce::String(socket.getBoundPort()) + path);
    }

    void run() override
    {
        while (!threadShouldExit())
        {
            std::unique_ptr<juce::StreamingSocket> client(socket.waitForNextConnection());

            if (client == nullptr)
                return;

            requests++;
            char request[4096];
            client->waitUntilReady(true, 1000);
            client->read(request, sizeof(request), false);
            if (hold)
                release.wait(10000);

            const juce::String header = "HTTP/1.1 200 OK\r\nContent-Type: " + contentType +
                                        "\r\nContent-Length: " + juce::String(static_cast<int>(answer.getSize())) +
                                        "\r\nConnection: close\r\n\r\n";
            client->write(header.toRawUTF8(), static_cast<int>(header.getNumBytesAsUTF8()));
            client->write(answer.getData(), static_cast<int>(answer.getSize()));
            answered++;
        }
    }

    juce::StreamingSocket socket;
    juce::MemoryBlock answer;
    juce::String contentType;
    bool hold;
    juce::WaitableEvent release{true};
    std::atomic<int> requests{0};
    std::atomic<int> answered{0};
};

TEST(CSSImageTest, FileImagesAreLoadedAndCachedForAllImages)
{
    const juce::TemporaryFile file(".png");
    const auto png = pngOf(juce::Colours::red);
    ASSERT_TRUE(file.getFile().replaceWithData(png.getData(), png.getSize()));
    const juce::URL url(file.getFile());

    CSSImage first;
    first.setImage(url);
    ASSERT_TRUE(waitUntilLoaded(first));
    ASSERT_TRUE(first.getImage().isValid());
    EXPECT_EQ(first.getImage().getPixelAt(2, 2).getARGB(), 0xffff0000u);

    CSSImage second;
    second.setImage(url);
    EXPECT_FALSE(second.isLoading()) << "served from the cache";
    EXPECT_TRUE(second.getImage().isValid());
}

TEST(CSSImageTest, HttpAnswersThatAreNoImageStoreNothing)
{
    juce::MemoryBlock text("not an image", 12);
    LocalServer server(text, "text/plain");

    CSSImage image;
    image.setImage(server.url("/a.png"));
    ASSERT_TRUE(waitUntilLoaded(image));
    EXPECT_FALSE(image.getImage().isValid());

    image.setImage(server.url("/a.png"));
    EXPECT_TRUE(image.isLoading()) << "a failed URL is loaded again";
    ASSERT_TRUE(waitUntilLoaded(image));
    EXPECT_EQ(server.requests.load(), 2);

    juce::SharedResourcePointer<CSSImage::ImageCache> cache;
    EXPECT_FALSE(cache->get(server.url("/a.png")).isValid());

    for (const auto& e : cache->entries)
        EXPECT_TRUE(e.second.isValid()) << "no null entries";
}

bool dispatchUntil(const std::function<bool()>& condition)
{
    for (int i = 0; i < 1000 && !condition(); i++)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);

    return condition();
}

TEST(CSSImageTest, ASupersededLoadNeitherBlocksNorWins)
{
    LocalServer held(pngOf(juce::Colours::blue), "image/png", true);
    const juce::TemporaryFile file(".png");
    const auto png = pngOf(juce::Colours::lime);
    ASSERT_TRUE(file.getFile().replaceWithData(png.getData(), png.getSize()));

    CSSImage image;
    image.setImage(held.url("/slow.png"));
    ASSERT_TRUE(dispatchUntil([&] { return held.requests.load() == 1; }));

    // the held answer has not come, so a blocking replacement could not have returned yet
    image.setImage(juce::URL(file.getFile()));
    EXPECT_EQ(held.answered.load(), 0);
    ASSERT_TRUE(waitUntilLoaded(image));
    EXPECT_EQ(image.getImage().getPixelAt(1, 1).getARGB(), 0xff00ff00u);

    auto deleted = std::make_unique<CSSImage>();
    deleted->setImage(held.url("/slow2.png"));
    deleted.reset();
    EXPECT_EQ(held.answered.load(), 0) << "deleting a loading image does not wait for it";

    held.release.signal();
    ASSERT_TRUE(dispatchUntil([&] { return held.answered.load() >= 1; }));
    juce::MessageManager::getInstance()->runDispatchLoopUntil(100);
    EXPECT_EQ(image.getImage().getPixelAt(1, 1).getARGB(), 0xff00ff00u) << "the superseded answer is dropped";
}

TEST(CSSImageTest, DirectImagesAndPainting)
{
    test::StyledRoot root("img { object-fit: contain; }");
    root.setSize(100, 50);
    CSSImage image;
    setCustomType(image, Selector(ElementType::Image));
    root.addAndMakeVisible(image);
    image.setBounds(0, 0, 100, 50);

    juce::Image picture(juce::Image::ARGB, 50, 50, true);
    picture.clear(picture.getBounds(), juce::Colours::red);
    image.setImageDirect(picture);

    juce::Image out(juce::Image::ARGB, 100, 50, true);
    juce::Graphics g(out);
    image.paintEntireComponent(g, false);
    EXPECT_EQ(out.getPixelAt(50, 25).getARGB(), 0xffff0000u);
    EXPECT_EQ(out.getPixelAt(10, 25).getARGB(), 0u) << "contain centres the image";
    EXPECT_EQ(out.getPixelAt(80, 25).getARGB(), 0u);

    CSSImage outside;
    outside.setSize(10, 10);
    outside.setImageDirect(picture);
    juce::Image none(juce::Image::ARGB, 10, 10, true);
    juce::Graphics g2(none);
    outside.paintEntireComponent(g2, false);
    EXPECT_EQ(none.getPixelAt(5, 5).getARGB(), 0u);
}

} // namespace
} // namespace runa::simple_css
