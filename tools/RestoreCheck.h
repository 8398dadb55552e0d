#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace runa
{

/** Judges the sound of a render during which the plug-in's state was
    restored while audio ran.

    Up to the restore the render must sound as a plain render of the same
    input. From there it may fade out for a block and stay silent while the
    restore keeps the engine suspended; then it must fade in and sound as a
    new instance that plays the rest of the input (its voices start afresh,
    none is held from before the restore). At no point may the input come out
    unprocessed. Levels are compared in windows of windowSeconds.
*/
class RestoreCheck
{
public:
    struct Timing
    {
        double sampleRate = 48000.0;
        int blockSize = 512;

        /** The position of the render when the restore began and when it
            returned (the same for a restore between two blocks). */
        juce::int64 restoreStart = 0;
        juce::int64 restoreEnd = 0;
    };

    static constexpr double windowSeconds = 0.05;

    /** Level differences up to this many dB pass; quieter windows than
        quietDb in both renders are not compared. */
    static constexpr double toleranceDb = 6.0;
    static constexpr double quietDb = -45.0;

    /** In its first settlingSeconds after the fade-in the engine may differ
        from a new instance by up to settlingToleranceDb: its bow keeps
        following the guitar's level through the restore. */
    static constexpr double settlingSeconds = 0.15;
    static constexpr double settlingToleranceDb = 17.0;

    /** Silent blocks the engine may take after the restore returned, besides
        those of silentAfterRestoreSeconds. */
    static constexpr int silentBlocksAfterRestore = 8;
    static constexpr double silentAfterRestoreSeconds = 0.05;

    /** Zero samples in a row that count as the engine's silence. */
    static constexpr int minSilentSamples = 32;

    /** Where the engine came back: the first sample that sounds after a
        silence beginning at most two blocks after the restore's start (the
        block playing then and the fade-out). The restore's start when no
        such silence follows it; -1 when the render stays silent to its end. */
    static juce::int64 findResumption(const juce::AudioBuffer<float>& restored, const Timing& timing);

    /** The faults found, a line each; none when the sound is right. plain
        renders the whole input, fresh the input from the resumption on in a
        new instance. Levels below quietDb count as quietDb. */
    static juce::StringArray check(const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& plain,
                                   const juce::AudioBuffer<float>& restored, const juce::AudioBuffer<float>& fresh,
                                   const Timing& timing, juce::int64 resumption);

    RestoreCheck() = delete;
};

} // namespace runa
