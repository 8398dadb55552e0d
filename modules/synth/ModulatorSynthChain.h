#pragma once

#include "core/events/MidiChannelFilter.h"
#include "frontend/MacroControlBroadcaster.h"
#include "modules/core/Chain.h"
#include "modules/synth/ModulatorSynth.h"

#include <memory>

namespace runa
{

class NoMidiInputConstrainer;
class UniformVoiceHandler;

/** The container sound generator: the root of the module tree ("Master
    Chain") and, as the type "SynthChain", a container inside another.

    Besides the chains of every sound generator it holds the macro controls,
    the plug-in's MIDI channel filter, the package name, a list of child
    sound generators and, when switched on, the uniform voice handler that
    gives the generators below it shared voice indexes.

    Its block render is the audio path of an effect plug-in: the effect chain
    runs over the host buffer first, then the block's events pass through
    the MIDI processor chain and go on to the effects (which therefore see
    them one block later). Child sound generators are prepared, routed,
    saved and restored, but the container does not render them.
*/
class ModulatorSynthChain : public ModulatorSynth, public MacroControlBroadcaster, public Chain
{
public:
    /** Appended after the sound generator's editor states. */
    enum EditorStates
    {
        InterfaceShown = ModulatorSynth::numModulatorSynthEditorStates,
        numModulatorSynthChainEditorStates
    };

    /** The list of child sound generators. */
    class ModulatorSynthChainHandler : public Chain::Handler
    {
    public:
        explicit ModulatorSynthChainHandler(ModulatorSynthChain* handledChain);
        ~ModulatorSynthChainHandler() override;

        /** Takes ownership of a sound generator (anything else is not
            taken) and inserts it before the sibling, at the end when the
            sibling is null or not in the list. */
        void add(Processor* newProcessor, Processor* sibling) override;

        void remove(Processor* processorToBeRemoved, bool deleteProcessor = true) override;

        Processor* getProcessor(int index) override;
        const Processor* getProcessor(int index) const override;

        int getNumProcessors() const override;

        /** A container inside the tree hands its children to the main
            controller's deferred deletion; the main chain (or a chain
            without one) deletes them at once under the audio lock. */
        void clear() override;

    private:
        ModulatorSynthChain* chain;

        JUCE_DECLARE_NON_COPYABLE(ModulatorSynthChainHandler)
    };

    static juce::Identifier getClassType() { return "SynthChain"; }

    ModulatorSynthChain(MainController* mc, const juce::String& id, int numVoices);
    ~ModulatorSynthChain() override;

    //==========================================================================
    // Processor

    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Container"; }
    juce::String getDescription() const override { return "A container for other Sound generators."; }

    /** 0..3 the fixed chains, from 4 the child sound generators. */
    Processor* getChild(int processorIndex) override;
    const Processor* getChild(int processorIndex) const override;

    int getNumChildren() const override { return numInternalChains + handler.getNumProcessors(); }

    /** The sound generator preparation, then every child, then the uniform
        voice handler's records. */
    void prepareToPlay(double sampleRate, int samplesPerBlock) override;

    juce::ValueTree saveToValueTree() const override;
    void loadFromValueTree(const juce::ValueTree& v) override;

    //==========================================================================
    // Chain

    using Processor::getParentProcessor;

    /** The container's own processor side (what restoring its children
        needs). */
    Processor* getParentProcessor() override { return this; }
    const Processor* getParentProcessor() const override { return this; }

    Chain::Handler* getHandler() override { return &handler; }
    const Chain::Handler* getHandler() const override { return &handler; }

    /** Takes ownership; the previous factory is deleted. */
    void setFactoryType(FactoryType* newFactoryType) override;
    FactoryType* getFactoryType() const override { return factory.get(); }

    //==========================================================================
    // Sound generator

    /** The sum over the children. */
    int getNumActiveVoices() const override;

    /** Channel filter (main chain only), effects over the host buffer, then
        the block's events through the MIDI chain and on to the effects. */
    void renderBlock(juce::AudioBuffer<float>& output, const RunaEventBuffer& inputMidiBuffer) override;

    void resetAllVoices() override;
    void killAllVoices() override;
    bool hasActiveVoicesOrTail() override;

    /** The container gets no default gain envelope. */
    void addDefaultEnvelope() override {}

    /** Without a handler: creates (or drops) the container's own one. The
        handler in use goes to this generator and every child. */
    void setUniformVoiceHandler(bool shouldUseUniformVoiceHandling, UniformVoiceHandler* externalHandler) override;

    //==========================================================================
    // RoutableProcessor

    void numSourceChannelsChanged() override;

    //==========================================================================
    // Root services.

    const MidiChannelFilter& getChannelFilter() const noexcept { return midiChannelFilter; }
    MidiChannelFilter& getChannelFilter() noexcept { return midiChannelFilter; }
    void setChannelFilter(const MidiChannelFilter& newFilter) noexcept { midiChannelFilter = newFilter; }

    const juce::String& getPackageName() const noexcept { return packageName; }
    void setPackageName(const juce::String& newPackageName) { packageName = newPackageName; }

    /** Adds an "InterfaceData" child with the content values of every front
        interface script of the MIDI chain. */
    void saveInterfaceData(juce::ValueTree& v) const;

    /** Gives each front interface script its "InterfaceData" child. */
    void restoreInterfaceData(const juce::ValueTree& v);

    /** Recompiles every script processor of the tree and reconnects the
        runtime-target holders; run after a tree was restored. */
    void compileAllScripts();

    /** Back to an empty instrument: the chains and children are emptied
        (deleted off the audio thread), matrix, colour, attributes and
        macros return to their defaults. */
    void reset();

    //==========================================================================
    // Children and the uniform voice handler.

    int getNumChildSynths() const noexcept { return synths.size(); }
    ModulatorSynth* getChildSynth(int index) const noexcept { return synths[index]; }

    /** The handler this container created, null unless switched on. */
    UniformVoiceHandler* getOwnUniformVoiceHandler() const noexcept { return ownUniformVoiceHandler.get(); }

    /** Installed (not owned) on the factories of the gain and the effect
        chain. */
    NoMidiInputConstrainer* getConstrainer() const noexcept { return constrainer.get(); }

private:
    friend class ModulatorSynthChainHandler;

    bool isMainChain() const noexcept;

    /** Marks the incoming events of disabled channels as ignored. */
    void applyChannelFilter(const RunaEventBuffer& events) const noexcept;

    std::unique_ptr<UniformVoiceHandler> ownUniformVoiceHandler;

    MidiChannelFilter midiChannelFilter;

    ModulatorSynthChainHandler handler;

    const int numVoices;

    juce::OwnedArray<ModulatorSynth> synths;

    std::unique_ptr<FactoryType> factory;

    std::unique_ptr<NoMidiInputConstrainer> constrainer;

    juce::String packageName;

    JUCE_DECLARE_WEAK_REFERENCEABLE(ModulatorSynthChain)
    JUCE_DECLARE_NON_COPYABLE(ModulatorSynthChain)
};

} // namespace runa
