/*
 * Feeds ring buffers with known samples and checks what the displays make of them: paths, grid
 * lines, dots and pixels. Samples are written to a buffer, a synchronous updater message brings
 * its readable copy and the attached displays up to date, and render() then paints into an image
 * without a window. Where shapes matter more than pixels, a recording look-and-feel keeps what it
 * is handed instead of drawing it. Such a look is a local object and has to be detached before it
 * goes out of scope. Some tests add a second thread to check locking and the hand-over to the
 * message thread.
 */
#include "ui/data/RingBufferComponentBase.h"
#include "ui/data/AhdsrGraph.h"
#include "ui/data/FilterGraph.h"
#include "ui/data/ModPlotter.h"
#include "ui/data/Plotter.h"

#include "tests/ui/laf/LookPictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

namespace runa
{
namespace
{

/** Keeps what the displays hand to their look-and-feel. */
struct RecordingLaf : public juce::LookAndFeel_V4, public RingBufferComponentBase::LookAndFeelMethods
{
    void drawAnalyserBackground(juce::Graphics&, RingBufferComponentBase&, juce::Rectangle<float> a) override
    {
        backgrounds.add(a);
    }

    void drawAnalyserPath(juce::Graphics&, RingBufferComponentBase&, const juce::Path& p) override { paths.add(p); }

    void drawGonioMeterDots(juce::Graphics&, RingBufferComponentBase&, const juce::RectangleList<float>& d,
                            int index) override
    {
        // Index 0 is the list that matches the samples just written, so only its positions are
        // kept. The other lists are merely counted.
        if (index == 0)
            newestDots = d;

        ++dotCalls;
    }

    void drawAnalyserGrid(juce::Graphics&, RingBufferComponentBase&, const juce::Path& grid) override
    {
        grids.add(grid);
    }

    juce::Array<juce::Rectangle<float>> backgrounds;
    juce::Array<juce::Path> paths, grids;
    juce::RectangleList<float> newestDots;
    int dotCalls = 0;
};

// Joins a display base with a component so that it can be sized and painted. The look-and-feel is
// applied and released in this class because only here are both the Component and the Base part
// alive: later in destruction one of them would already be gone.
template <class Base>
struct Display : public juce::Component, public Base
{
    Display() { this->applyOwnedLookAndFeel(); }
    ~Display() override { this->releaseLookAndFeel(); }

    void refresh() override
    {
        // Counted so that a test can tell whether an event has led to a refresh yet, and to how
        // many.
        ++numRefreshes;
        repaint();
    }

    void paint(juce::Graphics& g) override
    {
        // A branch that is not taken is not instantiated, so a Base needs only its own draw
        // method. Any Base other than the first two is treated as the goniometer.
        if constexpr (std::is_same_v<Base, OscilloscopeBase>)
            this->drawWaveform(g);
        else if constexpr (std::is_same_v<Base, FFTDisplayBase>)
            this->drawSpectrum(g);
        else
            this->paintSpacialDots(g);
    }

