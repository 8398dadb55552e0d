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

/** The lit pixels of a goniometer of 64 x 64 showing the two channels. */
juce::Image paintGoniometer(float leftGain, float rightGain)
{
    SimpleRingBuffer::Ptr rb = new SimpleRingBuffer();
    rb->setPropertyObject(new Helpers::GonioMeter());
    rb->setRingBufferSize(1, 1024);
    EXPECT_EQ(rb->getWriteBuffer().getNumChannels(), 2);

    juce::AudioSampleBuffer b(2, 1024);

    for (int i = 0; i < 1024; ++i)
    {
        const auto v = std::sin(static_cast<float>(i) * 0.37f);
        b.setSample(0, i, leftGain * v);
        b.setSample(1, i, rightGain * v);
    }

    rb->write(b, 0, 1024);
    rb->read(rb->getReadBuffer());

    ui::simple_gon_display d;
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
