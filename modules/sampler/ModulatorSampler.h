#pragma once

#include "core/threads/ReadWriteSpinLock.h"
#include "modules/core/NonRealtimeProcessor.h"
#include "modules/data/LookupTableProcessor.h"
#include "modules/sampler/ModulatorSamplerSound.h"
#include "modules/sampler/RlacSampleBuffer.h"
#include "modules/sampler/SampleMap.h"
#include "modules/synth/ModulatorSynth.h"
#include "weavenet/core/StretchPlayer.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace runa
{

class EnvelopeFilterBank;

class ModulatorSamplerVoice;

/** The disk-streaming sampler module: sounds from a sample map, round-robin
    and crossfade groups, group masks and gains, mic positions, the jobs that
    change its sound list, and voices that stream the sounds from disk. */
class ModulatorSampler : public ModulatorSynth, public LookupTableProcessor, public NonRealtimeProcessor
{
public:
    static juce::Identifier getClassType() { return "StreamingSampler"; }

    enum Parameters
    {
        PreloadSize = ModulatorSynth::numModulatorSynthParameters,
        BufferSize,
        VoiceAmount,
        RRGroupAmount,
        SamplerRepeatMode,
        PitchTracking,
        OneShot,
        CrossfadeGroups,
        Purged,
        Reversed,
        UseStaticMatrix,
        LowPassEnvelopeOrder,
        Timestretching,
        numModulatorSamplerParameters
    };

    enum Chains
    {
        SampleStartModulation = ModulatorSynth::numInternalChains,
        CrossFadeModulation,
        numSamplerChains
    };

    enum RepeatMode
    {
        KillRetriggered = 0,
        ReleaseRetriggered,
        KeepRetriggered,
        KeepNewestRetriggered
    };

    static constexpr int NumCrossfadeTables = 8;
    static constexpr int MaxNumChannels = 8;

    static constexpr int MaxNumEventGroups = 63;
    static constexpr int MaxNumGroups = 64;
    static constexpr int MaxNumPurgeableChannels = 8;

    /** Which groups a note plays: the current round-robin group, or (when
        useCurrentGroup is off) the groups whose bit is set, bit g - 1 for
        group g (groups 1..64). */
    struct GroupState
    {
        std::uint64_t groupMask = 0;
        bool useCurrentGroup = true;
        int activeGroupCount = 0;
        int currentGroup = 1;
    };

    /** A group state a script chose for one event. */
    struct EventGroupEntry
    {
        int eventId = -1;
        GroupState state;
    };

    /** Starts the sounds of the current group from per-group lists, rebuilt
        on the message thread after the map's sounds or groups change. */
    class GroupedRoundRobinCollector;

    /** A mic position: whether it is loaded, its level and its name suffix. */
    struct ChannelData
    {
        /** "channelData" with "enabled", "level" (dB, floored at -100) and "suffix". */
        juce::ValueTree exportAsValueTree() const;
        void restoreFromValueTree(const juce::ValueTree& v);

        bool enabled = true;
        float level = 1.0f;
        juce::String suffix;
    };

    using Channel = ChannelData;

    enum TimestretchMode
    {
        Disabled = 0,
        VoiceStart,
        TimeVariant,
        TempoSynced
    };

    /** Whether and how the voices stretch their samples. */
    struct TimestretchOptions
    {
        static juce::StringArray getModeNames() { return {"Disabled", "VoiceStart", "TimeVariant", "TempoSynced"}; }

        /** Absent keys give the defaults; an unknown mode name gives -1. */
        void fromJSON(const juce::var& obj);
        juce::var toJSON() const;

        /** "TimestretchOptions" with the JSON keys as properties. */
        juce::ValueTree exportAsValueTree() const;

        /** Another tree type resets every field. */
        void restoreFromValueTree(const juce::ValueTree& v);

        bool operator==(const TimestretchOptions& o) const noexcept
        {
            return mode == o.mode && tonality == o.tonality && skipLatency == o.skipLatency &&
                   numQuarters == o.numQuarters && preferredEngine == o.preferredEngine;
        }

        int mode = Disabled;
        double tonality = 0.0;
        bool skipLatency = false;
        double numQuarters = 0.0;
        juce::Identifier preferredEngine;
    };

    /** Holds back the memory refresh and change messages of sound removals;
        the outermost guard runs them once when it ends. */
    class ScopedMemoryRefreshHold
    {
    public:
        explicit ScopedMemoryRefreshHold(ModulatorSampler& s);
        ~ScopedMemoryRefreshHold();

    private:
        juce::WeakReference<Processor> sampler;
        bool previous = false;

        JUCE_DECLARE_NON_COPYABLE(ScopedMemoryRefreshHold)
    };

    /** Follows mic channels switched on or off on the message thread: the
        sounds' per-channel purge flags follow the channels, then the samples
        preload again. */
    class AsyncPurger : public juce::AsyncUpdater, public juce::Timer
    {
    public:
        explicit AsyncPurger(ModulatorSampler& s) : sampler(s) {}
        ~AsyncPurger() override;

        void handleAsyncUpdate() override;

        /** Asks again once after a wait. */
        void timerCallback() override;

    private:
        ModulatorSampler& sampler;

        JUCE_DECLARE_NON_COPYABLE(AsyncPurger)
    };

    class Documentation : public ModulatorSynth::Documentation
    {
    public:
        Documentation();
    };

    ModulatorSampler(MainController* mc, const juce::String& id, int numVoices);
    ~ModulatorSampler() override;

    /** Audio thread, from a starting voice: remembers its sound and the key's
        velocity and sends an asynchronous "other" change of type 4, so
        displays can follow it. */
    void voiceStarted(ModulatorSamplerSound* s, int noteNumber = -1, float velocity = 0.0f) noexcept;

    /** Audio thread, from the last started voice's reset. */
    void lastVoiceEnded(int noteNumber) noexcept;

    /** The sound of the last started voice while the sampler still holds
        it, else null; any thread. */
    ModulatorSamplerSound::Ptr getLastStartedSound() const;

    /** Whether the sound is the one the last voice started with; compares pointers only. */
    bool isLastStartedSound(const ModulatorSamplerSound* s) const noexcept
    {
        return s != nullptr && lastStartedSound.load() == s;
    }

    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Sampler"; }
    juce::String getDescription() const override { return "The main sampler class of RUNA."; }
    ProcessorDocumentation* makeDocumentation() const override;

    //==========================================================================
    // Attributes, chains and rendering

    float getAttribute(int index) const override;
    void applyAttribute(int index, float value, dispatch::DispatchType n) override;
    float getDefaultAttribute(int index) const override;

    Processor* getChild(int index) override;
    const Processor* getChild(int index) const override;
    int getNumChildren() const override { return numSamplerChains; }
    int getNumFixedChains() const override { return numSamplerChains; }

    void prepareToPlay(double sampleRate, int samplesPerBlock) override;
    void renderBlock(juce::AudioBuffer<float>& output, const RunaEventBuffer& events) override;

    /** 0 while purged, else the active voices times the enabled mic channels. */
    int getNumActiveVoices() const override;

    void setVoiceAmount(int n);
    void setVoiceLimit(int n) override;
    void refreshVoiceLimit();
    void recreateVoices();

    /** 1..8 mic channels; rebuilds the voices. */
    void setNumChannels(int n);
    void setNumMicPositions(const juce::StringArray& names);
    int getNumMicPositions() const noexcept { return numChannels; }
    ChannelData& getChannelData(int index) { return channelData[static_cast<size_t>(juce::jlimit(0, 7, index))]; }

    void refreshMemoryUsage(bool fast = false);
    juce::int64 getMemoryUsage() const noexcept { return memoryUsage.load(); }
    juce::String getMemoryUsageText() const;
    double getDiskUsage();

    double getPlaybackPosition() const noexcept { return playbackPosition.load(std::memory_order_relaxed); }

    /** Where a rendered preview plays, within the first mic's sample. */
    void setPreviewPosition(double p) noexcept { previewPosition.store(p, std::memory_order_relaxed); }
    void setPlaybackPosition(double p) noexcept { playbackPosition.store(p, std::memory_order_relaxed); }
    int getLastPlayedGroup() const noexcept { return lastPlayedGroup.load(std::memory_order_relaxed); }
    int getKeyVelocity(int note) const noexcept
    {
        return juce::isPositiveAndBelow(note, 128)
                   ? keyVelocities[static_cast<size_t>(note)].load(std::memory_order_relaxed)
                   : 0;
    }

    int getDisplayedValue(const juce::Identifier& id) const;
    void toggleDisplayedValue(const juce::Identifier& id, int value);

    bool isPitchTrackingEnabled() const noexcept { return pitchTracking; }
    bool isCrossfadeGroupsEnabled() const noexcept { return crossfadeGroups; }
    bool isPurged() const noexcept { return purged; }
    int getPreloadScaleFactor() const noexcept { return preloadScaleFactor; }
    void setPreloadScaleFactor(int f);

    rlac::RlacSampleBuffer& getTemporaryVoiceBuffer() noexcept { return tempBuffer; }
    juce::AudioBuffer<float>& getStretchBuffer() noexcept { return stretchBuffer; }

    /** The group gain of a voice: the crossfade gain, the current group's
        volume or 1. */
    float getGroupGain(int soundGroup) const noexcept;

    /** Per-sample crossfade values of the voice for the group (0-based), or
        null when a constant stands for them. */
    const float* getCrossfadeModValues(int voiceIndex, int startSample, int numSamples, int groupIndex);

    //==========================================================================
    // Loading, preloading and purging

    /** Preloads every sound with the preload size; false on the first error. */
    bool preloadAllSamples();

    /** Runs a preload of every sound under the loading-thread rule; while
        the sample manager holds preloads back it only marks one as pending. */
    void schedulePreload();

    /** Every sampler of the controller's module tree, depth first, collected
        under the iterator lock. */
    static juce::Array<juce::WeakReference<Processor>> collectSamplers(MainController* mc);

    /** A preload was held back and has not run since. */
    bool isPreloadPending() const noexcept { return preloadPending.load(); }

    void setPurged(bool shouldBePurged, bool async);
    void setLazyLoading(bool shouldBeLazy, bool refresh);
    void refreshPurgeJobs();
    void setReversed(bool shouldBeReversed);

    /** Removes one sound; voices playing it are reset first. */
    void deleteSound(int index);
    bool isMemoryRefreshHeld() const noexcept { return holdMemoryRefresh; }

    /** Stores a non-zero new size and preloads, then refreshes the memory figure. */
    void setPreloadSizeDirect(int newSize);

    /** The last loading or preload error shown, empty when none. */
    juce::String getLastLoadingError() const { return lastLoadingError; }

    void nonRealtimeModeChanged(bool isNonRealtime) override;

    /** Runs the job at once on the loading thread (or the scripting thread
        unless onlyLoadingThread), or where the sampler may change with no
        voice playing; else stops the voices and queues it on the loading
        thread. True when it ran at once. */
    bool callOnLoadingThread(const SafeFunctionCall::Function& f, bool onlyLoadingThread = true);

    /** Round-robin groups: at least 1; stops the notes on channel 1. */
    void setRRGroupAmount(int n);
    int getNumGroupsForVoiceLimit() const noexcept;

    //==========================================================================
    // Sounds

    /** Many readers of the sound list, one writer; the writer's thread may
        read while it writes. */
    ReadWriteSpinLock& getSoundLock() const noexcept { return soundLock; }

    /** The sounds under the sound lock; empty when another thread writes. */
    juce::ReferenceCountedArray<ModulatorSamplerSound> getSounds() const;

    /** Replaces the sounds by one per "sample" child of the map tree. */
    void rebuildSounds(const juce::ValueTree& map);

    bool isNoteNumberMapped(int noteNumber) const;

    //==========================================================================
    // Sample maps

    SampleMap* getSampleMap() noexcept { return sampleMap.get(); }
    const SampleMap* getSampleMap() const noexcept { return sampleMap.get(); }

    /** Loads the map of the reference (a file or an embedded map of the pool);
        false when nothing could be read. */
    bool loadSampleMap(const PoolReference& r);

    /** Reloads the current map when its reference is valid. */
    void reloadSampleMap();

    /** A "sample" tree of an audio file, read through the sound pool's
        format manager: the mapping and loop the file's metadata tell and
        "FileName" as the file's reference in the sample folder; an empty
        tree when no reader opens the file. */
    juce::ValueTree createSampleTreeFromFile(const juce::File& f);

    //==========================================================================
    // Jobs

    /** Runs the job at once where the sound list may change on this thread
        (the message thread, or the loading thread, with no voice playing);
        else stops the voices and runs it on the loading thread. restrict
        allows only the loading thread. False when the job was dropped. */
    bool killAllVoicesAndCall(const SafeFunctionCall::Function& job, bool restrictToLoadingThread = false);

    /** Queues behind a pending job, else runs the job as killAllVoicesAndCall. */
    bool callAsyncIfJobsPending(const SafeFunctionCall::Function& job);

    bool hasPendingJobs() const noexcept { return numPendingJobs.load() > 0; }

    //==========================================================================
    // Groups

    bool isRoundRobinEnabled() const noexcept { return useRoundRobin; }
    void setUseRoundRobinLogic(bool shouldUse) noexcept { useRoundRobin = shouldUse; }

    int getCurrentRRGroup() const noexcept { return currentGroupState.currentGroup; }
    int getNumGroups() const noexcept { return rrGroupAmount; }
    const GroupState& getCurrentGroupState() const noexcept { return currentGroupState; }

    /** 1..number of groups; false (and no change) otherwise. */
    bool setCurrentGroupIndex(int groupIndex);
    bool isValidGroupIndex(int groupIndex) const noexcept { return groupIndex >= 1 && groupIndex <= rrGroupAmount; }

    /** Event id -1 sets the current group; otherwise the event gets an entry
        of its own with that group. False for a group above the group count. */
    bool setActiveGroupForEventId(int group, int eventId);

    /** With an event id, the event gets a fresh entry that becomes the
        current state first. Then group g (1..64) is switched in both; -1
        switches every group on (all bits, mask mode) or off (back to the
        current group). False when the group lies above the group count (its
        bit is still applied). */
    bool setMultiGroupIndex(int group, bool enabled, int eventId = -1);

    /** The first 64 of the 128 slots switch groups 1..64 (-1 off, any other
        value on); count becomes the active-group count. */
    bool setMultiGroupIndices(const int* slots, int count, int eventId = -1);

    /** Group -1 gives the event the current group state, any other group
        that group as setActiveGroupForEventId() does. */
    void addEventGroup(int eventId, int group);

    int getNumEventGroups() const noexcept { return numEventGroups; }

    /** The group of the last entry of the event, else the current group. */
    int getGroupForEvent(int eventId) const;

    std::uint64_t getMultiGroupMask() const noexcept { return currentGroupState.groupMask; }
    int getNumEnabledGroups() const noexcept { return currentGroupState.activeGroupCount; }

    /** groupIndex -1 is the current group; out of range is ignored. */
    void setRRGroupVolume(int groupIndex, float linearGain);
    float getRRGroupGain(int groupIndex) const;
    bool isGroupGainEnabled() const noexcept { return groupGainsOn; }

    void refreshRRMap();
    int getNumGroupsFor(int noteNumber, int velocity) const;

    //==========================================================================
    // Mic positions

    /** The first getNumMicPositions() channels. */
    std::vector<ChannelData> getChannels() const { return {channelData.begin(), channelData.begin() + numChannels}; }
    bool isMultiMic() const noexcept { return numChannels > 1 || useStaticMatrix; }
    void setUseStaticMatrix(bool shouldUse) noexcept { useStaticMatrix = shouldUse; }

    /** Enables or disables a channel (0..7), sets the sounds' purge flags and
        asks the purger to preload again. */
    void setChannelEnabled(int channelIndex, bool shouldBeEnabled);

    //==========================================================================
    // Envelope filter

    /** The low-pass filter of the sounds' low-pass envelopes; null until a
        sound has one. */
    EnvelopeFilterBank* getEnvelopeFilter() const noexcept { return envelopeFilter.get(); }

    /** Creates and prepares the envelope filter when there is none (not on
        the audio thread). */
    void rebuildEnvelopeFilter();

    /** Sets the sounds' purge flags after a purge changed them. */
    void refreshAfterPurge();

    //==========================================================================
    // Options

    void setTimestretchRatio(double newRatio);

    /** 1 when disabled; tempo synced: host tempo / the voice's sample tempo (at most 2). */
    double getTimestretchRatio() const;
    double getTimestretchRatioForVoice(int voiceIndex) const;
    void setTimestretchOptions(const TimestretchOptions& o);
    void setTimestretchMode(int mode);
    TimestretchOptions getTimestretchOptions() const { return timestretchOptions; }
    bool isTempoSynced() const noexcept { return timestretchOptions.mode == TempoSynced; }

    using TempoSyncer = weavenet::core::stretch_player<NumMaxVoices>::tempo_syncer;
    TempoSyncer& getTempoSyncer() noexcept { return tempoSyncer; }

    /** Installs or removes the collector that starts sounds by group order. */
    void setSortByRRGroup(bool shouldSort);
    bool isSortingByRRGroup() const noexcept { return sortByGroup; }

    //==========================================================================
    // Display

    /** Positions normalised within the play range, written by the voices and
        read by displays without a lock. */
    struct SamplerDisplayValues
    {
        double currentSamplePos = 0.0;
        double currentSampleStartPos = 0.0;
    };

    SamplerDisplayValues getSamplerDisplayValues() const noexcept
    {
        return {displayPlayPosition.load(std::memory_order_relaxed),
                displayStartPosition.load(std::memory_order_relaxed)};
    }

    void setSamplerDisplayValues(const SamplerDisplayValues& v) noexcept
    {
        displayPlayPosition.store(v.currentSamplePos, std::memory_order_relaxed);
        displayStartPosition.store(v.currentSampleStartPos, std::memory_order_relaxed);
    }

    //==========================================================================
    // ModulatorSynth

    juce::ValueTree saveToValueTree() const override;
    void loadFromValueTree(const juce::ValueTree& v) override;

    Table* getCrossfadeTable(int index) const { return getTableUnchecked(juce::jlimit(0, 7, index)); }

protected:
    void beforeEventHandling(const RunaEvent& m) override;
    bool soundMatchesEvent(ModulatorSynthSound* sound, int channel, int note, float velocity) override;
    void handleRetriggeredNote(ModulatorSynthVoice* voice) override;
    void handleNoteOff(const RunaEvent& m) override;
    void beforeVoiceStart(int voiceIndex, const RunaEvent& e) override;

private:
    void pushEventGroup(const EventGroupEntry& e) noexcept;

    /** With an event id: pushes a fresh entry, makes its state the current
        one and answers the entry; else null. */
    EventGroupEntry* startFreshEventGroup(int eventId) noexcept;
    static void applyMultiGroupIndex(GroupState& state, int group, bool enabled) noexcept;

    ModulatorSamplerVoice* getSamplerVoice(int index) const;
    void applyTimestretchToVoices();
    void tempoSyncVoiceStart(int voiceIndex);
    void clearSounds();

    mutable ReadWriteSpinLock soundLock;
    std::atomic<ModulatorSamplerSound*> lastStartedSound{nullptr};
    std::unique_ptr<SampleMap> sampleMap;
    std::atomic<int> numPendingJobs{0};

    bool useRoundRobin = true;
    int rrGroupAmount = 1;
    GroupState currentGroupState;
    std::array<EventGroupEntry, MaxNumEventGroups + 1> eventGroupStack;
    int numEventGroups = 0;
    std::array<float, MaxNumGroups> groupGains;
    bool groupGainsOn = false;
    std::vector<std::array<std::uint8_t, 128>> rrMap;

    std::array<ChannelData, MaxNumChannels> channelData;
    int numChannels = 1;
    bool useStaticMatrix = false;

    double timestretchRatio = 1.0;
    TimestretchOptions timestretchOptions;
    PolyHandler polyHandler;
    TempoSyncer tempoSyncer;
    bool tempoListenerRegistered = false;
    bool sortByGroup = false;

    int perGroupVoiceLimit = 64;
    int voiceAmount = 0;
    int repeatMode = KeepNewestRetriggered;
    int preloadScaleFactor = 1;
    int preloadSize = 8192;
    int bufferSize = 4096;
    int lowPassEnvelopeOrder = 0;
    int displayedVelocity = -1;
    int displayedGroup = -1;
    bool reversed = false;
    bool pitchTracking = true;
    bool oneShot = false;
    bool crossfadeGroups = false;
    bool purged = false;
    bool lazyLoading = false;
    bool hasReleaseStart = false;
    bool holdMemoryRefresh = false;
    std::atomic<bool> isPreloading{false};
    std::atomic<bool> preloadPending{false};
    int lastBlockSize = 0;
    juce::String lastLoadingError;

    std::atomic<juce::int64> memoryUsage{0};
    rlac::RlacSampleBuffer tempBuffer;
    juce::AudioBuffer<float> stretchBuffer;

    std::atomic<double> playbackPosition{0.0};
    std::atomic<double> previewPosition{0.0};
    std::atomic<int> lastPlayedGroup{1};
    std::array<std::atomic<std::uint8_t>, 128> keyVelocities{};
    std::atomic<float> crossfadeDisplay{1.0f};
    std::atomic<double> sampleStartDisplay{0.0};
    bool nonRealtime = false;
    float currentCrossfadeGain = 1.0f;

    std::atomic<double> displayPlayPosition{0.0};
    std::atomic<double> displayStartPosition{0.0};

    AsyncPurger asyncPurger{*this};
    std::unique_ptr<EnvelopeFilterBank> envelopeFilter;

    friend class ScopedMemoryRefreshHold;
    friend class SamplePreviewer;

    JUCE_DECLARE_NON_COPYABLE(ModulatorSampler)
};

} // namespace runa