    int numRefreshes = 0;
};

juce::Image render(juce::Component& c)
{
    // The image starts out transparent, so whatever is opaque afterwards was painted by the
    // component. The flag passed to paintEntireComponent makes it ignore the component's own
    // alpha.
    juce::Image img(juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
    juce::Graphics g(img);
    c.paintEntireComponent(g, true);
    return img;
}

/** A buffer with its read buffer filled from values (one or two channels). */
SimpleRingBuffer::Ptr filled(const std::vector<float>& left, const std::vector<float>* right = nullptr)
{
    SimpleRingBuffer::Ptr rb = new SimpleRingBuffer();
    const auto n = static_cast<int>(left.size());
    // The ring is exactly as long as the data, so a single write covers all of it and no old
    // samples remain.
    rb->setRingBufferSize(right != nullptr ? 2 : 1, n);

    // With one channel the second pointer merely repeats the left data to fill the array; the
    // write is told to use one channel.
    const float* channels[] = {left.data(), right != nullptr ? right->data() : left.data()};
    rb->write(channels, right != nullptr ? 2 : 1, n);
    // Sent synchronously, so that the read buffer already holds the values when the pointer is
    // returned. No display is attached at this point.
    rb->getUpdater().sendDisplayValueMessage(0.0f, juce::sendNotificationSync, true);
    return rb;
}

// the horizontal lines and vertical lines of a path, as their y or x
void collectLines(const juce::Path& p, std::vector<float>& horizontal, std::vector<float>& vertical)
{
    juce::Path::Iterator it(p);
    juce::Point<float> last;

    while (it.next())
    {
        if (it.elementType == juce::Path::Iterator::startNewSubPath)
            last = {it.x1, it.y1};
        else if (it.elementType == juce::Path::Iterator::lineTo)
        {
            // Exact comparison works because both ends of a grid line are given the same
            // coordinate. A sloping line lands in neither list, but its end still becomes the
            // start of the next one.
            if (last.y == it.y1)
                horizontal.push_back(it.y1);
            else if (last.x == it.x1)
                vertical.push_back(it.x1);

            last = {it.x1, it.y1};
        }
    }
}

TEST(RingBufferDisplays, PropertyObjectsCreateTheirDisplays)
{
    SimpleRingBuffer::PropertyObject::Ptr plain = new SimpleRingBuffer::PropertyObject(nullptr);
    SimpleRingBuffer::PropertyObject::Ptr plotter = new ModPlotter::ModPlotterPropertyObject(nullptr);
    SimpleRingBuffer::PropertyObject::Ptr envelope = new AhdsrRingBufferProperties(nullptr);

    // createComponent hands over ownership, so the results go straight into smart pointers.
    std::unique_ptr<RingBufferComponentBase> a(plain->createComponent());
    std::unique_ptr<RingBufferComponentBase> b(plotter->createComponent());
    std::unique_ptr<RingBufferComponentBase> c(envelope->createComponent());

    // A plain property object also gives a ModPlotter: it is the display for buffers without a
    // special one.
    EXPECT_NE(dynamic_cast<ModPlotter*>(a.get()), nullptr);
    EXPECT_NE(dynamic_cast<ModPlotter*>(b.get()), nullptr);
    EXPECT_NE(dynamic_cast<AhdsrGraph*>(c.get()), nullptr);

    auto* mp = dynamic_cast<ModPlotter*>(a.get());
    EXPECT_EQ(mp->getBounds(), juce::Rectangle<int>(0, 0, 256, 80));
    EXPECT_TRUE(mp->isOpaque());
    // Both start as true, so that false afterwards can only come from the call.
    bool self = true, children = true;
    mp->getInterceptsMouseClicks(self, children);
    EXPECT_FALSE(self || children);
}

TEST(RingBufferDisplays, DefaultColoursAndTheLookAndFeelFallback)
{
    Display<OscilloscopeBase> d;
    EXPECT_EQ(d.getColourForAnalyserBase(RingBufferComponentBase::bgColour), juce::Colours::transparentBlack);
    EXPECT_EQ(d.getColourForAnalyserBase(RingBufferComponentBase::fillColour), juce::Colours::white.withAlpha(0.05f));
    EXPECT_EQ(d.getColourForAnalyserBase(RingBufferComponentBase::lineColour), juce::Colours::white.withAlpha(0.9f));
    // An id outside the known ones gives transparent black, which draws nothing, and not an error.
    EXPECT_EQ(d.getColourForAnalyserBase(99), juce::Colours::transparentBlack);

    d.setColour(RingBufferComponentBase::lineColour, juce::Colours::red);
    EXPECT_EQ(d.getColourForAnalyserBase(RingBufferComponentBase::lineColour), juce::Colours::red);

    // a look without the ring-buffer methods still draws through the defaults
    juce::LookAndFeel_V4 plain;
    d.setLookAndFeel(&plain);
    auto* defaults = &d.getRingBufferLookAndFeel();
    // The methods object is not itself a JUCE look-and-feel, so it can't be the plain look set
    // above: the display fell back to built-in drawing.
    EXPECT_EQ(dynamic_cast<juce::LookAndFeel*>(defaults), nullptr);
    // The look was declared after the display and so dies first; still being set at that moment
    // would leave the display with a dangling pointer.
    d.setLookAndFeel(nullptr);
}

TEST(RingBufferDisplays, ModPlotterDrawsMagnitudesUntilItSeesANegativeValue)
{
    ModPlotter p;
    p.setSize(104, 54); // 100 x 50 inside

    std::vector<float> values(4096, 0.5f);
    auto rb = filled(values);
    p.setComplexDataUIBase(rb.get());
    EXPECT_FALSE(p.isBipolar());
    // 4096 samples over 100 inner pixels are 40.96, cut down to 40.
    EXPECT_EQ(p.getSamplesPerPixel(1.0f), 40);

    // half the height, from the bottom
    auto bounds = p.getPlotPath().getBounds();
    // 0.5 of the 50 px height is 25, so the top lies at 50 - 25 + 2 = 27, where 2 is the margin.
    // The bottom is the inner height plus the same margin, 52.
    EXPECT_FLOAT_EQ(bounds.getY(), 50.0f - 0.5f * 50.0f + 2.0f);
    EXPECT_FLOAT_EQ(bounds.getBottom(), 52.0f);

    // a negative sample switches to the seen range for good
    values[100] = -1.0f;
    // This block and the next are each as long as the ring, so the second one replaces the first
    // completely.
    rb->write(0.5, 4096);
    const float* ch[] = {values.data()};
    rb->write(ch, 1, 4096);
    rb->getUpdater().sendDisplayValueMessage(1.0f, juce::sendNotificationSync, true);
    EXPECT_TRUE(p.isBipolar());

    // 0.5 in -1..1 is three quarters up
    juce::Path::Iterator it(p.getPlotPath());
    it.next();
    it.next();
    it.next();
    // (0.5 + 1) / 2 = 0.75 of the seen range, which gives y = 50 - 37.5 + 2 = 14.5. In magnitude
    // mode the same value sat at 27.
    EXPECT_FLOAT_EQ(it.y1, 50.0f - 0.75f * 50.0f + 2.0f);

    // The negative sample has been overwritten here, yet the mode has to stay. Otherwise the scale
    // would jump back and forth as negative values enter and leave the buffer.
    rb->write(0.25, 4096);
    rb->getUpdater().sendDisplayValueMessage(2.0f, juce::sendNotificationSync, true);
    EXPECT_TRUE(p.isBipolar());

    p.setComplexDataUIBase(nullptr);
    // Without a buffer the answer is 1 and not 0, so code that steps or divides by it keeps
    // working.
    EXPECT_EQ(p.getSamplesPerPixel(1.0f), 1);
}

TEST(RingBufferDisplays, ModPlotterPaintsItsColours)
{
    ModPlotter p;
    p.setSize(104, 54);
    p.setColour(ModPlotter::backgroundColour, juce::Colours::black);
    p.setColour(ModPlotter::pathColour, juce::Colours::white);

    auto rb = filled(std::vector<float>(4096, 0.5f));
    p.setComplexDataUIBase(rb.get());

    const auto img = render(p);
    // The value 0.5 fills y 27 to 52: row 45 lies inside the plot and row 10 above it.
    EXPECT_EQ(img.getPixelAt(50, 45), juce::Colours::white);
    EXPECT_EQ(img.getPixelAt(50, 10), juce::Colours::black);
}

TEST(RingBufferDisplays, RawSamplePathsAndOutlines)
{
    // A null pointer gives an empty path even though the sample count is positive.
    EXPECT_TRUE(RingBufferComponentBase::createPathFromSamples(nullptr, 10, 100.0f).isEmpty());

    struct Case
    {
        int numSamples;
        float width;
        float right, last;
    };

    // a sine of 0.5, two blocks per pixel: 4 samples a point end at the last
    // sample; 800 outline forwards to the last block (19200) and back to 0
    for (const auto& c : {Case{200, 100.0f, 200.0f, 200.0f}, Case{20000, 50.0f, 19200.0f, 0.0f}})
    {
        std::vector<float> v(static_cast<size_t>(c.numSamples));
        for (size_t i = 0; i < v.size(); ++i)
            v[i] = 0.5f * std::sin(static_cast<float>(i) * 0.05f);

        const auto p = RingBufferComponentBase::createPathFromSamples(v.data(), c.numSamples, c.width);
        const auto b = p.getBounds();

        // the first sub-paths span -1..1 so that every path has the same scale
        EXPECT_FLOAT_EQ(b.getY(), -1.0f);
        EXPECT_FLOAT_EQ(b.getBottom(), 1.0f);
        // x counts samples, not pixels; the width only sets the block length. 20000 samples on 50
        // px are 400 a pixel, so two pixels make a block of 800. That gives 25 blocks, the last of
        // which starts at 24 x 800 = 19200.
        EXPECT_FLOAT_EQ(b.getRight(), c.right);

        std::vector<juce::Point<float>> points;
        // Only the ends of lines are collected. The points at -1 and 1 that fix the scale begin
        // sub-paths of their own and would break the range check below.
        for (juce::Path::Iterator it(p); it.next();)
            if (it.elementType == juce::Path::Iterator::lineTo)
                points.push_back({it.x1, it.y1});

        EXPECT_EQ(points.back(), juce::Point<float>(c.last, 0.0f));

        // drawn at minus the maxima (and, outlining, minus the minima): within -0.5..0.5
        for (const auto& pt : points)
            EXPECT_LE(std::abs(pt.y), 0.5f + 1e-6f);

        // y grows downwards, so the positive peak of 0.5 appears as the smallest y, -0.5. The
        // tolerance covers a sine whose samples miss the exact peak.
        EXPECT_NEAR(std::min_element(points.begin(), points.end(), [](auto a, auto b) { return a.y < b.y; })->y, -0.5f,
                    0.01f);
    }
}

TEST(RingBufferDisplays, OscilloscopeDrawsItsGridAndPath)
{
    Display<OscilloscopeBase> d;
    RecordingLaf laf;
    d.setLookAndFeel(&laf);
    d.setSize(200, 100);

    // without a buffer nothing is drawn
    render(d);
    // Not even the background is requested without a buffer; the spectrum display differs in this.
    EXPECT_TRUE(laf.backgrounds.isEmpty());

    auto rb = filled(std::vector<float>(512, 0.5f));
    d.setComplexDataUIBase(rb.get());
    render(d);

    ASSERT_EQ(laf.grids.size(), 1);
    std::vector<float> horizontal, vertical;
    collectLines(laf.grids[0], horizontal, vertical);
    // The grid splits the 100 px height into two halves of 50, each with a 2 px margin and so 46
    // px inside. Their centre lines lie at 2 + 23 = 25 and 50 + 25 = 75, and the divider at 50.
    // The mono buffer gets this grid as well.
    EXPECT_EQ(horizontal, (std::vector<float>{2.0f + 46.0f / 2.0f, 50.0f + 2.0f + 46.0f / 2.0f, 50.0f}));
    EXPECT_EQ(laf.grids[0].getBounds().getX(), 0.0f);

    ASSERT_EQ(laf.paths.size(), 1);
    EXPECT_FALSE(laf.paths[0].isEmpty());

    // a resize holding the lock skips the frame
    {
        // The lock is held until the painter has been joined. A painter that waited for it would
        // hang the test here, so it has to give up and leave the frame out.
        ReadWriteSpinLock::ScopedWriteLock sl(rb->getDataLock());
        std::thread painter([&] { render(d); });
        painter.join();
    }

    EXPECT_EQ(laf.paths.size(), 1);
    d.setLookAndFeel(nullptr);
}

TEST(RingBufferDisplays, SpectrumGridSitsOnTheLogAxis)
{
    // 20 Hz and 20 kHz sit 0.5 % of the width from the edges, at 2.5 and 497.5. Between them 1000
    // Hz is ln(50) / ln(1000) = 0.5663 of the way: 2.5 + 0.5663 x 495 = 282.83.
    EXPECT_NEAR(FFTDisplayBase::getXForFrequency(1000.0f, 500.0f), 282.83f, 0.01f);
    EXPECT_NEAR(FFTDisplayBase::getXForFrequency(20.0f, 500.0f), 2.5f, 1e-4f);
    EXPECT_NEAR(FFTDisplayBase::getXForFrequency(20000.0f, 500.0f), 497.5f, 1e-3f);

    Display<FFTDisplayBase> d;
    RecordingLaf laf;
    d.setLookAndFeel(&laf);
    d.setSize(500, 120);

    // the background is drawn even without a buffer
    render(d);
    EXPECT_EQ(laf.backgrounds.size(), 1);
    EXPECT_TRUE(laf.grids.isEmpty());

    auto rb = filled(std::vector<float>(512, 0.0f));
    d.setComplexDataUIBase(rb.get());
    render(d);

    ASSERT_EQ(laf.grids.size(), 1);
    std::vector<float> horizontal, vertical;
    collectLines(laf.grids[0], horizontal, vertical);
    // Asserted and not just expected, because the next check reads the second element. That middle
    // line is the 1000 Hz one.
    ASSERT_EQ(vertical.size(), 3u);
    EXPECT_NEAR(vertical[1], 282.83f, 0.01f);
    EXPECT_FLOAT_EQ(laf.grids[0].getBounds().getHeight(), 120.0f);
    d.setLookAndFeel(nullptr);
}

TEST(RingBufferDisplays, GoniometerPlacesStereoOnTheCentreLines)
{
    struct Case
    {
        const char* name;
        float right; // as a factor of left
        bool onVertical;
    };

    for (const auto& c : {Case{"mono", 1.0f, true}, Case{"inverted", -1.0f, false}})
    {
        Display<GoniometerBase> d;
        RecordingLaf laf;
        d.setLookAndFeel(&laf);
        d.setSize(300, 200); // a 200 px square from x 50

        std::vector<float> left(1024), right(1024);
        for (size_t i = 0; i < left.size(); ++i)
        {
            left[i] = std::sin(static_cast<float>(i) * 0.05f) * 0.8f;
            right[i] = left[i] * c.right;
        }

        auto rb = filled(left, &right);
        d.setComplexDataUIBase(rb.get());
        render(d);

        // One paint draws all the lists, including those that hold no earlier samples yet.
        EXPECT_EQ(laf.dotCalls, GoniometerBase::NumDotLists) << c.name;
        ASSERT_EQ(laf.newestDots.getNumRectangles(), GoniometerBase::NumDots) << c.name;

        // Both start outside the possible values, so the first dot always replaces them.
        float highestLeft = -1.0f, highestY = 1000.0f;
        for (int k = 0; k < GoniometerBase::NumDots; ++k)
        {
            const auto r = laf.newestDots.getRectangle(k);
            // Dot k shows sample k x 8, which lets a dot be traced back to the value that placed
            // it.
            const auto l = left[static_cast<size_t>(k * 8)];

            if (c.onVertical)
            {
                // Equal channels leave no sideways part, so x stays in the middle of the square:
                // 50 + 100 = 150. Inverted channels cancel the upward part instead, and y stays at
                // 100.
                EXPECT_NEAR(r.getX(), 150.0f, 1e-3f) << k;

                if (l > highestLeft)
                {
                    highestLeft = l;
                    highestY = r.getY();
                }
            }
            else
            {
                EXPECT_NEAR(r.getY(), 100.0f, 1e-3f) << k;
            }
        }

        // larger positive values sit higher
        if (c.onVertical)
        {
            // A smaller y is higher up. The sample nearest the 0.8 peak has to lie more than 80 px
            // above the centre at 100, so above y 20.
            EXPECT_LT(highestY, 100.0f - 80.0f);
        }

        // Detached inside the loop, because each round has a look of its own that dies at the end
        // of the round.
        d.setLookAndFeel(nullptr);
    }
}

TEST(RingBufferDisplays, GoniometerOnAMonoBufferDrawsNothing)
{
    Display<GoniometerBase> d;
    RecordingLaf laf;
    d.setLookAndFeel(&laf);
    d.setSize(100, 100);

    auto rb = filled(std::vector<float>(512, 0.5f));
    d.setComplexDataUIBase(rb.get());
    render(d);

    // Placing a dot takes a left and a right value. With one channel the display returns before
    // both dots and grid.
    EXPECT_EQ(laf.dotCalls, 0);
    EXPECT_TRUE(laf.grids.isEmpty());
    d.setLookAndFeel(nullptr);
}

TEST(RingBufferDisplays, EventsOffTheMessageThreadRefreshLaterAndNotAfterDeletion)
{
    auto rb = filled(std::vector<float>(512, 0.5f));
    auto d = std::make_unique<Display<OscilloscopeBase>>();
    d->setComplexDataUIBase(rb.get());
    // Attaching the buffer may already have caused refreshes, so the counts below are relative to
    // this one.
    const auto before = d->numRefreshes;

    std::thread sender([&] { d->onComplexDataEvent(ComplexDataUIUpdaterBase::EventType::IndexChange, {}); });
    sender.join();
    // The event came from another thread and was only posted. Nothing can have changed yet, since
    // this thread has not run its message loop since.
    EXPECT_EQ(d->numRefreshes, before);

    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    EXPECT_EQ(d->numRefreshes, before + 1);

    // a call posted for a display that is gone is dropped
    std::thread late([&] { d->onComplexDataEvent(ComplexDataUIUpdaterBase::EventType::IndexChange, {}); });
    late.join();
    // Destroyed while the posted call is still in the queue. The loop below then delivers it, and
    // it must not touch the deleted display.
    d.reset();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);

    // the display's listener left the bus with it
    EXPECT_EQ(rb->getReferenceCount(), 1);
}

TEST(RingBufferDisplays, AnalyserFedWhileDisplaysPaintResizeAndSwapProperties)
{
    SimpleRingBuffer::Ptr rb = new SimpleRingBuffer();
    rb->setRingBufferSize(2, 4096);

    Display<OscilloscopeBase> scope;
    Display<GoniometerBase> gonio;
    ModPlotter plotter;
    scope.setSize(200, 100);
    gonio.setSize(100, 100);
    plotter.setSize(200, 60);
    scope.setComplexDataUIBase(rb.get());
    gonio.setComplexDataUIBase(rb.get());
    plotter.setComplexDataUIBase(rb.get());

    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};

