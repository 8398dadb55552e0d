#pragma once

#include "core/broadcasters/LambdaBroadcaster.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_graphics/juce_graphics.h>

namespace runa
{

/** A spectrogram of an audio buffer's first channel: a buffer of spectrum
    frames (one channel per frame, one sample per frequency position), an
    image with one row per frame, and its drawing with time left to right
    and frequency bottom to top. Made for one build. */
class Spectrum2D
{
public:
    /** The colours of a spectrogram: 512 entries of a gradient from black to white. */
    class LookupTable : public juce::ReferenceCountedObject
    {
    public:
        using Ptr = juce::ReferenceCountedObjectPtr<LookupTable>;

        LookupTable() { setColourScheme(2); }

        void setColourScheme(int scheme);
        int getColourScheme() const noexcept { return colourScheme; }

        static juce::StringArray getColourSchemeNames();

        /** An opaque colour for a brightness value of 0 .. 1. */
        juce::Colour getColour(float value) const noexcept;

    private:
        int colourScheme = -1;
        juce::ColourGradient gradient;
        juce::PixelARGB entries[512];
    };

    /** Shared spectrogram settings with their JSON form. */
    class Parameters : public juce::ReferenceCountedObject
    {
    public:
        using Ptr = juce::ReferenceCountedObjectPtr<Parameters>;

        void set(const juce::Identifier& id, const juce::var& value, juce::NotificationType n);
        juce::var get(const juce::Identifier& id) const;

        static const juce::Array<juce::Identifier>& getAllIds();

        void saveToJSON(const juce::var& object) const;
        void loadFromJSON(const juce::var& object);

        int order = 0;
        int fftSize = 0;
        int oversampling = 4;
        int dynamicRange = 110;
        int gainFactor = 1000;
        int gamma = 60;
        int resamplingQuality = 0;
        int windowType = 4;
        LookupTable::Ptr lut = new LookupTable();
        LambdaBroadcaster<juce::Identifier, int> notifier;

        /** The settings editor (ui/data/Spectrum2DParametersEditor). */
        class Editor;

    private:
        JUCE_DECLARE_WEAK_REFERENCEABLE(Parameters)
    };

    /** An owner of spectrogram settings. */
    class Holder
    {
    public:
        virtual ~Holder();

        virtual Parameters::Ptr getParameters() const = 0;

        /** ((dB + range) / range)² of the gain, range the dynamic range. */
        virtual float mapGainToDisplay(float gain) const;

        /** 1 - x ^ 0.2: warps the frequency axis towards low frequencies. */
        virtual float mapBinPosition(float x) const;

    private:
        JUCE_DECLARE_WEAK_REFERENCEABLE(Holder)
    };

    /** The most values a spectrum buffer holds; larger builds give an empty buffer. */
    static constexpr juce::int64 MaxNumValues = juce::int64(1) << 25;

    Spectrum2D(Holder* h, const juce::AudioBuffer<float>& source);

    juce::AudioBuffer<float> createSpectrumBuffer() const;
    juce::Image createSpectrumImage(const juce::AudioBuffer<float>& spectrum) const;

    static void draw(juce::Graphics& g, const juce::Image& image, juce::Rectangle<int> area,
                     juce::Graphics::ResamplingQuality quality);

    Parameters::Ptr parameters = new Parameters();

private:
    juce::WeakReference<Holder> holder;
    const juce::AudioBuffer<float>& source;
};

} // namespace runa
