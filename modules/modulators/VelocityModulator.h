#pragma once

#include "core/util/RelaxedAtomic.h"
#include "modules/data/LookupTableProcessor.h"
#include "modules/modulators/VoiceStartModulator.h"

namespace runa
{

/** The note-on velocity as a voice value, optionally inverted, shaped by a
    table and mapped to decibels. */
class VelocityModulator : public VoiceStartModulator, public LookupTableProcessor
{
public:
    enum Parameters
    {
        Inverted = 0,
        UseTable,
        DecibelMode,
        numParameters
    };

    VelocityModulator(MainController* mc, const juce::String& id, int numVoices, int mode);
    ~VelocityModulator() override;

    static juce::Identifier getClassType() { return "Velocity"; }

    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Velocity Modulator"; }

    juce::String getDescription() const override
    {
        return "Creates a modulation value from the velocity of a incoming message.";
    }

    /** 1 or 0 for the flags, 0 for other indexes. */
    float getAttribute(int index) const override;

    /** Inverted and UseTable are on only at exactly 1; DecibelMode at 0.5 and
        above. */
    void applyAttribute(int index, float value, dispatch::DispatchType n) override;

    float calculateVoiceStartValue(const RunaEvent& e) override;

    juce::ValueTree saveToValueTree() const override;
    void loadFromValueTree(const juce::ValueTree& v) override;

    /** A linked table gets the velocity text on its x axis again. */
    void linkedDataChanged(DataType t, int index) override;

private:
    void setTableTexts();

    // written on any thread, read at voice start
    RelaxedAtomic<bool> inverted{false};
    RelaxedAtomic<bool> useTable{false};
    RelaxedAtomic<bool> decibelMode{false};
};

} // namespace runa