    std::thread audio(
        [&]
        {
            juce::AudioSampleBuffer block(2, 512);

            while (!stop.load())
            {
                for (int i = 0; i < 512; ++i)
                {
                    // The block counter keeps the phase running from one block to the next, so the
                    // sine has no jump at block borders.
                    const auto v = std::sin(static_cast<float>(blocks.load() * 512 + i) * 0.01f);
                    block.setSample(0, i, v);
                    block.setSample(1, i, -v);
                }

                rb->write(block, 0, 512);
                ++blocks;
            }
        });

    for (int frame = 0; frame < 200; ++frame)
    {
        // Updates, painting, resizing and property changes all happen on this thread, as in a
        // running program; only the writes come from the other one.
        rb->getUpdater().sendDisplayValueMessage(static_cast<float>(frame), juce::sendNotificationSync, true);
        render(scope);
        render(gonio);
        render(plotter);

        // Every tenth frame changes the size in turn: 8192 at frame 3, 4096 at 13, 8192 at 23. The
        // writer keeps going meanwhile, with blocks that fit either size.
        if (frame % 10 == 3)
            rb->setRingBufferSize(2, frame % 20 == 3 ? 8192 : 4096);

        // Alternates the kind of property object: the plotter's at frame 7, a plain one at 32, the
        // plotter's again at 57. The new object is handed over to the buffer.
        if (frame % 25 == 7)
            rb->setPropertyObject(frame % 50 == 7 ? new ModPlotter::ModPlotterPropertyObject(nullptr)
                                                  : new SimpleRingBuffer::PropertyObject(nullptr));

        // The width cycles through 200, 201 and 202, so the scope can't go on using a path made
        // for the previous size.
        scope.setSize(200 + frame % 3, 100);
    }

