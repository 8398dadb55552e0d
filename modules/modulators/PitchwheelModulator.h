/*
 * Combines three roles in one object: a time-variant modulator that fills the block buffer, the
 * holder of one lookup table, and a listener that learns when MPE is switched. The switches and
 * the smoothing time are kept in relaxed atomics, while the follower holds the running signal.
 */
#pragma once

#include "modules/modulators/ControlModulator.h"

namespace runa
{

/** "PitchWheel": follows the pitch wheel (its 14 bits as 0..1, centre just
    above 0.5) as a smoothed signal, optionally through its table and
    inverted. With MPE on, only channel 1 counts. */
class PitchwheelModulator : public TimeVariantModulator,
                            public LookupTableProcessor,
                            public MidiControllerAutomationHandler::MPEData::Listener
{
public:
    // These values index the attributes and the names added in the constructor, so both must
    // change together with the enum. numParameters stays last to equal the count.
    enum Parameters
    {
        Inverted = 0,
        UseTable,
        SmoothTime,
        numParameters
    };

    PitchwheelModulator(MainController* mc, const juce::String& id, int mode);
    ~PitchwheelModulator() override;

    static juce::Identifier getClassType() { return "PitchWheel"; }

    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Pitch Wheel Modulator"; }
    juce::String getDescription() const override
    {
        return "Creates a monophonic modulation signal from the pitch-wheel";
    }

    // The modulator has no child processors, so every index gives null.
    Processor* getChild(int) override { return nullptr; }
    const Processor* getChild(int) const override { return nullptr; }

    float getAttribute(int index) const override;
    void applyAttribute(int index, float value, dispatch::DispatchType n) override;

    void prepareToPlay(double sampleRate, int samplesPerBlock) override;

    void handleEvent(const RunaEvent& e) override;
    void calculateBlock(int startSample, int numSamples) override;

    juce::ValueTree saveToValueTree() const override;
    void loadFromValueTree(const juce::ValueTree& v) override;

    void linkedDataChanged(DataType t, int index) override;

    // Only stores the flag; handleEvent reads it at the next event, and the signal already running
    // is left alone.
    void onMpeModeChange(bool isEnabled) override { mpeEnabled = isEnabled; }
    void onModulatorConnectionChange(MPEModulator*, bool) override {}
    void onMpeDataRestored() override {}

    const MidiValueFollower& getFollower() const noexcept { return follower; }

private:
    // Atomic because a setting may be written on one thread while event handling reads it on
    // another; relaxed access orders nothing between the fields.
    RelaxedAtomic<bool> mpeEnabled{false};
    RelaxedAtomic<bool> inverted{false};
    RelaxedAtomic<bool> useTable{false};
    RelaxedAtomic<float> smoothTime{200.0f};

    // Constructed with 0.5, roughly the wheel's centre in the 0 to 1 range.
    MidiValueFollower follower{0.5f};

    JUCE_DECLARE_NON_COPYABLE(PitchwheelModulator)
};

} // namespace runa
