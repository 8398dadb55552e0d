#pragma once

#include "core/data/ComplexDataUIBase.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>

namespace runa
{

/** The shared data object through which filters publish their coefficients
    to displays. Each filter registers as a source; the object keeps the last
    coefficients of every source and announces changes on its update bus.
    It stores no state.
*/
class FilterDataObject : public ComplexDataUIBase, public ComplexDataUIUpdaterBase::EventListener
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<FilterDataObject>;

    /** Magnitude (linear) or phase (radians) at frequency / sample rate. */
    using CustomResponseFunction = double (*)(void* object, bool magnitude, double normalisedFrequency);

    /** One filter's description: a biquad normalised to a0 = 1, the number of
        stages the magnitude is raised to, and an optional custom response. */
    struct CoefficientData
    {
        juce::IIRCoefficients obj;
        int numStages = 0;
        CustomResponseFunction customFunction = nullptr;
        void* customObject = nullptr;
    };

    /** A coefficient source. Sources that are weavenet filter nodes are asked
        for their coefficients whenever a display value is delivered. */
    class Broadcaster
    {
    public:
        virtual ~Broadcaster();

    private:
        JUCE_DECLARE_WEAK_REFERENCEABLE(Broadcaster)
    };

    static constexpr int NumSourceSlots = 256;
    static constexpr int MaxSources = NumSourceSlots - 1;

    FilterDataObject();
    ~FilterDataObject() override;

    bool fromBase64String(const juce::String&) override { return true; }
    juce::String toBase64String() const override { return {}; }

    /** Registers source with default coefficients and posts the new count - 1
        as display value. False when data is not a filter data object or the
        source is registered already. */
    static bool addBroadcaster(Broadcaster* source, ComplexDataUIBase* data);

    /** Moves the last source into the gap; false when data is not a filter
        data object or the source is not registered. */
    static bool removeBroadcaster(Broadcaster* source, ComplexDataUIBase* data);

    /** Default data for an index at or past the count. */
    CoefficientData getCoefficients(int index) const;
    CoefficientData getCoefficientsForBroadcaster(Broadcaster* source) const;
    int getNumCoefficients() const;

    /** The source in an entry of the table (0 .. NumSourceSlots - 1), or
        null. Unlocked: the caller holds the data lock. */
    Broadcaster* getBroadcaster(int index) const noexcept;

    /** Sources write their sample rate when they are prepared with a new one. */
    void setSampleRate(double newSampleRate) noexcept { sampleRate.store(newSampleRate); }
    double getSampleRate() const noexcept { return sampleRate.load(); }

    void onComplexDataEvent(ComplexDataUIUpdaterBase::EventType t, juce::var v) override;

private:
    struct Entry
    {
        juce::WeakReference<Broadcaster> source;
        CoefficientData data;
    };

    int indexOf(Broadcaster* source) const;

    // with a reader slot of the data lock taken
    void refreshCachedCoefficients();

    std::atomic<double> sampleRate{-1.0};
    std::array<Entry, NumSourceSlots> entries;
    int numUsed = 0;

    // The table changes under the data lock's write side; the cached
    // coefficients are also refreshed by readers and guard themselves.
    mutable juce::SpinLock coefficientLock;

    JUCE_DECLARE_WEAK_REFERENCEABLE(FilterDataObject)
    JUCE_DECLARE_NON_COPYABLE(FilterDataObject)
};

} // namespace runa