    // The writer has to end before the buffer and the displays go out of scope. Getting here
    // without a crash or a deadlock is the main result; the count only shows that it really wrote.
    stop = true;
    audio.join();
    EXPECT_GT(blocks.load(), 0);
}

TEST(RingBufferDisplays, PictureSheet)
{
    const int w = 300, h = 160;
    juce::Image sheet(juce::Image::ARGB, 3 * w, 2 * h, true);
    juce::Graphics g(sheet);
    g.fillAll(juce::Colour(0xff202020));

    auto place = [&](juce::Component& c, int column, int row)
    {
        // Each cell leaves a 5 px border, so a display is 290 x 150 and starts 5 px into its cell.
        c.setSize(w - 10, h - 10);
        // Restores origin and clip afterwards; without it the offsets of successive displays would
        // add up.
        juce::Graphics::ScopedSaveState s(g);
        g.setOrigin(column * w + 5, row * h + 5);
        // Keeps a display out of its neighbours' cells, where its pixels would count for them in
        // the check at the end.
        g.reduceClipRegion(c.getLocalBounds());
        c.paintEntireComponent(g, true);
    };

    std::vector<float> left(4096), right(4096);
    for (size_t i = 0; i < left.size(); ++i)
    {
        left[i] = 0.8f * std::sin(static_cast<float>(i) * 0.02f);
        right[i] = 0.6f * std::sin(static_cast<float>(i) * 0.023f + 1.0f);
    }

    auto stereo = filled(left, &right);

    Display<OscilloscopeBase> scope;
    scope.setColour(RingBufferComponentBase::bgColour, juce::Colour(0xff111111));
    scope.setColour(RingBufferComponentBase::fillColour, juce::Colours::white.withAlpha(0.6f));
    scope.setComplexDataUIBase(stereo.get());
    place(scope, 0, 0);

    Display<GoniometerBase> gonio;
    gonio.setColour(RingBufferComponentBase::fillColour, juce::Colours::orange);
    gonio.setColour(RingBufferComponentBase::lineColour, juce::Colours::white.withAlpha(0.2f));
    gonio.setComplexDataUIBase(stereo.get());
    place(gonio, 1, 0);

    std::vector<float> envelopeShape(4096);
    for (size_t i = 0; i < envelopeShape.size(); ++i)
        envelopeShape[i] = std::abs(std::sin(static_cast<float>(i) * 0.003f)) * 0.9f;
    auto mono = filled(envelopeShape);

    ModPlotter modPlotter;
    modPlotter.setComplexDataUIBase(mono.get());
    place(modPlotter, 2, 0);

    Plotter plotter(nullptr);
    plotter.setMode(1);
    std::vector<float> lfo(44100);
    for (size_t i = 0; i < lfo.size(); ++i)
        lfo[i] = 0.5f + 0.4f * std::sin(static_cast<float>(i) * 0.0005f);
    plotter.addValues(lfo.data(), 0, 44100);
    plotter.setSize(w - 10, h - 10);
    plotter.getRingBuffer()->getUpdater().sendDisplayValueMessage(0.0f, juce::sendNotificationSync, true);
    // An artificial mouse move at (140, 40), inside the 290 x 150 plot, so that the picture
    // includes what the plotter shows under the pointer.
    plotter.mouseMove(juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {140.0f, 40.0f}, {}, 0.0f,
                                       0.0f, 0.0f, 0.0f, 0.0f, &plotter, &plotter, juce::Time(), {140.0f, 40.0f},
                                       juce::Time(), 1, false));
    place(plotter, 0, 1);

