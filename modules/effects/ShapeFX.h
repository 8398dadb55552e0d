#pragma once

#include "core/util/RelaxedAtomic.h"
#include "modules/data/LookupTableProcessor.h"
#include "modules/dsp/DelayLine.h"
#include "modules/dsp/OnePoleSmoother.h"
#include "modules/dsp/SimpleCompressor.h"
#include "modules/effects/MasterEffectProcessor.h"
#include "ui/data/WaveformComponent.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <memory>

namespace runa
{

/** "ShapeFX": a stereo waveshaper. Input high- and low-pass, input gain and
    bias, an optional look-ahead limiter, one shape function of a fixed
    table (oversampled up to 16 times), bit reduction, a DC filter, gain
    compensation measured from the shape and a dry/wet mix whose dry path
    is delayed by the oversampler's latency.
    All five oversamplers are built at construction and prepared with the
    effect, so a new factor only exchanges the active one under the spin
    lock the shaping stage holds: no thread allocates for it. */
class ShapeFX : public MasterEffectProcessor, public LookupTableProcessor, public WaveformComponent::Broadcaster
{
public:
    enum Parameters
    {
        BiasLeft = 0,
        BiasRight,
        HighPass,
        LowPass,
        Mode,
        Oversampling,
        Gain,
        Reduce,
        Autogain,
        LimitInput,
        Drive,
        Mix,
        BypassFilters,
        numParameters
    };

    enum ShapeModes
    {
        LinearMode = 1,
        AtanMode = 2,
        TanhMode = 3,
        SinMode = 4,
        AsinhMode = 5,
        SaturateMode = 6,
        SquareMode = 7,
        SquareRootMode = 8,
        CurveMode = 32,
        numModes = 34
    };

    /** The largest stage count of the oversampler (16 times). */
    static constexpr int MaxOversamplingStages = 4;
    static constexpr int DisplaySize = 512;

    /** The stateless shape functions. */
    struct ShapeFunctions
    {
        static float Linear(float x) noexcept { return x; }
        static float Atan(float x) noexcept { return std::atan(x); }
        static float Tanh(float x) noexcept { return std::tanh(x); }
        static float Sin(float x) noexcept { return std::sin(x); }
        static float Asinh(float x) noexcept { return std::asinh(x); }
        static float Square(float x) noexcept { return juce::jlimit(-1.0f, 1.0f, sign(x) * x * x); }
        static float SquareRoot(float x) noexcept { return sign(x) * std::sqrt(std::abs(x)); }
        static float TanCos(float x) noexcept { return std::atan(2.0f * x) * std::cos(x * 0.5f); }
        static float Chebichev1(float x) noexcept
        {
            const float y = x * 0.25f;
            return 4.0f * y * y * y - 3.0f * y;
        }
        static float Chebichev2(float x) noexcept
        {
            const float x2 = x * x;
            return x * (16.0f * x2 * x2 - 20.0f * x2 + 5.0f);
        }
        static float Chebichev3(float x) noexcept
        {
            const float x2 = x * x;
            return x * (((64.0f * x2 - 112.0f) * x2 + 56.0f) * x2 - 7.0f);
        }

        static float sign(float x) noexcept { return x > 0.0f ? 1.0f : (x < 0.0f ? -1.0f : 0.0f); }
    };

    /** One entry of a shape table. */
    class ShaperBase
    {
    public:
        virtual ~ShaperBase() = default;

        /** Shapes both channels in place. */
        virtual void processBlock(float* left, float* right, int numSamples);
        virtual float getSingleValue(float x) = 0;
    };

    /** One shape function over every sample. */
    class FuncShaper : public ShaperBase
    {
    public:
        using Function = float (*)(float);
        explicit FuncShaper(Function f) : function(f) {}

        void processBlock(float* left, float* right, int numSamples) override;
        float getSingleValue(float x) override { return function(x); }

    private:
        Function function;
    };

    /** (1 + k) x / (1 + k |x|). */
    class InternalSaturator : public ShaperBase
    {
    public:
        void setAmount(float c) noexcept;
        float getAmount() const noexcept { return amount; }
        float getFactor() const noexcept { return factor; }

        void processBlock(float* left, float* right, int numSamples) override;
        float getSingleValue(float x) override;

    private:
        RelaxedAtomic<float> amount{0.0f}, factor{0.0f};
    };

    /** sign(x) T(|x|) through the 512 values of a curve table. */
    class TableShaper : public ShaperBase
    {
    public:
        explicit TableShaper(ShapeFX& owner) : parent(owner) {}
        float getSingleValue(float x) override;

