#pragma once

#include "modules/modulators/ModulatorChain.h"

#include <functional>
#include <memory>

namespace runa
{

/** One modulation target of a sound generator or effect: owns a modulator
    chain and the buffers its signals are rendered into, and turns the
    chain's members into a constant value per voice, a monophonic buffer per
    block and a voice buffer per voice and block.

    When nothing varies within a block there is no voice buffer but a single
    constant value, which the owner applies instead of a per-sample signal.
    Every operation runs on the audio thread inside the owner's processing;
    none allocates except prepareToPlay() for a larger block size.
*/
class ModulatorChain::BufferedChain
{
public:
    enum Type
    {
        Normal = 0,
        VoiceStartOnly = 1
    };

    /** What the owner asks for one target. */
    struct Setup
    {
        Processor* parent = nullptr;
        juce::String chainId;
        int type = Normal;
        Modulation::Mode mode = Modulation::GainMode;
    };

    /** The slots of an owner, built in one step from their setups. */
    class Collection
    {
    public:
        Collection() = default;

        /** Deletes the slots that were not destroyed yet. */
        ~Collection();

        void addSetup(const Setup& s) { setups.add(s); }

        /** Constructs one slot per setup, in their order, and drops the
            setups. */
        void build();

        /** Deletes every chain, frees every buffer and callback, drops the
            slots. */
        void destroyAll();

        bool isBuilt() const noexcept { return built; }

        int size() const noexcept { return numSlots; }

        BufferedChain& operator[](int index) noexcept { return slots[index]; }
        const BufferedChain& operator[](int index) const noexcept { return slots[index]; }

        BufferedChain* begin() noexcept { return slots; }
        BufferedChain* end() noexcept { return slots + numSlots; }
        const BufferedChain* begin() const noexcept { return slots; }
        const BufferedChain* end() const noexcept { return slots + numSlots; }

    private:
        juce::Array<Setup> setups;
        BufferedChain* slots = nullptr;
        int numSlots = 0;
        bool built = false;

        JUCE_DECLARE_NON_COPYABLE(Collection)
    };

    /** One zeroed allocation of 3 x block size + 48 floats with three views
        of block size floats each, aligned to 16 bytes. */
    class Buffer
    {
    public:
        /** Reallocates (zeroed) only when the allocation is smaller than
            3 x n + 48 floats. */
        void setMaxSize(int n);

        float* voiceValues = nullptr;
        float* monoValues = nullptr;
        float* scratchBuffer = nullptr;

        /** The block size the views were laid out with. */
        int getMaxSize() const noexcept { return maxSize; }

    private:
        juce::HeapBlock<float> data;
        size_t allocatedSize = 0;
        int maxSize = 0;
    };

    /** Called after each polyphonic envelope rendered a voice block with
        (voice, envelope, scratch buffer, start sample, number of samples). */
    using EnvelopeCallback = std::function<void(int, EnvelopeModulator*, const float*, int, int)>;

    explicit BufferedChain(const Setup& s);
    ~BufferedChain();

    ModulatorChain* getChain() noexcept { return chain.get(); }
    const ModulatorChain* getChain() const noexcept { return chain.get(); }

    int getType() const noexcept { return type; }

    //==========================================================================
    void prepareToPlay(double sampleRate, int blockSize);

    /** Passes the event on while the chain has an active member. */
    void handleEvent(const RunaEvent& e);

    /** Starts the voice in the chain and returns its constant voice value. */
    float startVoice(int voiceIndex);

    void stopVoice(int voiceIndex);

    /** Resets the voice's envelopes and brings its expected start value and
        the monophonic constant back to neutral. */
    void resetVoice(int voiceIndex);

    /** Renders the time-variant modulators and the monophonic envelopes. */
    void calculateMonophonicValues(int startSample, int numSamples);

    /** Computes the voice's values for the block: a ramp or constant from the
        voice-start part, the polyphonic envelopes and (when included) the
        monophonic values. */
    void calculateVoiceValues(int voiceIndex, int startSample, int numSamples);

    /** A voice block that stays within 0.001 around its expected start value
        becomes a constant value instead of voice data. */
    void collapseConstantVoiceValues(int voiceIndex, int startSample, int numSamples);

    /** A monophonic block that stays within 0.001 around the monophonic
        constant is filled with it. */
    void collapseConstantMonophonicValues(int startSample, int numSamples);

    /** No voice data; the constant value becomes the neutral value. */
    void clear();

    //==========================================================================
    /** The values of the voice just calculated from that sample, or null when
        a constant value stands for them. */
    const float* getVoiceValues(int startSample) const noexcept;
    float* getVoiceValuesForWriting(int startSample) noexcept;

    /** Null when the chain is bypassed or has no monophonic time modulation. */
    const float* getMonophonicValues(int startSample) const noexcept;

    float getConstantValue() const noexcept { return constantValue; }

    /** The voice data at the offset, else the constant value. */
    float getValueAt(int offset) const noexcept;

    float* getScratchBuffer() noexcept { return buffer.scratchBuffer; }

    float getFirstMonophonicValue() const noexcept { return firstMonophonicValue; }
    float getConstantVoiceValue() const noexcept { return constantVoiceValue; }

    //==========================================================================
    void setIncludeMonophonicValues(bool shouldInclude) noexcept { includeMonophonicValues = shouldInclude; }
    void setCopyMonophonicValues(bool shouldCopy) noexcept { copyMonophonicValues = shouldCopy; }
    void setCheckForConstantValues(bool shouldCheck) noexcept { checkForConstantValues = shouldCheck; }
    bool isCheckingForConstantValues() const noexcept { return checkForConstantValues; }

    void setEnvelopeCallback(const EnvelopeCallback& f) { envelopeCallback = f; }

    /** Voices 0..255 only. */
    void setExpectedStartValue(int voiceIndex, float value) noexcept;

    /** The chain's output display value. */
    void setDisplayValue(float value) noexcept;

    BufferedChain(const BufferedChain&) = delete;
    BufferedChain& operator=(const BufferedChain&) = delete;

private:
    /** Clamps the range to the buffer; false when nothing of it fits. */
    bool clampRange(int& startSample, int& numSamples) const noexcept;

    bool usesMonophonicValues() const noexcept;

    EnvelopeCallback envelopeCallback;
    std::unique_ptr<ModulatorChain> chain;
    int type = Normal;
    Buffer buffer;

    bool includeMonophonicValues = true;
    bool copyMonophonicValues = false;
    bool checkForConstantValues = false;

    float constantValue = 1.0f;
    float firstMonophonicValue = 1.0f;
    float constantVoiceValue = 1.0f;

    float lastConstantValues[MaxVoices];
    float expectedStartValues[MaxVoices];
    float monophonicConstant;

    float* currentVoiceData = nullptr;
};

} // namespace runa
