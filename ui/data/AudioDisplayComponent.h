#pragma once

#include "ui/data/RunaAudioThumbnail.h"

namespace runa
{

/** The base of the waveform editors: a thumbnail as preview with sample areas over it. An area is a range of
    samples shown as a tinted box with two draggable edges; a drag changes the range on release and tells the
    listeners. Subclasses create the areas and map them to their data. */
class AudioDisplayComponent : public juce::Component, public juce::SettableTooltipClient
{
public:
    struct DefaultLookAndFeel : public juce::LookAndFeel_V3, public RunaAudioThumbnail::LookAndFeelMethods
    {
    };

    struct Listener
    {
        virtual ~Listener() = default;

        /** changedArea is the index of the area whose edge was dragged, or -1. */
        virtual void rangeChanged(AudioDisplayComponent* display, int changedArea) = 0;
    };

    /** A range of samples with a left and a right edge. Types: 0 playback, 1 sample start, 2 loop,
        3 crossfade (drawn as a curve). */
    class SampleArea : public juce::Component
    {
    public:
        static constexpr int edgeWidth = 8;
        static constexpr int minimumWidth = 16;

        class AreaEdge;

        /** A look that draws the edges of sample areas itself. JUCE's
            resizer-bar hook is not told which edge it draws, so an edge asks
            the look of its area for this interface first. */
        struct EdgeLookAndFeelMethods
        {
            virtual ~EdgeLookAndFeelMethods();

            /** False leaves the edge to the framework's drawing. */
            virtual bool drawSampleAreaEdge(juce::Graphics& g, AreaEdge& edge, bool isLeftEdge, bool isMouseOver,
                                            bool isDragging) = 0;
        };

        class AreaEdge : public juce::ResizableEdgeComponent, public juce::SettableTooltipClient
        {
        public:
            AreaEdge(juce::Component* area, Edge edge)
                : juce::ResizableEdgeComponent(area, nullptr, edge), leftEdge(edge == Edge::leftEdge)
            {
            }

            void paint(juce::Graphics& g) override;

        private:
            const bool leftEdge;
        };

        SampleArea(int areaType, AudioDisplayComponent* parentDisplay);
        ~SampleArea() override;

        static juce::Colour getAreaColour(int areaType);

        int getAreaType() const noexcept { return areaType; }
        juce::Range<int> getSampleRange() const noexcept { return sampleRange; }
        void setSampleRange(juce::Range<int> r);

        bool isAreaEnabled() const noexcept { return areaEnabled; }
        void setAreaEnabled(bool shouldBeEnabled);
        void toggleEnabled() { setAreaEnabled(!areaEnabled); }

        void setReversed(bool shouldBeReversed);
        void setGamma(float newGamma);
        float getGamma() const noexcept { return gamma; }

        /** Sample ranges the left and the right edge may be in; two empty ranges lift the limit. */
        void setAllowedPixelRanges(juce::Range<int> startRange, juce::Range<int> endRange);

        int getXForSample(int sample, bool relativeToAudioDisplay) const;
        int getSampleForX(int x, bool relativeToAudioDisplay) const;

        AreaEdge& getEdge(bool left) noexcept { return left ? *leftEdge : *rightEdge; }
        bool isLeftEdgeClicked() const noexcept { return leftEdgeClicked; }

        void mouseDown(const juce::MouseEvent& e) override;
        void mouseDrag(const juce::MouseEvent& e) override;
        void mouseUp(const juce::MouseEvent& e) override;
        void resized() override;
        void paint(juce::Graphics& g) override;

    private:
        class EdgeLookAndFeel : public juce::LookAndFeel_V3
        {
        public:
            explicit EdgeLookAndFeel(SampleArea& a) : area(a) {}
            void drawStretchableLayoutResizerBar(juce::Graphics& g, int w, int h, bool isVerticalBar, bool isMouseOver,
                                                 bool isMouseDragging) override;

        private:
            SampleArea& area;
        };

        void checkBounds();

        bool leftEdgeClicked = false;
        std::unique_ptr<AreaEdge> leftEdge, rightEdge;
        float gamma = 1.0f;
        bool reversed = false;
        bool useConstraint = false;
        bool areaEnabled = false;
        int previousWidth = 0;
        std::unique_ptr<EdgeLookAndFeel> edgeLookAndFeel;
        AudioDisplayComponent* parentDisplay;
        const int areaType;
        juce::Range<int> sampleRange;
        juce::Range<int> startConstraint, endConstraint;

        JUCE_DECLARE_NON_COPYABLE(SampleArea)
    };

    AudioDisplayComponent();
    ~AudioDisplayComponent() override;

    /** Recomputes the areas' sample ranges from the data. */
    virtual void updateRanges(SampleArea* areaToSkip) = 0;
    virtual double getSampleRate() const = 0;
    virtual float getNormalisationFactor() const { return 1.0f; }

    RunaAudioThumbnail& getThumbnail() noexcept { return *preview; }
    SampleArea* getSampleArea(int index) const noexcept { return areas[index]; }
    int getNumAreas() const noexcept { return areas.size(); }
    int getTotalSampleAmount() const;

    /** x of the sample in the display: round(width x min(sample / (total - 1), 1)). */
    int getXForSampleInDisplay(int sample) const;

    void setCurrentArea(SampleArea* a) noexcept { currentArea = a; }
    void setInterfaceMode(int mode) noexcept { interfaceMode = mode; }
    float getHoverSample() const noexcept { return hoverSample; }
    double getPlaybackPosition() const noexcept { return playbackPosition; }

    void addAreaListener(Listener* l);
    void removeAreaListener(Listener* l);

    /** Repaints on the message thread; callable from any thread. */
    void setPlaybackPosition(double normalised);

    /** Puts every area but the one to skip on its range; area 0 sets the preview's enabled range. */
    void refreshSampleAreaBounds(SampleArea* areaToSkip = nullptr);
    void sendAreaChangeMessage();

    void resized() override;
    void mouseMove(const juce::MouseEvent& e) override;
    void paintOverChildren(juce::Graphics& g) override;

protected:
    /** Adds an area (disabled) as a child; the display owns it. */
    SampleArea* addArea(int areaType);

private:
    std::unique_ptr<DefaultLookAndFeel> defaultLookAndFeel;
    juce::OwnedArray<SampleArea> areas;
    juce::AudioFormatManager formatManager;
    std::unique_ptr<RunaAudioThumbnail> preview;
    int interfaceMode = 0;
    float hoverSample = 0.0f;
    std::atomic<double> playbackPosition{0.0};
    SampleArea* currentArea = nullptr;
    juce::Array<Listener*> listeners;

    JUCE_DECLARE_WEAK_REFERENCEABLE(AudioDisplayComponent)
    JUCE_DECLARE_NON_COPYABLE(AudioDisplayComponent)
};

} // namespace runa
