/*
 * Lets audio pass unchanged, because both processing methods have empty bodies and never touch the
 * buffer. Attribute writes are dropped, so getAttribute() reads 0 whatever was set before.
 */
#pragma once

#include "modules/effects/MasterEffectProcessor.h"

namespace runa
{

/** "EmptyFX": a placeholder master effect that does nothing (the effect
    slot holds one while it is cleared). */
class EmptyFX : public MasterEffectProcessor
{
public:
    EmptyFX(MainController* mc, const juce::String& id);
    ~EmptyFX() override;

    static juce::Identifier getClassType() { return "EmptyFX"; }
    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Empty"; }
    juce::String getDescription() const override { return "A simple effect that does nothing."; }

    bool hasTail() const override { return false; }
    // No fade ever runs here, so a caller that waits for one to end can go on at once.
    bool isFadingOut() const override { return false; }

    float getAttribute(int) const override { return 0.0f; }
    float getDefaultAttribute(int) const override { return 1.0f; }
    void applyAttribute(int, float, dispatch::DispatchType) override {}

    // Needs no ramp: with or without bypass the output is the same.
    void setRampedBypass(bool, bool) override {}
    void applyEffect(juce::AudioSampleBuffer&, int, int) override {}
    void processWholeBuffer(juce::AudioSampleBuffer&) override {}
};

} // namespace runa
