#pragma once

#include "modules/midi/MidiProcessor.h"

namespace runa
{

/** Transposes every note-on by a fixed number of semitones (through the
    event's transpose field; note-offs follow their note-on in the voices). */
class Transposer : public MidiProcessor
{
public:
    enum Parameters
    {
        TransposeAmount = 0,
        numParameters
    };

    Transposer(MainController* mc, const juce::String& id);
    ~Transposer() override;

    static juce::Identifier getClassType() { return "Transposer"; }

    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Transposer"; }
    juce::String getDescription() const override;

    /** The amount, whatever the index. */
    float getAttribute(int index) const override;

    /** Stores the value truncated to an int. */
    void applyAttribute(int index, float value, dispatch::DispatchType n) override;

    /** Adds the amount to the transpose field of note-ons (8-bit signed). */
    void processEvent(RunaEvent& e) override;

    /** Adds "TransposeAmount". */
    juce::ValueTree saveToValueTree() const override;

    /** Reads "TransposeAmount" (0 when missing) after the base. */
    void loadFromValueTree(const juce::ValueTree& v) override;

private:
    int transposeAmount = 0;
};

} // namespace runa
