#pragma once

#include "core/events/RunaEvent.h"
#include "modules/core/Chain.h"
#include "modules/core/Processor.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>
#include <memory>

namespace runa
{

class EffectProcessor;
class MasterEffectProcessor;
class MonophonicEffectProcessor;
class VoiceEffectProcessor;

/** The effect chain of a sound generator (its child chain 3, "FX").

    Files each effect by kind into one of three lists and drives them:
    voice effects per voice, monophonic and master effects per block, master
    effects once more over the whole buffer. Children are numbered voice
    effects first, then monophonic, then master effects; block rendering and
    event forwarding follow the order in which the effects were added.

    After all voices of the generator were killed, master effects with a
    tail fade out and are restored once the tail length has been rendered.
*/
class EffectProcessorChain : public Processor, public Chain
{
public:
    /** Files the effects into the chain's lists. */
    class EffectChainHandler : public Chain::Handler
    {
    public:
        explicit EffectChainHandler(EffectProcessorChain* handledChain);
        ~EffectChainHandler() override;

        /** Takes ownership of an effect; anything else is not taken. The
            effect goes into its kind's list before the sibling (at the end
            when the sibling is not in that list). */
        void add(Processor* newProcessor, Processor* sibling) override;

        void remove(Processor* processorToBeRemoved, bool deleteProcessor = true) override;

        /** Voice effects, then monophonic, then master effects; null past the
            end. */
        Processor* getProcessor(int index) override;
        const Processor* getProcessor(int index) const override;

        /** Moves a master effect by delta places (other kinds stay). */
        void moveProcessor(Processor* p, int delta) override;

        int getNumProcessors() const override;

        /** Deletes every effect, without locks. */
        void clear() override;

    private:
        EffectProcessorChain* chain;

        JUCE_DECLARE_NON_COPYABLE(EffectChainHandler)
    };

    /** parentProcessor (not null) gives the main controller; the factory is
        created for it with the voice count. */
    EffectProcessorChain(Processor* parentProcessor, const juce::String& id, int numVoices);

    /** Hands the effects to the main controller's deferred deletion. */
    ~EffectProcessorChain() override;

    //==========================================================================
    // Chain

    using Processor::getParentProcessor;

    Processor* getParentProcessor() override { return this; }
    const Processor* getParentProcessor() const override { return this; }

    Chain::Handler* getHandler() override { return &handler; }
    const Chain::Handler* getHandler() const override { return &handler; }

    void setFactoryType(FactoryType* newFactoryType) override;
    FactoryType* getFactoryType() const override { return factoryType.get(); }

    //==========================================================================
    // Processor

    static juce::Identifier getClassType() { return "EffectChain"; }

    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "FX Chain"; }
    juce::String getDescription() const override { return "chain"; }
    juce::Colour getColour() const override { return juce::Colour(0xFF3A6666); }

    float getAttribute(int) const override { return 1.0f; }
    void applyAttribute(int, float, dispatch::DispatchType) override {}

    Processor* getChild(int index) override { return handler.getProcessor(index); }
    const Processor* getChild(int index) const override { return handler.getProcessor(index); }
    int getNumChildren() const override { return handler.getNumProcessors(); }

    /** Prepares every effect, grows (never shrinks) and clears the dry
        buffer, sets the tail length and points the master effects at the
        dry buffer. */
    void prepareToPlay(double sampleRate, int samplesPerBlock) override;

    //==========================================================================
    // Rendering (audio thread).

    /** The voice effects' pre-render pass when voice effects run as one
        shared voice, then renderBlock() of every effect in added order. */
    void renderNextBlock(juce::AudioSampleBuffer& buffer, int startSample, int numSamples);

    /** processWholeBuffer() of every master effect that is not bypassed by
        its ramp, then the kill countdown. */
    void renderMasterEffects(juce::AudioSampleBuffer& buffer);

    void renderVoice(int voiceIndex, juce::AudioSampleBuffer& buffer, int startSample, int numSamples);

    void preRenderCallback(int startSample, int numSamples);

    /** Every effect that is not bypassed gets the event, in added order. */
    void handleEvent(const RunaEvent& e);

    void startVoice(int voiceIndex, const RunaEvent& e);
    void stopVoice(int voiceIndex);
    void resetVoice(int voiceIndex);

    /** A voice effect that is not bypassed has a tail that is still
        ringing. */
    bool hasTailingVoiceEffects() const;

    /** The kill countdown is above 0. */
    bool isKillTailActive() const noexcept { return killCountdown.load(std::memory_order_relaxed) > 0; }

    //==========================================================================
    // Kill fade of the master effects.

    /** Fades out the master effects when one of them has a tail (unless a
        fade already counts down). */
    void killMasterEffects();

    /** Every master effect refreshes its ramp; the countdown stops. */
    void resetMasterEffects();

    /** resetMasterEffects(), then the master effects with a tail clear their
        state. */
    void restoreAfterKill();

    //==========================================================================

    /** Set for the effect chains of send containers and the master chain:
        voice effects added later run as one shared voice. */
    void setMonophonicVoiceEffects(bool shouldBeMonophonic) noexcept { monophonicVoiceEffects = shouldBeMonophonic; }
    bool hasMonophonicVoiceEffects() const noexcept { return monophonicVoiceEffects; }

    /** Samples left of the kill fade, -1 when none runs. */
    std::int64_t getKillCountdown() const noexcept { return killCountdown.load(std::memory_order_relaxed); }

    /** 0.12 s of samples (22050 before the first prepare). */
    int getTailLength() const noexcept { return tailLength; }

    juce::AudioSampleBuffer& getDryBuffer() noexcept { return dryBuffer; }

    const juce::OwnedArray<VoiceEffectProcessor>& getVoiceEffects() const noexcept { return voiceEffects; }
    const juce::OwnedArray<MonophonicEffectProcessor>& getMonophonicEffects() const noexcept
    {
        return monophonicEffects;
    }
    const juce::OwnedArray<MasterEffectProcessor>& getMasterEffects() const noexcept { return masterEffects; }

    /** Every effect in the order it was added. */
    const juce::Array<EffectProcessor*>& getAllEffects() const noexcept { return allEffects; }

    /** The sound generator that owns the chain (may be null). */
    Processor* getOwnerProcessor() const noexcept { return parentProcessor.get(); }

private:
    friend class EffectChainHandler;

    bool monophonicVoiceEffects = false;
    std::atomic<std::int64_t> killCountdown{-1};
    int tailLength = 22050;

    juce::AudioSampleBuffer dryBuffer;

    EffectChainHandler handler;

    juce::OwnedArray<VoiceEffectProcessor> voiceEffects;
    juce::OwnedArray<MonophonicEffectProcessor> monophonicEffects;
    juce::OwnedArray<MasterEffectProcessor> masterEffects;

    juce::Array<EffectProcessor*> allEffects;

    juce::WeakReference<Processor> parentProcessor;

    std::unique_ptr<FactoryType> factoryType;

    JUCE_DECLARE_NON_COPYABLE(EffectProcessorChain)
};

} // namespace runa
