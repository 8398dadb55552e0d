#pragma once

#include "scripting/modules/HardcodedScriptProcessor.h"

namespace runa
{

/** Swaps two controller numbers: "FirstCC" becomes "SecondCC" and back. */
class CCSwapper : public HardcodedScriptProcessor
{
public:
    CCSwapper(MainController* mc, const juce::String& id);

    static juce::Identifier getClassType() { return "CCSwapper"; }
    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "CC Swapper"; }
    juce::String getDescription() const override { return "Swaps two control change numbers."; }

    void onInit() override;
    void onController() override;

private:
    // made here so the audio thread builds no identifiers
    const juce::Identifier firstCC{"FirstCC"};
    const juce::Identifier secondCC{"SecondCC"};
};

} // namespace runa
