#pragma once

#include "modules/core/Chain.h"
#include "modules/synth/ModulatorSynth.h"
#include "modules/synth/ModulatorSynthSound.h"

#include <memory>

namespace runa
{

class ModulatorSynthGroupVoice;

/** The one sound of a synth group: applies to every note, channel and
    velocity, so every note-on starts exactly one group voice. */
class ModulatorSynthGroupSound : public ModulatorSynthSound
{
public:
    bool appliesToNote(int) override { return true; }
    bool appliesToChannel(int) override { return true; }
    bool appliesToVelocity(int) override { return true; }
};

/** A sound generator whose voices play other sound generators.

    It holds up to eight child generators. A note starts one group voice,
    which starts as many voices in every enabled child as the unison amount
    asks for, detunes and spreads them and mixes them into its own buffer;
    the group's gain modulation and polyphonic effects then apply to the mix.
    With FM, one child (the modulator) renders a voice whose output scales
    the per-sample pitch of the voices of another child (the carrier). With
    FM off a carrier index solos that child.

    The children are never rendered by themselves: the group calls their
    event handling, pre-voice stage, preparation and clearing and renders
    their voices inside its own voices.
*/
class ModulatorSynthGroup : public ModulatorSynth, public Chain
{
public:
    static constexpr int MaxNumChildren = 8;

    enum GroupParameters
    {
        EnableFM = ModulatorSynth::numModulatorSynthParameters,
        CarrierIndex,
        ModulatorIndex,
        UnisonoVoiceAmount,
        UnisonoDetune,
        UnisonoSpread,
        ForceMono,
        KillSecondVoices,
        numSynthGroupParameters
    };

    /** The two chains after the four of every sound generator. */
    enum GroupChains
    {
        DetuneModulation = ModulatorSynth::numInternalChains,
        SpreadModulation,
        numSynthGroupChains
    };

    /** The Chain::Handler of the child generators. */
    class ModulatorSynthGroupHandler : public Chain::Handler
    {
    public:
        explicit ModulatorSynthGroupHandler(ModulatorSynthGroup& group);
        ~ModulatorSynthGroupHandler() override;

        /** Appends a child generator (the sibling is ignored); a ninth child
            is refused silently and stays the caller's. */
        void add(Processor* newProcessor, Processor* sibling) override;

        void remove(Processor* processorToBeRemoved, bool deleteProcessor = true) override;

        Processor* getProcessor(int index) override;
        const Processor* getProcessor(int index) const override;

        /** Does nothing: the order of the children is fixed. */
        void moveProcessor(Processor*, int) override {}

        int getNumProcessors() const override;

        /** Tells the listeners that the list was cleared and empties it. */
        void clear() override;

    private:
        ModulatorSynthGroup& group;

        JUCE_DECLARE_NON_COPYABLE(ModulatorSynthGroupHandler)
    };

    /** Walks the child generators in order; stops at the first empty entry
        or beyond the handler's count. */
    class ChildSynthIterator
    {
    public:
        enum Mode
        {
            SkipUnallowedSynths = 0, ///< only children whose enabled bit is set
            IterateAllSynths = 1     ///< with FM active only the carrier, else every child
        };

        ChildSynthIterator(ModulatorSynthGroup* g, Mode m = SkipUnallowedSynths) noexcept;

        /** The next child into child; false when there is none. */
        bool getNextAllowedChild(ModulatorSynth*& child) noexcept;

    private:
        ModulatorSynthGroup* group;
        Mode mode;
        int index = 0;
        int limit = 0;
        bool carrierDone = false;
    };

    /** The sound generator's documentation with the group's attributes and
        its two unison chains. */
    class Documentation : public ModulatorSynth::Documentation
    {
    public:
        Documentation();
    };

    ModulatorSynthGroup(MainController* mc, const juce::String& id, int numVoices);

    /** Hands the children to the deferred deletion first. */
    ~ModulatorSynthGroup() override;

    static juce::Identifier getClassType() { return "SynthGroup"; }

    //==========================================================================
    // Processor

    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Synthesiser Group"; }

    juce::String getDescription() const override
    {
        return "A container for other Sound generators that allows FM and other additional synthesis types.";
    }

    /** A new Documentation, owned by the caller. */
    ProcessorDocumentation* makeDocumentation() const override;

    using Processor::getParentProcessor;

    float getAttribute(int index) const override;
    float getDefaultAttribute(int index) const override;
    void applyAttribute(int index, float newValue, dispatch::DispatchType n) override;

    /** 0..3 as every sound generator, 4 detune chain, 5 spread chain, then
        the child generators. */
    Processor* getChild(int index) override;
    const Processor* getChild(int index) const override;

    int getNumChildren() const override { return numSynthGroupChains + handler.getNumProcessors(); }
    int getNumFixedChains() const override { return numSynthGroupChains; }

    void prepareToPlay(double sampleRate, int samplesPerBlock) override;

    juce::ValueTree saveToValueTree() const override;
    void loadFromValueTree(const juce::ValueTree& v) override;

    //==========================================================================
    // Chain

    /** The group's own processor side (what restoring its children needs). */
    Processor* getParentProcessor() override { return this; }
    const Processor* getParentProcessor() const override { return this; }

