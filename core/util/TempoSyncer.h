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

    /** The index whose name is exactly the text; 5 when none is. */
    static int getTempoIndex(const juce::String& name);

    /** The 19 names in table order. */
    static juce::StringArray getTempoNames();

    /** 60 / bpm x factor x sampleRate in double precision; a bpm of 0 reads
        as 120 here and below. */
    static double getTempoInSamples(double bpm, double sampleRate, int tempoIndex);
    static double getTempoInSamples(double bpm, double sampleRate, float tempoFactor);

    /** 60 / bpm x factor x 1000 in single precision. */
    static float getTempoInMilliSeconds(double bpm, int tempoIndex);

    /** 1 / (60 / bpm x factor) in single precision. */
    static float getTempoInHertz(double bpm, int tempoIndex);

    /** The index whose length is nearest to the time (the earlier one on a
        tie); 5 when none comes within 200 seconds of it. */
    static int getNearestTempoIndex(double bpm, double milliSeconds);

    TempoSyncer() = delete;
};

} // namespace runa
