#pragma once

#include "core/objects/ControlledObject.h"
#include "core/threads/PooledUIUpdater.h"
#include "ui/floating_tiles/PanelWithProcessorConnection.h"

#include <array>

namespace runa
{

class RoutableProcessor;

/** A level meter over the channel peaks that a module's routing matrix
    keeps: one bar, or one row of segments, per channel. */
class MatrixPeakMeter : public PanelWithProcessorConnection
{
public:
    enum MeterProperty
    {
        SegmentLedSizeKey = numConnectionProperties,
        UseSourceChannelsKey,
        ChannelIndexesKey,
        UpDecayTimeKey,
        DownDecayTimeKey,
        SkewFactorKey,
        PaddingSizeKey,
        ShowMaxPeakKey,
        numMeterProperties
    };

    enum ColourIds
    {
        backgroundColourId = 0,
        trackColourId = 1,
        peakColourId = 2,
        maxPeakColourId = 3
    };

    static constexpr int NumMaxChannels = 16;

    /** Ticks a held maximum stays before it drops. */
    static constexpr int HoldTicks = 40;

    /** The drawing; a look-and-feel may replace it. */
    struct LookAndFeelMethods
    {
        virtual ~LookAndFeelMethods() = default;

        /** maxPeaks is null when no maximum is shown. */
        virtual void drawMatrixPeakMeter(juce::Graphics& g, const float* peaks, const float* maxPeaks, int numChannels,
                                         bool isVertical, float segmentSize, float paddingSize, juce::Component* meter);
    };

    /** The meter: reads the matrix on the pooled clock. */
    class InternalComp : public juce::Component, public ControlledObject, public PooledUIUpdater::SimpleTimer
    {
    public:
        InternalComp(MainController* mc, Processor* routableModule);
        ~InternalComp() override;

        /** Takes the old channels' meter registrations back and registers the new ones. */
        void setChannelIndexes(const juce::Array<int>& indexes);

        /** One refresh of the peaks, as on a clock tick while showing. */
        void refreshPeaks();

        void timerCallback() override;
        void paint(juce::Graphics& g) override;

        float getPeak(int channel) const { return peaks[(size_t)channel]; }
        float getMaxPeak(int channel) const { return maxPeaks[(size_t)channel]; }
        int getNumShownChannels() const noexcept { return numChannels; }

        bool useSource = true;
        float skew = 1.0f, segmentSize = 0.0f, padding = 1.0f;
        bool showMaxPeak = false;

    private:
        RoutableProcessor* getRoutable() const;
        void registerChannels(bool add);

        juce::WeakReference<Processor> module;
        int numChannels = 0;
        std::array<float, NumMaxChannels> peaks{}, maxPeaks{};
        std::array<int, NumMaxChannels> holdCounters{};
        juce::Array<int> channelIndexes, registeredChannels;
        LookAndFeelMethods defaultLaf;
    };

    explicit MatrixPeakMeter(FloatingTile* parent);

    static juce::Identifier getPanelId() { return "MatrixPeakMeter"; }
    juce::Identifier getTypeId() const override { return getPanelId(); }

    juce::var toDynamicObject() const override;
    void fromDynamicObject(const juce::var& data) override;
    juce::var getDefaultProperty(int index) const override;
    int getNumDefaultableProperties() const override { return numMeterProperties; }
    juce::Identifier getDefaultablePropertyId(int index) const override;

    juce::Component* createContent(int index) override;
    void fillModuleIds(juce::StringArray& ids) override;

    /** 1 without a rate or a time, else exp(-2 pi 1000 / (t r)), with
        denormal, infinite and NaN results as 0. */
    static float getDecayCoefficient(double blocksPerSecond, float timeMs);

private:
    float segmentSize = 0.0f;
    float upDecayTime = 1.0f;
    float downDecayTime = 1.0f;
    bool useSourceChannels = false;
    float skewFactor = 1.0f;
    float paddingSize = 1.0f;
    float showMaxPeak = 1.0f;
    juce::Array<int> channelIndexes;
};

} // namespace runa
