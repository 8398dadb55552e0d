/*
 * Tests the property objects behind the analysers: the ring sizes they allow, their properties,
 * the transform of the read buffer and the paths they draw from it. The Analyser fixture joins one
 * property object to one ring; a test sets properties, writes a signal, calls refresh and then
 * reads single bins or asks createPath for the shape. The properties come first, because window,
 * overlap and length decide how the next refresh works. Drawing is checked by asking whether given
 * points lie inside the path, so no image is needed. The last test refreshes while a second thread
 * keeps writing.
 */
#include "weavenet/templates/AnalyserHelpers.h"

#include "weavenet/templates/AnalyserDisplays.h"
#include "weavenet/templates/DisplayBufferBase.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

namespace weavenet
{
namespace analyse
{
namespace
{

using runa::SimpleRingBuffer;

/** A ring buffer with one property object installed. */
template <typename T>
struct Analyser
{
    // The ring is declared before the object and so already exists here. Attaching the object also
    // sizes the ring, which the tests see as 8192 samples for the FFT and the oscilloscope.
    Analyser() : object(new T()) { rb->setPropertyObject(object.get()); }

    void writeSine(double cyclesPerSample, float gain, int numSamples)
    {
        juce::AudioSampleBuffer b(1, numSamples);

        for (int i = 0; i < numSamples; ++i)
            b.setSample(0, i,
                        gain * static_cast<float>(
                                   std::sin(juce::MathConstants<double>::twoPi * cyclesPerSample * (phase + i))));

        // Carries the position on to the next call, so that successive blocks continue the sine
        // without a jump that would smear the spectrum.
        phase += numSamples;
        rb->write(b, 0, numSamples);
    }

    /** What a refresh does: the ring into the read buffer, then the transform. */
    void refresh()
    {
        // Held over both steps, so that other holders of the lock see neither raw samples in place
        // of the spectrum nor a partial result.
        const juce::ScopedLock sl(rb->getReadBufferLock());
        rb->read(rb->getReadBuffer());
        object->transformReadBuffer(rb->getReadBuffer());
    }

    float bin(int i) const { return rb->getReadBuffer().getSample(0, i); }