    SimpleRingBuffer::Ptr envelope = new SimpleRingBuffer();
    envelope->setPropertyObject(new AhdsrRingBufferProperties(nullptr));
    const std::array<float, 9> v{300.0f, 0.0f, 200.0f, 2000.0f, -12.0f, 3000.0f, 0.3f, 0.0f, 0.0f};
    const float* ch[] = {v.data()};
    envelope->write(ch, 1, 9);
    AhdsrGraph graph;
    graph.setSize(w - 10, h - 10);
    graph.setComplexDataUIBase(envelope.get());
    // Both messages are sent after the graph has been attached, so that it receives them, and
    // synchronously, so that it is current when placed.
    envelope->getUpdater().sendIndexChangeMessage(juce::sendNotificationSync, -1);
    envelope->getUpdater().sendDisplayValueMessage(2.4f, juce::sendNotificationSync, true);
    place(graph, 1, 1);

    FilterGraph filter(0, FilterGraph::Filled);
    // Bands are addressed by the order in which they were added: the filter is 0 and the EQ band
    // 1. An add must therefore come before the call that sets its values.
    filter.addFilter(1);
    filter.setFilter(0, 44100.0, 80.0, 1);
    filter.addEqBand(2);
    filter.setEqBand(1, 44100.0, 2500.0, 1.5, 3.0f, 2);
    filter.setSize(w - 10, h - 10);
    place(filter, 2, 1);

    writePicture(sheet, "ring_buffer_displays.png");

    // every display drew something of its own over the sheet's background
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 3; ++column)
        {
            int changed = 0;

            for (int y = row * h + 5; y < (row + 1) * h - 5; y += 3)
                for (int x = column * w + 5; x < (column + 1) * w - 5; x += 3)
                    changed += sheet.getPixelAt(x, y) != juce::Colour(0xff202020) ? 1 : 0;

            // Every third pixel in both directions gives 97 x 50 = 4850 samples a cell, so about 2
            // % of them have to differ from the background.
            EXPECT_GT(changed, 100) << column << " " << row;
        }
}

} // namespace
} // namespace runa
