#pragma once

#include "modules/data/SliderPackProcessor.h"
#include "modules/modulators/VoiceStartModulator.h"

namespace runa
{

/** The slider of the note number, from a pack of 128 values, as a voice
    value. Attribute i is slider i of the pack. */
class ArrayModulator : public VoiceStartModulator, public SliderPackProcessor
{
public:
    static constexpr int NumSliders = 128;

    ArrayModulator(MainController* mc, const juce::String& id, int numVoices, int mode);
    ~ArrayModulator() override;

    static juce::Identifier getClassType() { return "ArrayModulator"; }

    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Array Modulator"; }

    juce::String getDescription() const override
    {
        return "Creates a modulation signal from an array (note-number based).";
    }

    /** The value of slider index. */
    float getAttribute(int index) const override;

    /** Writes slider index and sends the pack's change notification. */
    void applyAttribute(int index, float value, dispatch::DispatchType n) override;

    /** Shows the note number on the pack and returns its slider. */
    float calculateVoiceStartValue(const RunaEvent& e) override;

    juce::ValueTree saveToValueTree() const override;
    void loadFromValueTree(const juce::ValueTree& v) override;

    /** A linked pack gets 128 sliders in the range 0..1 again. */
    void linkedDataChanged(DataType t, int index) override;

private:
    void setupPack(bool resetValues);
};

} // namespace runa
