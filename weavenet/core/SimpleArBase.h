#pragma once

#include "core/util/RelaxedAtomic.h"
#include "modules/dsp/AttackReleaseFollower.h"
#include "weavenet/templates/DisplayBufferBase.h"
#include "weavenet/templates/Mothernode.h"

#include <atomic>

namespace weavenet
{
namespace envelope
{
namespace pimpl
{

/** The shared core of the simple attack-release envelope: a gate-driven
    envelope per voice that blends a one-pole follower with a linear ramp
    by a curve setting, and a display that renders a preview of the curve
    into its ring buffer. The owner keeps one voice_state per voice. */
struct simple_ar_base : public mothernode, public data::display_buffer_base
{
    static constexpr int PropertyIndex = 2001;

    /** The display values. */
    enum DisplayValue
    {
        AttackTimeValue = 0,
        ReleaseTimeValue,
        AttackCurveValue,
        NumDisplayValues,
        GateValue = NumDisplayValues // sent, not stored
    };

    /** One voice: the follower and the ramp move towards the target (1 while
        the gate is open, 0 after) and the curve blends them: below 0.5 the
        follower into the ramp, 0.5 the ramp, above it the ramp into ramp^pi. */
    struct voice_state
    {
        /** Ramp steps per sample from the follower's times and sample rate:
            1 over the attack, 0.9 over the release; 1 for a time or rate of
            0 or below. */
        void recalculateDeltas();

        /** One sample; an envelope at rest returns its target. */
        float tick();

        runa::AttackReleaseFollower follower{10.0f, 10.0f};

        // the ticking thread's
        float targetValue = 0.0f;
        float value = 0.0f;
        double linearRamp = 0.0;
        bool playing = false;
        bool active = false;

        // settings, written by the owner's parameter code on any thread
        runa::RelaxedAtomic<double> attackDelta{1.0};
        runa::RelaxedAtomic<double> releaseDelta{1.0};
        runa::RelaxedAtomic<float> curve{0.0f};
    };

    /** The ring buffer's rules: one channel of 1024 samples showing a preview
        of the attack and the release of the envelope's display values. */
    class PropertyObject : public runa::SimpleRingBuffer::PropertyObject
    {
    public:
        static constexpr int PreviewLength = 1024;

        PropertyObject(runa::SimpleRingBuffer::WriterBase* writer, simple_ar_base* envelope);

        int getClassIndex() const override { return PropertyIndex; }

        /** "BufferLength" is always 1024, "NumChannels" 1; true when the value differed. */
        bool validateInt(const juce::Identifier& id, int& value) const override;

        /** Renders the preview into channel 0 while the envelope lives. */
        void transformReadBuffer(juce::AudioSampleBuffer& b) override;

        /** The preview of the values: the attack until it settles, then the
            release, at a rate that fits them into 1024 samples. */
        static void renderPreview(float* data, int numSamples, double attackMs, double releaseMs, double curve);

        /** The rate of the preview: 512 / ((attack + release) / 1000 + 0.1). */
        static double getPreviewSampleRate(double attackMs, double releaseMs) noexcept;

    private:
        juce::WeakReference<mothernode> envelope;
    };

    ~simple_ar_base() override;

    /** Display value 3 (the gate) goes to the ring buffer's displays as a
        display value; 0..2 are stored and announced as index changes. */
    void setDisplayValue(int index, double value);
    double getDisplayValue(int index) const noexcept;

    /** Stamps the ring buffer with the attack-release property type. */
    void registerPropertyObject(runa::SimpleRingBuffer::Ptr b) override;

    /** Written by the owner, read by the preview on another thread. */
    std::atomic<double> uiValues[NumDisplayValues] = {};
};

} // namespace pimpl
} // namespace envelope
} // namespace weavenet
