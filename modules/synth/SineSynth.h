#pragma once

#include "core/util/RelaxedAtomic.h"
#include "modules/synth/ModulatorSynth.h"
#include "modules/synth/ModulatorSynthSound.h"
#include "modules/synth/ModulatorSynthVoice.h"
#include "ui/data/WaveformComponent.h"

namespace runa
{

class SineSynth;

/** The sound of the sine generator: every note, channel and velocity. */
class SineWaveSound : public ModulatorSynthSound
{
public:
    bool appliesToNote(int) override { return true; }
    bool appliesToChannel(int) override { return true; }
    bool appliesToVelocity(int) override { return true; }
};

/** A voice that reads the shared sine table with linear interpolation at
    the note's frequency times the generator's ratio, through the
    generator's wave shaper. */
class SineSynthVoice : public ModulatorSynthVoice
{
public:
    explicit SineSynthVoice(SineSynth* owner);
    ~SineSynthVoice() override;

    /** The phase starts at the note's start offset, in table steps. */
    void startNote(int midiNoteNumber, float velocity, juce::SynthesiserSound* s, int pitchWheel) override;
    void computeBlock(int startSample, int numSamples) override;

    /** Written by the generator on any thread; read at the next note start. */
    void setFrequencyRatio(double newRatio) noexcept { frequencyRatio = newRatio; }
    double getFrequencyRatio() const noexcept { return frequencyRatio; }

private:
    SineSynth* sineSynth;
    const float* sineTable;
    RelaxedAtomic<double> frequencyRatio{1.0};

    JUCE_DECLARE_NON_COPYABLE(SineSynthVoice)
};

/** "SineSynth": a polyphonic table-lookup sine, tuned in octaves and
    semitones or as a harmonic of the note, through a wave shaper. Its
    display is the shaped cycle (128 points). */
class SineSynth : public ModulatorSynth, public WaveformComponent::Broadcaster
{
public:
    enum SpecialParameters
    {
        OctaveTranspose = ModulatorSynth::numModulatorSynthParameters,
        SemiTones,
        UseFreqRatio,
        CoarseFreqRatio,
        FineFreqRatio,
        SaturationAmount,
        numSineSynthParameters
    };

    static constexpr int DisplaySize = 128;

    class Documentation : public ModulatorSynth::Documentation
    {
    public:
        Documentation();
    };

    SineSynth(MainController* mc, const juce::String& id, int numVoices);
    ~SineSynth() override;

    static juce::Identifier getClassType() { return "SineSynth"; }

    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Sine Wave Generator"; }
    juce::String getDescription() const override { return "A sine wave generator"; }

    ProcessorDocumentation* makeDocumentation() const override;

    /** The stored values (1 or 0 for the mode); -1 above the last index. */
    float getAttribute(int index) const override;
    float getDefaultAttribute(int index) const override;

    /** Integer attributes are truncated; the saturation is limited to 0..1,
        where the shaper stays defined. */
    void applyAttribute(int index, float value, dispatch::DispatchType n) override;

    juce::ValueTree saveToValueTree() const override;
    void loadFromValueTree(const juce::ValueTree& v) override;

    /** Musical: 2^(semitones / 12 + octave). Harmonic, with d = coarse - 1:
        1 + fine for d = 0, coarse + fine above, 2^d + fine below. */
    double getFrequencyRatio() const noexcept;

    float getSaturation() const noexcept { return saturation; }

    /** The shaped cycle y = (k + 1) x / (k |x| + 1) of x = sin(pi i / 64),
        k from the saturation limited to 0.999. */
    void getWaveformTableValues(int displayIndex, const float*& values, int& numValues, float& normalise) override;

private:
    void updateRatio();

    RelaxedAtomic<int> octaveTranspose{0};
    RelaxedAtomic<int> semiTones{0};
    RelaxedAtomic<bool> useFreqRatio{false};
    RelaxedAtomic<float> coarseFreqRatio{1.0f};
    RelaxedAtomic<float> fineFreqRatio{0.0f};
    RelaxedAtomic<float> saturation{0.0f};
    RelaxedAtomic<float> displayShapeCoefficient{0.0f};

    float displayTable[DisplaySize] = {};

    JUCE_DECLARE_NON_COPYABLE(SineSynth)
};

} // namespace runa
