/*
 * Holds a picture as encoded bytes and decodes it once, when its pixels are first needed. Drawing,
 * cloning and bitmap access go through getDecoded(), which swaps the bytes for real pixels under a
 * lock. decodeAhead() hands pictures to a few background workers that call the same method, so a
 * draw either finds the pixels ready, waits for the worker or decodes them itself.
 */
#include "resources/pools/LazyImagePixelData.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <thread>
#include <vector>

namespace runa
{

// encoded and numEncoded are read from the member, not the moved-from argument, so bytes must be
// declared before them.
LazyImagePixelData::LazyImagePixelData(juce::Image::PixelFormat format, int w, int h, juce::MemoryBlock encodedBytes,
                                       Decoder d)
    : juce::ImagePixelData(format, w, h), bytes(std::move(encodedBytes)), encoded(bytes.getData()),
      numEncoded(bytes.getSize()), decoder(d)
{
}

juce::Image LazyImagePixelData::createImage(juce::Image::PixelFormat format, int w, int h,
                                            juce::MemoryBlock encodedBytes, Decoder d)
{
    if (w <= 0 || h <= 0 || d == nullptr)
        return {};

    return juce::Image(new LazyImagePixelData(format, w, h, std::move(encodedBytes), d));
}

// Nothing is copied: the memory must stay valid and unchanged until the picture has been decoded.
juce::Image LazyImagePixelData::createImageOverPermanentBytes(juce::Image::PixelFormat format, int w, int h,
                                                              const void* encodedData, size_t numBytes, Decoder d)
{
    if (w <= 0 || h <= 0 || d == nullptr || encodedData == nullptr)
        return {};

    auto* p = new LazyImagePixelData(format, w, h, {}, d);
    // Replaces the pointer the constructor took from the empty block.
    p->encoded = encodedData;
    p->numEncoded = numBytes;
    return juce::Image(p);
}

namespace
{

/** The process's workers that decode pictures ahead of their first draw.
    They start with the first pictures and then wait for more on a condition
    until the process ends, where they are joined: a worker that had ended on
    its own would stay unjoined until then. */
class LazyImageAheadDecoder
{
public:
    using Item = juce::ReferenceCountedObjectPtr<LazyImagePixelData>;
    using Decode = void (*)(LazyImagePixelData&);

    static constexpr std::size_t maxWorkers = 3;

    ~LazyImageAheadDecoder()
    {
        {
            // Waiting pictures are dropped, while one being decoded is finished. The lock must be
            // free again before the joins, since a worker needs it to see the flag and leave.
            const std::lock_guard<std::mutex> sl(lock);
            stopping = true;
            queue.clear();
        }

        wake.notify_all();

        for (auto& t : workers)
            t.join();
    }

    // Starts workers by demand. Five pictures on an idle process start three; one more picture
    // while the single worker is busy gives 1 < 1 + 1 and starts a second; with that worker idle,
    // 1 < 1 + 0 fails and it is reused.
    void add(std::vector<Item> items, Decode decode)
    {
        {
            const std::lock_guard<std::mutex> sl(lock);

            if (stopping || items.empty())
                return;

            for (auto& item : items)
                queue.push_back({std::move(item), decode});

            // as many workers as pictures wait, up to the limit
            while (workers.size() < maxWorkers && workers.size() < queue.size() + busy)
                workers.emplace_back([this] { work(); });
        }

        wake.notify_all();
    }

private:
    struct Job
    {
        // Counts as an owner, so the picture survives until its job is done even when its last
        // juce::Image is gone.
        Item item;
        Decode decode = nullptr;
    };

    void work()
    {
        std::unique_lock<std::mutex> sl(lock);

        for (;;)
        {
            // The condition is tested before sleeping and after each wake-up, so work queued
            // earlier is not missed and a spurious wake-up does no harm.
            wake.wait(sl, [this] { return stopping || !queue.empty(); });

            if (stopping)
                return;

            auto job = std::move(queue.front());
            queue.pop_front();
            ++busy;
            // Decoding runs without the lock, so other workers can fetch jobs and add() doesn't
            // wait for a picture.
            sl.unlock();

            job.decode(*job.item);
            // This may delete the picture, so it happens before the lock is taken again.
            job.item = nullptr;

            sl.lock();
            --busy;
        }
    }

