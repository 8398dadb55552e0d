#pragma once

#include "core/util/RelaxedAtomic.h"
#include "modules/data/LookupTableProcessor.h"
#include "modules/modulators/ControlModulator.h"
#include "modules/modulators/TimeVariantModulator.h"

namespace runa
{

/** "MacroModulator": follows one of the master chain's eight macro controls
    through its "MacroValue" attribute, optionally through a table, with a
    one-pole glide. */
class MacroModulator : public TimeVariantModulator, public LookupTableProcessor
{
public:
    enum Parameters
    {
        MacroIndex = 0,
        SmoothTime,
        UseTable,
        MacroValue,
        numParameters
    };

    MacroModulator(MainController* mc, const juce::String& id, int mode);
    ~MacroModulator() override;

    static juce::Identifier getClassType() { return "MacroModulator"; }
    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Macro Control Modulator"; }
    juce::String getDescription() const override { return "A Modulator that enhances the macro control system."; }

    Processor* getChild(int) override { return nullptr; }
    const Processor* getChild(int) const override { return nullptr; }

    /** "MacroValue" always reads 1; -1 outside the attributes. */
    float getAttribute(int index) const override;
    void applyAttribute(int index, float value, dispatch::DispatchType n) override;

    void prepareToPlay(double sampleRate, int samplesPerBlock) override;
    void handleEvent(const RunaEvent&) override {}
    void calculateBlock(int startSample, int numSamples) override;

    /** Drops every connection of this modulator, then connects "MacroValue"
        to the macro (none for -1). */
    void setMacroIndex(int index);
    int getMacroIndex() const noexcept { return macroIndex.get(); }

    juce::ValueTree saveToValueTree() const override;
    void loadFromValueTree(const juce::ValueTree& v) override;

    const MidiValueFollower& getFollower() const noexcept { return follower; }

private:
    void removeConnections();

    RelaxedAtomic<int> macroIndex{-1};
    RelaxedAtomic<float> smoothTime{200.0f};
    RelaxedAtomic<bool> useTable{false};
    MidiValueFollower follower{1.0f};

    JUCE_DECLARE_NON_COPYABLE(MacroModulator)
};

} // namespace runa
