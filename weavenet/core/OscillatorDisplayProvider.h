#pragma once

#include "core/data/ComplexDataUIBase.h"
#include "modules/dsp/SharedSineTable.h"
#include "ui/data/RingBufferComponentBase.h"
#include "weavenet/templates/DisplayBufferBase.h"

#include <juce_gui_basics/juce_gui_basics.h>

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
