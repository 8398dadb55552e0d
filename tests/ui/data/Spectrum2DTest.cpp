/*
 * Feeds synthetic signals through the spectrogram code and checks each stage: settings, spectrum
 * buffer, colour image and final drawing. A Spectrum2D takes a holder, a source buffer and a
 * parameter object that is read anew whenever a spectrum is built, so tests change settings
 * between calls. In the spectrum buffer a channel is a moment in time and a sample is a frequency
 * position; the image keeps that layout as rows and columns, and drawing turns it so that time
 * runs to the right.
 */
#include "ui/data/Spectrum2D.h"

#include "tests/RenderedImage.h"

#include <gtest/gtest.h>

#include <cmath>

namespace runa
{
namespace
{

struct TestHolder : public Spectrum2D::Holder
{
    Spectrum2D::Parameters::Ptr getParameters() const override { return parameters; }
    Spectrum2D::Parameters::Ptr parameters = new Spectrum2D::Parameters();
};

// One channel with a peak of 0.5, so a spectrum that reaches 1 owes it to the normalising and not
// to the input.
juce::AudioBuffer<float> sine(int numSamples, float cyclesPerSample)
{
    juce::AudioBuffer<float> b(1, numSamples);

    for (int i = 0; i < numSamples; ++i)
        b.setSample(0, i, 0.5f * std::sin(juce::MathConstants<float>::twoPi * cyclesPerSample * static_cast<float>(i)));

    return b;
}

TEST(Spectrum2D, FramesPositionsAndGain)
{
    struct Case
    {
        int numSamples;
        int oversampling;
        int gainFactor;
        int expectedFrames;
        float expectedPeak; // < 0: not checked
    };

    // Frames lie FFT size / oversampling apart, and the expected count is one less than the number
    // of such steps in the source. For 16384 samples, size 2048 and oversampling 4 that is 16384 /
    // 512 - 1 = 31; for 3000 samples and oversampling 1 it is 1 - 1 = 0.
    const Case cases[] = {
        {1000, 4, 1000, 0, -1.0f},     // shorter than the FFT size
        {3000, 1, 1000, 0, -1.0f},     // oversampling 1 needs two sizes
        {8 * 2048, 4, 1000, 31, 1.0f}, // normalised
        {8 * 2048, 4, -100, 31, 1.0f}, // as normalised
    };

    for (const auto& c : cases)
    {
        TestHolder holder;
        holder.parameters->set("FFTSize", 11, juce::dontSendNotification);
        holder.parameters->oversampling = c.oversampling;
        holder.parameters->gainFactor = c.gainFactor;

        const auto source = sine(c.numSamples, 0.05f);
        Spectrum2D s(&holder, source);
        s.parameters = holder.parameters;
        const auto spectrum = s.createSpectrumBuffer();

        EXPECT_EQ(spectrum.getNumChannels(), c.expectedFrames) << c.numSamples;

        if (c.expectedFrames > 0)
        {
            // Half the FFT size: 2048 / 2.
            EXPECT_EQ(spectrum.getNumSamples(), 1024);

            if (c.expectedPeak >= 0.0f)
            {
                EXPECT_NEAR(spectrum.getMagnitude(0, spectrum.getNumSamples()), c.expectedPeak, 1e-5f);
            }

            const auto image = s.createSpectrumImage(spectrum);
            EXPECT_EQ(image.getWidth(), 1024);
            EXPECT_EQ(image.getHeight(), c.expectedFrames);
        }
    }
}

TEST(Spectrum2D, ParametersAndColours)
{
    Spectrum2D::Parameters p;
    const std::pair<int, int> orders[] = {{3, 7}, {20, 13}, {11, 11}};

    for (const auto& [given, stored] : orders)
    {
        p.set("FFTSize", given, juce::dontSendNotification);
        EXPECT_EQ(p.order, stored);
        EXPECT_EQ(p.fftSize, 1 << stored);
    }

    Spectrum2D::LookupTable lut;
    lut.setColourScheme(7);
    EXPECT_EQ(lut.getColour(1.0f), juce::Colour(0xffffffff));
    EXPECT_EQ(lut.getColour(0.0f), juce::Colour(0xff000000));

    TestHolder holder;
    EXPECT_FLOAT_EQ(holder.mapGainToDisplay(1.0f), 1.0f);
    EXPECT_FLOAT_EQ(holder.mapGainToDisplay(0.0f), 0.0f);
    // The exponent -110 / 40 stands for -55 dB, the middle of the default range of 110 dB. The
    // expected 0.25 is the square of that 0.5, so the mapping is not linear in decibels.
    EXPECT_NEAR(holder.mapGainToDisplay(std::pow(10.0f, -110.0f / 40.0f)), 0.25f, 1e-5f);
}

TEST(Spectrum2D, ParametersClampAndRoundTripTheirJsonInOrder)
{
    Spectrum2D::Parameters p;

    struct Case
    {
        const char* id;
        juce::var value;
        juce::var expected;
    };

    // One object goes through all cases, so the last value set for an id is what the JSON below
    // must contain: Gamma ends at 0 and ResamplingQuality at Mid. Names match in either case, and
    // after the number 1 the quality still reads High. An unknown id reads as 0.
    const Case cases[] = {
        {"Gamma", 200, 150},
        {"Gamma", -5, 0},
        {"ResamplingQuality", "High", "High"},
        {"ResamplingQuality", "high", "High"},
        {"ResamplingQuality", 1, "High"},
        {"ResamplingQuality", "Mid", "Mid"},
        {"DynamicRange", 80, 80},
        {"Oversampling", 2, 2},
        {"GainFactor", 6, 6},
        {"WindowType", 3, 3},
        {"ColourScheme", 1, 1},
        {"Unknown", 5, 0},
    };

    for (const auto& c : cases)
    {
        p.set(c.id, c.value, juce::dontSendNotification);
        EXPECT_EQ(p.get(c.id), c.expected) << c.id << " " << c.value.toString();
    }

    p.set("FFTSize", 11, juce::dontSendNotification);
    juce::var json(new juce::DynamicObject());
    p.saveToJSON(json);
    // The order of the keys is part of the check: FFTSize was set last but is written first.
    EXPECT_EQ(juce::JSON::toString(json, true),
              R"({"FFTSize": 11, "DynamicRange": 80, "Oversampling": 2, "ColourScheme": 1, "GainFactor": 6, )"
              R"("ResamplingQuality": "Mid", "Gamma": 0, "WindowType": 3})");

    Spectrum2D::Parameters other;
    other.loadFromJSON(json);
    juce::var back(new juce::DynamicObject());
    other.saveToJSON(back);
    EXPECT_EQ(juce::JSON::toString(back, true), juce::JSON::toString(json, true));

    juce::var notAnObject;
    p.saveToJSON(notAnObject);
    EXPECT_TRUE(notAnObject.isVoid());
}

// Exists to be the owner of a callback; the weak reference lets the notifier notice when it is
// gone.
struct ParameterListener
{
    JUCE_DECLARE_WEAK_REFERENCEABLE(ParameterListener)
};

TEST(Spectrum2D, LoadingJsonSendsOneAllMessageAndSetsNoOthers)
{
    juce::ScopedJuceInitialiser_GUI gui;
    Spectrum2D::Parameters p;
    std::vector<std::pair<juce::String, int>> received;
    ParameterListener owner;

    p.notifier.addListener(
        owner, [&received](ParameterListener&, juce::Identifier id, int v) { received.emplace_back(id.toString(), v); },
        false);

    auto json = juce::JSON::parse(R"({"Gamma": 80})");
    p.loadFromJSON(json);
    p.loadFromJSON(juce::JSON::parse(R"({"nothing": 1})"));
    EXPECT_TRUE(received.empty()); // asynchronous

    // Messages from loadFromJSON() are delivered by the message loop, so they arrive during these
    // 50 ms and not before.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);

    EXPECT_EQ(p.gamma, 80);
    EXPECT_EQ(p.dynamicRange, 110);
    ASSERT_FALSE(received.empty());
    // Loading ends with the id Allofem and value 0, so a listener has to read the parameters
    // again. A synchronous set() below instead names the parameter and carries its new value, with
    // no loop needed.
    EXPECT_EQ(received.back(), std::make_pair(juce::String("Allofem"), 0));

    received.clear();
    p.set("DynamicRange", 90, juce::sendNotificationSync);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0], std::make_pair(juce::String("DynamicRange"), 90));
}

