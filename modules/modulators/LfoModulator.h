#pragma once

#include "core/objects/TempoListener.h"
#include "core/util/RelaxedAtomic.h"
#include "modules/data/ProcessorWithStaticExternalData.h"
#include "modules/dsp/OnePoleSmoother.h"
#include "modules/modulators/BufferedChain.h"
#include "modules/modulators/TimeVariantModulator.h"
#include "ui/data/WaveformComponent.h"

#include <array>

namespace runa
{

/** "LFO": a monophonic modulator with one value per sample from a 512-point
    waveform (sine, triangle, saw, square), a random value per cycle, its own
    table or a step sequence of its slider pack. Its phase restarts on
    note-on (with legato and ignore options), it follows the host tempo in
    note divisions and can lock its phase to the musical position, fades in
    after each restart and publishes its waveform to waveform displays. An
    intensity chain scales its output per sample; a frequency chain scales
    its speed, read at note-on and every 4096 samples.

    Rendering, events and the tempo callbacks run on the audio thread;
    attributes may change on any thread (relaxed atomics; switching
    "IgnoreNoteOn" on restarts the phase at the next block). */
class LfoModulator : public TimeVariantModulator,
                     public TempoListener,
                     public ProcessorWithStaticExternalData,
                     public WaveformComponent::Broadcaster
{
public:
    enum Parameters
    {
        Frequency = 0,
        FadeIn,
        WaveFormType,
        Legato,
        TempoSync,
        SmoothingTime,
        NumSteps,
        LoopEnabled,
        PhaseOffset,
        SyncToMasterClock,
        IgnoreNoteOn,
        numParameters
    };

    enum Waveform
    {
        Sine = 1,
        Triangle,
        Saw,
        Square,
        Random,
        Custom,
        Steps,
        numWaveforms
    };

    enum InternalChains
    {
        IntensityChain = 0,
        FrequencyChain,
        numInternalChains
    };

    static constexpr int TableSize = 512;
    static constexpr int FrequencyPollInterval = 4096;
    static constexpr int RulerInterval = 10;
    static constexpr float FadeTargetRatio = 0.3f;

    /** The program-wide shape tables, filled once (thread-safely) by the
        first LFO: stored inverted, so a raw value is 1 minus the point. */
    struct Tables
    {
        Tables();

        float sine[TableSize];
        float triangle[TableSize];
        float saw[TableSize];
        float square[TableSize];
        float randomDisplay[TableSize];
    };

    static const Tables& getTables();

    LfoModulator(MainController* mc, const juce::String& id, int mode);
    ~LfoModulator() override;

    static juce::Identifier getClassType() { return "LFO"; }

    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "LFO Modulator"; }
    juce::String getDescription() const override { return "A LFO Modulator modulates the signal with a low frequency"; }

    float getAttribute(int index) const override;
    float getDefaultAttribute(int index) const override;
    void applyAttribute(int index, float value, dispatch::DispatchType n) override;

    Processor* getChild(int index) override;
    const Processor* getChild(int index) const override;
    int getNumChildren() const override { return numInternalChains; }
    int getNumFixedChains() const override { return numInternalChains; }

    /** The held keys are forgotten, then the base behaviour. */
    void setBypassed(bool shouldBeBypassed, dispatch::DispatchType n) override;

    /** With a known rate: the chains, the fade, the speed, the smoother and
        the ruler counter; the random generator is seeded again. */
    void prepareToPlay(double sampleRate, int samplesPerBlock) override;

    void handleEvent(const RunaEvent& e) override;

    void calculateBlock(int startSample, int numSamples) override;

    juce::ValueTree saveToValueTree() const override;

    /** "TempoSync" first, so that "Frequency" lands in the right member. */
    void loadFromValueTree(const juce::ValueTree& v) override;

    void tempoChanged(double newTempo) override;
    void onTransportChange(bool isPlaying, double ppqPosition) override;
    void onResync(double ppqPosition) override;

    /** A linked table or slider pack is used at once; the table shows MIDI
        values on its x axis. */
    void linkedDataChanged(DataType t, int index) override;

    /** 512 values (interpolated for the table waveforms), scaled to -1..1
        when drawn. */
    void getWaveformTableValues(int displayIndex, const float*& values, int& numValues, float& normalise) override;

    //==========================================================================

    /** The phase increment from the frequency (or the tempo division) and
        the frequency chain's factor. */
    void updateFrequency();

    /** The phase goes to the phase offset; a new cycle, no held value, the
        first step, the fade from 0. */
    void resetPhase();

    /** 0 ms: no fade; otherwise the fade value reaches 1 after that time. */
    void setFadeInTime(float milliseconds);

    /** With master-clock sync and tempo sync on: the phase of the position
        (in quarter notes) within the division. */
    void syncToMasterClock(double ppqPosition);

    /** One sample of the modulator. */
    float getNextValue();

    double getPhase() const noexcept { return phase; }
    double getPhaseIncrement() const noexcept { return phaseIncrement; }
    float getFadeValue() const noexcept { return fadeValue; }
    int getNumHeldKeys() const noexcept { return numHeldKeys; }

    ModulatorChain* getInternalChain(int index) noexcept;

    SampleLookupTable* getCustomTable() const;
    SliderPackData* getStepPack() const;

    /** The text of chain 1 and the table's x axis: a share of the tempo
        division, or of the period in ms; nothing once the LFO is gone. */
    static juce::String getFrequencyText(const juce::WeakReference<Processor>& lfo, float value);

private:
    /** The value before smoothing; advances the phase. */
    float getNextRawValue();
    void updateTablePointer();
    void applyIntensityChain(float* d, int startSample, int numSamples);

    // settings, written on any thread
    RelaxedAtomic<float> frequency{3.0f};
    RelaxedAtomic<bool> tempoSync{false};
    RelaxedAtomic<int> tempoIndex{8};
    RelaxedAtomic<float> frequencyFactor{1.0f};
    RelaxedAtomic<double> phaseIncrement{0.0};
    RelaxedAtomic<double> phaseOffset{0.0};
    RelaxedAtomic<int> waveform{Sine};
    RelaxedAtomic<const float*> currentTable{nullptr};
    RelaxedAtomic<bool> loopEnabled{true};
    RelaxedAtomic<float> fadeInTime{1000.0f};
    RelaxedAtomic<float> fadeCoefficient{0.0f};
    RelaxedAtomic<float> fadeOffset{1.3f};
    RelaxedAtomic<float> smoothingTime{5.0f};
    RelaxedAtomic<bool> legato{true};
    RelaxedAtomic<bool> ignoreNoteOn{false};
    RelaxedAtomic<bool> syncToClock{false};
    RelaxedAtomic<int> numHeldKeys{0};
    RelaxedAtomic<bool> restartRequested{false};
    RelaxedAtomic<float> lastOutputValue{1.0f};

    // audio thread (and tempo callbacks, under the audio lock)
    double phase = 0.0;
    int lastCycleIndex = 0;
    float heldValue = -1.0f;
    float randomValue = 1.0f;
    juce::Random random;
    int stepIndex = 0;
    float currentStepValue = 0.0f;
    float fadeValue = 0.0f;
    int frequencyPollCounter = 0;

    juce::SpinLock rulerLock;
    int rulerLimit = 1;
    int rulerCounter = 0;

    OnePoleSmoother smoother;

    ModulatorChain::BufferedChain::Collection chains;

    // the message thread's copy of the steps, made once
    std::array<float, TableSize> stepDisplay{};

    JUCE_DECLARE_NON_COPYABLE(LfoModulator)
};

} // namespace runa
