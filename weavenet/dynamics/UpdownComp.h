#pragma once

#include "core/util/RelaxedAtomic.h"
#include "weavenet/callbacks/PendingModulation.h"
#include "weavenet/hosting/FrameData.h"
#include "weavenet/hosting/ParameterDescription.h"
#include "weavenet/hosting/ProcessData.h"
#include "weavenet/templates/DisplayBufferBase.h"

#include <array>
#include <atomic>

namespace weavenet
{
namespace dynamics
{

/** A float that moves to a new target in a fixed number of equal steps.
    The target may be set on any thread; the thread that advances it takes
    a new target over at its next step. */
struct LinearRampFloat
{
    /** Steps of later targets; 0 or less makes them jump. Not while another
        thread advances it. */
    void setNumSteps(int n) noexcept
    {
        numSteps = juce::jmax(0, n);
        stepDivider = numSteps > 0 ? 1.0f / static_cast<float>(numSteps) : 0.0f;
    }

    void setTarget(float newTarget) noexcept
    {
        target = newTarget;
        targetChanged.store(true, std::memory_order_release);
    }

    /** One step; the value from before it. */
    float advance() noexcept
    {
        takeTarget();
        const auto before = value;

        if (stepsToDo > 0)
        {
            --stepsToDo;
            value += delta;
        }

        return before;
    }

    /** Jumps to the target. */
    void reset() noexcept
    {
        targetChanged.store(false, std::memory_order_relaxed);
        value = target;
        delta = 0.0f;
        stepsToDo = 0;
    }

    /** Starts the way to a target set since the last step. */
    void takeTarget() noexcept
    {
        if (!targetChanged.load(std::memory_order_relaxed) || !targetChanged.exchange(false, std::memory_order_acquire))
            return;

        if (numSteps != 0)
        {
            delta = (target - value) * stepDivider;
            stepsToDo = numSteps;
        }
        else
        {
            value = target;
            delta = 0.0f;
            stepsToDo = 0;
        }
    }

    // the advancing thread's
    float value = 0.0f;
    float delta = 0.0f;
    float stepDivider = 0.0f;
    int numSteps = 0;
    int stepsToDo = 0;

    /** The last target set, whether or not the ramp has taken it over. */
    runa::RelaxedAtomic<float> target{0.0f};
    std::atomic<bool> targetChanged{false};
};

/** A stereo-linked compressor with two thresholds: below the low one quiet
    signals are raised towards it (or lowered further with a ratio below 1),
    above the high one loud signals are lowered towards it, and in between
    the signal passes; soft knees join the segments. Per frame the peak of
    all channels goes through the optional 30 ms RMS window and the envelope
    follower, and every channel is multiplied by the computed output level
    over that detected level. That gain (0..1) is its modulation value, and
    its display buffer shows it once per block. The block path takes the
    first two channels (one of a mono block).

    Parameter changes ramp over 50 ms once the node is prepared. They may
    come from any thread while it processes: the settings are relaxed
    atomics and the ramps take a new target over at their next step. */
struct updown_comp : public data::display_buffer_base
{
    enum Parameters
    {
        LowThreshold = 0,
        LowRatio,
        HighThreshold,
        HighRatio,
        Knee,
        Attack,
        Release,
        RMS,
        numParameters
    };

    /** A one-pole follower of the detected level; a level that rises while
        below the instant level (the low threshold) is taken as it is. */
    struct EnvelopeFollower
    {
        void setSampleRate(double newSampleRate);
        void setAttack(double ms);
        void setRelease(double ms);

        /** Nothing without a sample rate above 0. */
        void updateCoefficients();

        float tick(float x) noexcept;

        // settings, written on any thread
        runa::RelaxedAtomic<double> attack{0.0};
        runa::RelaxedAtomic<double> release{0.0};
        runa::RelaxedAtomic<double> sampleRate{0.0};
        runa::RelaxedAtomic<double> attackCoef{0.0};
        runa::RelaxedAtomic<double> releaseCoef{0.0};
        runa::RelaxedAtomic<double> instantLevel{0.0};
        double state = 0.0;
    };

    /** The root mean square of the last window of levels. */
    struct RmsDetector
    {
        /** Allocates only when the window grows beyond its capacity; a new
            length clears it. */
        void setLength(int newLength);

        float tick(float x) noexcept;
        void reset() noexcept;

        runa::RelaxedAtomic<bool> enabled{false};
        juce::HeapBlock<double> squares;
        int capacity = 0;
        int length = 0;
        int writePosition = 0;
        double sum = 0.0;
        double reciprocal = 0.0;
    };

    static constexpr double RampSeconds = 0.05;
    static constexpr double RmsSeconds = 0.03;

    /** The level below which the upward boost fades out: 10^-4.1. */
    static float getFadeLevel() noexcept;

    static const char* getDescription()
    {
        return "A compressor with adjustable knee, RMS detection and upwards compression";
    }

    void createParameters(ParameterDescriptionList& list);

    /** The gain of the last sample, once per change. */
    bool handleModulation(double& value) noexcept { return modulation.getChangedValue(value); }

    void prepare(PrepareSpecs ps) override;
    void reset();

    void process(ProcessData& d);
    void processFrame(FrameData& d) { processFrame(d.data, d.numChannels); }

    template <size_t C>
    void processFrame(std::array<float, C>& frame)
    {
        processFrame(frame.data(), static_cast<int>(C));
    }

    void processFrame(float* frame, int numChannels);

    /** The output level for a detected level x; advances the ramps a step. */
    float getGain(float x) noexcept;

    /** getGain() on each level of the array, in place. */
    void getGainCurve(float* levels, int numLevels) noexcept;

    void setLowThreshold(double dB);
    void setLowRatio(double ratio);
    void setHighThreshold(double dB);
    void setHighRatio(double ratio);
    void setKnee(double knee);
    void setAttack(double ms);
    void setRelease(double ms);
    void setRMS(double onOff);

    EnvelopeFollower envelope;
    LinearRampFloat lowThreshold;
    LinearRampFloat lowRatio;
    LinearRampFloat highThreshold;
    LinearRampFloat highRatio;
    LinearRampFloat knee;
    RmsDetector rms;
    PendingModulation modulation;

private:
    // the gain that multiplies the samples of one level
    float applyDetector(float peak) noexcept;
};

} // namespace dynamics
} // namespace weavenet
