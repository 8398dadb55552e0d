#pragma once

#include "ui/data/SimpleRingBuffer.h"
#include "weavenet/templates/AnalyserDataProvider.h"

#include <atomic>
#include <memory>

namespace juce
{
namespace dsp
{
class FFT;
}
} // namespace juce

namespace weavenet
{
namespace analyse
{
namespace Helpers
{

/** The spectrum analyser's ring-buffer properties. The ring holds one
    channel of (1 + overlap) x N samples; each refresh turns the first N
    samples of the read buffer into the smoothed magnitude spectrum, which
    createPath draws on a log frequency axis. Message thread only, except
    validateInt. */
struct FFT : public runa::SimpleRingBuffer::PropertyObject
{
    static constexpr int PropertyIndex = 3001;

    explicit FFT(runa::SimpleRingBuffer::WriterBase* w = nullptr);
    ~FFT() override;

    int getClassIndex() const override { return PropertyIndex; }
    runa::RingBufferComponentBase* createComponent() override;

    /** "BufferLength" keeps an FFT size of 1024..32768 times (1 + overlap);
        always one channel. */
    bool validateInt(const juce::Identifier& id, int& value) const override;

    /** Sizes the ring for the stored "BufferLength" (8192 when absent). */
    void initialiseRingBuffer(runa::SimpleRingBuffer* b) override;

    juce::var getProperty(const juce::Identifier& id) const override;
    void setProperty(const juce::Identifier& id, const juce::var& newValue) override;

    void transformReadBuffer(juce::AudioSampleBuffer& b) override;

    /** The spectrum as a closed area over targetBounds; the other arguments
        are not used. */
    juce::Path createPath(juce::Range<int> sampleRange, juce::Range<float> valueRange,
                          juce::Rectangle<float> targetBounds, double startValue) const override;

    /** The FFT size of a read buffer of that length. */
    int getNumBins(int readLength) const noexcept;

    int windowType = 4;
    bool useLogarithmicFreqAxis = true;
    bool useDecibelScale = true;
    float dbMin = -100.0f;
    float dbMax = 0.0f;
    float yGamma = 1.0f;
    float decay = 0.7f;
    /** Read by validateInt on whichever thread resizes the ring. */
    std::atomic<float> overlap{0.0f};
    int fftSize = 0;
    juce::AudioSampleBuffer windowBuffer;
    juce::AudioSampleBuffer spectrum;
    bool usePeakDecay = false;

private:
    void resizeRing();
    void sendRepaintMessage();
    void fillWindowTable();

    std::unique_ptr<juce::dsp::FFT> fftEngine;
    juce::AudioSampleBuffer work;
};

/** Waveform properties: one or two channels drawn as lines, or as a
    min/max outline when many samples fall on one point. */
struct Oscilloscope : public runa::SimpleRingBuffer::PropertyObject
{
    static constexpr int PropertyIndex = 3002;

    explicit Oscilloscope(runa::SimpleRingBuffer::WriterBase* w = nullptr);

    int getClassIndex() const override { return PropertyIndex; }
    runa::RingBufferComponentBase* createComponent() override;

    /** "BufferLength" 128..65536, "NumChannels" 1..2. */
    bool validateInt(const juce::Identifier& id, int& value) const override;

    void initialiseRingBuffer(runa::SimpleRingBuffer* b) override;

    /** Channel 0 in the upper and channel 1 in the lower half of
        targetBounds, or channel 0 alone over all of it. */
    juce::Path createPath(juce::Range<int> sampleRange, juce::Range<float> valueRange,
                          juce::Rectangle<float> targetBounds, double startValue) const override;

private:
    juce::Path createChannelPath(int channel, juce::Rectangle<float> area) const;
};

/** Stereo-field properties: always two channels; the display draws the dots. */
struct GonioMeter : public runa::SimpleRingBuffer::PropertyObject
{
    static constexpr int PropertyIndex = 3003;

    explicit GonioMeter(runa::SimpleRingBuffer::WriterBase* w = nullptr);

    int getClassIndex() const override { return PropertyIndex; }
    runa::RingBufferComponentBase* createComponent() override;

    /** "BufferLength" 512..32768, "NumChannels" always 2. */
    bool validateInt(const juce::Identifier& id, int& value) const override;
};

} // namespace Helpers
} // namespace analyse
} // namespace weavenet
