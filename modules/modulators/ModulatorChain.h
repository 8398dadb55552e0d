#pragma once

#include "core/util/VoiceBitMap.h"
#include "modules/core/Chain.h"
#include "modules/modulators/EnvelopeModulator.h"
#include "modules/modulators/TimeVariantModulator.h"
#include "modules/modulators/VoiceStartModulator.h"

#include <atomic>
#include <functional>

namespace runa
{

/** The modulators that drive one modulation target (a sound generator's gain
    or pitch, an effect parameter, a value chain inside a modulator).

    A chain and at the same time an envelope, so it has a mode, an intensity
    and per-voice bookkeeping of its own. Its handler files every member by
    kind and activity into short fixed stacks that the audio thread walks
    without allocating. The chain computes the constant value of each voice at
    its start; the per-block signals are computed by the buffered slot that
    owns it (ModulatorChain::BufferedChain).
*/
class ModulatorChain : public Chain, public EnvelopeModulator
{
public:
    class BufferedChain;

    static constexpr int MaxVoices = 256;

    /** Files the members of the chain into the owning lists and the stacks the
        audio thread walks. */
    class ModulatorChainHandler : public Chain::Handler, public Processor::BypassListener
    {
    public:
        /** A fixed unordered stack of pointers: inserting ignores an entry
            that is present and counts up to Capacity - 1 (a full stack only
            overwrites its last, unwalked slot); removing moves the last entry
            into the gap. The slots are atomic so that the audio thread reads
            either a member or null while another thread re-files. */
        template <typename T, int Capacity>
        class ActiveStack
        {
        public:
            /** The number of entries to walk. */
            int size() const noexcept { return count.load(std::memory_order_acquire); }

            bool isEmpty() const noexcept { return size() == 0; }

            /** An entry below size(); may read null while it is re-filed. */
            T* operator[](int index) const noexcept { return slots[index].load(std::memory_order_acquire); }

            bool contains(const T* p) const noexcept
            {
                const int n = size();

                for (int i = 0; i < n; ++i)
                    if ((*this)[i] == p)
                        return true;

                return false;
            }

            void insert(T* p) noexcept
            {
                if (p == nullptr || contains(p))
                    return;

                const int n = size();
                slots[n].store(p, std::memory_order_release);
                count.store(juce::jmin(n + 1, Capacity - 1), std::memory_order_release);
            }

            void remove(T* p) noexcept
            {
                const int n = size();

                for (int i = 0; i < n; ++i)
                {
                    if ((*this)[i] == p)
                    {
                        slots[i].store((*this)[n - 1], std::memory_order_release);
                        slots[n - 1].store(nullptr, std::memory_order_release);
                        count.store(juce::jmax(0, n - 1), std::memory_order_release);
                        return;
                    }
                }
            }

            void clear() noexcept
            {
                count.store(0, std::memory_order_release);

                for (auto& s : slots)
                    s.store(nullptr, std::memory_order_release);
            }

            /** Orders the walked entries by position (ascending). */
            template <typename PositionFunction>
            void sort(const PositionFunction& positionOf) noexcept
            {
                const int n = size();
                T* sorted[Capacity];

                for (int i = 0; i < n; ++i)
                    sorted[i] = (*this)[i];

                for (int i = 1; i < n; ++i)
                {
                    T* item = sorted[i];
                    const int pos = positionOf(item);
                    int j = i - 1;

                    while (j >= 0 && positionOf(sorted[j]) > pos)
                    {
                        sorted[j + 1] = sorted[j];
                        --j;
                    }

                    sorted[j + 1] = item;
                }

                for (int i = 0; i < n; ++i)
                    slots[i].store(sorted[i], std::memory_order_release);
            }

        private:
            std::atomic<T*> slots[Capacity]{};
            std::atomic<int> count{0};
        };

        using TableValueConverter = std::function<juce::String(float)>;

        explicit ModulatorChainHandler(ModulatorChain* handledChain);
        ~ModulatorChainHandler() override;

        /** Takes ownership of a modulator and files it; a processor that is not
            a modulator is not taken. */
        void add(Processor* newProcessor, Processor* siblingToInsertBefore) override;

        void remove(Processor* processorToBeRemoved, bool deleteProcessor = true) override;

        /** The member at that position of the chain order, null outside it. */
        Processor* getProcessor(int index) override;
        const Processor* getProcessor(int index) const override;

        int getNumProcessors() const override;

        /** Deletes every member. */
        void clear() override;

        /** Re-files the member (called synchronously by its dispatch source). */
        void bypassStateChanged(Processor* p, bool bypassed) override;

        bool hasActiveVoiceStartMods() const noexcept { return activeVoiceStartFlag.load(); }
        bool hasActiveTimeVariantMods() const noexcept { return activeTimeVariantFlag.load(); }
        bool hasActiveEnvelopes() const noexcept { return activeEnvelopesFlag.load(); }
        bool hasActiveMonophonicEnvelopes() const noexcept { return activeMonophonicEnvelopesFlag.load(); }
        bool hasActiveMods() const noexcept { return anyActiveFlag.load(); }

