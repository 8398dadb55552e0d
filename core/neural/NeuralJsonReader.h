#pragma once

#include <juce_core/juce_core.h>

#include <nlohmann/json.hpp>

namespace runa
{

/** Reads model and weight files: nesting limited, the parser's message as
    the failure, numbers checked to be finite and arrays to have the sizes
    asked for before anything is copied. */
struct NeuralJsonReader
{
    static constexpr int MaxDepth = 32;

    static juce::Result parse(const juce::String& text, nlohmann::json& result);

    /** rows arrays of cols numbers (rows 0: one flat array of cols). */
    static juce::Result checkMatrix(const nlohmann::json& j, int rows, int cols, const juce::String& what);

    static juce::String toText(const char* message);
};

} // namespace runa