TEST(Spectrum2D, ColoursComeFromTheSchemeAndDarkenTowardsZero)
{
    Spectrum2D::LookupTable lut;
    EXPECT_EQ(lut.getColourScheme(), 2);
    EXPECT_EQ(lut.getColour(1.0f), juce::Colour(0xffffffff));
    EXPECT_EQ(lut.getColour(0.0f), juce::Colour(0xff000000));

    // the middle of the scheme, at 65 % brightness
    lut.setColourScheme(0);
    const auto mid = lut.getColour(0.5f);
    // 128 * 0.65 = 83.2, cut to 83, with one step of tolerance.
    EXPECT_NEAR(mid.getRed(), static_cast<int>(128 * 0.65f), 1);
    EXPECT_TRUE(lut.getColour(-1.0f).isOpaque());
    EXPECT_TRUE(lut.getColour(2.0f).isOpaque());
}

// Makes a new object at each call, so changes to it do not reach a holder's parameters. The size
// goes through set(), which updates order and fftSize together; writing the order field alone
// would not.
Spectrum2D::Parameters::Ptr order11(int oversampling)
{
    Spectrum2D::Parameters::Ptr p = new Spectrum2D::Parameters();
    p->set("FFTSize", 11, juce::dontSendNotification);
    p->oversampling = oversampling;
    return p;
}

