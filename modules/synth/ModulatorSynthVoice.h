#pragma once

#include "core/events/RunaEvent.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <limits>

namespace runa
{

class ModulatorSynth;

/** The base of every voice of a sound generator.

    Around the concrete signal computation (computeBlock(), written by the
    concrete voice into the voice buffer) it keeps the event that started the
    voice, its index in the owner, a pitch delta that the owner's pitch
    modulation scales, the volume and pitch fades of per-note fade events, the
    kill fade of stolen voices and the end test that resets the voice when its
    gain envelopes have finished.

    Everything runs on the audio thread except setVoiceGainValue(),
    setVoicePitchValue() and setKillFadeFactor(), which are plain stores.
*/
class ModulatorSynthVoice : public juce::SynthesiserVoice
{
public:
    /** A value that moves linearly towards a target over a number of steps;
        the last step lands exactly on the target. */
    template <typename T>
    struct LinearRamp
    {
        /** Jumps to v with no ramp. */
        void setCurrentAndTarget(T v) noexcept
        {
            current = v;
            target = v;
            countdown = 0;
            step = T(0);
        }

        /** A ramp of numSteps towards newTarget; a ramp towards an unchanged
            target only restarts when the step count changes; 0 or fewer
            steps jump. */
        void rampTo(T newTarget, int numSteps) noexcept
        {
            if (numSteps <= 0)
            {
                steps = numSteps;
                setCurrentAndTarget(newTarget);
                return;
            }

            if (newTarget == target && numSteps == steps)
                return;

            steps = numSteps;
            target = newTarget;
            countdown = numSteps;
            step = (target - current) / static_cast<T>(numSteps);
        }

        /** Advances one step while the ramp runs and returns the value. */
        T getNext() noexcept
        {
            if (countdown <= 0)
                return target;

            if (--countdown == 0)
                current = target;
            else
                current += step;

            return current;
        }

        bool isRunning() const noexcept { return countdown > 0; }

        T current = T(1);
        T target = T(1);
        int countdown = 0;
        T step = T(0);
        int steps = 0;
    };

    /** The voice index is the owner's current number of voices, so voices
        must be added in index order right after construction. owner may be
        null only for voices that never render (tests). */
    explicit ModulatorSynthVoice(ModulatorSynth* owner);

    ~ModulatorSynthVoice() override;

    //==========================================================================
    // The toolkit's voice operations.

    /** True for any sound that is not null. */
    bool canPlaySound(juce::SynthesiserSound* s) override;

    /** Resets the kill flag, uptime, pitch deltas and released flag and
        makes the voice active; concrete voices extend it and compute their
        pitch delta. */
    void startNote(int midiNoteNumber, float velocity, juce::SynthesiserSound* s, int pitchWheel) override;

    /** Released; the owner's voice modulation and effects release the voice;
        then the end test. */
    void stopNote(float velocity, bool allowTailOff) override;

    void pitchWheelMoved(int) override {}
    void controllerMoved(int, int) override {}

    using juce::SynthesiserVoice::renderNextBlock;

    /** computeBlock(), the volume fade, the kill fade, adding the voice
        buffer to target and the end test; nothing when not active. */
    void renderNextBlock(juce::AudioBuffer<float>& target, int startSample, int numSamples) override;

    //==========================================================================
    /** Writes the voice's signal for the sub-block into the voice buffer. */
    virtual void computeBlock(int startSample, int numSamples) = 0;

    /** The playback rate and the voice buffer size (the owner's sizing
        rule). */
    virtual void prepareToPlay(double sampleRate, int blockSize);

    /** Pitch delta 0, not active. */
    virtual void deactivate();

    /** Back to idle: clears the note, resets the voice in the owner's gain
        and pitch chains and effects, lists the voice for removal and
        releases its uniform voice index. */
    virtual void resetVoice();

    /** Resets the voice when its kill fade is silent or nothing keeps it
        playing (gain envelopes, tailing voice effects). */
    virtual void endIfFinished();

    //==========================================================================
    // Event.

    /** Stores e, its transpose, its gain as fade gain and its detune as
        pitch-fade factor; both fades jump to these values. */
    void setStartEvent(const RunaEvent& e);

    RunaEvent& getCurrentEvent() noexcept { return currentEvent; }
    const RunaEvent& getCurrentEvent() const noexcept { return currentEvent; }

    /** Adds n to the current event's start offset and returns the old one. */
    int addToStartOffset(int n) noexcept;

    //==========================================================================
    // Identity.

    int getVoiceIndex() const noexcept { return voiceIndex; }
    ModulatorSynth* getOwnerSynth() const noexcept { return ownerSynth; }

    double getStartTime() const noexcept { return startTime; }
    void setStartTime(double t) noexcept { startTime = t; }

    int getTransposeAmount() const noexcept { return transposeAmount; }
    void setTransposeAmount(int t) noexcept { transposeAmount = t; }

    //==========================================================================
    // State.

