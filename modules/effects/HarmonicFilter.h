#pragma once

#include "core/util/RelaxedAtomic.h"
#include "modules/data/SliderPackProcessor.h"
#include "modules/effects/MonophonicEffectProcessor.h"
#include "modules/effects/VoiceEffectProcessor.h"

#include <array>
#include <atomic>
#include <vector>

namespace runa
{

/** A state-variable bell filter, tuned to one harmonic of a note. */
class HarmonicBandFilter
{
public:
    /** Coefficients for the frequency term g = tan(pi f / rate) and the
        band's Q, with the current amplitude. */
    void setFrequencyTerm(float newG, double newQ) noexcept;
    /** A changed gain recomputes the coefficients from the current g. */
    void setGain(float gainDb) noexcept;
    void reset() noexcept { s1 = s2 = 0.0f; }

    float process(float x) noexcept
    {
        const float u = x - s2;
        const float b = a1 * s1 + a2 * u;
        const float l = s2 + a2 * s1 + a3 * u;
        s1 = 2.0f * b - s1;
        s2 = 2.0f * l - s2;
        return x + m1 * b;
    }

    float getGainDb() const noexcept { return lastGainDb; }
    float getFrequencyTerm() const noexcept { return g; }

private:
    void updateCoefficients() noexcept;

    float a1 = 1.0f, a2 = 0.0f, a3 = 0.0f, m1 = 0.0f;
    float amplitude = 1.0f, amplitudeRoot = 1.0f;
    float s1 = 0.0f, s2 = 0.0f;
    float g = 0.0f, k = 1.0f;
    double q = 1.0;
    float lastGainDb = 0.0f;
    bool changed = false;
};

/** Up to 16 bell filters on the harmonics of one fundamental. */
class HarmonicFilterBank
{
public:
    static constexpr int MaxBands = 16;

    void setNumBands(int n) noexcept;
    int getNumBands() const noexcept { return numBands; }
    int getNumActiveBands() const noexcept { return numActiveBands; }
    void setQ(double newQ) noexcept { q = newQ; }
    double getQ() const noexcept { return q; }
    void setSampleRate(double sr) noexcept { sampleRate = sr; }
    double getSampleRate() const noexcept { return sampleRate; }
    double getFundamental() const noexcept { return fundamental; }

    /** Active bands: the configured count, without harmonics above 0.4 x
        the sample rate, at least 1; each band tuned to its harmonic. */
    void retune(double f0) noexcept;
    void resetActiveBands() noexcept;

    HarmonicBandFilter& getBand(int i) noexcept { return bands[static_cast<size_t>(i)]; }
    const HarmonicBandFilter& getBand(int i) const noexcept { return bands[static_cast<size_t>(i)]; }

    /** The sample through the active bands in turn. */
    float process(float x) noexcept
    {
        for (int i = 0; i < numActiveBands; ++i)
            x = bands[static_cast<size_t>(i)].process(x);

        return x;
    }

private:
    int numBands = MaxBands, numActiveBands = MaxBands;
    double q = 1.0, sampleRate = 0.0, fundamental = 0.0;
    std::array<HarmonicBandFilter, MaxBands> bands;

    friend class BaseHarmonicFilter;
    int bandsSeen = 0, qSeen = 0;
};

/** What the two harmonic filters share: the left, right and mixed spectra
    as slider packs, the four attributes and the state. */
class BaseHarmonicFilter : public SliderPackProcessor
{
public:
    enum Parameters
    {
        NumFilterBands = 0,
        QFactor,
        Crossfade,
        SemiToneTranspose,
        numParameters
    };

    enum SliderPacks
    {
        LeftPack = 0,
        RightPack,
        MixPack,
        numPacks
    };

    BaseHarmonicFilter(MainController* mc, int numBanks);
    ~BaseHarmonicFilter() override;

    /** The mixed spectrum of crossfade x into the mixed pack and the output
        value (that of the last band). Rendering writes the pack without
        change events: the pack's updater takes events from one thread. */
    void setCrossfadeValue(double x, juce::NotificationType n = juce::sendNotification);

    /** The band count of a choice index 0..4, else 0. */
    static int getNumBandsForChoice(int choiceIndex) noexcept;
    int getNumBands() const noexcept { return getNumBandsForChoice(choice); }

    /** The bank with the module's current band count and Q. */
    HarmonicFilterBank& getBank(int index) noexcept { return sync(banks[static_cast<size_t>(index)]); }

protected:
    float getHarmonicAttribute(int index) const;
    void applyHarmonicAttribute(int index, float value);
    void prepareBanks(double sampleRate);
    void saveHarmonicState(juce::ValueTree& v) const;
    void loadHarmonicState(const juce::ValueTree& v);

