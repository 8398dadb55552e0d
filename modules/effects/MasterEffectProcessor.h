#pragma once

#include "core/events/RunaEventBuffer.h"
#include "modules/effects/EffectProcessor.h"
#include "modules/routing/RoutableProcessor.h"

#include <atomic>

namespace runa
{

/** An effect over the whole summed output buffer of its sound generator,
    once per block.

    Its routing matrix picks the two input channels. A bypass change fades
    the wet signal against the dry one over a number of blocks (about
    100 ms) unless the main controller has switched ramps off; an effect
    that can suspend stops processing after 500 ms of silent output while
    its input stays silent.
*/
class MasterEffectProcessor : public EffectProcessor, public RoutableProcessor
{
public:
    enum SoftBypassState
    {
        Active = 0,
        Fading = 1,
        Bypassed = 2
    };

    MasterEffectProcessor(MainController* mc, const juce::String& id);
    ~MasterEffectProcessor() override;

    //==========================================================================
    // Processor

    /** A real change is stored and announced as in the base; in every case
        the ramp follows with the controller's soft-bypass switch. */
    void setBypassed(bool shouldBeBypassed, dispatch::DispatchType n) override;

    /** The effect preparation, then the ramp length: floor(sampleRate /
        blockSize x 0.1) steps of one block each; clears the suspension. */
    void prepareToPlay(double sampleRate, int samplesPerBlock) override;

    /** The Processor tree plus the matrix's "RoutingMatrix" child. */
    juce::ValueTree saveToValueTree() const override;

    /** The base restore, then the matrix from its child when present. */
    void loadFromValueTree(const juce::ValueTree& v) override;

    //==========================================================================
    // EffectProcessor

    /** Computes the modulation chains for the range. */
    void renderBlock(juce::AudioSampleBuffer& buffer, int startSample, int numSamples) override;

    bool isSuspended() const override { return suspended.load(std::memory_order_relaxed); }

    //==========================================================================
    // Master effect operations.

    /** Fading with a target below 0.5. */
    virtual bool isFadingOut() const;

    /** Fades in when not bypassed, bypasses at once otherwise. */
    virtual void refreshRampedBypass();

    virtual void setRampedBypass(bool shouldBeBypassed, bool useRamp);

    /** The voice hooks of the modulation chains for the shared voice 0. */
    virtual void startMonophonicVoice();
    virtual void stopMonophonicVoice();
    virtual void resetMonophonicVoice();

    /** Processes the work buffer (the routed input channels) in place. */
    virtual void applyEffect(juce::AudioSampleBuffer& buffer, int startSample, int numSamples) = 0;

    /** The block's work on the whole buffer: routing, bypass fade,
        suspension and meters. */
    virtual void processWholeBuffer(juce::AudioSampleBuffer& buffer);

    //==========================================================================
    // RoutableProcessor: nothing to do on count changes.

    void numSourceChannelsChanged() override {}
    void numDestinationChannelsChanged() override {}

    //==========================================================================

    /** The soft-bypass state is Bypassed. */
    bool isSoftBypassed() const noexcept { return getSoftBypassState() == Bypassed; }

    SoftBypassState getSoftBypassState() const noexcept
    {
        return static_cast<SoftBypassState>(softBypassState.load(std::memory_order_acquire));
    }

    /** The chain's two-channel buffer used during bypass fades (may be
        null). */
    void setDryBuffer(juce::AudioSampleBuffer* newDryBuffer) noexcept { dryBuffer = newDryBuffer; }
    juce::AudioSampleBuffer* getDryBuffer() const noexcept { return dryBuffer; }

    /** The event buffer of the sound generator: the events it processed
        last (may be null). */
    void setEventBuffer(const RunaEventBuffer* b) noexcept { eventBuffer = b; }
    const RunaEventBuffer* getEventBuffer() const noexcept { return eventBuffer; }

    /** The number of blocks a bypass fade takes (0 before prepare). */
    int getNumRampSteps() const noexcept { return numRampSteps.load(std::memory_order_relaxed); }

    /** The current wet gain of the ramp. */
    float getRampValue() const noexcept { return rampCurrent.load(std::memory_order_relaxed); }

    int getNumSilentBlocks() const noexcept { return silentBlocks.load(std::memory_order_relaxed); }

protected:
    /** For subclasses that run their own silence check. */
    void setNumSilentBlocks(int numBlocks) noexcept { silentBlocks.store(numBlocks, std::memory_order_relaxed); }
    void setSuspended(bool shouldBeSuspended) noexcept { suspended.store(shouldBeSuspended); }

    /** The matrix meters of the block (nothing while they are off). */
    void updateMatrixMeters(const juce::AudioSampleBuffer& buffer, bool bufferIsClear);

private:
    /** Advances the ramp one block: (gain before, gain after). */
    void advanceRamp(float& g0, float& g1) noexcept;

    juce::AudioSampleBuffer* dryBuffer = nullptr;
    const RunaEventBuffer* eventBuffer = nullptr;

    std::atomic<int> silentBlocks{0};
    std::atomic<bool> suspended{false};

    std::atomic<int> softBypassState{Active};

    std::atomic<float> rampCurrent{1.0f};
    std::atomic<float> rampTarget{1.0f};
    std::atomic<int> rampCountdown{0};
    std::atomic<float> rampStep{0.0f};
    std::atomic<int> numRampSteps{0};

    JUCE_DECLARE_NON_COPYABLE(MasterEffectProcessor)
};

} // namespace runa