    bool isBeingKilled() const noexcept { return killThisVoice; }
    bool hasReceivedNoteOff() const noexcept { return released; }
    bool isInactive() const noexcept { return !active; }
    bool isActive() const noexcept { return active; }
    bool isPitchFadeRunning() const noexcept { return pitchFadeRamp.isRunning(); }

    //==========================================================================
    // Kill fade.

    /** Sets the kill flag: the voice fades with the kill fade, then resets. */
    void killVoice() noexcept { killThisVoice = true; }

    void setKillFadeFactor(float f) noexcept { killFadeFactor = f; }
    float getKillFadeFactor() const noexcept { return killFadeFactor; }
    float getKillFadeGain() const noexcept { return killFadeGain; }

    /** Per sample: gain *= factor, every channel's sample *= gain. */
    void applyKillFade(int startSample, int numSamples) noexcept;

    //==========================================================================
    // Fades.

    /** A ramp of floor(seconds x sample rate) steps; seconds 0 jumps. */
    void setVolumeFade(double fadeTimeSeconds, float targetGain) noexcept;

    /** As setVolumeFade() for the pitch factor; seconds 0 also sets the
        pitch-fade factor. */
    void setPitchFade(double fadeTimeSeconds, double targetPitchFactor) noexcept;

    /** Per sample: advances the gain ramp into the fade gain and multiplies
        every channel. */
    void applyGainFade(int startSample, int numSamples) noexcept;

    /** Sets the kill flag when the fade gain is exactly 0, then multiplies
        every channel by the fade gain. */
    void applyConstantFadeGain(int startSample, int numSamples) noexcept;

    float getFadeGain() const noexcept { return fadeGain; }
    double getPitchFadeFactor() const noexcept { return pitchFadeFactor; }

    //==========================================================================
    // Pitch.

    double getPitchDelta() const noexcept { return pitchDelta; }
    void setPitchDelta(double d) noexcept { pitchDelta = d; }

    double getStartPitchDelta() const noexcept { return startPitchDelta; }

    /** start pitch delta := pitch delta. */
    void saveStartPitchDelta() noexcept { startPitchDelta = pitchDelta; }

    /** pitch delta := (pitch-fade factor, or 1 while a pitch fade runs) x
        start pitch delta; returns it. */
    double computePitchDeltaFromFade() noexcept;

    void multiplyPitchDelta(double factor) noexcept { pitchDelta *= factor; }

    /** Per sample: advances the pitch ramp while it runs, stores its value
        as pitch-fade factor and multiplies the sample by it. */
    void applyPitchFade(float* values, int numSamples) noexcept;

    double getUptime() const noexcept { return uptime; }
    void setUptime(double t) noexcept { uptime = t; }

    //==========================================================================
    /** Multiplies by the owner's gain values (or its constant gain unless it
        is exactly 1); with copyLeftToRight only channel 0, then copied to
        channel 1. */
    void applyGainModulation(int startSample, int numSamples, bool copyLeftToRight) noexcept;

    //==========================================================================
    // Per-voice values set by scripts.

    void setVoiceGainValue(float v) noexcept { voiceGainValue = v; }
    float getVoiceGainValue() const noexcept { return voiceGainValue; }

    void setVoicePitchValue(float v) noexcept { voicePitchValue = static_cast<double>(v); }
    double getVoicePitchValue() const noexcept { return voicePitchValue; }

    //==========================================================================
    juce::AudioBuffer<float>& getVoiceBuffer() noexcept { return voiceBuffer; }
    const juce::AudioBuffer<float>& getVoiceBuffer() const noexcept { return voiceBuffer; }

    float* getVoiceBufferPointer(int channel, int sample) noexcept
    {
        return voiceBuffer.getWritePointer(channel, sample);
    }

protected:
    /** Applies the volume fade over the range (step 3 of renderNextBlock()). */
    void applyVolumeFade(int startSample, int numSamples) noexcept;

    /** The voice buffer's size for a block with the owner's sizing rule. */
    void resizeVoiceBuffer(int blockSize);

    double pitchDelta = 0.0;
    double startPitchDelta = 0.0;
    double uptime = 0.0;

    juce::AudioBuffer<float> voiceBuffer;

    const int voiceIndex;
    int transposeAmount = 0;

    float voiceGainValue = 1.0f;
    double voicePitchValue = 1.0;

    double pitchFadeFactor = 1.0;
    float fadeGain = 1.0f;

    bool active = false;

    float killFadeGain = 1.0f;
    float killFadeFactor = 0.5f;
    bool killThisVoice = false;

    RunaEvent currentEvent;

    LinearRamp<double> pitchFadeRamp;
    LinearRamp<float> gainFadeRamp;

    bool released = false;

    double startTime = std::numeric_limits<double>::max();

    ModulatorSynth* const ownerSynth;

private:
    JUCE_DECLARE_NON_COPYABLE(ModulatorSynthVoice)
};

} // namespace runa
