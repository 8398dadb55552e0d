#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>

namespace runa
{

/** The controller's transport and grid clock.

    Each block it either follows the host's position (the external clock) or
    runs on its own (the internal clock that scripts start and stop at sample
    offsets), depending on the sync mode, and reports at most one grid event
    per block. The audio thread advances it without locks or allocations;
    setters and state requests from other threads write single atomics that
    the next block reads.
*/
class MasterClock
{
public:
    enum class SyncMode : int
    {
        Inactive = 0,
        ExternalOnly,
        InternalOnly,
        PreferInternal,
        PreferExternal,
        SyncInternal,
        numSyncModes
    };

    enum State : int
    {
        Stopped = 0,
        InternalClockPlay,
        ExternalClockPlay
    };

    /** What one block brought. */
    struct GridInfo
    {
        bool isGridEvent = false;
        bool isFirstGridEvent = false;
        bool isResync = false;
        std::uint16_t timestamp = 0;
        int gridIndex = 0;
    };

    using PositionInfo = juce::AudioPlayHead::CurrentPositionInfo;

    static constexpr int DefaultGridTempoIndex = 19;

    MasterClock();

    static const char* getSyncModeName(SyncMode m) noexcept;

    void prepareToPlay(double newSampleRate, int newBlockSize) noexcept;
    double getSampleRate() const noexcept { return sampleRate.load(); }
    int getBlockSize() const noexcept { return blockSize.load(); }

    /** Stores the tempo as given and recomputes the grid length. */
    void setBpm(double newBpm) noexcept;
    double getBpm() const noexcept { return bpm.load(); }

    /** The grid: an event every tempo division (19 and out-of-range indexes
        measure as a quarter). */
    void setClockGrid(bool enabled, int tempoIndex) noexcept;
    bool isGridEnabled() const noexcept { return gridEnabled.load(); }
    int getClockGrid() const noexcept { return clockGrid.load(); }

    /** The grid length in samples, at least 1. */
    int getSamplesPerGrid() const noexcept { return samplesPerGrid.load(); }

    /** Stored as given, without a range check; values outside the modes act
        as described where they are read. */
    void setSyncMode(int newMode) noexcept { syncMode.store(newMode); }
    void setSyncMode(SyncMode newMode) noexcept { setSyncMode(static_cast<int>(newMode)); }
    SyncMode getSyncMode() const noexcept { return static_cast<SyncMode>(syncMode.load()); }

    /** A host stop also stops the internal clock. */
    void setStopInternalClockOnExternalStop(bool shouldStop) noexcept { stopOnExternalStop.store(shouldStop); }

    /** The tempo follows the sync mode (see getBpmToUse()). */
    void setLinkBpmToSyncMode(bool shouldLink) noexcept { linkBpmToSyncMode.store(shouldLink); }

    /** The next grid event is marked as the first one. */
    void setNextGridIsFirst() noexcept { sendGridSync.store(true); }

    //==========================================================================
    bool isPlaying() const noexcept { return currentState.load() != Stopped; }
    int getCurrentState() const noexcept { return currentState.load(); }
    bool isInternalClockRunning() const noexcept { return internalClockRunning.load(); }

    /** Every mode but InternalOnly asks the host. */
    bool allowExternalSync() const noexcept;

    /** Modes InternalOnly, PreferInternal and SyncInternal. */
    bool isPreferringInternal() const noexcept;

    /** Whether the clock, not the host, makes this block's position: never in
        modes 0 and 1; in mode 4 only while neither the host plays nor the
        external state runs; always otherwise. */
    bool shouldCreateInternalInfo(const PositionInfo& hostInfo) const noexcept;

    /** Requests a start or stop at that sample of the next block; false when
        the mode refuses it or the state is already the requested one. */
    bool changeState(int timestamp, bool internalClock, bool startPlaying) noexcept;

    /** Advances the clock's own position by a block. */
    GridInfo processAndCheckGrid(int numSamples, const PositionInfo& info) noexcept;

    /** Advances by a block from the host's position. */
    GridInfo updateFromExternalPlayHead(const PositionInfo& info, int numSamples) noexcept;

    /** The clock's position: its tempo, its uptime, playing while a state
        plays, the quarter position in steps of whole milliseconds. */
    PositionInfo createInternalPlayHead() const noexcept;

    /** A host that stopped after playing stops the internal clock when the
        clock is told to follow host stops. */
    void checkInternalClockForExternalStop(PositionInfo& internalInfo, const PositionInfo& hostInfo) noexcept;

    /** 120 when neither is above 0, the one above 0, or (both above 0) the
        internal one, unless the tempo is linked to the sync mode and the mode
        does not prefer the internal clock: then the host's. */
    double getBpmToUse(double hostBpm, double internalBpm) const noexcept;

    /** 0 in mode 0; otherwise the uptime less the offset in quarters. */
    double getPPQPosition(int sampleOffset) const noexcept;

    /** Back to the initial state: grid off at index 19, mode Inactive,
        stopped, flags off. The grid length, sample rate, block size, tempo
        and the two options stay. */
    void reset() noexcept;

private:
    void updateGridLength() noexcept;
    bool isPreferringInternal(int mode) const noexcept;

    std::atomic<bool> gridEnabled{false};
    std::atomic<int> clockGrid{DefaultGridTempoIndex};
    std::atomic<int> syncMode{static_cast<int>(SyncMode::Inactive)};
    std::atomic<int> samplesPerGrid{1};
    std::atomic<int> blockSize{512};
    std::atomic<bool> internalClockRunning{false};
    std::atomic<bool> stopOnExternalStop{false};
    std::atomic<bool> linkBpmToSyncMode{false};
    std::atomic<double> sampleRate{44100.0};
    std::atomic<double> bpm{120.0};
    std::atomic<int> nextTimestamp{0};
    std::atomic<int> currentState{Stopped};
    std::atomic<int> nextState{Stopped};
    std::atomic<bool> sendGridSync{false};

    // audio thread only
    std::atomic<juce::int64> uptime{0}; // read by getPPQPosition() from anywhere
    int samplesToNextGrid = 0;
    int gridCounter = 0;
    bool wasPlayingExternally = false;
};

/** The clock's name in the controller's transport code. */
using TransportClock = MasterClock;

} // namespace runa
