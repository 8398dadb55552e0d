/*
 * Parses model and weight text into nlohmann JSON and checks number arrays, reporting parse and
 * shape errors as a juce::Result. Text passes a bracket count before it reaches the parser;
 * checkMatrix() then judges parsed values by shape and finiteness. The functions keep no state
 * between calls.
 */
#include "core/neural/NeuralJsonReader.h"

#include "core/util/Utf8.h"

#include <cmath>

namespace runa
{

juce::String NeuralJsonReader::toText(const char* message)
{
    const auto length = std::strlen(message);

    // fromUTF8 expects well-formed bytes; anything else falls through to the ASCII copy, where
    // each byte from 0x80 up becomes '?'.
    if (Utf8::isWellFormed(reinterpret_cast<const std::uint8_t*>(message), length))
        return juce::String::fromUTF8(message, (int)length);

    std::string ascii;

    for (size_t i = 0; i < length; i++)
        ascii += (static_cast<unsigned char>(message[i]) < 0x80) ? message[i] : '?';

    return juce::String(ascii);
}

juce::Result NeuralJsonReader::parse(const juce::String& text, nlohmann::json& result)
{
    const auto* s = text.toRawUTF8();
    int depth = 0;
    bool inString = false;

    for (; *s != 0; s++)
    {
        const auto c = *s;

        if (inString)
        {
            // An escaped character is skipped together with its backslash, so an escaped quote
            // does not end the string; the zero test keeps the loop from stepping past the
            // terminator.
            if (c == '\\' && s[1] != 0)
                s++;
            else if (c == '"')
                inString = false;
        }
        else if (c == '"')
            inString = true;
        else if (c == '[' || c == '{')
        {
            // Depth 32 passes and the 33rd open bracket fails, before the recursive structure is
            // built.
            if (++depth > MaxDepth)
                return juce::Result::fail("JSON nested deeper than " + juce::String(MaxDepth) + " levels");
        }
        else if (c == ']' || c == '}')
            depth--;
    }

    try
    {
        result = nlohmann::json::parse(text.toRawUTF8());
    }
    catch (const nlohmann::json::exception& e)
    {
        return juce::Result::fail(toText(e.what()));
    }

    return juce::Result::ok();
}

juce::Result NeuralJsonReader::checkMatrix(const nlohmann::json& j, int rows, int cols, const juce::String& what)
{
    auto isRow = [cols](const nlohmann::json& r)
    {
        if (!r.is_array() || r.size() != (size_t)cols)
            return false;

        for (const auto& v : r)
            if (!v.is_number() || !std::isfinite(v.get<double>()))
                return false;

        return true;
    };

    // With cols 3, rows 0 reads "3" and rows 2 reads "2 x 3".
    const auto expected = rows == 0 ? juce::String(cols) : juce::String(rows) + " x " + juce::String(cols);
    const auto failure = juce::Result::fail(what + ": expected " + expected + " finite numbers");

    if (rows == 0)
        return isRow(j) ? juce::Result::ok() : failure;

    if (!j.is_array() || j.size() != (size_t)rows)
        return failure;

    for (const auto& r : j)
        if (!isRow(r))
            return failure;

    return juce::Result::ok();
}

} // namespace runa
