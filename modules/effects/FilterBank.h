#pragma once

#include "modules/dsp/MultiChannelFilter.h"
#include "ui/data/FilterDataObject.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <memory>

namespace runa
{

/** The filters of one filter sub-type for a number of voices, behind one
    interface that hides which sub-type is in use.

    A bank of one voice holds a single filter; otherwise it holds 256 filters
    and a spare one, all built with the bank, so voice starts never allocate.
    Changing to a mode of another sub-type or sub-mode builds a new internal
    bank on the calling thread and swaps it in under the spin lock.
*/
class FilterBank
{
public:
    enum FilterMode
    {
        LowPass = 0,
        HighPass,
        LowShelf,
        HighShelf,
        Peak,
        ResoLow,
        StateVariableLP,
        StateVariableHP,
        MoogLP,
        OnePoleLowPass,
        OnePoleHighPass,
        StateVariablePeak,
        StateVariableNotch,
        StateVariableBandPass,
        Allpass,
        LadderFourPoleLP,
        LadderFourPoleHP,
        RingMod,
        numFilterModes
    };

    /** The sub-type numbers of setType(). */
    enum SubType
    {
        MoogSubType = 0,
        LadderSubTypeIndex = 1,
        StateVariableSubType = 2,
        BiquadSubType = 4,
        OnePoleSubType = 5,
        AllpassSubType = 6,
        RingModSubType = 7,
        NoSubType = 9
    };

    static constexpr int MaxVoices = 256;

    /** What a filter gets for one sub-block. */
    using RenderData = FilterRenderSpec;

    class InternalBankBase
    {
    public:
        virtual ~InternalBankBase() = default;
        virtual void setSampleRate(double newSampleRate) = 0;
        virtual void setSubMode(int subMode) = 0;
        virtual void setSmoothingTime(double seconds) = 0;
        virtual void setFrequency(double frequency) = 0;
        virtual void setQ(double q) = 0;
        virtual void setGain(double gain) = 0;

        /** Filters the range with the filter of the voice (-1: the single one). */
        virtual void render(const RenderData& r) = 0;
        virtual void resetVoice(int voiceIndex) = 0;
        virtual void reset() = 0;
    };

    explicit FilterBank(int numVoices);
    ~FilterBank();

    /** Modes without a sub-type (11, 16 and above 17) are stored and change
        nothing else. */
    void setMode(int newMode);
    int getMode() const noexcept { return mode.load(); }

    /** Switches to the internal bank of the sub-type (all are built at
        construction, so this never allocates) unless both equal the current
        ones; the bank takes the current settings and starts from silence. */
    void setType(int subType, int subMode);
    int getSubType() const noexcept { return currentSubType.load(); }
    int getSubMode() const noexcept { return currentSubMode.load(); }

    void setFrequency(double newFrequency);
    void setGain(float newGain);
    void setQ(double newQ);
    void setSampleRate(double newSampleRate);

    double getFrequency() const noexcept { return frequency.load(); }
    float getGain() const noexcept { return gain.load(); }
    double getQ() const noexcept { return q.load(); }
    double getSampleRate() const noexcept { return sampleRate.load(); }
    int getNumVoices() const noexcept { return numVoices; }

    void renderPoly(const RenderData& r);
    void renderMono(const RenderData& r);
    void resetVoice(int voiceIndex);
    void reset();

    /** The modulated values that displays show, of the display voice. */
    void setDisplayModValues(double newFrequency, float newGainFactor) noexcept;
    float getDisplayFrequency() const noexcept { return displayFrequency.load(); }
    float getDisplayGainFactor() const noexcept { return displayGainFactor.load(); }

    void setDisplayVoiceIndex(int index) noexcept { displayVoiceIndex = index; }
    int getDisplayVoiceIndex() const noexcept { return displayVoiceIndex.load(); }

    /** The displayed curve of the mode at the display frequency. */
    FilterDataObject::CoefficientData getCoefficients() const;

    /** The record of one curve: limits the values, then applies the mode's
        factory; a mode outside the table gives zero coefficients. */
    static FilterDataObject::CoefficientData makeCoefficients(double sampleRate, double frequency, double q,
                                                              double gain, int mode);

private:
    std::unique_ptr<InternalBankBase> createBank(int subType) const;

    juce::SpinLock lock;
    std::atomic<int> mode{StateVariableLP};
    std::atomic<double> frequency{20000.0};
    std::atomic<float> gain{1.0f};
    std::atomic<double> q{1.0};
    std::atomic<float> displayFrequency{1.0f};
    std::atomic<float> displayGainFactor{1.0f};
    std::atomic<int> displayVoiceIndex{-1};
    std::atomic<double> sampleRate{44100.0};
    const int numVoices;
    std::atomic<int> currentSubType{NoSubType};
    std::atomic<int> currentSubMode{-1};
    std::array<std::unique_ptr<InternalBankBase>, NoSubType> banks;
    InternalBankBase* bank = nullptr;

    JUCE_DECLARE_NON_COPYABLE(FilterBank)
};

} // namespace runa