        const ActiveStack<VoiceStartModulator, 32>& getActiveVoiceStartModulators() const noexcept
        {
            return activeVoiceStartList;
        }

        const ActiveStack<TimeVariantModulator, 32>& getActiveTimeVariantModulators() const noexcept
        {
            return activeTimeVariantList;
        }

        const ActiveStack<EnvelopeModulator, 32>& getActiveEnvelopes() const noexcept { return activeEnvelopeList; }

        const ActiveStack<EnvelopeModulator, 32>& getActiveMonophonicEnvelopes() const noexcept
        {
            return activeMonophonicEnvelopeList;
        }

        const ActiveStack<Modulator, 96>& getActiveModulators() const noexcept { return activeAllList; }

        void setTableValueConverter(const TableValueConverter& f) { tableValueConverter = f; }
        const TableValueConverter& getTableValueConverter() const noexcept { return tableValueConverter; }

    private:
        friend class ModulatorChain;

        void fileAsActive(Modulator* m);
        void removeFromActive(Modulator* m);
        void updateFlagsAndSort();
        int positionOf(const Modulator* m) const noexcept;

        ModulatorChain* chain;

        ActiveStack<VoiceStartModulator, 32> activeVoiceStartList;
        ActiveStack<TimeVariantModulator, 32> activeTimeVariantList;
        ActiveStack<EnvelopeModulator, 32> activeEnvelopeList;
        ActiveStack<Modulator, 96> activeAllList;
        ActiveStack<EnvelopeModulator, 32> activeMonophonicEnvelopeList;

        std::atomic<bool> activeVoiceStartFlag{false};
        std::atomic<bool> activeEnvelopesFlag{false};
        std::atomic<bool> activeTimeVariantFlag{false};
        std::atomic<bool> activeMonophonicEnvelopesFlag{false};
        std::atomic<bool> anyActiveFlag{false};

        TableValueConverter tableValueConverter;

        JUCE_DECLARE_NON_COPYABLE(ModulatorChainHandler)
    };

    using EventCallback = std::function<void(Modulator*, const RunaEvent&)>;

    ModulatorChain(MainController* mc, const juce::String& id, int numVoices, int mode, Processor* parent);

    /** Hands every member to the main controller's deferred deletion. */
    ~ModulatorChain() override;

    //==========================================================================
    // Chain

    using Processor::getParentProcessor;

    /** The chain's own processor side (what the chain base restores into). */
    Processor* getParentProcessor() override { return this; }
    const Processor* getParentProcessor() const override { return this; }

    Chain::Handler* getHandler() override { return &handler; }
    const Chain::Handler* getHandler() const override { return &handler; }

    ModulatorChainHandler& getModulatorHandler() noexcept { return handler; }
    const ModulatorChainHandler& getModulatorHandler() const noexcept { return handler; }

    /** Takes ownership; the previous factory is deleted. */
    void setFactoryType(FactoryType* newFactoryType) override;
    FactoryType* getFactoryType() const override { return factoryType.get(); }

    //==========================================================================
    // Processor

    static juce::Identifier getClassType() { return "ModulatorChain"; }

    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Modulator Chain"; }
    juce::String getDescription() const override { return "chain"; }

    /** A chain has no attributes. */
    float getAttribute(int) const override { return -1.0f; }
    void applyAttribute(int, float, dispatch::DispatchType) override {}

    Processor* getChild(int index) override { return handler.getProcessor(index); }
    const Processor* getChild(int index) const override { return handler.getProcessor(index); }
    int getNumChildren() const override { return handler.getNumProcessors(); }

    /** The own colour, or when unset 0xffbe952c in gain mode, else
        0xff7559a4. */
    juce::Colour getColour() const override;

    /** Prepares the chain like an envelope and its envelopes and time-variant
        members with the same values. */
    void prepareToPlay(double sampleRate, int samplesPerBlock) override;

    /** Passes (flag, voice) to every active envelope. */
    void resetVoiceState(bool flag, int voiceIndex) override;

    //==========================================================================
    // Modulation

    /** Held-key tracking and all-notes-off as an envelope, then every active
        member handles the event (the event callback after each). */
    void handleEvent(const RunaEvent& e) override;

    /** Starts the voice of every active voice-start modulator and envelope and
        returns the envelope start value (in gain mode times the voice-start
        product). */
    float startVoice(int voiceIndex) override;

    /** Stops the voice of every active envelope. */
    void stopVoice(int voiceIndex) override;

    void allNotesOff() override;

    /** Without active envelopes whether the voice was started and not stopped,
        else whether every active envelope plays it. */
    bool isPlaying(int voiceIndex) const override;

