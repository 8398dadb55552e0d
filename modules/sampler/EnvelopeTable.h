#pragma once

#include "core/data/ComplexDataUIUpdaterBase.h"
#include "core/threads/ReadWriteSpinLock.h"
#include "modules/sampler/ModulatorSamplerSound.h"
#include "ui/data/Table.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace runa
{

class SamplerSoundWaveform;

/** An envelope drawn over a sample: gain, pitch or low-pass cutoff.

    The curve is rendered into a lookup with one value per 32 samples of the
    sample, converted into gain factors (0..2), pitch factors (one semitone
    down to one up) or cutoff frequencies (0..20000 Hz). Edits of the curve
    are written to the sample's tree at once and rebuild the lookup 200 ms
    after the last one. Voices read the lookup on the audio thread without
    waiting: while it is rebuilt they get 1.
*/
class ModulatorSamplerSound::EnvelopeTable : public ComplexDataUIUpdaterBase::EventListener, public juce::Timer
{
public:
    enum Type
    {
        GainTable = 0,
        PitchTable,
        LowPassTable,
        numTypes
    };

    static constexpr int StepSize = 32;
    static constexpr int RebuildDelayMs = 200;

    /** Restores the curve from the text and builds the lookup. */
    EnvelopeTable(ModulatorSamplerSound& parentSound, int envelopeType, const juce::String& base64Curve);
    ~EnvelopeTable() override;

    /** "GainTable", "PitchTable" or "LowPassTable"; empty for other types. */
    static juce::Identifier getPropertyId(int type);

    /** The lookup value of a curve value, limited to 0..1. */
    static float convertValue(int type, float curveValue);

    /** The text of a curve value: "-6.0dB", "50 ct", "1.5 kHz", "800 Hz". */
    static juce::String getValueText(int type, float curveValue);

    /** (1 - (1 - v)^0.2) * 20000 Hz and its inverse. */
    static float getFrequencyValue(float curveValue);
    static float getFrequencyValueInverse(float frequency);

    /** 2^((2v - 1) / 12). */
    static float getPitchValue(float curveValue);

    void onComplexDataEvent(ComplexDataUIUpdaterBase::EventType t, juce::var newValue) override;
    void timerCallback() override;

    /** Renders the curve over the first microphone's sample length (at most
        its file's length) and redraws a connected display. */
    void rebuildBuffer();

    /** For the audio thread: the value at a position counted from the sample
        start, wrapped into the loop when it loops; 1 while a writer holds
        the lookup. */
    float getUptimeValue(double position) const noexcept;

    /** Applies the envelope to a preview of the sample: the entries from the
        source offset on, written from the destination offset on. A pitch
        envelope replaces the buffer by a resampled one. */
    void processBuffer(juce::AudioSampleBuffer& buffer, int sourceOffset, int destinationOffset);

    /** The points as stored in the tree; never empty, also for the table's
        default ramp, which an empty property would remove. */
    juce::String getCurveText() const;

    SampleLookupTable* getTable() const noexcept { return table.get(); }
    int getType() const noexcept { return type; }
    int getNumElements() const noexcept { return numElements; }

    /** The sample range the lookup was last built for. */
    juce::Range<int> getRange() const noexcept;

    /** The display redrawn after each rebuild (null: none). */
    void setDisplay(SamplerSoundWaveform* newDisplay);

private:
    void processGain(juce::AudioSampleBuffer& b, const juce::Array<float>& values, int destinationOffset,
                     int total) const;
    void processPitch(juce::AudioSampleBuffer& b, const juce::Array<float>& values) const;
    void processLowPass(juce::AudioSampleBuffer& b, const juce::Array<float>& values) const;

    SampleLookupTable::Ptr table;
    juce::Component::SafePointer<SamplerSoundWaveform> display;
    int rangeStart = 0;
    int rangeEnd = 0;
    juce::HeapBlock<float> lookup;
    int numElements = 0;
    const int type;
    ModulatorSamplerSound& parent;
    mutable ReadWriteSpinLock lookupLock;

    JUCE_DECLARE_WEAK_REFERENCEABLE(EnvelopeTable)
    JUCE_DECLARE_NON_COPYABLE(EnvelopeTable)
};

} // namespace runa