    private:
        ShapeFX& parent;
    };

    /** Refreshes the display curve when the curve table changes. */
    class TableUpdater : public Table::Listener
    {
    public:
        explicit TableUpdater(ShapeFX& owner) : parent(owner) {}
        void pointsChanged(int) override { parent.updateDisplayCurve(); }

    private:
        ShapeFX& parent;
    };

    ShapeFX(MainController* mc, const juce::String& id);
    ~ShapeFX() override;

    static juce::Identifier getClassType() { return "ShapeFX"; }
    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Shape FX"; }
    juce::String getDescription() const override { return "A general purpose waveshaper effect. "; }

    bool hasTail() const override { return false; }

    float getAttribute(int index) const override;
    float getDefaultAttribute(int index) const override;
    void applyAttribute(int index, float value, dispatch::DispatchType n) override;

    void prepareToPlay(double sampleRate, int samplesPerBlock) override;
    void applyEffect(juce::AudioSampleBuffer& buffer, int startSample, int numSamples) override;

    juce::ValueTree saveToValueTree() const override;
    void loadFromValueTree(const juce::ValueTree& v) override;

    void getWaveformTableValues(int tableIndex, const float*& values, int& numValues, float& normalise) override;

    //==========================================================================
    /** The curve table's lookup values (512). */
    const float* getCurveData() const;
    const juce::StringArray& getShapeNames() const noexcept { return shapeNames; }
    ShaperBase* getShaper(int mode) const;
    float getAutogainFactor() const noexcept { return autogainFactor; }
    InternalSaturator& getSaturator() noexcept { return *saturator; }
    /** The latency of the active oversampler in whole samples. */
    int getOversamplingLatency() const noexcept { return latency; }
    int getNumOversamplingStages() const noexcept { return activeStages; }

    /** The number of two-times stages of a factor: the nearest integer to
        log2(factor), at least 0 (a factor below 1 is 1) and at most 4. */
    static int getStagesForFactor(float factor) noexcept;

    /** Fills the display curve with the current shape and marks it changed. */
    void updateDisplayCurve();

private:
    using Biquad = juce::dsp::IIR::Filter<float>;

    /** A left and right biquad and the lock their coefficients change under. */
    struct FilterPair
    {
        FilterPair();
        void setCoefficients(const std::array<float, 6>& c);
        void process(float* left, float* right, int numSamples);
        void reset();

        Biquad filters[2];
        juce::SpinLock lock;
    };

    void updateFilters();
    /** The saturator from the gain in Mode 6, then the autogain factor and
        the smoother targets. */
    void updateAutogain();
    void setOversamplingStages(int stages);
    void processChunk(juce::AudioSampleBuffer& buffer, int startSample, int numSamples);
    void applyBitReduction(float* left, float* right, int numSamples, float reduce);

    std::array<std::unique_ptr<ShaperBase>, numModes> shapers;
    juce::StringArray shapeNames;
    InternalSaturator* saturator = nullptr;

    RelaxedAtomic<float> biasLeft{0.0f}, biasRight{0.0f}, highPass{20.0f}, lowPass{20000.0f};
    RelaxedAtomic<int> mode{LinearMode};
    RelaxedAtomic<float> oversampling{1.0f}, gain{1.0f}, reduce{0.0f}, drive{0.0f}, mix{1.0f};
    RelaxedAtomic<bool> autogain{true}, limitInput{true}, bypassFilters{false};

    // targets the audio thread takes over at the next block
    RelaxedAtomic<float> autogainFactor{1.0f}, gainTarget{1.0f};
    RelaxedAtomic<bool> resetReductionRamp{false};

    FilterPair highPassPair, lowPassPair, dcPair;
    SimpleLimiter limiter;
    OnePoleSmoother gainSmoother, autogainSmoother;
    juce::SmoothedValue<float> wetLeft, dryLeft, wetRight, dryRight, reductionRamp;

    juce::AudioSampleBuffer dryBuffer;
    FadingDelayLine<1024> dryDelay[2];

    juce::SpinLock oversamplerLock;
    std::array<std::unique_ptr<juce::dsp::Oversampling<float>>, MaxOversamplingStages + 1> oversamplers;
    RelaxedAtomic<int> activeStages{0};
    RelaxedAtomic<int> latency{0};

    std::array<float, DisplaySize> displayCurve{}, displayScratch{};
    RelaxedAtomic<float> displayNormalise{1.0f};
    std::unique_ptr<TableUpdater> tableUpdater;

    JUCE_DECLARE_NON_COPYABLE(ShapeFX)
};

} // namespace runa