    /** Tunes the bank to the note plus the transpose. */
    void startBank(HarmonicFilterBank& bank, const RunaEvent& e);
    /** Band gains for crossfade x, then the left channel through the bank
        into both channels. */
    void processBank(HarmonicFilterBank& bank, juce::AudioSampleBuffer& buffer, int startSample, int numSamples,
                     float x);

    /** The owning processor (the harmonic filters are both). */
    virtual Processor& getProcessor() = 0;

    RelaxedAtomic<int> choice{0};
    RelaxedAtomic<double> q{12.0};
    RelaxedAtomic<float> crossfade{0.5f};
    RelaxedAtomic<int> transpose{0};

private:
    /** Takes over a band count or Q set since the bank last looked: the
        settings are stored on the caller's thread, the banks change on the
        audio thread that renders them. */
    HarmonicFilterBank& sync(HarmonicFilterBank& bank) noexcept;

    std::atomic<int> bandsVersion{0}, qVersion{0};

    // every bank gets the module's settings, the spare one included
    std::vector<HarmonicFilterBank> banks;

    JUCE_DECLARE_WEAK_REFERENCEABLE(BaseHarmonicFilter)
};

/** "HarmonicFilter": a bank per voice, tuned at the voice start. Voices at
    or beyond the module's voice count (at most 256) share the spare bank. */
class HarmonicFilter : public VoiceEffectProcessor, public BaseHarmonicFilter
{
public:
    enum InternalChains
    {
        XFadeChain = 0,
        numInternalChains
    };

    static constexpr int MaxBanks = 256;

    HarmonicFilter(MainController* mc, const juce::String& id, int numVoices);
    ~HarmonicFilter() override;

    static juce::Identifier getClassType() { return "HarmonicFilter"; }
    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Harmonic Filter"; }
    juce::String getDescription() const override
    {
        return "A set of tuned hi-resonant peak filters that are set to the root frequency and harmonics of each note";
    }

    bool hasTail() const override { return true; }

    float getAttribute(int index) const override { return getHarmonicAttribute(index); }
    float getDefaultAttribute(int) const override { return 1.0f; }
    void applyAttribute(int index, float value, dispatch::DispatchType) override
    {
        applyHarmonicAttribute(index, value);
    }

    void prepareToPlay(double sampleRate, int samplesPerBlock) override;
    void startVoice(int voiceIndex, const RunaEvent& e) override;
    void applyEffect(int voiceIndex, juce::AudioSampleBuffer& buffer, int startSample, int numSamples) override;
    /** The voices do all the work; the summed buffer passes. */
    void renderBlock(juce::AudioSampleBuffer&, int, int) override {}

    juce::ValueTree saveToValueTree() const override;
    void loadFromValueTree(const juce::ValueTree& v) override;

    /** The voice's bank, or the spare one. */
    HarmonicFilterBank& getBankForVoice(int voiceIndex) noexcept;
    int getNumBanksInUse() const noexcept { return numBanksInUse; }

private:
    Processor& getProcessor() override { return *this; }

    const int numBanksInUse;
    int lastStartedVoice = -1;

    JUCE_DECLARE_NON_COPYABLE(HarmonicFilter)
};

/** "HarmonicFilterMono": one bank, retuned at every voice start of the
    owner, so it follows the last played note. */
class HarmonicMonophonicFilter : public MonophonicEffectProcessor, public BaseHarmonicFilter
{
public:
    enum InternalChains
    {
        XFadeChain = 0,
        numInternalChains
    };

    HarmonicMonophonicFilter(MainController* mc, const juce::String& id);
    ~HarmonicMonophonicFilter() override;

    static juce::Identifier getClassType() { return "HarmonicFilterMono"; }
    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Harmonic Filter Monophonic"; }
    juce::String getDescription() const override
    {
        return "A set of tuned hi-resonant peak filters that are set to the root frequency and harmonics of the last "
               "played note";
    }

    bool hasTail() const override { return true; }

    float getAttribute(int index) const override { return getHarmonicAttribute(index); }
    float getDefaultAttribute(int) const override { return 1.0f; }
    void applyAttribute(int index, float value, dispatch::DispatchType) override
    {
        applyHarmonicAttribute(index, value);
    }

    void prepareToPlay(double sampleRate, int samplesPerBlock) override;
    void startMonophonicVoice(const RunaEvent& e) override;
    void applyEffect(juce::AudioSampleBuffer& buffer, int startSample, int numSamples) override;

    juce::ValueTree saveToValueTree() const override;
    void loadFromValueTree(const juce::ValueTree& v) override;

private:
    Processor& getProcessor() override { return *this; }

    JUCE_DECLARE_NON_COPYABLE(HarmonicMonophonicFilter)
};

} // namespace runa