    SimpleRingBuffer::Ptr rb = new SimpleRingBuffer();
    juce::ReferenceCountedObjectPtr<T> object;
    int phase = 0;
};

// DecibelRange is stored as an array of two numbers, lower bound first; this builds such a value.
juce::Array<juce::var> range(float a, float b)
{
    return {a, b};
}

TEST(AnalyserHelpers, RingSizesAreCorrectedPerKind)
{
    struct Case
    {
        int kind;
        int channels;
        int length;
        int expectedChannels;
        int expectedLength;
    };

    // Lengths become a power of two within the limits of the kind. The oscilloscope turns 100 into
    // 128, while 500 becomes 1024 for the FFT, its lower limit, and not 512. Channels are fixed at
    // one for the FFT and two for the goniometer; the oscilloscope keeps one and cuts three to
    // two.
    const Case cases[] = {
        {Helpers::FFT::PropertyIndex, 2, 8192, 1, 8192},
        {Helpers::FFT::PropertyIndex, 1, 500, 1, 1024},
        {Helpers::FFT::PropertyIndex, 1, 40000, 1, 32768},
        {Helpers::Oscilloscope::PropertyIndex, 3, 100, 2, 128},
        {Helpers::Oscilloscope::PropertyIndex, 1, 70000, 1, 65536},
        {Helpers::GonioMeter::PropertyIndex, 1, 100, 2, 512},
        {Helpers::GonioMeter::PropertyIndex, 2, 40000, 2, 32768},
    };

    for (const auto& c : cases)
    {
        SimpleRingBuffer::Ptr rb = new SimpleRingBuffer();
        // Must precede setRingBufferSize, since it is the property object that corrects the
        // requested size.
        rb->setPropertyObject(data::createRingBufferPropertyObject(c.kind, rb.get()));
        rb->setRingBufferSize(c.channels, c.length);

        EXPECT_EQ(rb->getWriteBuffer().getNumChannels(), c.expectedChannels) << c.kind << " " << c.channels;
        EXPECT_EQ(rb->getWriteBuffer().getNumSamples(), c.expectedLength) << c.kind << " " << c.length;
    }
}

TEST(AnalyserHelpers, FFTSizeAndOverlapSetTheRingLength)
{
    struct Case
    {
        float overlap;
        int bufferLength;
        int expectedSize;
        int expectedRing;
    };

    // The ring holds the transform size times (1 + overlap): 1024 x 1.5 = 1536. An overlap of 0.9
    // is first limited to 0.875, which gives 2048 x 1.875 = 3840.
    const Case cases[] = {
        {0.0f, 8192, 8192, 8192},
        {0.5f, 500, 1024, 1536},
        {0.5f, 40000, 32768, 49152},
        {0.9f, 2048, 2048, 3840},
    };

    for (const auto& c : cases)
    {
        Analyser<Helpers::FFT> a;
        EXPECT_EQ(a.rb->getWriteBuffer().getNumSamples(), 8192) << "sized on attaching";

        a.rb->setProperty("Overlap", c.overlap);
        a.rb->setProperty("BufferLength", c.bufferLength);

        // The property reports the corrected transform size, which is smaller than the ring as
        // soon as there is an overlap.
        EXPECT_EQ(static_cast<int>(a.rb->getProperty("BufferLength")), c.expectedSize) << c.bufferLength;
        EXPECT_EQ(a.rb->getWriteBuffer().getNumSamples(), c.expectedRing) << c.bufferLength;
        EXPECT_EQ(a.rb->getWriteBuffer().getNumChannels(), 1);
    }

    // Without a ring the new length isn't taken and the property keeps answering 8192.
    Helpers::FFT detached;
    detached.setProperty("BufferLength", 1024);
    EXPECT_EQ(static_cast<int>(detached.getProperty("BufferLength")), 8192) << "no ring buffer to measure";
}

TEST(AnalyserHelpers, FFTPropertiesAreRegisteredInOrderAndClamped)
{
    Analyser<Helpers::FFT> a;

    const juce::Array<juce::Identifier> order{"BufferLength", "WindowType",   "Overlap",
                                              "DecibelRange", "UsePeakDecay", "UseDecibelScale",
                                              "YGamma",       "Decay",        "UseLogarithmicFreqAxis"};
    EXPECT_EQ(a.rb->getIdentifiers(), order);
    EXPECT_EQ(a.rb->getProperty("WindowType").toString(), "Blackman Harris");
    EXPECT_EQ(a.rb->getProperty("DecibelRange"), juce::var(range(-100.0f, 0.0f)));

    struct Case
    {
        const char* id;
        juce::var value;
        juce::var expected;
    };

    // The cases share one object and depend on their order, because a rejected value leaves the
    // previous one in place. NaN keeps the overlap of 0.25, "Gauss" keeps "FlatTop" and "loud"
    // keeps the range before it. Infinity isn't clamped to 0.99999 either: the decay stays at the
    // 0 set two groups earlier. A reversed range of 0 to -100 collapses to 0 to 0.
    const Case cases[] = {
        {"Decay", 1.0, 0.99999f},
        {"Decay", -1.0, 0.0f},
        {"YGamma", 0.0, 0.1f},
        {"YGamma", 100.0, 32.0f},
        {"Overlap", 0.9, 0.875f},
        {"Overlap", 0.25, 0.25f},
        {"Overlap", std::nan(""), 0.25f},
        {"Decay", std::numeric_limits<double>::infinity(), 0.0f},
        {"UsePeakDecay", true, true},
        {"UseDecibelScale", false, false},
        {"UseLogarithmicFreqAxis", false, false},
        {"WindowType", "Hann", "Hann"},
        {"WindowType", "FlatTop", "FlatTop"},
        {"WindowType", "Gauss", "FlatTop"},
        {"DecibelRange", range(-60.0f, -6.0f), range(-60.0f, -6.0f)},
        {"DecibelRange", range(0.0f, -100.0f), range(0.0f, 0.0f)},
        {"DecibelRange", "loud", range(0.0f, 0.0f)},
    };

    for (const auto& c : cases)
    {
        a.rb->setProperty(c.id, c.value);
        const auto v = a.rb->getProperty(c.id);

        // Numbers are compared as floats, so that rounding between float and double doesn't
        // matter; flags, names and arrays must match exactly.
        if (c.expected.isDouble())
            EXPECT_FLOAT_EQ(static_cast<float>(v), static_cast<float>(c.expected)) << c.id << " " << c.value.toString();
        else
            EXPECT_EQ(v, c.expected) << c.id << " " << c.value.toString();
    }

    // The index follows the last name that was accepted, "FlatTop".
    EXPECT_EQ(a.object->windowType, 6);
}

/** A sine on bin 64 of a 1024-point transform after one refresh without decay. */
struct SineSpectrum
{
    explicit SineSpectrum(const char* window, float cycles = 64.0f)
    {
        a.rb->setProperty("BufferLength", 1024);
        // Without decay a single refresh shows the full level and nothing of an earlier spectrum
        // remains.
        a.rb->setProperty("Decay", 0.0);
        a.rb->setProperty("WindowType", window);
        // 64 cycles in 1024 samples fit the transform exactly, so any spread into neighbouring
        // bins comes from the window alone.
        a.writeSine(cycles / 1024.0, 1.0f, 1024);
        a.refresh();
    }

