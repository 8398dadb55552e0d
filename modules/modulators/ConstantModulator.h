#pragma once

#include "modules/modulators/VoiceStartModulator.h"

namespace runa
{

/** A voice-start modulator without settings: 0 in gain mode (the chain then
    applies 1 - intensity), 1 in every other mode. */
class ConstantModulator : public VoiceStartModulator
{
public:
    ConstantModulator(MainController* mc, const juce::String& id, int numVoices, int mode);
    ~ConstantModulator() override;

    static juce::Identifier getClassType() { return "Constant"; }

    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Constant"; }
    juce::String getDescription() const override { return "creates a constant modulation signal (1.0)."; }

    float getAttribute(int) const override { return 0.0f; }
    void applyAttribute(int, float, dispatch::DispatchType) override {}

    float calculateVoiceStartValue(const RunaEvent& e) override;
};

} // namespace runa
