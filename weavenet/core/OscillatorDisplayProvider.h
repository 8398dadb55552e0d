#pragma once

#include "core/data/ComplexDataUIBase.h"
#include "modules/dsp/SharedSineTable.h"
#include "ui/data/RingBufferComponentBase.h"
#include "weavenet/templates/DisplayBufferBase.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <cstdint>

namespace weavenet
{

/** The state of one oscillator voice; positions are in sine-table samples. */
struct OscVoiceData
{
    /** Resets uptime when the gate turns on from off. */
    void setGate(bool on) noexcept
    {
        if (on && enabled == 0)
            uptime = 0.0;

        enabled = on ? 1 : 0;
    }

    double uptime = 0.0;
    double uptimeDelta = 0.0;
    double multiplier = 1.0;
    double phase = 0.0;
    float gain = 1.0f;
    int enabled = 1;
};

/** The per-voice name the oscillator-like nodes share. */
using OscVoiceState = OscVoiceData;

/** Base of oscillator nodes: keeps a display copy of the settings, from which
    the ring buffer's property object computes one period of the waveform
    whenever the display refreshes. Nothing is written into the ring. */
struct OscillatorDisplayProvider : public data::display_buffer_base
{
    static constexpr int PropertyIndex = 9000;
    static constexpr int SineTableSize = runa::SharedSineTable::Size;
    static constexpr int DisplaySize = 256;

    enum class Mode
    {
        Sine = 0,
        Saw,
        Triangle,
        Square,
        Noise
    };

    /** The band-limited waveforms at table position c (2048 per period),
        dt being the advance per sample as a fraction of a period; in double
        precision, with PolyBLEP and PolyBLAMP corrections. */
    struct Waveforms
    {
        static double fractionalPart(double x) noexcept { return x - std::floor(x); }

        static double blep(double x, double dt) noexcept
        {
            if (x < dt)
            {
                const auto a = x / dt - 1.0;
                return -a * a;
            }

            if (x > 1.0 - dt)
            {
                const auto a = (x - 1.0) / dt + 1.0;
                return a * a;
            }

            return 0.0;
        }

        static double blamp(double x, double dt) noexcept
        {
            if (x < dt)
            {
                const auto a = x / dt - 1.0;
                return -a * a * a / 3.0;
            }

            if (x > 1.0 - dt)
            {
                const auto a = (x - 1.0) / dt + 1.0;
                return a * a * a / 3.0;
            }

            return 0.0;
        }

        /** The table with linear interpolation, wrapped by the mask. */
        static double sine(const float* table, double c) noexcept
        {
            const auto [i, alpha] = SharedSineTable::splitDown(c);
            const auto a = static_cast<double>(table[static_cast<int>(i & SharedSineTable::Mask)]);
            const auto b = static_cast<double>(table[static_cast<int>((i + 1) & SharedSineTable::Mask)]);
            return (1.0 - alpha) * a + alpha * b;
        }

        static double saw(double c, double dt) noexcept
        {
            const auto t = fractionalPart(c / SineTableSize);
            return 2.0 * t - 1.0 - blep(t, dt);
        }

        /** 0 at t = 0, 1 at 0.25, -1 at 0.75. */
        static double triangle(double c, double dt) noexcept
        {
            const auto t = fractionalPart(c / SineTableSize);
            auto g = 4.0 * t;
            g = g >= 3.0 ? g - 4.0 : (g > 1.0 ? 2.0 - g : g);
            return g + (blamp(fractionalPart(t + 0.25), dt) - blamp(fractionalPart(t + 0.75), dt)) * 4.0 * dt;
        }

        static double square(double c, double dt) noexcept
        {
            const auto t = fractionalPart(c / SineTableSize);
            return (t < 0.5 ? 1.0 : -1.0) + blep(t, dt) - blep(fractionalPart(t + 0.5), dt);
        }
    };

    /** One period of sin(), created by its first user and deleted by its last. */
    using SharedSineTable = runa::SharedSineTable;

    /** The ring buffer's properties for an oscillator: 256 samples, one channel. */
    class OscillatorDisplayObject : public runa::SimpleRingBuffer::PropertyObject
    {
    public:
        explicit OscillatorDisplayObject(runa::SimpleRingBuffer::WriterBase* w);

        int getClassIndex() const override { return PropertyIndex; }
        runa::RingBufferComponentBase* createComponent() override;
        bool validateInt(const juce::Identifier& id, int& value) const override;
        void initialiseRingBuffer(runa::SimpleRingBuffer* b) override;
        void transformReadBuffer(juce::AudioSampleBuffer& b) override;
        juce::Path createPath(juce::Range<int> sampleRange, juce::Range<float> valueRange,
                              juce::Rectangle<float> targetBounds, double startValue) const override;

    private:
        juce::WeakReference<OscillatorDisplayProvider> provider;
    };

    /** Draws the waveform of the linked ring buffer's oscillator. */
    class osc_display : public juce::Component, public runa::RingBufferComponentBase
    {
    public:
        ~osc_display() override;

        /** Recomputes the path (only while a ring buffer is linked) and repaints. */
        void refresh() override;

        /** 180 pixels wide, the height less 6, centred inside the padded bounds. */
        juce::Rectangle<int> getWaveformArea() const;

        const juce::Path& getPath() const noexcept { return path; }

        void resized() override { refresh(); }
        void paint(juce::Graphics& g) override;

    private:
        juce::Path path;
    };

    OscillatorDisplayProvider();
    ~OscillatorDisplayProvider() override;

    void registerPropertyObject(runa::SimpleRingBuffer::Ptr b) override;

    /** One sample of v's waveform at audio rate; advances v. Noise is not handled here. */
    float tickWaveform(OscVoiceData& v) const noexcept;

    /** Sends a forced asynchronous display value when a ring buffer is linked. */
    void refreshDisplay();

    juce::Random random;
    const float* sinTable = nullptr;
    const juce::StringArray modes{"Sine", "Saw", "Triangle", "Square", "Noise"};
    int currentMode = 0;
    OscVoiceData uiData;

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE(OscillatorDisplayProvider)
};

} // namespace weavenet
