/*
 * Exercises the drawing helpers: the row loop that can spread over a thread pool, SVG rendering,
 * paths built from text, and fitting a path into an area. Most tests run a table of inputs with
 * the exact rows, pixel counts or bounds expected. The threading tests also check which thread did
 * the work, and the SVG test depends on running on the message thread, since it pumps the message
 * loop itself.
 */
#include "core/gui/GraphicsUtilities.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <mutex>
#include <thread>

namespace runa
{
namespace
{

// With a null pool the rows run on the caller in ascending order. The vector is therefore filled
// without a lock and can be compared element by element.
std::vector<int> rowsWithoutPool(int start, int end, int interval)
{
    std::vector<int> rows;
    GraphicsUtilities::forEachRowParallel(start, end, interval, nullptr, [&](int r) { rows.push_back(r); });
    return rows;
}

TEST(GraphicsUtilitiesTest, RowLoopVisitsEveryRowOnce)
{
    struct Case
    {
        int start, end, interval;
        std::vector<int> rows;
    };

    const Case cases[] = {
        {0, 5, 2, {0, 2, 4}},   {0, 10, 1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}}, {3, 3, 1, {}}, {7, 2, 1, {}},
        {-2, 3, 2, {-2, 0, 2}},
    };

    juce::ThreadPool pool(3);

