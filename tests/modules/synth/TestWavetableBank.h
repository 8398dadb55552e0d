#pragma once

// Wavetable bank children for tests: tables whose shape moves from a sine to a
// narrow pulse, as a wavetable synth loads them.

#include <juce_data_structures/juce_data_structures.h>

#include <cmath>
#include <vector>

namespace runa
{
namespace test
{

/** A bank child of numTables tables whose shape moves from a sine to a
    narrow pulse; the first zeroTables tables are silent. */
inline juce::ValueTree makeWavetableChild(int numTables, int length, bool stereo = false, int root = 60,
                                          int zeroTables = 0)
{
    std::vector<float> left, right;

    for (int t = 0; t < numTables; ++t)
        for (int i = 0; i < length; ++i)
        {
            const float phase = juce::MathConstants<float>::twoPi * static_cast<float>(i) / static_cast<float>(length);
            const float morph = numTables > 1 ? static_cast<float>(t) / static_cast<float>(numTables - 1) : 0.0f;
            const float v = t < zeroTables ? 0.0f : std::sin(phase) * std::pow(std::abs(std::sin(phase)), morph * 6.0f);
            left.push_back(v);
            right.push_back(0.5f * v);
        }

    juce::ValueTree c("wavetable");
    c.setProperty("data", juce::MemoryBlock(left.data(), left.size() * sizeof(float)), nullptr);

    if (stereo)
        c.setProperty("data1", juce::MemoryBlock(right.data(), right.size() * sizeof(float)), nullptr);

    c.setProperty("amount", numTables, nullptr);
    c.setProperty("Root", root, nullptr);
    return c;
}

} // namespace test
} // namespace runa
