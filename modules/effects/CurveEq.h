#pragma once

#include "core/broadcasters/LambdaBroadcaster.h"
#include "core/threads/ReadWriteSpinLock.h"
#include "modules/data/ProcessorWithStaticExternalData.h"
#include "modules/dsp/StaticBiquadSubType.h"
#include "modules/effects/MasterEffectProcessor.h"

#include <memory>
#include <vector>

namespace runa
{

/** A parametric equaliser with a variable number of biquad bands run in
    series, in list order.

    Each band has five attributes at band x BandOffset + parameter. The
    processed signal feeds a display buffer with FFT display properties, and
    band changes are announced through the eq broadcaster ("BandAdded",
    "BandRemoved", "BandSelected", "FFTEnabled").
*/
class CurveEq : public MasterEffectProcessor, public ProcessorWithStaticExternalData
{
public:
    enum BandParameter
    {
        Gain = 0,
        Freq,
        Q,
        Enabled,
        Type,
        BandOffset
    };

    /** The band types: the biquad's sub-modes. */
    enum FilterType
    {
        LowPass = 0,
        HighPass,
        LowShelf,
        HighShelf,
        Peak,
        ResoLow,
        numFilterTypes
    };

    /** One band: a two-channel biquad and its switch. Its values may be set
        from any thread; the audio thread hands them to the filter before it
        processes the band. */
    struct Band
    {
        Band();

        void setFrequency(double f) noexcept;
        void setGain(double g) noexcept;
        void setQ(double newQ) noexcept;
        void setType(int t) noexcept;

        double getFrequency() const noexcept { return frequency.load(); }
        double getGain() const noexcept { return gain.load(); }
        double getQ() const noexcept { return q.load(); }
        int getType() const noexcept { return type.load(); }

        /** The curve of the values set, at the sample rate. */
        juce::IIRCoefficients getCoefficients(double sampleRate) const noexcept;

        /** Passes changed values to the filter (the thread that processes). */
        void applyChanges() noexcept;

        MultiChannelFilter<StaticBiquadSubType> filter;
        std::atomic<bool> enabled{true};

    private:
        std::atomic<double> frequency{1000.0};
        std::atomic<double> gain{1.0};
        std::atomic<double> q{1.0};
        std::atomic<int> type{LowPass};
        std::atomic<bool> changed{false};
    };

    /** The property index of the FFT display properties. */
    static constexpr int FFTPropertyIndex = 3001;

    /** Ramp time of the band filters in seconds. */
    static constexpr double SmoothingTime = 0.28;

    using EqBroadcaster = LambdaBroadcaster<juce::String, juce::var>;

    CurveEq(MainController* mc, const juce::String& id);
    ~CurveEq() override;

    static juce::Identifier getClassType() { return "CurveEq"; }

    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Parametriq EQ"; }
    juce::String getDescription() const override { return "A parametric EQ with a variable amount of filter bands."; }

    /** The band's value at band x 5 + parameter; 0 outside the bands. */
    float getAttribute(int index) const override;

    /** Changes nothing outside the bands. */
    void applyAttribute(int index, float value, dispatch::DispatchType n) override;

    /** 5 x the number of bands. */
    int getNumParameters() const override;

    bool hasTail() const override { return false; }
    bool canSuspendOnSilence() const override { return true; }

    void prepareToPlay(double sampleRate, int samplesPerBlock) override;

    void applyEffect(juce::AudioSampleBuffer& buffer, int startSample, int numSamples) override;

    /** Adds "NumFilters", one "Band<index>" per attribute and "FFTEnabled". */
    juce::ValueTree saveToValueTree() const override;

    /** Rebuilds the band list from "NumFilters" and applies the band keys. */
    void loadFromValueTree(const juce::ValueTree& v) override;

    //==========================================================================

    /** A "Peak" band at the frequency with the linear gain, inserted at
        index (-1 or past the end: appended). */
    void addFilterBand(double frequency, double gain, int insertIndex = -1);

    /** Removes the band at index; an index outside the list removes nothing
        but is still announced. */
    void removeFilterBand(int index);

    int getNumFilterBands() const;

    /** The band at index for editors that draw the curve (null outside the
        list). The list may change: hold getBandLock()'s read side. */
    Band* getFilterBand(int index) const;

    /** The curve of the band at index at the current sample rate (default
        coefficients outside the list). */
    juce::IIRCoefficients getCoefficients(int index) const;

    double getCurrentSampleRate() const noexcept { return currentSampleRate.load(); }

    ReadWriteSpinLock& getBandLock() noexcept { return bandLock; }

    EqBroadcaster& getEqBroadcaster() noexcept { return eqBroadcaster; }

    SimpleRingBuffer* getFFTBuffer() const { return getDisplayBufferUnchecked(0); }

    /** The gain stored for a value in decibels: 0 at -100 dB and below. */
    static double decibelsToGain(double dB) noexcept;

    /** The decibels reported for a stored gain, at least -100. */
    static double gainToDecibels(double gain) noexcept;

private:
    using BandList = std::vector<std::unique_ptr<Band>>;

    std::unique_ptr<Band> createBand() const;

    void refreshNumAttributes();

    mutable ReadWriteSpinLock bandLock;
    BandList bands;

    std::atomic<double> currentSampleRate{0.0};
    EqBroadcaster eqBroadcaster;

    JUCE_DECLARE_NON_COPYABLE(CurveEq)
};

} // namespace runa