    Chain::Handler* getHandler() override { return &handler; }
    const Chain::Handler* getHandler() const override { return &handler; }

    /** Takes ownership; the previous factory is deleted. */
    void setFactoryType(FactoryType* newFactoryType) override;
    FactoryType* getFactoryType() const override { return factory.get(); }

    //==========================================================================
    // Overrides of the sound generator.

    /** The child voices of the group voices that are active. */
    int getNumActiveVoices() const override;

    void beforeVoiceRendering(int startSample, int numSamples) override;
    void beforeEventHandling(const RunaEvent& e) override;
    void resetAllVoices() override;
    void killAllVoices() override;

    /** Collects the sounds of every enabled child; returns 1 (the group
        sound, which stays in the sounds-to-start list). */
    int collectSoundsToStart(const RunaEvent& e) override;

    void clearInternalBuffer() override;
    void handleRetriggeredNote(ModulatorSynthVoice* v) override;
    bool enforceVoiceLimit(int numVoicesToStart) override;

    //==========================================================================
    // Attributes.

    /** At least 1; bypasses the detune and spread chains at 1; voice limit
        256 / amount. */
    void setUnisonAmount(int newAmount);
    void setUnisonDetune(float newDetune);
    void setUnisonSpread(float newSpread);

    int getUnisonAmount() const noexcept { return unisonAmount.load(); }
    double getUnisonDetune() const noexcept { return unisonDetune.load(); }
    float getUnisonSpread() const noexcept { return unisonSpread.load(); }
    bool isForceMono() const noexcept { return forceMono.load(); }

    //==========================================================================
    // FM.

    /** FM active := enabled, both indexes name children and differ. Run by
        the kill-state service after the voices were killed. */
    void checkFmState();

    /** Kills the voices and then runs checkFmState() on the message thread. */
    void requestFmCheck();

    juce::String getFmStatusText() const;

    /** The modulator child when FM is active, else null. */
    ModulatorSynth* getFmModulator() const;

    /** The carrier child when the carrier index is positive and names a
        child, else null. */
    ModulatorSynth* getFmCarrier() const;

    bool isFmActive() const noexcept { return fmIsCorrectlySetup.load(); }
    int getModulatorIndex() const noexcept { return modulatorIndex.load(); }

    //==========================================================================
    // Per-voice modulation of the unison voices.

    float getDetuneModValue(int startSample) const noexcept;
    float getSpreadModValue(int startSample) const noexcept;

    ModulatorChain* getDetuneChain() const noexcept { return detuneChain; }
    ModulatorChain* getSpreadChain() const noexcept { return spreadChain; }

    //==========================================================================
    // Children.

    void setChildEnabled(int index, bool shouldBeEnabled);

    /** Bits 0 .. voice count - 1. */
    void setAllChildrenEnabled(bool shouldBeEnabled);

    bool isChildEnabled(int index) const { return enabledChildren[index]; }

    int getNumChildSynths() const noexcept { return children.size(); }

    /** The child at position index (from 0), null outside. */
    ModulatorSynth* getChildSynth(int index) const noexcept { return children[index]; }

protected:
    /** Shows an information message (when non-polyphonic effects were
        removed from a new child). */
    virtual void showInfoMessage(const juce::String& title, const juce::String& text);

    /** Asks whether a new streaming sampler child may get the group's
        voice amount. */
    virtual bool askVoiceAmountResize(const juce::String& title, const juce::String& text);

private:
    friend class ModulatorSynthGroupHandler;
    friend class ModulatorSynthGroupVoice;
    friend class ChildSynthIterator;

    struct ChildSounds
    {
        ModulatorSynth* child = nullptr;
        int numSounds = 0;
    };

    /** Whether p is a streaming sampler (none exists yet: by type id). */
    static bool isStreamingSampler(const Processor* p);

    /** Whether index (from 1) names an existing child. */
    bool isValidChildIndex(int index) const;

    static constexpr int NumChildSoundSlots = NumMaxVoices;

    ChildSounds childSounds[NumChildSoundSlots];
    int numChildSounds = 0;

    ModulatorChain* detuneChain = nullptr;
    ModulatorChain* spreadChain = nullptr;

    juce::AudioBuffer<float> workBuffers[3];

    std::atomic<bool> forceMono{false};
    std::atomic<bool> fmEnabled{false};
    std::atomic<bool> fmIsCorrectlySetup{false};
    std::atomic<int> modulatorIndex{-1};
    std::atomic<int> carrierIndex{-1};
    std::atomic<bool> carrierIsSampler{false};
    std::atomic<int> unisonAmount{1};
    std::atomic<double> unisonDetune{0.0};
    std::atomic<float> unisonSpread{1.0f};
    std::atomic<bool> killSecondVoices{true};

    ModulatorSynthGroupHandler handler;

    const int numVoices;

    juce::BigInteger enabledChildren;

    juce::Array<ModulatorSynth*> children;

    std::unique_ptr<FactoryType> factory;

    juce::ReferenceCountedObjectPtr<ModulatorSynthGroupSound> groupSound;

    JUCE_DECLARE_WEAK_REFERENCEABLE(ModulatorSynthGroup)
    JUCE_DECLARE_NON_COPYABLE(ModulatorSynthGroup)
};

} // namespace runa
