#pragma once

#include "core/events/RunaEvent.h"
#include "modules/core/Processor.h"
#include "modules/modulators/BufferedChain.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace runa
{

/** The base class of every audio effect module.

    An effect owns a fixed set of modulation chain slots: a subclass
    constructor adds one setup per modulated parameter (addChainSetup()) and
    ends with finishChainSetup(). The slots' chains are the effect's children
    (and its fixed chains) in setup order.

    Three kinds derive from it (MasterEffectProcessor,
    MonophonicEffectProcessor, VoiceEffectProcessor); the effect chain files
    each effect by its kind.
*/
class EffectProcessor : public Processor
{
public:
    /** Monophonic and voice effects render in pieces of at most this size. */
    static constexpr int SubBlockSize = 64;

    /** Peak (or sum of four peaks) above which a block is not silent:
        10^-4.5, about -90 dB. */
    static constexpr float SilenceThreshold = 3.16227766e-5f;

    EffectProcessor(MainController* mc, const juce::String& id, int numVoices);
    ~EffectProcessor() override;

    //==========================================================================
    // Processor

    juce::Colour getColour() const override { return juce::Colour(0xFF3A6666); }

    /** The modulation chains, in setup order. */
    Processor* getChild(int index) override;
    const Processor* getChild(int index) const override;
    int getNumChildren() const override { return modChains.size(); }
    int getNumFixedChains() const override { return modChains.size(); }

    /** Stores both values, computes the silence block limit, finds out
        whether the effect sits in a send container and prepares each
        modulation chain slot. */
    void prepareToPlay(double sampleRate, int samplesPerBlock) override;

    //==========================================================================
    // Effect operations.

    /** Clears the effect's state (end of a bypass fade, end of a kill tail,
        reset of all voices); nothing in the base. */
    virtual void onVoicesKilled() {}

    /** Whether the effect rings on after its input stops. */
    virtual bool hasTail() const = 0;

    virtual bool canSuspendOnSilence() const { return false; }

    virtual bool isSuspended() const { return false; }

    virtual void renderBlock(juce::AudioSampleBuffer& buffer, int startSample, int numSamples) = 0;

    /** Passes the event to every modulation chain that is not bypassed and
        has active modulators. */
    virtual void handleEvent(RunaEvent& e);

    //==========================================================================

    /** Sizes the attribute slots to the parameters, builds the modulation
        chain slots and makes this effect their parent. Call once at the end
        of every subclass constructor. */
    void finishChainSetup();

    bool isChainSetupFinished() const noexcept { return setupFinished; }

    /** Whether the effect's last output was not silent. */
    bool isTailActive() const noexcept { return tailActive; }

    /** The number of blocks that make up 500 ms (86 before the first
        prepare). */
    int getSilenceBlockLimit() const noexcept { return silenceBlockLimit; }

    /** The owning sound generator is a send container (known after
        prepare). */
    bool isInSendContainer() const noexcept { return inSendContainer; }

    ModulatorChain::BufferedChain::Collection& getModulationChains() noexcept { return modChains; }
    const ModulatorChain::BufferedChain::Collection& getModulationChains() const noexcept { return modChains; }

    /** The chain of slot index, null outside the slots. */
    ModulatorChain* getModulationChain(int index) noexcept;

    //==========================================================================
    /** The silence test over numSamples samples of the channels, taken in
        pairs (a lone channel pairs with itself): per position the larger
        magnitude of the pair; aligned groups of four positions are loud when
        their sum exceeds the threshold, the positions outside whole groups
        when their own value does. An empty block is silent. */
    static bool isSilent(const float* const* channels, int numChannels, int numSamples) noexcept;

    /** The same test over a range of a buffer. */
    static bool isSilent(const juce::AudioSampleBuffer& b, int startSample, int numSamples) noexcept;

protected:
    /** Appends a modulation chain setup; only before finishChainSetup(). */
    void addChainSetup(const ModulatorChain::BufferedChain::Setup& s);

    /** The monophonic modulation of master and monophonic effects for the
        range: an inactive chain gets no buffer and the neutral constant,
        an active one its time-variant and shared voice-0 values, collapsed to
        a constant where the slot checks for it. Without withVoiceValues only
        the time-variant part is rendered. */
    void renderModulationChains(int startSample, int numSamples, bool withVoiceValues = true);

    /** The voice hooks of the modulation chains for one voice. */
    void startVoiceModulation(int voiceIndex);
    void stopVoiceModulation(int voiceIndex);
    void resetVoiceModulation(int voiceIndex);

    /** The first numAttributes attributes as properties under their ids. */
    void writeAttributes(juce::ValueTree& v, int numAttributes) const;

    /** Reads them back in index order, 0 for a missing property, and sets
        them without notification. */
    void readAttributes(const juce::ValueTree& v, int numAttributes);

    /** Written by the silence checks of the subclasses. */
    void setTailActive(bool isActive) noexcept { tailActive = isActive; }

    ModulatorChain::BufferedChain::Collection modChains;

private:
    bool tailActive = false;
    int silenceBlockLimit = 86;
    bool inSendContainer = false;
    bool setupFinished = false;

    JUCE_DECLARE_NON_COPYABLE(EffectProcessor)
};

} // namespace runa