TEST(Spectrum2D, SilenceIsBlackAndGainsScaleTheResult)
{
    TestHolder holder;
    juce::AudioBuffer<float> silence(1, 8 * 2048);
    // A new AudioBuffer holds undefined samples until it is cleared.
    silence.clear();

    Spectrum2D s(&holder, silence);
    s.parameters = order11(4);
    const auto spectrum = s.createSpectrumBuffer();
    ASSERT_EQ(spectrum.getNumChannels(), 31);
    // Silence has no peak to normalise by, so it must stay at exactly 0.
    EXPECT_EQ(spectrum.getMagnitude(0, spectrum.getNumSamples()), 0.0f);

    const auto image = s.createSpectrumImage(spectrum);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            ASSERT_EQ(image.getPixelAt(x, y), juce::Colour(0xff000000));

    const auto tone = sine(8 * 2048, 0.05f);
    Spectrum2D t(&holder, tone);
    t.parameters = order11(4);
    t.parameters->gainFactor = 0;
    const auto raw = t.createSpectrumBuffer();
    t.parameters->gainFactor = 6;
    const auto doubled = t.createSpectrumBuffer();
    // 6 dB is a factor of 10 ^ (6 / 20) = 1.9953, measured against the same frame at 0 dB.
    EXPECT_NEAR(doubled.getMagnitude(5, 0, 1024) / raw.getMagnitude(5, 0, 1024), 1.9953f, 1e-3f);

    t.parameters->set("ResamplingQuality", "Mid", juce::dontSendNotification);
    const auto mid = t.createSpectrumBuffer();
    t.parameters->set("ResamplingQuality", "Low", juce::dontSendNotification);
    const auto low = t.createSpectrumBuffer();

    for (int f = 0; f < low.getNumChannels(); ++f)
        for (int i = 0; i < low.getNumSamples(); ++i)
            ASSERT_EQ(mid.getSample(f, i), low.getSample(f, i));

    t.parameters->gamma = 0;
    t.parameters->gainFactor = 0;
    // With gamma at 0 the result is 1, as for a power with exponent 0.
    EXPECT_EQ(t.createSpectrumBuffer().getSample(3, 10), 1.0f);
}

TEST(Spectrum2D, ASineIsBrightestWhereTheWarpPutsItsBin)
{
    TestHolder holder;
    // 64 whole cycles fit into the 2048 samples of a frame, so the tone falls exactly on one bin
    // and does not spread evenly over two.
    constexpr int bin = 64, numBins = 1024;
    const auto tone = sine(8 * 2048, static_cast<float>(bin) / 2048.0f);

    for (int quality : {0, 2})
    {
        Spectrum2D s(&holder, tone);
        s.parameters = order11(4);
        s.parameters->resamplingQuality = quality;
        const auto spectrum = s.createSpectrumBuffer();
        ASSERT_EQ(spectrum.getNumSamples(), numBins);

        // (numBins - 1) * (1 - (j / numBins) ^ 0.2) = bin, stored at numBins - 1 - j
        const auto j = numBins * std::pow(1.0 - bin / static_cast<double>(numBins - 1), 5.0);
        // For bin 64 this gives j = 1024 * (1 - 64 / 1023) ^ 5, about 741.3, and a position near
        // 281.7. The warp thus gives low frequencies much more room than their share: bin 64 of
        // 1024 lands over a quarter of the way along.
        const auto expected = static_cast<double>(numBins - 1) - j;

        // Frame 15 is the middle one of 31, away from both ends of the tone.
        const auto* row = spectrum.getReadPointer(15);
        const auto brightest = std::max_element(row, row + numBins) - row;
        EXPECT_NEAR(static_cast<double>(brightest), expected, 2.0) << quality;
        EXPECT_FLOAT_EQ(spectrum.getMagnitude(0, numBins), 1.0f);
    }
}

