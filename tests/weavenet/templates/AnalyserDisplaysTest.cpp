/*
 * Paints the spectrum, oscilloscope and goniometer displays without a window and inspects the
 * pixels. A test signal is written into a SimpleRingBuffer, read into its read buffer and
 * transformed by the property object where there is a transform to apply; the display then
 * connects to that ring and is painted into an image. The larger renderings are also saved as PNG
 * files in the working folder. Colours and the sample rate are checked directly on the displays.
 */
#include "weavenet/templates/AnalyserDisplays.h"

#include "weavenet/templates/AnalyserHelpers.h"

#include <gtest/gtest.h>

#include <cmath>

namespace weavenet
{
namespace analyse
{
namespace
{

using runa::RingBufferComponentBase;
using runa::SimpleRingBuffer;

TEST(AnalyserDisplays, OscilloscopeAndGoniometerColours)
{
    struct Case
    {
        int id;
        juce::Colour expected;
    };

    // The last case uses an id that is none of the three colours and expects transparent black as
    // the answer.
    const Case cases[] = {
        {RingBufferComponentBase::bgColour, juce::Colour(0xff333333)},
        {RingBufferComponentBase::fillColour, juce::Colour(0xb2ffffff)},
        {RingBufferComponentBase::lineColour, juce::Colours::white},
        {0, juce::Colours::transparentBlack},
    };

    ui::simple_osc_display osc;
    ui::simple_gon_display gon;

    // a colour set on the oscilloscope is not taken
    osc.setColour(RingBufferComponentBase::bgColour, juce::Colours::red);

    for (const auto& c : cases)
    {
        EXPECT_EQ(osc.getColourForAnalyserBase(c.id), c.expected) << c.id;
        EXPECT_EQ(gon.getColourForAnalyserBase(c.id), c.expected) << c.id;
    }

    // Unlike the oscilloscope, the goniometer does take a colour set from outside.
    gon.setColour(RingBufferComponentBase::fillColour, juce::Colours::red);
    EXPECT_EQ(gon.getColourForAnalyserBase(RingBufferComponentBase::fillColour), juce::Colours::red);
}

TEST(AnalyserDisplays, SpectrumReportsTheRingsSampleRate)
{
    ui::simple_fft_display d;
    EXPECT_EQ(d.getSamplerate(), 44100.0) << "no ring buffer";

    SimpleRingBuffer::Ptr rb = new SimpleRingBuffer();
    rb->setPropertyObject(new Helpers::FFT());
    rb->setSamplerate(48000.0);
    d.setComplexDataUIBase(rb.get());
    EXPECT_EQ(d.getSamplerate(), 48000.0);
}

/** Paints a display at its fixed size over the dark editor background
    into a PNG of the working folder. */
juce::Image renderAtFixedSize(juce::Component& c, const juce::Rectangle<int>& fixed, const char* fileName)
{
    // The size has to be set before painting, since it decides the layout and the area that is
    // drawn.
    c.setBounds(fixed);
    juce::Image img(juce::Image::ARGB, fixed.getWidth(), fixed.getHeight(), true);
    {
        // The inner scope ends the graphics context before the image is encoded, so that pending
        // drawing is finished.
        juce::Graphics g(img);
        g.fillAll(juce::Colour(0xff222222));
        c.paintEntireComponent(g, false);
    }

    auto file = juce::File::getCurrentWorkingDirectory().getChildFile(fileName);
    // FileOutputStream appends to an existing file, so a PNG left by an earlier run has to go
    // first.
    file.deleteFile();
    juce::FileOutputStream out(file);
    EXPECT_TRUE(out.openedOk() && juce::PNGImageFormat().writeImageToStream(img, out)) << fileName;
    return img;
}

/** Pixels whose colour differs from the one at (x, y). */
int countDifferentPixels(const juce::Image& img, int x, int y)
{
    // The reference pixel should lie on plain background; the callers use (1, 1), just inside the
    // corner. If it lay on the signal, the count would cover the background instead.
    const auto reference = img.getPixelAt(x, y);
    int n = 0;

    for (int py = 0; py < img.getHeight(); ++py)
        for (int px = 0; px < img.getWidth(); ++px)
            if (img.getPixelAt(px, py) != reference)
                ++n;

    return n;
}

TEST(AnalyserDisplays, DisplaysDrawTheirSignalsAtTheirSizes)
{
    // Fills the ring and prepares its read buffer as a refresh would. The shift is a phase in
    // radians that is multiplied by the channel number, so channel 0 is never shifted.
    const auto write = [](SimpleRingBuffer& rb, int numChannels, float stereoShift)
    {
        juce::AudioSampleBuffer b(numChannels, 8192);

        for (int i = 0; i < 8192; ++i)
            for (int c = 0; c < numChannels; ++c)
                b.setSample(c, i, 0.7f * std::sin(static_cast<float>(i) * 0.0714f + c * stereoShift));

        rb.write(b, 0, 8192);
        // The lock covers both the copy and the transform, so that no other holder of it meets a
        // half-prepared read buffer.
        const juce::ScopedLock sl(rb.getReadBufferLock());
        rb.read(rb.getReadBuffer());

        if (auto* p = rb.getPropertyObject().get())
            p->transformReadBuffer(rb.getReadBuffer());
    };

    // a 500 Hz sine (at 44.1 kHz) in the spectrum
    SimpleRingBuffer::Ptr fftRing = new SimpleRingBuffer();
    fftRing->setPropertyObject(new Helpers::FFT());
    fftRing->setSamplerate(44100.0);
    write(*fftRing, 1, 0.0f);
    ui::simple_fft_display fft;
    fft.setComplexDataUIBase(fftRing.get());
    const auto fftImage = renderAtFixedSize(fft, fft.getFixedBounds(), "AnalyserSpectrum.png");
    EXPECT_EQ(fftImage.getBounds(), juce::Rectangle<int>(0, 0, 512, 256));
    EXPECT_EQ(fftImage.getPixelAt(0, 128), juce::Colour(0xff717171)) << "the outline";

    // the spectrum's fill rises highest around 500 Hz
    const auto filledHeight = [&](int x)
    {
        // Counts the pixels in a column that are clearly brighter than the 0xff222222 background.
        // Rows 0 and 255 are left out because the outline runs there.
        int n = 0;

        for (int y = 1; y < 255; ++y)
            n += fftImage.getPixelAt(x, y).getBrightness() > juce::Colour(0xff222222).getBrightness() + 0.01f ? 1 : 0;

        return n;
    };

    // The x of a frequency on a logarithmic axis from 20 Hz to 20 kHz, a ratio of 1000, across the
    // 507 pixels inside the margins. 500 Hz gives 0.466 x 507 + 2.5, so column 238; 5000 Hz gives
    // column 407.
    const auto xOf = [](double hz)
    { return static_cast<int>(std::log(hz / 20.0) / std::log(1000.0) * (512 - 5) + 2.5); };
    EXPECT_GT(filledHeight(xOf(500.0)), filledHeight(xOf(5000.0)) + 50);

    // two channels in their halves of the oscilloscope
    SimpleRingBuffer::Ptr oscRing = new SimpleRingBuffer();
    oscRing->setPropertyObject(new Helpers::Oscilloscope());
    // The property object goes in before the size is set, because it has a say in the channel
    // count and length the ring accepts.
    oscRing->setRingBufferSize(2, 2048);
    write(*oscRing, 2, 1.5f);
    ui::simple_osc_display osc;
    osc.setComplexDataUIBase(oscRing.get());
    const auto oscImage = renderAtFixedSize(osc, osc.getFixedBounds(), "AnalyserOscilloscope.png");
    EXPECT_EQ(oscImage.getBounds(), juce::Rectangle<int>(0, 0, 512, 200));
    EXPECT_GT(countDifferentPixels(oscImage, 1, 1), 2000);

    // a stereo signal with a phase shift spreads across the goniometer
    SimpleRingBuffer::Ptr gonRing = new SimpleRingBuffer();
    gonRing->setPropertyObject(new Helpers::GonioMeter());
    gonRing->setRingBufferSize(2, 8192);
    // Identical channels would fall on a single line; the shift of 0.6 radians opens it into an
    // ellipse that covers more pixels.
    write(*gonRing, 2, 0.6f);
    ui::simple_gon_display gon;
    gon.setComplexDataUIBase(gonRing.get());
    const auto gonImage = renderAtFixedSize(gon, gon.getFixedBounds(), "AnalyserGoniometer.png");
    EXPECT_EQ(gonImage.getBounds(), juce::Rectangle<int>(0, 0, 256, 256));
    EXPECT_GT(countDifferentPixels(gonImage, 1, 1), 200);
}

/** The lit pixels of a goniometer of 64 x 64 showing the two channels. */
juce::Image paintGoniometer(float leftGain, float rightGain)
{
    SimpleRingBuffer::Ptr rb = new SimpleRingBuffer();
    rb->setPropertyObject(new Helpers::GonioMeter());
    // One channel is requested, but the goniometer's property object raises this to two, which the
    // two-channel write below needs.
    rb->setRingBufferSize(1, 1024);
    EXPECT_EQ(rb->getWriteBuffer().getNumChannels(), 2);

    juce::AudioSampleBuffer b(2, 1024);

    for (int i = 0; i < 1024; ++i)
    {
        // Both channels carry the same sine and differ only in gain, so the ratio of right to left
        // is the same for all samples and the points lie on one line.
        const auto v = std::sin(static_cast<float>(i) * 0.37f);
        b.setSample(0, i, leftGain * v);
        b.setSample(1, i, rightGain * v);
    }

    rb->write(b, 0, 1024);
    rb->read(rb->getReadBuffer());

    ui::simple_gon_display d;
    // With line and background transparent and the image cleared, any pixel with alpha comes from
    // the plotted signal.
    d.setColour(RingBufferComponentBase::lineColour, juce::Colours::transparentBlack);
    d.setColour(RingBufferComponentBase::bgColour, juce::Colours::transparentBlack);
    d.setSize(64, 64);
    d.setComplexDataUIBase(rb.get());

    juce::Image img(juce::Image::ARGB, 64, 64, true);
    juce::Graphics g(img);
    d.paintEntireComponent(g, false);
    return img;
}

TEST(AnalyserDisplays, GoniometerPlacesMonoUprightAndAntiPhaseAcross)
{
    struct Case
    {
        float left;
        float right;
        bool vertical;
    };

    // Equal channels should give an upright line, channels of opposite sign a level one.
    const Case cases[] = {{1.0f, 1.0f, true}, {1.0f, -1.0f, false}};

    for (const auto& c : cases)
    {
        const auto img = paintGoniometer(c.left, c.right);
        int onColumn = 0, onRow = 0, elsewhere = 0;

        for (int y = 0; y < 64; ++y)
        {
            for (int x = 0; x < 64; ++x)
            {
                if (img.getPixelAt(x, y).getAlpha() == 0)
                    continue;

                // The centre is at 32 with a tolerance of two pixels, so columns 30 to 34 count as
                // upright. The column is tested first: the 5 x 5 pixels where the two bands cross
                // go to onColumn even for the level line, and onRow must pass 20 without them.
                if (std::abs(x - 32) <= 2)
                    ++onColumn;
                else if (std::abs(y - 32) <= 2)
                    ++onRow;
                else
                    ++elsewhere;
            }
        }

        EXPECT_EQ(elsewhere, 0) << c.right;
        EXPECT_GT(c.vertical ? onColumn : onRow, 20) << c.right;
    }
}

} // namespace
} // namespace analyse
} // namespace weavenet
