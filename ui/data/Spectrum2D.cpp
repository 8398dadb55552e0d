/*
 * Turns the first channel of an audio buffer into a picture of its frequencies over time.
 * createSpectrumBuffer() cuts the source into windowed frames, transforms them and stores one
 * frame per channel, one bin per sample; createSpectrumImage() colours these values through the
 * lookup table, and draw() turns the picture so that time runs to the right. The parameters steer
 * the first two steps, so a change shows only after both have run again. Settings that give no
 * frames lead to an empty buffer, an invalid image and no drawing.
 */
#include "ui/data/Spectrum2D.h"

#include "core/util/StoredNumber.h"
#include "ui/data/FFTTools.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>

namespace runa
{

void Spectrum2D::LookupTable::setColourScheme(int scheme)
{
    if (scheme == colourScheme)
        return;

    colourScheme = scheme;
    gradient = juce::ColourGradient(juce::Colour(0xff000000), 0.0f, 0.0f, juce::Colour(0xffffffff), 1.0f, 0.0f, false);

    auto add = [this](double p, juce::uint32 c, float b = 1.0f)
    { gradient.addColour(p, b == 1.0f ? juce::Colour(c) : juce::Colour(c).withMultipliedBrightness(b)); };

    switch (scheme)
    {
    case 1:
        add(0.2, 0xff0000ff);
        add(0.4, 0xff008000);
        add(0.6, 0xffffff00);
        add(0.8, 0xffffa500);
        add(0.9, 0xffff0000);
        break;
    case 2:
        add(0.2f, 0xff537374, 0.5f);
        add(0.4f, 0xff57339d, 0.8f);
        add(0.6f, 0xffb35259, 0.9f);
        add(0.8f, 0xffff8c00);
        add(0.9f, 0xffc0a252);
        break;
    case 3:
        add(0.33f, 0xff3a6666);
        add(0.66f, 0xff90ffb1);
        break;
    case 4:
        add(0.33f, 0xff666666);
        add(0.66f, 0xff9d629a);
        break;
    default:
        break;
    }

    gradient.createLookupTable(entries, 512);
}

juce::StringArray Spectrum2D::LookupTable::getColourSchemeNames()
{
    return {"BlackWhite", "Rainbow", "VioletOrange", "RunaColours"};
}

// Limits the index because 1.0 rounds to 512 and the last entry is 511. The colour is then dimmed
// towards quiet values: 0.5 takes entry 256 at 0.65 of its brightness, and 0 keeps a factor of
// 0.3.
juce::Colour Spectrum2D::LookupTable::getColour(float value) const noexcept
{
    const auto index = juce::jlimit(0, 511, static_cast<int>(std::nearbyint(value * 512.0f)));
    const auto brightness = juce::jlimit(0.0f, 1.0f, value * 0.7f + 0.3f);
    const auto& e = entries[index];

    return juce::Colour(static_cast<juce::uint8>(e.getRed() * brightness),
                        static_cast<juce::uint8>(e.getGreen() * brightness),
                        static_cast<juce::uint8>(e.getBlue() * brightness));
}

const juce::Array<juce::Identifier>& Spectrum2D::Parameters::getAllIds()
{
    // Saving and loading walk this list, so a new parameter needs an entry here as well as a
    // branch in set() and get().
    static const juce::Array<juce::Identifier> ids{"FFTSize",    "DynamicRange",      "Oversampling", "ColourScheme",
                                                   "GainFactor", "ResamplingQuality", "Gamma",        "WindowType"};
    return ids;
}

void Spectrum2D::Parameters::set(const juce::Identifier& id, const juce::var& value, juce::NotificationType n)
{
    if (id == juce::Identifier("FFTSize"))
    {
        // The value is the exponent, not the size: 11 gives 2048 points. The limits allow 128 to
        // 8192 points, so 20 is stored as 13.
        order = juce::jlimit(7, 13, StoredNumber::toInt(value));
        fftSize = 1 << order;
    }
    else if (id == juce::Identifier("DynamicRange"))
        dynamicRange = StoredNumber::toInt(value);
    else if (id == juce::Identifier("Oversampling"))
        oversampling = StoredNumber::toInt(value);
    else if (id == juce::Identifier("ColourScheme"))
        lut->setColourScheme(StoredNumber::toInt(value));
    else if (id == juce::Identifier("GainFactor"))
        gainFactor = StoredNumber::toInt(value);
    else if (id == juce::Identifier("ResamplingQuality"))
    {
        const auto index = juce::StringArray{"Low", "Mid", "High"}.indexOf(value.toString(), false);

        if (index >= 0 && value.isString())
            resamplingQuality = index;
    }
    else if (id == juce::Identifier("Gamma"))
        gamma = juce::jlimit(0, 150, StoredNumber::toInt(value));
    else if (id == juce::Identifier("WindowType"))
        windowType = StoredNumber::toInt(value);

    if (n != juce::dontSendNotification)
        notifier.sendMessage(n == juce::sendNotificationAsync ? juce::sendNotificationAsync
                                                              : juce::sendNotificationSync,
                             id, value.isString() ? 0 : StoredNumber::toInt(value));
}

juce::var Spectrum2D::Parameters::get(const juce::Identifier& id) const
{
    if (id == juce::Identifier("FFTSize"))
        return order;
    if (id == juce::Identifier("DynamicRange"))
        return dynamicRange;
    if (id == juce::Identifier("Oversampling"))
        return oversampling;
    if (id == juce::Identifier("ColourScheme"))
        return lut->getColourScheme();
    if (id == juce::Identifier("GainFactor"))
        return gainFactor;
    if (id == juce::Identifier("ResamplingQuality"))
        return juce::StringArray{"Low", "Mid", "High"}[resamplingQuality];
    if (id == juce::Identifier("Gamma"))
        return gamma;
    if (id == juce::Identifier("WindowType"))
        return windowType;

    return 0;
}

void Spectrum2D::Parameters::saveToJSON(const juce::var& object) const
{
    if (auto* o = object.getDynamicObject())
        for (const auto& id : getAllIds())
            o->setProperty(id, get(id));
}

void Spectrum2D::Parameters::loadFromJSON(const juce::var& object)
{
    if (auto* o = object.getDynamicObject())
        for (const auto& id : getAllIds())
            if (o->hasProperty(id))
                set(id, o->getProperty(id), juce::dontSendNotification);

    notifier.sendMessage(juce::sendNotificationAsync, juce::Identifier("Allofem"), 0);
}

Spectrum2D::Holder::~Holder() = default;

float Spectrum2D::Holder::mapGainToDisplay(float gain) const
{
    // With a range of 100 dB, a gain of 0.1 is -20 dB, so v is 0.8 and the result 0.64. A gain of
    // 0 gives 0; gains above 1 give more than 1.
    const auto range = static_cast<float>(getParameters()->dynamicRange);
    const auto db = gain > 0.0f ? juce::jmax(-range, 20.0f * std::log10(gain)) : -range;
    const auto v = (db + range) / range;
    return v * v;
}

float Spectrum2D::Holder::mapBinPosition(float x) const
{
    // This is 1 - x^0.2, with zero kept away from the logarithm. An x of 0.5 gives about 0.13, so
    // half of the picture's rows go to the lowest 13 percent of the bins.
    return x == 0.0f ? 1.0f : 1.0f - std::exp(0.2f * std::log(x));
}

Spectrum2D::Spectrum2D(Holder* h, const juce::AudioBuffer<float>& s) : holder(h), source(s) {}

juce::AudioBuffer<float> Spectrum2D::createSpectrumBuffer() const
{
    const auto& p = *parameters;
    const int n = p.fftSize;
    const int numSamples = source.getNumSamples();

    // The transform is built from the order but the buffers are sized by n, so the two have to
    // agree or it would run past their ends.
    if (n <= 0 || p.order < 1 || p.order > 16 || n != (1 << p.order) || p.oversampling <= 0 ||
        source.getNumChannels() == 0)
        return {};

    const int numBins = n / 2;
    // 48000 samples with n = 2048 and an oversampling of 4 give 23 * 4 - 1 = 91 frames, 512
    // samples apart. 64 bits keep the products from overflowing before the size check.
    const auto frames = static_cast<juce::int64>(numSamples / n) * p.oversampling - 1;

    // settings from scripts and presets must not make a huge buffer
    if (frames <= 0 || frames * numBins > MaxNumValues)
        return {};

    const auto numFrames = static_cast<int>(frames);
    juce::AudioBuffer<float> result(numFrames, numBins);
    result.clear();

    juce::dsp::FFT fft(p.order);
    std::vector<float> window(static_cast<size_t>(2 * n), 0.0f);
    std::fill(window.begin(), window.begin() + n, 1.0f);
    FFTTools::applyWindow(p.windowType, window.data(), n, true);

    std::vector<float> positions(static_cast<size_t>(numBins));
    auto* h = holder.get();

    for (int i = 0; i < numBins; ++i)
    {
        const auto x = static_cast<float>(i) / static_cast<float>(numBins);
        positions[static_cast<size_t>(i)] = h != nullptr ? h->mapBinPosition(x) : 1.0f - std::pow(x, 0.2f);
    }

    const float minGain = -p.dynamicRange > -140 ? std::pow(10.0f, -static_cast<float>(p.dynamicRange) / 20.0f) : 0.0f;
    const float exponent = static_cast<float>(p.gamma) / 100.0f;

    std::vector<float> work(static_cast<size_t>(2 * n));
    std::vector<float> magnitudes(static_cast<size_t>(n));
    const auto* in = source.getReadPointer(0);

    for (int f = 0; f < numFrames; ++f)
    {
        // Worked out from f anew instead of adding up a rounded hop: for n = 2048 and an
        // oversampling of 3 the starts are 0, 682, 1365 and 2048, without drift.
        const auto start = static_cast<int>(static_cast<juce::int64>(n) * f / p.oversampling);
        const int count = juce::jmin(n, numSamples - start);

        // The transform works in place, so the previous spectrum has to go; the zeros also pad a
        // last frame that reaches past the end of the source.
        std::fill(work.begin(), work.end(), 0.0f);

        if (count > 0)
        {
            juce::FloatVectorOperations::copy(work.data(), in + start, count);
            juce::FloatVectorOperations::multiply(work.data(), window.data(), count);
        }

        fft.performRealOnlyForwardTransform(work.data(), false);

        FFTTools::toMagnitudeSpectrum(work.data(), magnitudes.data(), n);
        FFTTools::scaleFrequencyOutput(magnitudes.data(), n, false, false);

        auto* out = result.getWritePointer(f);
        auto mag = [&](int k) { return magnitudes[static_cast<size_t>(k)]; };

        for (int j = 0; j < numBins; ++j)
        {
            const auto pos = static_cast<float>(numBins - 1) * positions[static_cast<size_t>(j)];
            // The mask works because numBins is a power of two. At the top bin the upper neighbour
            // wraps to bin 0, but with the default mapping t is 0 there, so it has no weight.
            const int k = static_cast<int>(pos) & (numBins - 1);
            const auto t = pos - static_cast<float>(static_cast<int>(pos));
            const auto b = mag(k), c = mag((k + 1) & (numBins - 1));
            float v;

            if (p.resamplingQuality == 2)
            {
                // A cubic from b to c with slopes taken from the outer neighbours: t = 0 gives b
                // and t = 1 gives c. It can dip below 0 in between, which the floor below catches.
                const auto a = mag(juce::jmax(k - 1, 0)), d = mag((k + 2) & (numBins - 1));
                v = b + t * ((c - a) / 2.0f +
                             t * ((2.0f * c + a - (5.0f * b + d) / 2.0f) + t * (3.0f * (b - c) - a + d) / 2.0f));
            }
            else
                v = (1.0f - t) * b + t * c;

            // The floor maps to 0, and jmax() keeps the base from turning negative, where a
            // fractional exponent gives NaN. With a floor of 0.001 and gamma 50, 0.251 becomes
            // 0.5. The index is reversed because the default mapping puts the highest bin at j =
            // 0.
            out[numBins - 1 - j] = std::pow(juce::jmax(v, minGain) - minGain, exponent);
        }
    }

    float gain = 0.0f;

    // A gain left at 0 selects normalising to the peak below, which is what 1000 leads to. Other
    // values above -100 are decibels: 20 gives a factor of 10.
    if (p.gainFactor != 1000)
        gain = p.gainFactor > -100 ? std::pow(10.0f, static_cast<float>(p.gainFactor) / 20.0f) : 0.0f;

    if (gain == 0.0f)
    {
        const auto peak = result.getMagnitude(0, numBins);
        gain = peak > 0.0f ? 1.0f / peak : 0.0f;
    }

    result.applyGain(gain);
    return result;
}

juce::Image Spectrum2D::createSpectrumImage(const juce::AudioBuffer<float>& spectrum) const
{
    const int w = spectrum.getNumSamples(), h = spectrum.getNumChannels();

    if (w == 0 || h == 0)
        return {};

    juce::Image image(juce::Image::RGB, w, h, true);
    const juce::Image::BitmapData data(image, juce::Image::BitmapData::writeOnly);

    for (int f = 0; f < h; ++f)
    {
        const auto* row = spectrum.getReadPointer(f);

        for (int k = 0; k < w; ++k)
            data.setPixelColour(k, f, parameters->lut->getColour(row[k]));
    }

    return image;
}

void Spectrum2D::draw(juce::Graphics& g, const juce::Image& image, juce::Rectangle<int> area,
                      juce::Graphics::ResamplingQuality quality)
{
    if (!image.isValid())
        return;

    const juce::Graphics::ScopedSaveState ss(g);
    g.setImageResamplingQuality(quality);

    // Centres the image on the origin, turns it by 270 degrees, scales it and moves it to the
    // middle of the area. After the turn the image height lies along the area width: 1024 bins by
    // 91 frames in 910 by 512 pixels are scaled by 10 and 0.5.
    const auto t = juce::AffineTransform::translation(static_cast<float>(-(image.getWidth() / 2)),
                                                      static_cast<float>(-(image.getHeight() / 2)))
                       .rotated(4.712389f)
                       .scaled(static_cast<float>(area.getWidth()) / static_cast<float>(image.getHeight()),
                               static_cast<float>(area.getHeight()) / static_cast<float>(image.getWidth()))
                       .translated(static_cast<float>(area.getX() + area.getWidth() / 2),
                                   static_cast<float>(area.getY() + area.getHeight() / 2));
    g.drawImageTransformed(image, t);
}

} // namespace runa