    void reset(int voiceIndex) override;

    ModulatorState* createSubclassedState(int) const override { return nullptr; }

    /** The slot that owns the chain computes the signals. */
    void calculateBlock(int, int) override {}

    /** Replaces the factory type every time; a real change is stored, sent and
        passed to every member. */
    void setMode(int newMode, juce::NotificationType n = juce::dontSendNotification) override;

    //==========================================================================

    /** The combined voice-start value of the voice: the neutral value for a
        bypassed chain or one without active voice-start modulators. */
    float getConstantVoiceValue(int voiceIndex) const;

    /** The constant value of the voice from its last start. */
    float getVoiceStartValue(int voiceIndex) const;

    /** The start contribution of the monophonic envelopes at the last voice
        start. */
    float getMonophonicStartValue() const noexcept { return monophonicStartValue; }

    /** Only voice-start modulators can be added while set. */
    void setIsVoiceStartChain(bool isVoiceStartChain);
    bool isVoiceStartChain() const noexcept { return voiceStartOnly; }

    void setTableValueConverter(const ModulatorChainHandler::TableValueConverter& f)
    {
        handler.setTableValueConverter(f);
    }

    const ModulatorChainHandler::TableValueConverter& getTableValueConverter() const noexcept
    {
        return handler.getTableValueConverter();
    }

    void setEventCallback(const EventCallback& f) { eventCallback = f; }

    //==========================================================================
    // What the audio thread asks; all false while the chain is bypassed.

    bool hasActiveVoiceStartModulators() const noexcept { return !isBypassed() && handler.hasActiveVoiceStartMods(); }
    bool hasActiveTimeVariantModulators() const noexcept { return !isBypassed() && handler.hasActiveTimeVariantMods(); }
    bool hasActiveEnvelopes() const noexcept { return !isBypassed() && handler.hasActiveEnvelopes(); }

    bool hasActiveMonophonicEnvelopes() const noexcept
    {
        return !isBypassed() && handler.hasActiveMonophonicEnvelopes();
    }

    bool hasPolyphonicModulators() const noexcept
    {
        return !isBypassed() && (handler.hasActiveVoiceStartMods() || handler.hasActiveEnvelopes());
    }

    bool hasAnyEnvelopes() const noexcept
    {
        return !isBypassed() && (handler.hasActiveEnvelopes() || handler.hasActiveMonophonicEnvelopes());
    }

    bool hasOnlyVoiceStartModulators() const noexcept
    {
        return !isBypassed() && handler.hasActiveVoiceStartMods() && !handler.hasActiveTimeVariantMods() &&
               !handler.hasActiveEnvelopes() && !handler.hasActiveMonophonicEnvelopes();
    }

    bool hasTimeModulators() const noexcept
    {
        return !isBypassed() && (handler.hasActiveTimeVariantMods() || handler.hasActiveEnvelopes() ||
                                 handler.hasActiveMonophonicEnvelopes());
    }

    bool hasMonophonicTimeModulators() const noexcept
    {
        return !isBypassed() && (handler.hasActiveTimeVariantMods() || handler.hasActiveMonophonicEnvelopes());
    }

    bool hasVoiceModulators() const noexcept
    {
        return !isBypassed() && (handler.hasActiveVoiceStartMods() || handler.hasActiveEnvelopes() ||
                                 handler.hasActiveMonophonicEnvelopes());
    }

    bool needsProcessing() const noexcept { return !isBypassed() && handler.hasActiveMods(); }

    int getChainBlockSize() const noexcept { return chainBlockSize; }

    //==========================================================================
    // Members by kind, in insertion order (touched only under the controller's
    // locks).

    const juce::OwnedArray<VoiceStartModulator>& getVoiceStartModulators() const noexcept
    {
        return voiceStartModulators;
    }

    const juce::OwnedArray<EnvelopeModulator>& getEnvelopeModulators() const noexcept { return envelopeModulators; }

    const juce::OwnedArray<TimeVariantModulator>& getTimeVariantModulators() const noexcept
    {
        return timeVariantModulators;
    }

private:
    friend class ModulatorChainHandler;

    ModulatorChainHandler handler;

    juce::OwnedArray<VoiceStartModulator> voiceStartModulators;
    juce::OwnedArray<EnvelopeModulator> envelopeModulators;
    juce::OwnedArray<TimeVariantModulator> timeVariantModulators;
    juce::Array<Modulator*> allModulators;

    VoiceBitMap<MaxVoices> activeVoices;

    Processor* parentProcessor;

    std::unique_ptr<FactoryType> factoryType;

    float voiceStartValues[MaxVoices];
    float monophonicStartValue = 1.0f;

    bool voiceStartOnly = false;
    int chainBlockSize = 0;

    EventCallback eventCallback;

    JUCE_DECLARE_WEAK_REFERENCEABLE(ModulatorChain)
};

} // namespace runa
