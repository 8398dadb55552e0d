#pragma once

#include "core/util/RelaxedAtomic.h"
#include "frontend/MidiControllerAutomationHandler.h"
#include "modules/data/LookupTableProcessor.h"
#include "modules/dsp/OnePoleSmoother.h"
#include "modules/modulators/TimeVariantModulator.h"

namespace runa
{

/** The part the controller and pitch-wheel modulators share: a target from
    the last message (through the table and the inversion) that the output
    glides to with a one-pole smoother. Messages may arrive on any thread;
    the output is computed on the audio thread. */
class MidiValueFollower
{
public:
    /** The output starts at the value, and the smoother with it. */
    explicit MidiValueFollower(float initialValue);

    /** Clamps the input to 0..1, maps it through the table (moving its ruler)
        when asked, then inverts it when asked: the new target. */
    void setInput(float input, SampleLookupTable* table, bool useTable, bool inverted);

    /** A target within 0.001 of the output is taken at once; otherwise each
        sample is one smoothing step towards it. */
    void calculateBlock(float* data, int numSamples);

    /** A target taken as it is, with the input it came from. */
    void setTarget(float newTarget, float input) noexcept
    {
        lastInput = input;
        target = newTarget;
    }

    void prepareToPlay(double sampleRate) { smoother.prepareToPlay(sampleRate); }
    void setSmoothingTime(float milliseconds) { smoother.setSmoothingTime(milliseconds); }

    /** The MPE data the modulators listen to, null without a controller. */
    static MidiControllerAutomationHandler::MPEData* getMPEData(MainController* mc);

    float getTarget() const noexcept { return target; }
    float getCurrentValue() const noexcept { return currentValue; }
    float getLastInput() const noexcept { return lastInput; }

private:
    RelaxedAtomic<float> target;
    RelaxedAtomic<float> lastInput{0.0f};
    RelaxedAtomic<float> currentValue;
    OnePoleSmoother smoother;
};

/** "MidiController": follows one controller number (0..127), aftertouch
    (128) or the pitch wheel (129) as a smoothed signal, optionally through
    its table and inverted. With MPE on, only channel 1 counts. */
class ControlModulator : public TimeVariantModulator,
                         public LookupTableProcessor,
                         public MidiControllerAutomationHandler::MPEData::Listener
{
public:
    enum Parameters
    {
        Inverted = 0,
        UseTable,
        ControllerNumber,
        SmoothTime,
        DefaultValue,
        numParameters
    };

    static constexpr int AftertouchNumber = 128;
    static constexpr int PitchWheelNumber = 129;

    ControlModulator(MainController* mc, const juce::String& id, int mode);
    ~ControlModulator() override;

    static juce::Identifier getClassType() { return "MidiController"; }

    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Midi Controller"; }
    juce::String getDescription() const override { return "Creates a modulation signal from MIDI-CC messages."; }

    Processor* getChild(int) override { return nullptr; }
    const Processor* getChild(int) const override { return nullptr; }

    /** The flags as 1 or 0, the stored numbers; -1 outside the attributes. */
    float getAttribute(int index) const override;

    /** "DefaultValue" also feeds a controller message of that value
        (channel 1, the modulator's number). */
    void applyAttribute(int index, float value, dispatch::DispatchType n) override;

    /** The base preparation; the smoother at the new rate and time. */
    void prepareToPlay(double sampleRate, int samplesPerBlock) override;

    void handleEvent(const RunaEvent& e) override;
    void calculateBlock(int startSample, int numSamples) override;

    juce::ValueTree saveToValueTree() const override;
    void loadFromValueTree(const juce::ValueTree& v) override;

    void linkedDataChanged(DataType t, int index) override;

    void onMpeModeChange(bool isEnabled) override { mpeEnabled = isEnabled; }
    void onModulatorConnectionChange(MPEModulator*, bool) override {}
    void onMpeDataRestored() override {}

    const MidiValueFollower& getFollower() const noexcept { return follower; }

private:
    RelaxedAtomic<bool> mpeEnabled{false};
    RelaxedAtomic<int> controllerNumber{1};
    RelaxedAtomic<float> defaultValue{0.0f};
    RelaxedAtomic<bool> inverted{false};
    RelaxedAtomic<bool> useTable{false};
    RelaxedAtomic<float> smoothTime{200.0f};

    MidiValueFollower follower{1.0f};

    JUCE_DECLARE_NON_COPYABLE(ControlModulator)
};

} // namespace runa
