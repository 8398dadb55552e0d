#pragma once

#include "ui/data/RingBufferComponentBase.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>

namespace runa
{

/** The ring-buffer rules of an attack-hold-decay-sustain-release envelope:
    nine values in one channel (attack ms, attack level dB, hold ms, decay ms,
    sustain dB, release ms, attack curve and two of the writer's own). A
    writer that is a Source has its values copied into the read buffer. */
class AhdsrRingBufferProperties : public SimpleRingBuffer::PropertyObject
{
public:
    static constexpr int PropertyIndex = 2002;
    static constexpr int NumValues = 9;

    /** The envelope side: its nine display values. */
    struct Source
    {
        virtual ~Source();
        virtual void getDisplayValues(float* nineValues) const = 0;

    protected:
        /** For an envelope's destructor: its property objects see it as gone
            before any of its parts goes. */
        void detachFromDisplays() { masterReference.clear(); }

    private:
        JUCE_DECLARE_WEAK_REFERENCEABLE(Source)
    };

    explicit AhdsrRingBufferProperties(SimpleRingBuffer::WriterBase* writer);

    int getClassIndex() const override { return PropertyIndex; }

    RingBufferComponentBase* createComponent() override;

    /** "BufferLength" is always 9 and "NumChannels" 1; true when the value differed. */
    bool validateInt(const juce::Identifier& id, int& value) const override;

    void transformReadBuffer(juce::AudioSampleBuffer& b) override;

    /** The envelope outline in local coordinates; empty unless the read
        buffer holds nine values. */
    juce::Path createPath(juce::Range<int> sampleRange, juce::Range<float> valueRange,
                          juce::Rectangle<float> targetBounds, double startValue) const override;

private:
    juce::WeakReference<Source> source;
};

/** Draws the envelope from the nine values of its ring buffer and a ball at
    the envelope's position (state index plus progress; -1 idle). Parameter
    changes rebuild the paths on the message thread; positions only repaint. */
class AhdsrGraph : public RingBufferComponentBase, public juce::Component
{
public:
    enum ColourIds
    {
        backgroundColour = 0,
        envelopeFillColour,
        envelopeLineColour, // and the ball
        outlineColour
    };

    struct LookAndFeelMethods
    {
        virtual ~LookAndFeelMethods();

        virtual void drawAhdsrBackground(juce::Graphics& g, AhdsrGraph& graph);
        virtual void drawAhdsrPath(juce::Graphics& g, AhdsrGraph& graph, const juce::Path& p, bool isActive);
        virtual void drawAhdsrBall(juce::Graphics& g, AhdsrGraph& graph, juce::Point<float> ballPoint);
    };

    struct DefaultLookAndFeel : public juce::LookAndFeel_V3,
                                public RingBufferComponentBase::LookAndFeelMethods,
                                public LookAndFeelMethods
    {
    };

    enum Region
    {
        AttackRegion,
        HoldRegion,
        DecayRegion,
        ReleaseRegion,
        NumRegions
    };

    AhdsrGraph();
    ~AhdsrGraph() override;

    /** Display values store the position and repaint; other events refresh. */
    void onComplexDataEvent(ComplexDataUIUpdaterBase::EventType t, juce::var v) override;

    void refresh() override;

    void setUseFlatDesign(bool shouldUseFlatDesign);
    bool isUsingFlatDesign() const noexcept { return flatDesign; }

    float getCurrentPosition() const noexcept { return position.load(); }

    const juce::Path& getEnvelopePath() const noexcept { return envelopePath; }
    const juce::Path& getRegionPath(Region r) const noexcept { return regions[static_cast<size_t>(r)]; }

    /** Where the ball is drawn for the current position, if anywhere. */
    bool getBallPosition(juce::Point<float>& p) const;

    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    void rebuildPaths();
    LookAndFeelMethods& getAhdsrLookAndFeel();

    juce::Path envelopePath;
    std::atomic<float> position{-1.0f};
    bool flatDesign = false;
    std::array<float, 7> values{};
    std::array<juce::Path, NumRegions> regions;
    LookAndFeelMethods fallback;

    JUCE_DECLARE_NON_COPYABLE(AhdsrGraph)
};

} // namespace runa
