#pragma once

#include "core/threads/ReadWriteSpinLock.h"
#include "modules/sampler/ModulatorSamplerSound.h"
#include "modules/sampler/SampleMap.h"
#include "modules/synth/ModulatorSynth.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace runa
{

/** The disk-streaming sampler module: sounds from a sample map, round-robin
    groups, group masks and gains, mic positions and the jobs that change its
    sound list. It plays no audio in this build. */
class ModulatorSampler : public ModulatorSynth
{
public:
    static juce::Identifier getClassType() { return "StreamingSampler"; }

    static constexpr int MaxNumEventGroups = 63;
    static constexpr int MaxNumGroups = 64;
    static constexpr int MaxNumPurgeableChannels = 8;

    /** An entry of the per-event group table. */
    struct EventGroup
    {
        int eventId = -1;
        std::uint64_t mask = 0;
        int group = -1;
    };

    /** A mic position: its name suffix and whether it is loaded. */
    struct Channel
    {
        juce::String suffix;
        bool enabled = true;
    };

    struct TimestretchOptions
    {
        enum class Mode
        {
            Disabled,
            VoiceStart,
            TimeVariant,
            TempoSynced
        };

        static juce::StringArray getModeNames() { return {"Disabled", "VoiceStart", "TimeVariant", "TempoSynced"}; }

        /** Reads the keys into these options; unknown keys and modes are ignored. */
        void fromJSON(const juce::var& obj);
        juce::var toJSON() const;

        double tonality = 0.0;
        bool skipLatency = false;
        Mode mode = Mode::Disabled;
        double numQuarters = 0.0;
        juce::String engineId;
    };

    ModulatorSampler(MainController* mc, const juce::String& id, int numVoices);
    ~ModulatorSampler() override;

    /** Audio thread, from a starting voice: remembers its sound and sends an
        asynchronous "other" change of type 4, so displays can follow it. */
    void voiceStarted(ModulatorSamplerSound* s) noexcept;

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
    juce::String getDescription() const override { return "The main sampler class"; }

    //==========================================================================
    // Sounds

    /** Many readers of the sound list, one writer; the writer's thread may
        read while it writes. */
    ReadWriteSpinLock& getSoundLock() const noexcept { return soundLock; }

    /** The sounds under the sound lock; empty when another thread writes. */
    juce::ReferenceCountedArray<ModulatorSamplerSound> getSounds() const;

    /** The sounds whose file name the selection text picks: "sub:" and
        "add:" against current, "&" for the sounds every part picks, else
        an ECMAScript search. Malformed expressions pick nothing. */
    juce::ReferenceCountedArray<ModulatorSamplerSound>
    selectSounds(const juce::String& selection,
                 const juce::ReferenceCountedArray<ModulatorSamplerSound>& current) const;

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

    /** A "sample" tree of an audio file: file name, root and loop as the
        file's metadata tell; invalid when the file cannot be read. */
    static juce::ValueTree parseSampleFile(const juce::File& f);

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

    int getCurrentRRGroup() const noexcept { return currentRRGroup; }
    int getNumGroups() const noexcept { return rrGroupAmount; }

    /** 1..number of groups; false (and no change) otherwise. */
    bool setCurrentGroupIndex(int groupIndex);
    bool isValidGroupIndex(int groupIndex) const noexcept { return groupIndex >= 1 && groupIndex <= rrGroupAmount; }

    /** Appends an entry to the per-event table (the oldest goes when full). */
    void addEventGroup(int eventId, int group);
    const std::vector<EventGroup>& getEventGroups() const noexcept { return eventGroups; }

    /** The group of the last entry of the event, else the current group. */
    int getGroupForEvent(int eventId) const;

    /** One group (1-based) on or off; -1 means every group. */
    void setMultiGroupIndex(int groupIndex, bool enabled);

    /** Slots 0..63 of the list switch groups 1..64; numValues becomes the count. */
    void setMultiGroupMask(std::uint64_t mask, int numValues);

    std::uint64_t getMultiGroupMask() const noexcept { return multiGroupMask; }
    int getNumEnabledGroups() const noexcept { return numEnabledGroups; }

    /** groupIndex -1 is the current group; out of range is ignored. */
    void setRRGroupVolume(int groupIndex, float linearGain);
    float getRRGroupGain(int groupIndex) const;
    bool isGroupGainEnabled() const noexcept { return groupGainsOn; }

    void refreshRRMap();
    int getNumGroupsFor(int noteNumber, int velocity) const;

    //==========================================================================
    // Mic positions

    const std::vector<Channel>& getChannels() const noexcept { return channels; }
    bool isMultiMic() const noexcept { return channels.size() > 1 || useStaticMatrix; }
    void setUseStaticMatrix(bool shouldUse) noexcept { useStaticMatrix = shouldUse; }
    bool isUsingStaticMatrix() const noexcept { return useStaticMatrix; }

    /** Enables or disables a channel (0..7) and purges its data. */
    void setChannelEnabled(int channelIndex, bool shouldBeEnabled);

    /** Sets the sounds' purge flags after a purge changed them. */
    void refreshAfterPurge();

    //==========================================================================
    // Options

    void setTimestretchRatio(double newRatio);
    double getTimestretchRatio() const noexcept { return timestretchRatio; }
    void setTimestretchOptions(const TimestretchOptions& o) { timestretchOptions = o; }
    const TimestretchOptions& getTimestretchOptions() const noexcept { return timestretchOptions; }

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

private:
    struct GroupedCollector;

    mutable ReadWriteSpinLock soundLock;
    std::atomic<ModulatorSamplerSound*> lastStartedSound{nullptr};
    std::unique_ptr<SampleMap> sampleMap;
    std::atomic<int> numPendingJobs{0};

    bool useRoundRobin = true;
    int currentRRGroup = 1;
    int rrGroupAmount = 1;
    std::vector<EventGroup> eventGroups;
    std::uint64_t multiGroupMask = 0;
    int numEnabledGroups = 0;
    std::array<float, MaxNumGroups> groupGains;
    bool groupGainsOn = false;
    std::vector<std::array<std::uint8_t, 128>> rrMap;

    std::vector<Channel> channels;
    bool useStaticMatrix = false;

    double timestretchRatio = 1.0;
    TimestretchOptions timestretchOptions;
    bool sortByGroup = false;

    std::atomic<double> displayPlayPosition{0.0};
    std::atomic<double> displayStartPosition{0.0};

    JUCE_DECLARE_NON_COPYABLE(ModulatorSampler)
};

} // namespace runa