    std::mutex lock;
    std::condition_variable wake;
    std::deque<Job> queue;
    std::vector<std::thread> workers;
    // Jobs taken from the queue but not finished; guarded by the lock, like the queue.
    std::size_t busy = 0;
    bool stopping = false;
};

LazyImageAheadDecoder& lazyImageAheadDecoder()
{
    static LazyImageAheadDecoder decoder;
    return decoder;
}

} // namespace

// Null images, other pixel types and pictures already decoded are skipped. Areas are compared in
// 64 bits, since 50000 x 50000 is 2500000000, beyond a 32-bit int.
void LazyImagePixelData::decodeAhead(const juce::Array<juce::Image>& images)
{
    std::vector<LazyImageAheadDecoder::Item> items;

    for (const auto& image : images)
        if (auto* lazy = dynamic_cast<LazyImagePixelData*>(image.getPixelData()); lazy != nullptr && !lazy->isDecoded())
            items.emplace_back(lazy);

    // the largest first: it is the one a first draw would wait for longest
    std::sort(
        items.begin(), items.end(),
        [](const auto& a, const auto& b)
        { return static_cast<juce::int64>(a->width) * a->height > static_cast<juce::int64>(b->width) * b->height; });

    lazyImageAheadDecoder().add(std::move(items), [](LazyImagePixelData& p) { p.getDecoded(); });
}

juce::ImagePixelData& LazyImagePixelData::getDecoded()
{
    // The fast path takes no lock. Acquire pairs with the release below, so a thread that sees the
    // flag also sees the finished pixels.
    if (!decodedFlag.load(std::memory_order_acquire))
    {
        const std::lock_guard<std::mutex> sl(decodeLock);

        // Checked again because another thread may have decoded while this one waited for the
        // lock.
        if (decoded == nullptr)
        {
            auto image = decoder(encoded, numEncoded);

            // Callers rely on the size and format given at creation. For a stated width of 100, a
            // decoded 120 loses its right 20 columns and a decoded 80 leaves 20 cleared; a failed
            // decode gives a blank picture.
            if (!image.isValid() || image.getFormat() != pixelFormat || image.getWidth() != width ||
                image.getHeight() != height)
            {
                juce::Image blank(pixelFormat, width, height, true, juce::SoftwareImageType());

                if (image.isValid())
                {
                    juce::Graphics g(blank);
                    g.drawImageAt(image, 0, 0);
                }

                image = blank;
            }

            decoded = image.getPixelData();
            bytes.reset();
            encoded = nullptr;
            numEncoded = 0;
            // Stored last, after the pixels are in place, because readers on the fast path trust
            // it without the lock.
            decodedFlag.store(true, std::memory_order_release);
        }
    }

    return *decoded;
}

std::unique_ptr<juce::LowLevelGraphicsContext> LazyImagePixelData::createLowLevelContext()
{
    auto& pixels = getDecoded();
    // Listeners are registered on this object, not on the inner pixels, so it must announce the
    // coming drawing itself.
    sendDataChangeMessage();
    return pixels.createLowLevelContext();
}

juce::ImagePixelData::Ptr LazyImagePixelData::clone()
{
    // The copy comes from the decoded pixels, so it carries no encoded bytes and needs no decoder.
    return getDecoded().clone();
}

std::unique_ptr<juce::ImageType> LazyImagePixelData::createType() const
{
    return std::make_unique<juce::SoftwareImageType>();
}

void LazyImagePixelData::initialiseBitmapData(juce::Image::BitmapData& bitmap, int x, int y,
                                              juce::Image::BitmapData::ReadWriteMode mode)
{
    // Coordinates pass through unchanged because getDecoded() guarantees the stated size.
    // Read-only access leaves the pixels alone and sends no message.
    getDecoded().initialiseBitmapData(bitmap, x, y, mode);

    if (mode != juce::Image::BitmapData::readOnly)
        sendDataChangeMessage();
}

} // namespace runa