TEST(Spectrum2D, SettingsThatWouldMakeHugeBuffersBuildNothing)
{
    TestHolder holder;
    const auto tone = sine(8 * 2048, 0.05f);

    struct Case
    {
        const char* json;
        int expectedFrames;
    };

    // A million frames per 2048 samples would leave less than one sample between frames, and 0 or
    // a negative number gives no usable distance; such settings must end in an empty buffer. The
    // last case shows that a valid high setting still works: 16384 / 256 - 1 = 63.
    const Case cases[] = {
        {R"({"FFTSize": 11, "Oversampling": 1000000})", 0}, {R"({"FFTSize": 7, "Oversampling": 2147483647})", 0},
        {R"({"FFTSize": 11, "Oversampling": 0})", 0},       {R"({"FFTSize": 11, "Oversampling": -4})", 0},
        {R"({"FFTSize": 11, "Oversampling": 8})", 63},
    };

    for (const auto& c : cases)
    {
        Spectrum2D s(&holder, tone);
        s.parameters->loadFromJSON(juce::JSON::parse(c.json));
        EXPECT_EQ(s.createSpectrumBuffer().getNumChannels(), c.expectedFrames) << c.json;
    }

    // without a holder the default warp applies
    Spectrum2D withHolder(&holder, tone), without(nullptr, tone);
    withHolder.parameters = order11(4);
    // Both share one parameter object, so the holder is the sole difference between them.
    without.parameters = withHolder.parameters;
    const auto a = withHolder.createSpectrumBuffer(), b = without.createSpectrumBuffer();
    ASSERT_EQ(b.getNumChannels(), 31);
    EXPECT_EQ(a.getSample(7, 500), b.getSample(7, 500));
}

TEST(Spectrum2D, DrawingRunsTimeLeftToRightAndFrequencyUpwards)
{
    juce::ScopedJuceInitialiser_GUI gui;
    TestHolder holder;

    // a rising tone: low at the start, high at the end
    juce::AudioBuffer<float> sweep(1, 32 * 2048);
    double phase = 0.0;

    // The frequency climbs from 0.005 to just under 0.205 cycles per sample. Adding up the phase
    // keeps the wave continuous while the frequency changes; multiplying the current frequency by
    // i would make the tone rise twice as fast.
    for (int i = 0; i < sweep.getNumSamples(); ++i)
    {
        const auto cycles = 0.005 + 0.2 * i / sweep.getNumSamples();
        phase += juce::MathConstants<double>::twoPi * cycles;
        sweep.setSample(0, i, static_cast<float>(0.5 * std::sin(phase)));
    }

    Spectrum2D s(&holder, sweep);
    s.parameters = order11(4);
    s.parameters->lut->setColourScheme(1);
    const auto image = s.createSpectrumImage(s.createSpectrumBuffer());

    struct Picture : public juce::Component
    {
        void paint(juce::Graphics& g) override
        {
            Spectrum2D::draw(g, image, getLocalBounds(), juce::Graphics::mediumResamplingQuality);
        }
        juce::Image image;
    } picture;

    picture.image = image;
    picture.setSize(400, 200);
    const auto drawn = test::renderOnBlack(picture, "spectrogram_sweep.png");

    // the brightest row of a column climbs from the left edge to the right
    auto brightestRow = [&drawn](int x)
    {
        int best = 0;
        float bestValue = -1.0f;
        for (int y = 0; y < drawn.getHeight(); ++y)
            if (drawn.getPixelAt(x, y).getPerceivedBrightness() > bestValue)
                bestValue = drawn.getPixelAt(x, y).getPerceivedBrightness(), best = y;
        return best;
    };

    // y grows downwards, so the low tone near the left edge must have the larger row number. The
    // margin of 20 rows, a tenth of the height, keeps a flat or barely tilted line from passing.
    EXPECT_GT(brightestRow(40), brightestRow(360) + 20);
}

} // namespace
} // namespace runa
