#pragma once

#include "modules/synth/ModulatorSynthVoice.h"

#include <cstdint>

namespace runa
{

class ModulatorSynth;
class ModulatorSynthGroup;

/** The voice of a synth group.

    It owns no oscillator: when it starts it starts voices in the group's
    child generators (one per enabled child and unison voice, plus one voice
    of the FM modulator with FM), and when it renders a sub-block it renders
    those child voices itself, each with the group's pitch modulation and a
    per-unison-voice detune, gain and stereo position, and mixes them into its
    own voice buffer. The usual voice path (fades, kill fade, adding to the
    group's buffer, end test) follows.

    A unison index c = u + unison amount x voice index names the child voices
    of unison voice u; they sit in unison slot c mod 16. Indexes of 256 and
    above are never started, stopped or reset.
*/
class ModulatorSynthGroupVoice : public ModulatorSynthVoice
{
public:
    static constexpr int NumUnisonSlots = 16;
    static constexpr int NumVoicesPerSlot = 8;
    static constexpr int FmBufferSize = 2048;

    /** The child voices started in one unison slot, each with the unison
        index it was started for (indexes c and c + 16 share a slot). */
    class UnisonSlot
    {
    public:
        void clear() noexcept;

        /** Appends; false when the slot is full (the voice is not listed). */
        bool add(ModulatorSynthVoice* v, int unisonIndex) noexcept;

        /** Removes v; later entries move down. */
        void remove(ModulatorSynthVoice* v) noexcept;

        /** Null beyond the count. */
        ModulatorSynthVoice* get(int index) const noexcept;

        /** The unison index of entry index, -1 beyond the count. */
        int getUnisonIndex(int index) const noexcept;

        int size() const noexcept { return numVoices; }
        bool isFull() const noexcept { return numVoices >= NumVoicesPerSlot; }

    private:
        ModulatorSynthVoice* voices[NumVoicesPerSlot] = {};
        int unisonIndexes[NumVoicesPerSlot] = {};
        int numVoices = 0;
    };

    /** One child generator of the group and whether it plays in the current
        note. */
    struct ChildSynth
    {
        ModulatorSynth* synth = nullptr;
        bool enabled = false;
    };

    explicit ModulatorSynthGroupVoice(ModulatorSynthGroup* owner);

    //==========================================================================
    bool canPlaySound(juce::SynthesiserSound*) override { return true; }

    void startNote(int midiNoteNumber, float velocity, juce::SynthesiserSound* s, int pitchWheel) override;
    void stopNote(float velocity, bool allowTailOff) override;

    /** Renders the child voices (unison or FM) under the audio lock, then the
        group's gain modulation and voice effects. */
    void computeBlock(int startSample, int numSamples) override;

    void resetVoice() override;
    void endIfFinished() override;

    //==========================================================================
    // Child list (kept by the group's handler).

    /** Appends (child, not enabled) under the group's audio lock. */
    void addChildSynth(ModulatorSynth* child);

    /** Resets the child's voices in every unison slot and removes its
        entries, under the group's iteration and audio locks. */
    void removeChildSynth(ModulatorSynth* child);

    /** FM: the modulator and the carrier; else a soloed carrier alone; else
        every child that is not bypassed. */
    void updateEnabledChildren();

    int getNumChildSynths() const noexcept { return childSynths.size(); }
    ChildSynth getChildSynthEntry(int index) const noexcept { return childSynths[index]; }

    //==========================================================================
    // Unison slots.

    int getNumChildVoices() const noexcept;

    UnisonSlot& getUnisonSlot(int c) noexcept { return unisonSlots[c % NumUnisonSlots]; }

    //==========================================================================
    // Child voice index bits.

    void setChildVoiceBit(int index) noexcept;
    void clearChildVoiceBit(int index) noexcept;
    bool isChildVoiceBitSet(int index) const noexcept;
    bool hasChildVoices() const noexcept;
    void clearChildVoiceBits() noexcept;

    //==========================================================================
    // The steps of starting, stopping and rendering.

    void startChildVoice(ModulatorSynth* child, int unisonIndex, const RunaEvent& e);
    void stopChildVoice(ModulatorSynth* child, int unisonIndex);
    void resetUnisonSlot(ModulatorSynth* child, int unisonIndex);

    /** Detune factor, gain normaliser and stereo gains of the unison voice. */
    void computeUnisonValues(int unisonIndex);

    void computeChildModulation(ModulatorSynth* child, ModulatorSynthVoice* childVoice, int startSample, int numSamples,
                                const float* groupPitchValues, bool applyDetune);

    void renderUnison(int startSample, int numSamples);

    void renderChildVoices(ModulatorSynth* child, int unisonIndex, int startSample, int numSamples,
                           const float* groupPitchValues, bool& first);

    void renderFm(int startSample, int numSamples);

    void renderCarrierVoices(int unisonIndex, int startSample, int numSamples, const float* groupPitchValues,
                             bool& first);

    //==========================================================================
    float getDetuneFactor() const noexcept { return detuneFactor; }
    float getGainNormaliser() const noexcept { return gainNormaliser; }
    float getUnisonLeftGain() const noexcept { return leftGain; }
    float getUnisonRightGain() const noexcept { return rightGain; }

    ModulatorSynthGroup* getGroup() const noexcept { return group; }

private:
    /** Mixes channels 0 and 1 of the source over (s, n) into the voice
        buffer with gains l and r. */
    void mixIntoVoiceBuffer(const juce::AudioBuffer<float>& source, int startSample, int numSamples, float l, float r,
                            bool mono, bool& first) noexcept;

    /** Renders child voice v over (s, n) and mixes it in; when its sound has
        ended, takes it out of the slot and returns false. */
    bool renderAndMixChildVoice(UnisonSlot& slot, ModulatorSynthVoice* v, int startSample, int numSamples, float l,
                                float r, bool mono, bool& first);

    /** Clears the bit of a voice index unless a child voice outside the FM
        modulator with that index is still listed. */
    void releaseChildVoiceBit(int index) noexcept;

    bool isFmModulatorVoice(const ModulatorSynthVoice* v) const noexcept;

    /** Unison index of unison number u of this voice. */
    int getUnisonIndex(int u) const noexcept { return u + unisonAmount * voiceIndex; }

    ModulatorSynthGroup* const group;

    UnisonSlot unisonSlots[NumUnisonSlots];

    float detuneFactor = 1.0f;
    float gainNormaliser = 1.0f;
    float leftGain = 1.0f;
    float rightGain = 1.0f;
    float detuneModValue = 1.0f;
    float spreadModValue = 1.0f;

    std::uint64_t childVoiceBits[4] = {};

    juce::Random random;

    int unisonAmount = 1;
    bool fmActive = false;

    juce::Array<ChildSynth> childSynths;

    float fmBuffer[FmBufferSize];

    JUCE_DECLARE_NON_COPYABLE(ModulatorSynthGroupVoice)
};

} // namespace runa
