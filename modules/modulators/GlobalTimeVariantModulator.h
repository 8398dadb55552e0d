/*
 * Repeats the output of a time-variant modulator that runs elsewhere, so it has no children and
 * ignores events. TimeVariantModulator supplies the block interface that calculateBlock fills, and
 * GlobalModulator supplies the connection and the parameters, to which both attribute methods
 * forward.
 */
#pragma once

#include "modules/modulators/GlobalModulator.h"
#include "modules/modulators/TimeVariantModulator.h"

namespace runa
{

/** Copies the signal of a global time-variant modulator. */
class GlobalTimeVariantModulator : public TimeVariantModulator, public GlobalModulator
{
public:
    static juce::Identifier getClassType() { return "GlobalTimeVariantModulator"; }

    GlobalTimeVariantModulator(MainController* mc, const juce::String& id, int mode);
    ~GlobalTimeVariantModulator() override;

    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Global Time Variant Modulator"; }
    juce::String getDescription() const override
    {
        return "A modulator that connects to a global TimeVariantModulator (eg. LFO).";
    }

    ModulatorType getModulatorType() const override { return TimeVariant; }

    // Null for every index, as in the const overload, so a caller has to check the pointer before
    // use.
    Processor* getChild(int) override { return nullptr; }
    const Processor* getChild(int) const override { return nullptr; }

    float getAttribute(int index) const override { return getGlobalAttribute(index); }
    void applyAttribute(int index, float value, dispatch::DispatchType) override
    {
        // The dispatch type ends here: the shared setter gets only the index, the value and a
        // fixed false.
        setGlobalAttribute(index, value, false);
    }

    void prepareToPlay(double sampleRate, int samplesPerBlock) override;

    /** The source handles the events. */
    void handleEvent(const RunaEvent&) override {}

    /** The source's buffer (through the table, or inverted), 1.0 without
        one. */
    void calculateBlock(int startSample, int numSamples) override;

    juce::ValueTree saveToValueTree() const override;
    void loadFromValueTree(const juce::ValueTree& v) override;
};

} // namespace runa
