/*
 * Makes the same text on every call by cycling through nine line patterns and filling in numbers.
 */
#pragma once

// The 50,000-line script the code editor's benchmarks edit.

#include <juce_core/juce_core.h>

namespace runa
{
namespace bench
{

constexpr int scriptLines = 50000;

inline juce::String makeBenchScript()
{
    const char* patterns[] = {"    var x{} = Math.sin(i * 0.{}) + f(a, b); // step",
                              "    if (value{} > {}) {",
                              "        Console.print(\"line {}\" + {});",
                              "    }",
                              "",
                              "function update{}(event, index{})",
                              "{",
                              "    return Engine.getSampleRate() * {};",
                              "}"};
    juce::StringArray lines;

    for (int i = 0; i < scriptLines; ++i)
        lines.add(juce::String(patterns[i % 9]).replace("{}", juce::String(i % 97)));

    // No newline follows the last line, which would count as one more.
    return lines.joinIntoString("\n");
}

} // namespace bench
} // namespace runa
