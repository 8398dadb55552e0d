#pragma once

#include "core/util/RelaxedAtomic.h"
#include "modules/data/ProcessorWithStaticExternalData.h"
#include "modules/dsp/FilterInstance.h"
#include "modules/effects/ShapeFX.h"
#include "modules/effects/VoiceEffectProcessor.h"
#include "ui/data/WaveformComponent.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <memory>
#include <vector>

namespace runa
{

/** "PolyshapeFX": a waveshaper per voice. Each voice's drive glides to the
    drive factor over 50 ms and is scaled per sample by the "Drive
    Modulation" chain; the shape runs at the voice rate or four times
    oversampled, and a one-pole 20 Hz high-pass removes the DC a bias or the
    asymmetrical curve leaves. At most 256 voices: the count given at
    construction is capped there, and voices beyond it are not processed. */
class PolyshapeFX : public VoiceEffectProcessor,
                    public ProcessorWithStaticExternalData,
                    public WaveformComponent::Broadcaster
{
public:
    enum Parameters
    {
        Drive = 0,
        Mode,
        Oversampling,
        Bias,
        numParameters
    };

    enum InternalChains
    {
        DriveModulation = 0,
        numInternalChains
    };

    enum ShapeModes
    {
        LinearMode = 1,
        AtanMode = 2,
        SinMode = 4,
        AsinhMode = 5,
        TanCosMode = 9,
        CurveMode = 32,
        AsymmetricalCurveMode = 33,
        numModes = 34
    };

    static constexpr int MaxVoices = 256;
    static constexpr int DisplaySize = 512;

    /** sign(x) T(min(|x| 512, 511)) through a 512-value table. */
    class PolytableShaper : public ShapeFX::ShaperBase
    {
    public:
        PolytableShaper(PolyshapeFX& owner, int tableIndex) : parent(owner), index(tableIndex) {}
        float getSingleValue(float x) override;

    private:
        PolyshapeFX& parent;
        int index;
    };

    /** 2 T((x + 1) 256) - 1: the table as a full bipolar transfer curve. */
    class PolytableAsymetricalShaper : public ShapeFX::ShaperBase
    {
    public:
        PolytableAsymetricalShaper(PolyshapeFX& owner, int tableIndex) : parent(owner), index(tableIndex) {}
        float getSingleValue(float x) override;

    private:
        PolyshapeFX& parent;
        int index;
    };

    /** Marks the display changed every 50 ms. */
    class PolyUpdater : public juce::Timer
    {
    public:
        explicit PolyUpdater(PolyshapeFX& owner) : parent(owner) { startTimer(50); }
        void timerCallback() override { parent.triggerTableUpdate(); }

    private:
        PolyshapeFX& parent;
    };

    /** Registered on both tables; the 50 ms tick refreshes the display. */
    class TableUpdater : public Table::Listener
    {
    public:
        void pointsChanged(int) override {}
    };

    PolyshapeFX(MainController* mc, const juce::String& id, int numVoices);
    ~PolyshapeFX() override;

    static juce::Identifier getClassType() { return "PolyshapeFX"; }
    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Polyshape FX"; }
    juce::String getDescription() const override { return "A polyphonic wave shaper."; }

    bool hasTail() const override { return false; }

    float getAttribute(int index) const override;
    float getDefaultAttribute(int index) const override;
    void applyAttribute(int index, float value, dispatch::DispatchType n) override;

    void prepareToPlay(double sampleRate, int samplesPerBlock) override;
    void startVoice(int voiceIndex, const RunaEvent& e) override;
    void applyEffect(int voiceIndex, juce::AudioSampleBuffer& buffer, int startSample, int numSamples) override;
    /** The voices do all the work; the summed buffer passes. */
    void renderBlock(juce::AudioSampleBuffer&, int, int) override {}

    juce::ValueTree saveToValueTree() const override;
    void loadFromValueTree(const juce::ValueTree& v) override;

    int getNumTables() const override { return 1; }
    void getWaveformTableValues(int tableIndex, const float*& values, int& numValues, float& normalise) override;

    //==========================================================================
    /** The voices that have a state of their own (at most 256). */
    int getNumProcessedVoices() const noexcept { return numProcessedVoices; }
    ShapeFX::ShaperBase* getShaper(int mode) const;
    const juce::StringArray& getShapeNames() const noexcept { return shapeNames; }
    /** The latency the four-times oversampler adds to a voice. */
    int getOversamplingLatency() const;
    const float* getTableData(int index) const;

private:
    struct Voice
    {
        juce::SmoothedValue<float> drive;
        std::unique_ptr<juce::dsp::Oversampling<float>> oversampler;
    };

    std::array<std::unique_ptr<ShapeFX::ShaperBase>, numModes> shapers;
    juce::StringArray shapeNames;

    RelaxedAtomic<float> driveFactor{1.0f}, bias{0.0f};
    RelaxedAtomic<int> mode{LinearMode};
    RelaxedAtomic<bool> oversampling{false};

    const int numProcessedVoices;
    std::vector<Voice> voices;
    // one per processed voice
    std::vector<FilterInstance> dcFilters;

    std::array<float, DisplaySize> displayCurve{}, displayScratch{};
    float displayGain = 1.0f;

    TableUpdater tableUpdater;
    std::unique_ptr<PolyUpdater> polyUpdater;

    JUCE_DECLARE_NON_COPYABLE(PolyshapeFX)
};

} // namespace runa
