#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>

namespace runa
{

/** The controller's transport and grid clock.

    Each block it either follows the host's position or runs on its own (the
    internal clock), depending on the sync mode, and reports at most one grid
    event per block. The audio thread advances it; the playing state and the
    settings may be changed from any thread.
*/
class TransportClock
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

    /** What one block brought. */
    struct GridInfo
    {
        bool change = false;
        bool firstGridInPlayback = false;
        bool resync = false;
        std::uint16_t timestamp = 0;
        int gridIndex = 0;
    };

    using PositionInfo = juce::AudioPlayHead::CurrentPositionInfo;

    static constexpr int NumTempoIndexes = 19;
    static constexpr int QuarterTempoIndex = 5;
    static constexpr int DefaultGridTempoIndex = 19;

    TransportClock();

    static const char* getSyncModeName(SyncMode m) noexcept;

    void setSyncMode(SyncMode newMode) noexcept;
    SyncMode getSyncMode() const noexcept { return static_cast<SyncMode>(syncMode.load()); }

    /** The grid: a grid event every gridLengthInQuarters quarter notes (the
        tempo index only names it; 19 and above stand for a quarter). */
    void setOnGrid(bool shouldBeEnabled, int tempoIndex, double gridLengthInQuarters) noexcept;
    bool isGridEnabled() const noexcept { return gridEnabled.load(); }
    int getGridTempoIndex() const noexcept { return gridTempoIndex.load(); }

    /** The internal clock stops when the host stops (see followHostStop()). */
    void setStopInternalClockOnExternalStop(bool shouldStop) noexcept { stopOnExternalStop.store(shouldStop); }

    /** The host tempo wins over the override in modes 0, 1 and 4. */
    void setLinkTempoToSyncMode(bool shouldLink) noexcept { linkTempoToSyncMode.store(shouldLink); }

    //==========================================================================
    /** Every mode but InternalOnly reads the host's position. */
    bool usesHostPosition() const noexcept;

    /** Whether the clock, not the host, drives the transport this block:
        modes 2, 3 and 5 always; mode 4 while neither the host plays nor the
        host-driven state runs. */
    bool drivesTransport(const PositionInfo& hostPosition) const noexcept;

    /** Follows the host for a block. */
    GridInfo advanceWithHostPosition(const PositionInfo& hostPosition, int numSamples) noexcept;

    /** Runs the internal clock for a block. */
    GridInfo advanceInternal(int numSamples) noexcept;

    /** The internal clock's position: its tempo, 4/4, its time and the ppq
        position from its uptime, playing while it runs. */
    PositionInfo getInternalPosition() const noexcept;

    /** With the stop flag set, a host that stopped stops the internal clock. */
    void followHostStop(bool hostIsPlaying) noexcept;

    /** 120 when neither is above 0, the one above 0, or (both above 0) the
        override, unless the tempo is linked to the sync mode and the mode is
        0, 1 or 4: then the host's. */
    double chooseTempo(double hostTempo, double tempoOverride) const noexcept;

    void setTempo(double newTempo) noexcept;
    double getTempo() const noexcept { return tempo.load(); }

    void prepare(double newSampleRate, int newBlockSize) noexcept;
    double getSampleRate() const noexcept { return sampleRate.load(); }
    int getBlockSize() const noexcept { return blockSize.load(); }

    /** Back to the initial state: grid off at index 19, mode Inactive,
        stopped, flags off. The sample rate, block size and tempo stay. */
    void reset() noexcept;

    //==========================================================================
    /** Starts or stops the internal clock at that sample of the next block. */
    void setInternalPlaying(bool shouldPlay, int timestamp = 0) noexcept;

    /** Sets the host-driven state (the next host block overrides it). */
    void setExternalPlaying(bool shouldPlay, int timestamp = 0) noexcept;

    bool isInternalClockRunning() const noexcept { return running.load(); }
    bool isExternallyRunning() const noexcept { return externalRunning.load(); }

    double getSamplesPerQuarter() const noexcept;

private:
    std::atomic<bool> gridEnabled{false};
    std::atomic<int> gridTempoIndex{DefaultGridTempoIndex};
    std::atomic<double> gridLength{1.0}; // quarter notes
    std::atomic<int> syncMode{static_cast<int>(SyncMode::Inactive)};

    std::atomic<bool> stopOnExternalStop{false};
    std::atomic<bool> linkTempoToSyncMode{false};

    std::atomic<double> sampleRate{44100.0};
    std::atomic<double> tempo{120.0};
    std::atomic<int> blockSize{512};

    // internal clock: the next state is taken at the start of a block
    std::atomic<bool> running{false};
    std::atomic<bool> nextRunning{false};
    std::atomic<int> nextTimestamp{0};

    std::atomic<bool> externalRunning{false};

    // audio thread only
    double uptimeSamples = 0.0;
    double samplesToNextGrid = 0.0;
    int gridCounter = 0;
    bool hostWasPlaying = false;
    bool hostGridStarted = false;
    int lastHostGridIndex = -1;
    double expectedHostPpq = 0.0;
};

} // namespace runa
