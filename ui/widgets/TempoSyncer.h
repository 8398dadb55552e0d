#pragma once

#include <juce_core/juce_core.h>

namespace runa
{

/** The process-wide table of the nineteen tempo divisions ("1/1" to "1/64T")
    with their lengths in quarter notes.

    The table is written once at start-up by initTempoData() and only read
    afterwards, from any thread.
*/
class TempoSyncer
{
public:
    static constexpr int NumTempos = 19;

    /** The fallback division "1/4". */
    static constexpr int QuarterIndex = 5;

    /** Writes the names and factors; calling it again is harmless. */
    static void initTempoData();

    /** The division's name; "Invalid" outside 0..18. */
    static juce::String getTempoName(int tempoIndex);

    /** The division's length in quarter notes; 1 outside 0..18. */
    static float getTempoFactor(int tempoIndex);

    TempoSyncer() = delete;
};

} // namespace runa
