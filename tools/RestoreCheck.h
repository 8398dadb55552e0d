#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>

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
        from a new instance by up to settlingToleranceDb: the room still
        rings with the faded block. */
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

    /** The input from start on. */
    static juce::AudioBuffer<float> restOf(const juce::AudioBuffer<float>& input, juce::int64 start);

    /** Renders the input from a sample on in a new instance. */
    using RenderFrom = std::function<bool(juce::int64 start, juce::AudioBuffer<float>& fresh)>;

    /** The blocks considered for the engine's restart, and how far under the
        render's level a new instance's render from the restart stays. */
    static constexpr int maxRestartCandidates = 32;
    static constexpr double closeEnoughDb = 20.0;

    /** Where the engine started again, with a new instance's render of the
        input from there into fresh. The engine restarts at a block's start,
        but a new engine can stay silent for a while after it starts (no note
        read yet, no swell), so the blocks from the silence to the resumption
        are tried, latest first, until one renders within closeEnoughDb of
        the restored render after the resumption (else the closest is taken). -1 when the render stays
        silent or renderFrom fails. */
    static juce::int64 findRestart(const juce::AudioBuffer<float>& restored, const Timing& timing,
                                   juce::int64 resumption, const RenderFrom& renderFrom,
                                   juce::AudioBuffer<float>& fresh);

    /** The faults found, a line each; none when the sound is right. plain
        renders the whole input, fresh the input from restart on in a new
        instance (findRestart). Levels below quietDb count as quietDb. */
    static juce::StringArray check(const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& plain,
                                   const juce::AudioBuffer<float>& restored, const juce::AudioBuffer<float>& fresh,
                                   const Timing& timing, juce::int64 resumption, juce::int64 restart);

    RestoreCheck() = delete;
};

} // namespace runa
