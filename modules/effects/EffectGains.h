#pragma once

#include <juce_core/juce_core.h>

#include <cmath>

namespace runa
{

/** Gains as the effects set and report them: decibels held as linear
    factors, 0 at -100 dB and below, reported floored at -100 dB. */
struct EffectGains
{
    static float decibelsToGain(float dB) noexcept { return dB > -100.0f ? std::pow(10.0f, dB / 20.0f) : 0.0f; }

    static float gainToDecibels(float g) noexcept
    {
        return g > 0.0f ? juce::jmax(-100.0f, 20.0f * std::log10(g)) : -100.0f;
    }
};

} // namespace runa
