#pragma once

#include "core/util/RelaxedAtomic.h"
#include "modules/data/LookupTableProcessor.h"
#include "modules/modulators/VoiceStartModulator.h"

namespace runa
{

/** A random value 0..1 per voice start, optionally shaped by a table. */
class RandomModulator : public VoiceStartModulator, public LookupTableProcessor
{
public:
    enum Parameters
    {
        UseTable = 0,
        numParameters
    };

    RandomModulator(MainController* mc, const juce::String& id, int numVoices, int mode);
    ~RandomModulator() override;

    static juce::Identifier getClassType() { return "Random"; }

    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Random Modulator"; }
    juce::String getDescription() const override { return "Creates a random modulation value at voice start."; }

    /** 1 or 0 for UseTable, -1 for other indexes. */
    float getAttribute(int index) const override;

    /** UseTable is on for any value but 0. */
    void applyAttribute(int index, float value, dispatch::DispatchType n) override;

    float calculateVoiceStartValue(const RunaEvent& e) override;

    juce::ValueTree saveToValueTree() const override;
    void loadFromValueTree(const juce::ValueTree& v) override;

    /** Replaces the time seed of construction; call while no voice starts. */
    void setRandomSeed(juce::int64 seed) { random.setSeed(seed); }

private:
    RelaxedAtomic<bool> useTable{false};
    juce::Random random;
};

} // namespace runa
