#pragma once

#include "core/broadcasters/LambdaBroadcaster.h"
#include "core/threads/ReadWriteSpinLock.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <cmath>
#include <functional>

namespace runa
{

class Plotter;
class Processor;

/** The mode, intensity and bipolar flag of a modulation signal, and the
    arithmetic that turns raw values (0..1) into a contribution of that mode.

    Gain contributions multiply as factors, pitch contributions are octaves
    turned into factors (2^x) that multiply, pan contributions add. Inherited
    virtually, so a module that is both a voice and a time modulation holds one.
*/
class Modulation
{
public:
    enum Mode
    {
        GainMode = 0,
        PitchMode,
        PanMode,
        GlobalMode,
        numModes
    };

    explicit Modulation(int initialMode);
    virtual ~Modulation();

    /** The module that owns this modulation. */
    virtual Processor* getProcessor() = 0;

    /** Whether rendered values go to the plotter. */
    virtual bool shouldUpdatePlotter() const { return true; }

    /** Stores the mode and sends it through the mode broadcaster. */
    virtual void setMode(int newMode, juce::NotificationType n = juce::dontSendNotification);

    int getMode() const noexcept { return mode; }

    //==========================================================================
    float getIntensity() const noexcept { return intensity.load(std::memory_order_relaxed); }

    /** Stores the intensity and targets the smoother at it (a ramp when one is
        prepared); listeners get the value asynchronously. */
    void setIntensity(float newIntensity);

    /** Gain/global: a fraction; pitch: semitones; pan: percent. */
    void setDisplayIntensity(float displayValue);

    /** The intensity in display units; 0 for unknown modes. */
    float getDisplayIntensity() const noexcept;

    bool isBipolar() const noexcept { return bipolar.load(std::memory_order_relaxed); }
    void setBipolar(bool shouldBeBipolar) noexcept { bipolar.store(shouldBeBipolar, std::memory_order_relaxed); }

    /** The value that leaves a destination unchanged: 0 in pan mode, else 1. */
    float getNeutralValue() const noexcept { return mode == PanMode ? 0.0f : 1.0f; }

    LambdaBroadcaster<int>& getModeBroadcaster() noexcept { return modeBroadcaster; }
    LambdaBroadcaster<float>& getIntensityBroadcaster() noexcept { return intensityBroadcaster; }

    //==========================================================================
    /** Makes the plotter the display of rendered values (null detaches). It
        takes the mode and, in a modulator chain, the chain's value text; when
        it is destroyed it detaches itself, under the plotter lock. */
    void attachPlotter(Plotter* newPlotter);

    /** The same for a component that is a Plotter; others detach. */
    void setPlotter(juce::Component* newPlotter);

    bool hasPlotter() const noexcept { return plotter.load() != nullptr; }
    juce::Component* getPlotter() const noexcept;

    /** Audio thread: hands rendered values to the plotter while it exists and
        wants them; skipped while a plotter is being attached or destroyed. */
    void pushPlotterValues(const float* values, int startSample, int numSamples);

    //==========================================================================
    /** Pitch units: 12 semitones make an octave, an octave doubles the factor. */
    static float semitonesToOctaves(float semitones) noexcept { return semitones / 12.0f; }
    static float octavesToPitchFactor(float octaves) noexcept { return std::exp2(octaves); }
    static float pitchFactorToOctaves(float factor) noexcept { return std::log2(factor); }
    static float semitonesToPitchFactor(float semitones) noexcept { return std::exp2(semitones / 12.0f); }

    /** Turns a block of octaves into pitch factors with two exponentials: a
        straight line from the first factor towards the last, or one constant
        when both are within 0.0003. */
    static void convertOctavesToPitchFactors(float* values, int numSamples) noexcept;

protected:
    /** A linear ramp of the intensity, sample by sample. */
    struct IntensitySmoother
    {
        /** Sets the ramp length to floor(seconds x sampleRate) and restarts the
            ramp towards the intensity, unless nothing changed. */
        void prepare(float newIntensity, double sampleRate, double seconds) noexcept;

        /** Aims at a new target, at once when no ramp length is set. */
        void setTarget(float newTarget) noexcept;

        /** Jumps to the target and drops the ramp length. */
        void resetToTarget() noexcept;

        float getNextValue() noexcept;

        bool isSmoothing() const noexcept { return stepsRemaining.load(std::memory_order_relaxed) > 0; }
        float getCurrentValue() const noexcept { return currentValue.load(std::memory_order_relaxed); }
        float getTargetValue() const noexcept { return targetValue.load(std::memory_order_relaxed); }
        int getRampLength() const noexcept { return rampLength.load(std::memory_order_relaxed); }

    private:
        std::atomic<float> currentValue{0.0f};
        std::atomic<float> targetValue{0.0f};
        std::atomic<int> stepsRemaining{0};
        std::atomic<float> stepSize{0.0f};
        std::atomic<int> rampLength{0};
    };

    /** Combines the raw values v[start..start+n) into d[start..start+n) by
        mode; v may be overwritten with the factors. */
    void applyModulationValues(float* v, float* d, int startSample, int numSamples);

    IntensitySmoother intensitySmoother;

private:
    int mode;
    std::atomic<float> intensity;
    std::atomic<bool> bipolar;

    LambdaBroadcaster<int> modeBroadcaster;
    LambdaBroadcaster<float> intensityBroadcaster;

    // read on the audio thread under a try of the lock, changed under its write side
    ReadWriteSpinLock plotterLock;
    std::atomic<Plotter*> plotter{nullptr};

    JUCE_DECLARE_NON_COPYABLE(Modulation)
};

} // namespace runa
