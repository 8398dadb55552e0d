#pragma once

#include "core/threads/ReadWriteSpinLock.h"
#include "modules/convolution/MultithreadedConvolver.h"
#include "modules/core/NonRealtimeProcessor.h"
#include "modules/dsp/DelayLine.h"
#include "modules/dsp/SmoothedGainer.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <atomic>

namespace runa
{

class MultiChannelAudioBuffer;

/** The stereo convolution reverb shared by the convolution effect and node.

    The impulse comes from the owner's audio buffer; a reload resamples it,
    applies the damping envelope and the falling high cut and swaps in new
    convolvers, which the audio thread crossfades over 20 ms (squared gains).
    The wet signal enters the output at half level; switching the input
    processing fades the wet path over 60 ms.

    The audio thread tries swapLock once per block and never frees a
    convolver: retired ones go to the background thread's keep-alive list,
    which the background thread drains, or the message thread when the
    background thread is off. */
class ConvolutionEffectBase : public juce::AsyncUpdater, public NonRealtimeProcessor
{
public:
    enum class ReloadReason
    {
        ImpulseChanged,
        Damping,
        ImpulseLength,
        Latency,
        HiCut,
        FFTType
    };

    ConvolutionEffectBase();
    ~ConvolutionEffectBase() override;

    virtual MultiChannelAudioBuffer& getImpulseBufferBase() = 0;
    virtual const MultiChannelAudioBuffer& getImpulseBufferBase() const = 0;

    /** The reload; on the message thread, or the caller's without one. */
    void handleAsyncUpdate() override;

    void prepareBase(double newSampleRate, int samplesPerBlock);
    void resetBase();

    /** One or two channels in place. */
    void processBase(float* const* channels, int numChannels, int numSamples);

    void setProcessInput(bool shouldProcess);
    void triggerReload(ReloadReason reason);
    void nonRealtimeModeChanged(bool isNonRealtime) override;

    /** Moves the tails onto the background thread or back. */
    void setUseBackgroundThread(bool shouldUse);

    void setWetGain(float linearGain) noexcept;
    void setDryGain(float linearGain) noexcept;

    /** The level the impulse decays towards (1: none); the same value
        again reloads nothing. */
    void setDamping(float newDamping);

    /** The cutoff the impulse's high cut falls to (20000: none); the same
        value again reloads nothing. */
    void setHiCut(double newHiCut);

    /** Delays the wet signal, at most 4095 samples; the delay crossfades.
        The same value again changes nothing. */
    void setPredelay(float milliseconds);
    float getPredelay() const noexcept { return predelayMs.load(); }
    float getDamping() const noexcept { return damping; }

    /** Releases retired convolvers on the calling thread. */
    void releaseRetiredConvolvers();

    bool isReady() const noexcept { return ready; }
    /** Whether the old convolvers still fade out; any thread may ask. */
    bool isCrossfading() const noexcept { return crossfading.load(); }
    int getNumRetiredConvolvers() const noexcept { return backgroundThread.getNumKeptConvolvers(); }
    MultithreadedConvolver::BackgroundThread& getBackgroundThread() noexcept { return backgroundThread; }

protected:
    MultithreadedConvolver::Ptr createConvolver() const;

private:
    /** Drains the keep-alive list while the background thread is off. */
    struct RetiredConvolverTimer : public juce::Timer
    {
        explicit RetiredConvolverTimer(ConvolutionEffectBase& e) : parent(e) {}
        void timerCallback() override;

        ConvolutionEffectBase& parent;
    };

    void reloadImpulse();
    void applyPredelay();
    void processImpulse(juce::AudioSampleBuffer& impulse, int& length) const;
    void retire(MultithreadedConvolver::Ptr& c) noexcept;
    void waitForIdleBackgroundThread() const;
    void convolve(const float* const* input, int numChannels, int numSamples);

    MultithreadedConvolver::BackgroundThread backgroundThread;
    ReadWriteSpinLock swapLock;

    bool useBackgroundThread = false;
    bool nonRealtime = false;
    int fftType = 5;

    ScriptingDsp::SmoothedGainer wetGain, dryGain;
    DelayLine<4096> predelayLeft, predelayRight;
    std::atomic<float> predelayMs{0.0f};
    juce::AudioSampleBuffer wetBuffer, previousWetBuffer, rampedInput;

    float rampValue = 0.0f;
    float rampDelta = 0.0f;
    std::atomic<bool> isProcessing{false};

    bool fadeInInputOnNextBlock = false;
    bool wetFadeActive = false;
    bool wetFadeIn = false;
    bool processInput = true;
    int wetFadeCounter = 0;

    float dryGainValue = 0.0f;
    float wetGainValue = 1.0f;
    float damping = 1.0f;

    MultithreadedConvolver::Ptr convolverLeft, convolverRight, previousConvolverLeft, previousConvolverRight;

    // the audio thread changes the previous convolvers under the read side
    std::atomic<bool> crossfading{false};

    double hiCut = 20000.0;
    double sampleRate = 0.0;
    int blockSize = 0;
    bool ready = false;

    RetiredConvolverTimer retiredTimer{*this};

    JUCE_DECLARE_NON_COPYABLE(ConvolutionEffectBase)
};

} // namespace runa
