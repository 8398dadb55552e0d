#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_graphics/juce_graphics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "core/broadcasters/LambdaBroadcaster.h"
#include "ui/data/Spectrum2D.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace runa
{

/** The waveform view of one or two channels of audio: a filled outline (or bars) with an enabled middle
    section and disabled margins. Long audio is reduced on a "Thumbnail Generator" thread, short audio on the
    caller's thread. With a spectrum alpha above 0 a spectrogram of the audio is drawn beneath. Mouse clicks
    pass through to the parent. */
class RunaAudioThumbnail : public juce::Component, public juce::AsyncUpdater, public Spectrum2D::Holder
{
public:
    /** The height of createImage()'s pictures. */
    static constexpr int previewHeight = 150;

    enum ColourIds
    {
        backgroundColour = 0,
        outlineColour = 1,
        fillColour = 2
    };

    struct RenderOptions
    {
        int displayMode = 0;
        float manualDownSampleFactor = -1.0f;
        int multithreadThreshold = 44100;
        bool drawHorizontalLines = false;
        bool scaleVertically = false;
        float displayGain = 1.0f;
        bool useRectList = false;
        int forceSymmetry = 0;
        bool dynamicOptions = false;

        bool operator==(const RenderOptions& o) const noexcept;
        bool operator!=(const RenderOptions& o) const noexcept { return !(*this == o); }
    };

    /** Drawing operations a waveform display asks its look for. */
    struct LookAndFeelMethods
    {
        virtual ~LookAndFeelMethods() = default;

        virtual void drawThumbnailBackground(juce::Graphics& g, RunaAudioThumbnail& th, bool areaIsEnabled,
                                             juce::Rectangle<int> area);
        virtual void drawThumbnailPath(juce::Graphics& g, RunaAudioThumbnail& th, bool areaIsEnabled,
                                       const juce::Path& path);
        virtual void drawThumbnailRectList(juce::Graphics& g, RunaAudioThumbnail& th, bool areaIsEnabled,
                                           const juce::RectangleList<int>& rects);
        virtual void drawThumbnailText(juce::Graphics& g, RunaAudioThumbnail& th, const juce::String& text,
                                       juce::Rectangle<float> area);

        /** Marks a range of the sample on the waveform; index 0 is the playback area, 1 the sample-start
            range, 2 the loop range and 3 the crossfade range. The area may be changed while drawing. */
        virtual void drawThumbnailRange(juce::Graphics& g, juce::Component& display, juce::Rectangle<float> area,
                                        int rangeIndex, juce::Colour rangeColour, bool enabled);

        /** A 10 px wide strip (5 px at x 0) and a line at the playback position. */
        virtual void drawThumbnailRuler(juce::Graphics& g, RunaAudioThumbnail& th, int xPosition);

        virtual RenderOptions getThumbnailRenderOptions(RunaAudioThumbnail& th, const RenderOptions& defaultOptions);
    };

    struct DefaultLookAndFeel : public juce::LookAndFeel_V3, public LookAndFeelMethods
    {
    };

    RunaAudioThumbnail();
    ~RunaAudioThumbnail() override;

    // Feeding audio ------------------------------------------------------------------------------------------

    /** Takes script float buffers (right empty for mono) and rebuilds. An empty left value while the
        thumbnail is already empty does nothing. */
    void setBuffer(juce::var left, juce::var right, bool forceSynchronous = false);
    void setBuffer(double newSampleRate, juce::var left, juce::var right, bool forceSynchronous = false);

    /** Takes ownership of the reader; the next pass reads it. Null clears. -1: the reader's own length. */
    void setReader(juce::AudioFormatReader* reader, juce::int64 actualNumSamples = -1);

    /** Empties the data; nothing is painted until the next pass. */
    void clear();

    void fillAudioSampleBuffer(juce::AudioSampleBuffer& b);

    /** Two channels of the range clipped to the data (mono repeated); empty without data. */
    juce::AudioSampleBuffer getBufferCopy(juce::Range<int> samples) const;

    /** Audio the loading thread read from a reader, as (left, right). */
    LambdaBroadcaster<juce::var, juce::var>& getAudioDataBroadcaster() noexcept { return audioDataBroadcaster; }

    // Display settings ---------------------------------------------------------------------------------------

    void setDisplayMode(int newMode);
    void setDisplayGain(float gain, juce::NotificationType n = juce::sendNotificationAsync);

    /** Samples per point multiplier: -1 automatic, else limited to 1..10 (non-finite counts as 0). */
    void setManualDownSampleFactor(float f);
    void setDrawHorizontalLines(bool shouldDraw);
    void setScaleVertically(bool shouldScale) { renderOptions.scaleVertically = shouldScale; }
    bool isScaleVertically() const noexcept { return renderOptions.scaleVertically; }
    void setSpectrumAndWaveformAlpha(float waveform, float spectrum);

    /** Pixels left of leftPixel and from rightPixel on draw as disabled. */
    void setRange(int leftPixel, int rightPixel);
    void setRebuildOnResize(bool shouldRebuild) { rebuildOnResize = shouldRebuild; }

    // Queries ------------------------------------------------------------------------------------------------

    const RenderOptions& getRenderOptions() const noexcept { return renderOptions; }
    float getWaveformAlpha() const noexcept { return waveformAlpha; }

    Spectrum2D::Parameters::Ptr getParameters() const override { return spectrumParameters; }
    double getTotalLength() const noexcept { return lengthInSeconds; }
    bool isEmpty() const;

    /** The zero crossing of the left channel nearest to the sample. */
    int getNextZero(int sample) const;

    /** The waveform of the buffer's first channel (and second, in the lower half, when present) as a picture
        of width by 150 with the quarter lines drawn. A width below 1 gives a null image. */
    static juce::Image createImage(const juce::AudioSampleBuffer& buffer, int width);

    /** A copy of the built outline of a channel. */
    juce::Path getWaveform(bool left) const;

    // Component ----------------------------------------------------------------------------------------------

    void paint(juce::Graphics& g) override;
    void resized() override;
    void lookAndFeelChanged() override;
    void handleAsyncUpdate() override;

private:
    class LoadingThread : public juce::Thread
    {
    public:
        explicit LoadingThread(RunaAudioThumbnail& p) : juce::Thread("Thumbnail Generator"), parent(p) {}
        void run() override;

    private:
        RunaAudioThumbnail& parent;
    };

    struct Channel
    {
        const float* data = nullptr;
        int count = 0;
    };

    void rebuildPaths(bool synchronous = false);
    void loadingPass(const std::function<bool()>& shouldExit);
    static juce::Path buildCurve(Channel c, float width, bool isLeft, juce::AudioSampleBuffer& bins,
                                 RenderOptions& options, const std::function<bool()>& shouldExit);
    void drawSection(juce::Graphics& g, bool enabled);
    void addBinData(juce::Graphics& g, LookAndFeelMethods& laf, bool enabled, juce::Rectangle<int> box, int channel);
    void updatePassBounds();
    void setOption(const std::function<void(RenderOptions&)>& change);

    std::unique_ptr<DefaultLookAndFeel> defaultLookAndFeel;

    float waveformAlpha = 1.0f;
    std::atomic<float> spectrumAlpha{0.0f};
    Spectrum2D::Parameters::Ptr spectrumParameters = new Spectrum2D::Parameters();
    std::atomic<bool> spectrumDirty{true};
    juce::Image spectrumImage; // time along its vertical axis
    RenderOptions renderOptions;
    bool optionsFetched = false;

    LambdaBroadcaster<juce::var, juce::var> audioDataBroadcaster;
    juce::AudioSampleBuffer binBuffer;

    double sampleRate = 44100.0;
    bool rebuildOnResize = true;
    std::atomic<bool> repaintOnUpdate{false}, rebuildOnUpdate{false};

    mutable juce::CriticalSection lock;
    std::mutex passMutex; // one pass at a time

    std::unique_ptr<juce::AudioFormatReader> currentReader;
    juce::var leftBuffer, rightBuffer;
    std::atomic<bool> isLoading{true};
    juce::Path leftWaveform, rightWaveform;
    int leftMargin = -1, rightMargin = -1;
    double lengthInSeconds = 0.0;

    // the size the pass fits its curves into, taken on the message thread
    juce::Rectangle<int> passBounds;
    float passScale = 1.0f;

    bool beingDeleted = false;
    LoadingThread loadingThread;

    JUCE_DECLARE_WEAK_REFERENCEABLE(RunaAudioThumbnail)
    JUCE_DECLARE_NON_COPYABLE(RunaAudioThumbnail)
};

} // namespace runa