    for (const auto& c : cases)
    {
        EXPECT_EQ(rowsWithoutPool(c.start, c.end, c.interval), c.rows);

        // with a pool: each row once, job t takes the rows t, t + 3, ...
        std::mutex m;
        // Filled from several pool threads at once, so the callback takes the mutex before
        // touching either map.
        std::map<int, int> counts;
        std::map<int, std::thread::id> threadOfRow;

        GraphicsUtilities::forEachRowParallel(c.start, c.end, c.interval, &pool,
                                              [&](int r)
                                              {
                                                  const std::lock_guard<std::mutex> l(m);
                                                  ++counts[r];
                                                  threadOfRow[r] = std::this_thread::get_id();
                                              });

        // Equal sizes plus a count of 1 for each expected row rule out extra rows as well as
        // missing or repeated ones. For 0 to 10 in steps of 1, rows 0, 3, 6 and 9 must share a
        // thread; the cases with three rows or fewer have no such pair to compare.
        ASSERT_EQ(counts.size(), c.rows.size());

        for (const int r : c.rows)
            EXPECT_EQ(counts[r], 1) << r;

        // rows three apart were given to the same job
        for (size_t i = 0; i + 3 < c.rows.size(); ++i)
            EXPECT_EQ(threadOfRow[c.rows[i]], threadOfRow[c.rows[i + 3]]);
    }
}

TEST(GraphicsUtilitiesTest, RowLoopInsideItsOwnPoolRunsOnTheCaller)
{
    juce::ThreadPool pool(2);
    juce::WaitableEvent finished;
    std::vector<int> rows;
    std::thread::id jobThread, rowThread;

    pool.addJob(
        [&]
        {
            jobThread = std::this_thread::get_id();
            // A job that queued its rows in its own pool and waited for them could block the
            // thread they need. The loop must run them here instead, which is also why rows and
            // rowThread need no lock.
            GraphicsUtilities::forEachRowParallel(0, 4, 1, &pool,
                                                  [&](int r)
                                                  {
                                                      rows.push_back(r);
                                                      rowThread = std::this_thread::get_id();
                                                  });
            finished.signal();
        });

    // The signal comes after the last write in the job, so the results may be read once the wait
    // has succeeded.
    ASSERT_TRUE(finished.wait(5000));
    EXPECT_EQ(rows, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(rowThread, jobThread);
}

//==============================================================================
int countOpaquePixels(const juce::Image& image)
{
    // Counts a pixel with any alpha above 0, so partly transparent ones are included.
    int n = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            n += image.getPixelAt(x, y).getAlpha() > 0 ? 1 : 0;

    return n;
}

TEST(GraphicsUtilitiesTest, SvgRendersOnlyWhereItMayWait)
{
    const juce::String square =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 10 10\"><rect x=\"0\" y=\"0\" width=\"10\" "
        "height=\"10\" fill=\"#ff0000\"/></svg>";

    struct Case
    {
        const char* text;
        int expectedOpaque;
    };

    // Text that is no SVG still gives an image of the requested size, only fully transparent. The
    // 10 by 10 square scales by the smaller of 40 / 10 and 20 / 10, which is 2, and so covers 20
    // by 20 pixels. The last row points into the storage of square, which has to outlive the
    // table.
    const Case cases[] = {
        {"not xml at all <", 0},
        {"<html><body/></html>", 0},
        {"<0>&<O>&#x;>", 0}, // an entity the parser would read past the text on
        {square.toRawUTF8(), 20 * 20},
    };

    for (const auto& c : cases)
    {
        const auto image = GraphicsUtilities::renderSvgToImage(c.text, 40, 20);
        EXPECT_EQ(image.getWidth(), 40);
        EXPECT_EQ(image.getHeight(), 20);
        EXPECT_EQ(countOpaquePixels(image), c.expectedOpaque) << c.text;
    }

    // a square into a wide image is centred
    const auto centred = GraphicsUtilities::renderSvgToImage(square, 40, 20);
    // The scaled square spans x from 10 to 29, so x = 20 lies inside it and x = 2 in the empty
    // margin.
    EXPECT_EQ(centred.getPixelAt(20, 10).getAlpha(), 255);
    EXPECT_EQ(centred.getPixelAt(2, 10).getAlpha(), 0);

    // a thread that is not a JUCE thread (as a host's audio thread) never waits
    juce::Image fromPlainThread;
    // The message thread is blocked in join here, so a render that waited for it would never
    // return.
    std::thread([&] { fromPlainThread = GraphicsUtilities::renderSvgToImage(square, 40, 20); }).join();
    EXPECT_EQ(countOpaquePixels(fromPlainThread), 0);

    // a JUCE thread waits for the message thread, which runs its loop here
    juce::Image fromWorker;
    std::atomic<bool> done{false};
    struct Worker : juce::Thread
    {
        Worker(std::function<void()> f) : juce::Thread("svg"), job(std::move(f)) {}
        void run() override { job(); }
        std::function<void()> job;
    } worker(
        [&]
        {
            fromWorker = GraphicsUtilities::renderSvgToImage(square, 40, 20);
            done = true;
        });

    worker.startThread();

    // Pumps the loop in slices of 10 ms, for about 5 seconds at most, so that the worker's render
    // can be served. The worker sets done only after storing the image, so leaving the loop early
    // does not lose the result.
    for (int i = 0; i < 500 && !done; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);

    worker.stopThread(2000);
    EXPECT_EQ(countOpaquePixels(fromWorker), 20 * 20);
}

TEST(GraphicsUtilitiesTest, PathsFromTextAndPaddedBounds)
{
    const auto triangle = GraphicsUtilities::createPathFromText("10,10 20,10 20,20");
    EXPECT_EQ(triangle.getBounds(), juce::Rectangle<float>(10.0f, 10.0f, 10.0f, 10.0f));
    // The points run along the top and down the right side, and the long edge follows y = x. Only
    // points with x greater than y are inside.
    EXPECT_TRUE(triangle.contains(18.0f, 12.0f));
    EXPECT_FALSE(triangle.contains(12.0f, 18.0f));

    const auto line = GraphicsUtilities::createPathFromText("M 0 0 L 10 10");
    EXPECT_EQ(line.getBounds(), juce::Rectangle<float>(0.0f, 0.0f, 10.0f, 10.0f));

    EXPECT_TRUE(GraphicsUtilities::createPathFromText("5").isEmpty());
    EXPECT_TRUE(GraphicsUtilities::createPathFromText("").isEmpty());

    // an odd last number is ignored; words read as 0
    const auto odd = GraphicsUtilities::createPathFromText("0 0, x 4 , 4 0 9");
    EXPECT_EQ(odd.getBounds(), juce::Rectangle<float>(0.0f, 0.0f, 4.0f, 4.0f));

    juce::Component tall, flat;
    tall.setSize(100, 30);
    flat.setSize(100, 16);
    // The width loses 5 on the left and 20 on the right, 100 - 25 = 75. The vertical padding is 5
    // on each side at height 30 but only 2 at height 16, which leaves 12.
    EXPECT_EQ(GraphicsUtilities::getPaddedContentBounds(tall), juce::Rectangle<int>(5, 5, 75, 20));
    EXPECT_EQ(GraphicsUtilities::getPaddedContentBounds(flat), juce::Rectangle<int>(5, 2, 75, 12));
}

TEST(GraphicsUtilitiesTest, PathsFitOnlyWithSaneNumbers)
{
    const auto square = []
    {
        juce::Path p;
        p.addRectangle(0.0f, 0.0f, 10.0f, 10.0f);
        return p;
    };

    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float tiny = std::numeric_limits<float>::denorm_min();

    struct Case
    {
        juce::Rectangle<float> area;
        juce::Rectangle<float> bounds;
    };

    // In the first row the square doubles to 20 by 20, limited by the height, and moves to x = 10
    // + (40 - 20) / 2 = 20. The other rows must leave the path as it was.
    const Case cases[] = {
        {{10.0f, 20.0f, 40.0f, 20.0f}, {20.0f, 20.0f, 20.0f, 20.0f}}, // centred, proportions kept
        {{0.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 10.0f, 10.0f}},       // empty area: untouched
        {{nan, 0.0f, 0.0f, 5.0f}, {0.0f, 0.0f, 10.0f, 10.0f}},        // not checked, and JUCE leaves it
        {{inf, 0.0f, 5.0f, 5.0f}, {0.0f, 0.0f, 10.0f, 10.0f}},
        {{0.0f, nan, 5.0f, 5.0f}, {0.0f, 0.0f, 10.0f, 10.0f}},
        {{0.0f, 0.0f, 5.0f, tiny}, {0.0f, 0.0f, 10.0f, 10.0f}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.area.toString());
        auto p = square();
        GraphicsUtilities::scalePathToFit(p, c.area);
        EXPECT_EQ(p.getBounds(), c.bounds);
    }

    juce::Path none;
    GraphicsUtilities::scalePathToFit(none, {0.0f, 0.0f, 10.0f, 10.0f});
    EXPECT_TRUE(none.getBounds().isEmpty());

    juce::Path infinite;
    infinite.startNewSubPath(0.0f, 0.0f);
    infinite.lineTo(inf, 10.0f);
    const auto before = infinite.getBounds();
    GraphicsUtilities::scalePathToFit(infinite, {0.0f, 0.0f, 10.0f, 10.0f});
    EXPECT_EQ(infinite.getBounds().getX(), before.getX());
    // Still infinite means the path was not scaled: a factor of 10 / inf = 0 would have turned
    // this edge into NaN.
    EXPECT_TRUE(std::isinf(infinite.getBounds().getRight()));

    // into the component's bounds in its parent, less the padding
    juce::Component parent, button;
    parent.setSize(200, 200);
    parent.addAndMakeVisible(button);
    button.setBounds(50, 60, 24, 14);
    auto p = square();
    // The padding leaves (52, 62, 20, 10) in the parent's coordinates. The height allows a scale
    // of 1, so the square keeps its size and is centred at x = 52 + (20 - 10) / 2 = 57.
    GraphicsUtilities::scalePathToFit(p, button, 2.0f);
    EXPECT_EQ(p.getBounds(), juce::Rectangle<float>(57.0f, 62.0f, 10.0f, 10.0f));

    // padding larger than the component: nothing left, path untouched
    auto q = square();
    GraphicsUtilities::scalePathToFit(q, button, 20.0f);
    EXPECT_EQ(q.getBounds(), juce::Rectangle<float>(0.0f, 0.0f, 10.0f, 10.0f));
}

} // namespace
} // namespace runa