    int peakIndex() const
    {
        int best = 0;

        // The strict comparison keeps the lowest index when several bins are equal.
        for (int i = 1; i < 1024; ++i)
            if (a.bin(i) > a.bin(best))
                best = i;

        return best;
    }

    Analyser<Helpers::FFT> a;
};

TEST(AnalyserHelpers, SinePeaksAtItsBinWithTheWindowsLeakage)
{
    struct Case
    {
        const char* window;
        float minNeighbour;
        float maxNeighbour;
    };

    // neighbour: the level one bin beside the peak relative to the peak
    const Case cases[] = {
        {"Rectangle", 0.0f, 1.0e-3f},
        {"Hann", 0.45f, 0.55f},
        {"Blackman Harris", 0.6f, 0.8f},
        {"FlatTop", 0.9f, 1.01f},
    };

    for (const auto& c : cases)
    {
        SineSpectrum s(c.window);

        // element k - 1 holds bin k
        EXPECT_EQ(s.peakIndex(), 63) << c.window;
        EXPECT_NEAR(s.a.bin(63), 0.5f, 0.02f) << c.window << ": normalised windows keep the level";

        const auto neighbour = s.a.bin(64) / s.a.bin(63);
        EXPECT_GE(neighbour, c.minNeighbour) << c.window;
        EXPECT_LE(neighbour, c.maxNeighbour) << c.window;
    }

    SineSpectrum changed("Rectangle");
    // The rectangle window was already used by the refresh in the constructor. If its table were
    // kept, the neighbour would stay near 0 instead of rising above 0.45.
    changed.a.rb->setProperty("WindowType", "Hann");
    changed.a.writeSine(64.0 / 1024.0, 1.0f, 1024);
    changed.a.refresh();
    EXPECT_GT(changed.a.bin(64) / changed.a.bin(63), 0.45f) << "a new window type rebuilds the table";
}

TEST(AnalyserHelpers, SpectraDecayExponentiallyOrHoldTheirPeak)
{
    struct Case
    {
        bool peak;
        float overlap;
        float afterTwoFrames; // the peak after the sine's first refresh, relative to the sine's level
        float afterSilence;   // and after a refresh of silence
    };

    // overlap 0.5 runs two frames per refresh with decay 1 - 0.3 x 0.5
    const Case cases[] = {
        {false, 0.0f, 0.3f, 0.21f},
        {true, 0.0f, 1.0f, 0.7f},
        {false, 0.5f, 0.2775f, 0.2775f * 0.85f * 0.85f},
    };

    for (const auto& c : cases)
    {
        Analyser<Helpers::FFT> a;
        a.rb->setProperty("Overlap", c.overlap);
        a.rb->setProperty("BufferLength", 1024);
        a.rb->setProperty("WindowType", "Rectangle");
        a.rb->setProperty("UsePeakDecay", c.peak);

        // Taken from the ring, because with an overlap it is longer than the transform: 1536
        // samples fill both frames of 1024 with the sine.
        const auto length = a.rb->getWriteBuffer().getNumSamples();
        a.writeSine(64.0 / 1024.0, 1.0f, length);
        a.refresh();
        EXPECT_NEAR(a.bin(63), 0.5f * c.afterTwoFrames, 0.005f) << c.peak << " " << c.overlap;

        // Clears the samples only. The decaying spectrum is kept by the property object, and the
        // next refresh must still show it.
        a.rb->clear();
        a.refresh();
        EXPECT_NEAR(a.bin(63), 0.5f * c.afterSilence, 0.005f) << c.peak << " " << c.overlap;
    }
}

/** The y the spectrum's area starts at in the middle of a 500 x 100 area
    when every bin holds the level. */
float filledTopAt(Analyser<Helpers::FFT>& a, float level)
{
    auto& b = a.rb->getReadBuffer();
    // Writes the level straight into the read buffer in place of a transform, so the path depends
    // on the scaling properties alone.
    juce::FloatVectorOperations::fill(b.getWritePointer(0), level, b.getNumSamples());

    const auto p = a.object->createPath({}, {}, {0.0f, 0.0f, 500.0f, 100.0f}, 0.0);

    // Tests the middle of each pixel row from the top down, which makes the answer exact to about
    // one pixel; the caller's tolerance of 1 allows for that. A path that covers none of them
    // gives 100, the bottom.
    for (int y = 0; y < 100; ++y)
        if (p.contains(250.0f, static_cast<float>(y) + 0.5f))
            return static_cast<float>(y);

    return 100.0f;
}

TEST(AnalyserHelpers, LevelsMapThroughTheDecibelRangeAndGamma)
{
    struct Case
    {
        bool decibels;
        juce::Array<juce::var> dbRange;
        float gamma;
        float level;
        float expectedTop;
    };

    // The top is 100 x (1 - n ^ gamma), with n the position in the range. A level of 0.1 is -20
    // dB, so n is 0.8 in -100..0: 20 with gamma 1 and 36 with gamma 2. Levels above the range stop
    // at the top and silence at the bottom. A range without width gives half the height. Without
    // decibels the level itself is n.
    const Case cases[] = {
        {true, range(-100.0f, 0.0f), 1.0f, 0.1f, 20.0f},   {true, range(-100.0f, 0.0f), 2.0f, 0.1f, 36.0f},
        {true, range(-60.0f, 0.0f), 1.0f, 0.01f, 66.0f},   {true, range(-60.0f, 0.0f), 1.0f, 2.0f, 0.0f},
        {true, range(-100.0f, 0.0f), 1.0f, 0.0f, 100.0f},  {true, range(-6.0f, -6.0f), 1.0f, 0.5f, 50.0f},
        {false, range(-100.0f, 0.0f), 1.0f, 0.25f, 75.0f}, {false, range(-100.0f, 0.0f), 0.5f, 0.25f, 50.0f},
    };

    for (const auto& c : cases)
    {
        Analyser<Helpers::FFT> a;
        a.rb->setProperty("UseDecibelScale", c.decibels);
        a.rb->setProperty("DecibelRange", c.dbRange);
        a.rb->setProperty("YGamma", c.gamma);

        EXPECT_NEAR(filledTopAt(a, c.level), c.expectedTop, 1.0f)
            << c.decibels << " " << juce::var(c.dbRange).toString() << " gamma " << c.gamma << " level " << c.level;
    }
}

TEST(AnalyserHelpers, SpectrumIsLaidOutForTheRingsSampleRate)
{
    auto pathFor = [](double sampleRate)
    {
        Analyser<Helpers::FFT> a;
        a.rb->setProperty("BufferLength", 1024);
        a.rb->setSamplerate(sampleRate);
        // One single element is raised, so the position of its spike shows which frequency the
        // layout gives it at this sample rate.
        a.rb->getReadBuffer().setSample(0, 40, 1.0f);
        return a.object->createPath({}, {}, {0.0f, 0.0f, 500.0f, 100.0f}, 0.0);
    };

    const auto unprepared = pathFor(-1.0);
    // A rate of -1, as of a ring that was never prepared, must give the same path as 44100 Hz,
    // while half the rate must move it.
    EXPECT_EQ(unprepared.toString(), pathFor(44100.0).toString());
    EXPECT_NE(unprepared.toString(), pathFor(22050.0).toString());

    // bin 41 at 1766 Hz: a spike between 1.5 and 2.1 kHz and nothing elsewhere
    const auto low = runa::FFTDisplayBase::getXForFrequency(1500.0f, 500.0f);
    const auto high = runa::FFTDisplayBase::getXForFrequency(2100.0f, 500.0f);
    int numFilled = 0;

    for (int x = 0; x < 500; ++x)
    {
        // Checked at half height, where only the spike reaches.
        if (unprepared.contains(static_cast<float>(x) + 0.5f, 50.0f))
        {
            ++numFilled;
            EXPECT_GT(static_cast<float>(x), low);
            EXPECT_LT(static_cast<float>(x), high);
        }
    }

    // Without this the loop would also pass for a path that is empty at this height.
    EXPECT_GT(numFilled, 0);

    // The layout needs the ring, so a property object without one draws nothing.
    Helpers::FFT detached;
    EXPECT_TRUE(detached.createPath({}, {}, {0.0f, 0.0f, 500.0f, 100.0f}, 0.0).isEmpty());
}

TEST(AnalyserHelpers, OscilloscopeOutlinesLongBuffersAndDrawsMaximaOtherwise)
{
    struct Case
    {
        int length;
        float width;
        bool outline;
    };

    // 2 x round(length / width) samples per step; outlines above 100
    const Case cases[] = {
        {8192, 40.0f, true},
        {8192, 400.0f, false},
        {1024, 8.0f, true},
        {1024, 40.0f, false},
    };

    for (const auto& c : cases)
    {
        Analyser<Helpers::Oscilloscope> a;
        EXPECT_EQ(a.rb->getWriteBuffer().getNumSamples(), 8192) << "sized on attaching";
        a.rb->setRingBufferSize(1, c.length);
        a.writeSine(1.0 / 64.0, 0.5f, c.length);
        a.refresh();

        // The path keeps 2 pixels free on each side, so the area is 4 larger than the drawing
        // width and height.
        const juce::Rectangle<float> area(0.0f, 0.0f, c.width + 4.0f, 104.0f);
        const auto p = a.object->createPath({}, {}, area, 0.0);

        // 2 + 100 x (1 - v) / 2 is the y of the value v
        EXPECT_TRUE(p.contains(area.getCentreX(), 2.0f + 100.0f * 0.45f)) << c.length << " " << c.width;
        // This point stands for the value -0.25. Only an outline, which also follows the minima,
        // reaches below the centre line; the point above stands for 0.1 and lies inside either
        // shape.
        EXPECT_EQ(p.contains(area.getCentreX(), 2.0f + 100.0f * 0.625f), c.outline) << c.length << " " << c.width;
        EXPECT_FALSE(p.contains(area.getCentreX(), 2.0f + 100.0f * 0.2f)) << "beyond the sine's peak";
    }

    // a period shorter than half a sample shows no samples
    Analyser<Helpers::Oscilloscope> empty;
    empty.rb->setPeriodLength(0.4);
    EXPECT_TRUE(empty.object->createPath({}, {}, {0.0f, 0.0f, 100.0f, 100.0f}, 0.0).isEmpty());
}

TEST(AnalyserHelpers, OscilloscopeDrawsTwoChannelsInTheirHalves)
{
    Analyser<Helpers::Oscilloscope> a;
    a.rb->setRingBufferSize(2, 1024);

    juce::AudioSampleBuffer b(2, 1024);
    b.clear();

    // Only channel 1 gets a signal, so a shape in the upper half would mean that the channels were
    // mixed up.
    for (int i = 0; i < 1024; ++i)
        b.setSample(1, i, 0.8f * std::sin(static_cast<float>(i) * 0.1f));

    a.rb->write(b, 0, 1024);
    a.refresh();

    // 8 pixels wide: outlines; the halves are 98 high from y 2 and from y 104
    const auto p = a.object->createPath({}, {}, {0.0f, 0.0f, 12.0f, 204.0f}, 0.0);

    // The points stand for 0.5 and -0.5, both within the sine's 0.8. One step takes 256 samples,
    // about four periods, so the outline covers peaks and troughs everywhere.
    EXPECT_TRUE(p.contains(6.0f, 104.0f + 49.0f * 0.5f)) << "channel 1's peaks in the lower half";
    EXPECT_TRUE(p.contains(6.0f, 104.0f + 49.0f * 1.5f)) << "and its troughs";
    EXPECT_FALSE(p.contains(6.0f, 2.0f + 49.0f * 0.5f)) << "channel 0 is silent";
}

TEST(AnalyserHelpers, FactoryMakesEachAnalyserWithItsDisplay)
{
    struct Case
    {
        int id;
        int width;
        int height;
    };

    const Case cases[] = {
        {Helpers::FFT::PropertyIndex, 512, 256},
        {Helpers::Oscilloscope::PropertyIndex, 512, 200},
        {Helpers::GonioMeter::PropertyIndex, 256, 256},
    };

    for (const auto& c : cases)
    {
        // A null ring is allowed here; the object is made detached.
        SimpleRingBuffer::PropertyObject::Ptr po = data::createRingBufferPropertyObject(c.id, nullptr);
        ASSERT_NE(po, nullptr) << c.id;
        EXPECT_EQ(po->getClassIndex(), c.id);

        // createComponent hands over a raw pointer that the caller has to delete.
        std::unique_ptr<runa::RingBufferComponentBase> display(po->createComponent());
        auto* sized = dynamic_cast<runa::ComponentWithDefinedSize*>(display.get());
        ASSERT_NE(sized, nullptr) << c.id;
        EXPECT_EQ(sized->getFixedBounds(), juce::Rectangle<int>(0, 0, c.width, c.height)) << c.id;
        // The new display is not connected to a ring yet; that takes a call of
        // setComplexDataUIBase.
        EXPECT_EQ(display->getRingBuffer(), nullptr);
    }
}

TEST(AnalyserHelpers, TransformRunsWhileTheWriterWrites)
{
    Analyser<Helpers::FFT> a;
    a.rb->setProperty("Overlap", 0.5);
    a.rb->setProperty("BufferLength", 1024);

    std::atomic<bool> done{false};

    std::thread writer(
        [&]
        {
            juce::AudioSampleBuffer b(1, 256);

            for (int i = 0; i < 256; ++i)
                b.setSample(0, i, std::sin(static_cast<float>(i) * 0.3f));

            while (!done.load())
                a.rb->write(b, 0, 256);
        });

    for (int i = 0; i < 50; ++i)
    {
        a.refresh();
        const auto p = a.object->createPath({}, {}, {0.0f, 0.0f, 300.0f, 100.0f}, 0.0);
        EXPECT_TRUE(std::isfinite(p.getBounds().getWidth()));
    }

    // Must be set before the join, which would otherwise wait for ever. The bins are checked
    // afterwards, when nothing writes any more.
    done = true;
    writer.join();

    for (int i = 0; i < 1024; ++i)
        ASSERT_TRUE(std::isfinite(a.bin(i))) << i;
}

} // namespace
} // namespace analyse
} // namespace weavenet
