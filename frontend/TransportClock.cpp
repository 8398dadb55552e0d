/*
 * Turns either the host's position or an internal sample counter into grid events and a musical
 * position, one audio block at a time. advanceWithHostPosition derives grid points from the host's
 * ppq, while advanceInternal counts samples down to the next one; both report at most one grid
 * point per block, as an offset into it. They share the tempo, sample rate and grid settings.
 * setInternalPlaying only stores a target state, which the next advanceInternal applies.
 */
#include "frontend/TransportClock.h"

#include <cmath>

namespace runa
{

TransportClock::TransportClock() = default;

const char* TransportClock::getSyncModeName(SyncMode m) noexcept
{
    switch (m)
    {
    case SyncMode::Inactive:
        return "Inactive";
    case SyncMode::ExternalOnly:
        return "ExternalOnly";
    case SyncMode::InternalOnly:
        return "InternalOnly";
    case SyncMode::PreferInternal:
        return "PreferInternal";
    case SyncMode::PreferExternal:
        return "PreferExternal";
    case SyncMode::SyncInternal:
        return "SyncInternal";
    case SyncMode::numSyncModes:
    default:
        return "";
    }
}

void TransportClock::setSyncMode(SyncMode newMode) noexcept
{
    if (newMode >= SyncMode::Inactive && newMode < SyncMode::numSyncModes)
        syncMode.store(static_cast<int>(newMode));
}

// The enabled flag is stored last, so a block that sees the grid switched on also finds the new
// length. A length of zero or less becomes one quarter, because advanceWithHostPosition divides by
// it.
void TransportClock::setOnGrid(bool shouldBeEnabled, int tempoIndex, double gridLengthInQuarters) noexcept
{
    gridTempoIndex.store(tempoIndex);
    gridLength.store(gridLengthInQuarters > 0.0 ? gridLengthInQuarters : 1.0);
    gridEnabled.store(shouldBeEnabled);
}

bool TransportClock::usesHostPosition() const noexcept
{
    return getSyncMode() != SyncMode::InternalOnly;
}

bool TransportClock::drivesTransport(const PositionInfo& hostPosition) const noexcept
{
    switch (getSyncMode())
    {
    case SyncMode::InternalOnly:
    case SyncMode::PreferInternal:
    case SyncMode::SyncInternal:
        return true;
    // The internal clock steps in only when both the passed position and the last stored host
    // state say stopped.
    case SyncMode::PreferExternal:
        return !hostPosition.isPlaying && !externalRunning.load();
    case SyncMode::Inactive:
    case SyncMode::ExternalOnly:
    case SyncMode::numSyncModes:
    default:
        return false;
    }
}

double TransportClock::getSamplesPerQuarter() const noexcept
{
    const double bpm = tempo.load();
    return sampleRate.load() * 60.0 / (bpm > 0.0 ? bpm : 120.0);
}

TransportClock::GridInfo TransportClock::advanceWithHostPosition(const PositionInfo& hostPosition,
                                                                 int numSamples) noexcept
{
    GridInfo info;
    externalRunning.store(hostPosition.isPlaying);

    const double bpm = hostPosition.bpm > 0.0 ? hostPosition.bpm : tempo.load();
    const double samplesPerQuarter = sampleRate.load() * 60.0 / (bpm > 0.0 ? bpm : 120.0);
    const double ppq = hostPosition.ppqPosition;

    if (hostPosition.isPlaying)
    {
        // a jump of the host's position against where the last block ended
        if (hostWasPlaying && std::abs(ppq - expectedHostPpq) > 1.0e-3)
        {
            info.resync = true;
            hostGridStarted = false;
        }

        if (gridEnabled.load())
        {
            const double length = gridLength.load();
            // Next grid point at or after ppq; the small tolerance keeps a position that is a
            // rounding error past a point on that point. With ppq 3.99, length 1, 120 bpm and
            // 48000 Hz, index is 4 and samplesUntil is 0.01 * 24000 = 240, so a 512-sample block
            // reports it at offset 240.
            const int index = static_cast<int>(std::ceil(ppq / length - 1.0e-9));
            const double samplesUntil = (index * length - ppq) * samplesPerQuarter;

            // The index check stops a point near a block border from being reported twice.
            if (samplesUntil < numSamples && index != lastHostGridIndex)
            {
                info.change = true;
                info.gridIndex = index;
                info.timestamp = static_cast<std::uint16_t>(
                    juce::jlimit(0, juce::jmax(0, numSamples - 1), juce::roundToInt(samplesUntil)));
                // True for the first point after playback starts or the position jumps.
                info.firstGridInPlayback = !hostGridStarted;
                hostGridStarted = true;
                lastHostGridIndex = index;
            }
        }

        expectedHostPpq = ppq + numSamples / samplesPerQuarter;
        uptimeSamples = ppq * samplesPerQuarter;
    }
    else
    {
        hostGridStarted = false;
        lastHostGridIndex = -1;
    }

    hostWasPlaying = hostPosition.isPlaying;
    return info;
}

TransportClock::GridInfo TransportClock::advanceInternal(int numSamples) noexcept
{
    GridInfo info;
    int start = 0;
    const bool shouldRun = nextRunning.load();

    // A start resets the position and counts from the requested offset; a stop takes effect for
    // the whole block and leaves the position where it was.
    if (shouldRun != running.load())
    {
        running.store(shouldRun);

        if (shouldRun)
        {
            start = juce::jlimit(0, juce::jmax(0, numSamples - 1), nextTimestamp.load());
            uptimeSamples = 0.0;
            gridCounter = 0;
            samplesToNextGrid = 0.0;

            if (gridEnabled.load())
            {
                info.change = true;
                info.firstGridInPlayback = true;
                info.timestamp = static_cast<std::uint16_t>(start);
                info.gridIndex = 0;
                samplesToNextGrid = gridLength.load() * getSamplesPerQuarter();
            }
        }
    }

    if (!running.load())
        return info;

    // Only samples from the start offset on count: starting at 100 in a 512-sample block with a
    // 24000-sample grid advances by 412 and leaves 23588 to the next point.
    const int n = juce::jmax(0, numSamples - start);

    if (gridEnabled.load())
    {
        if (!info.change && samplesToNextGrid < n)
        {
            info.change = true;
            info.timestamp = static_cast<std::uint16_t>(start + juce::jmax(0, static_cast<int>(samplesToNextGrid)));
            info.gridIndex = ++gridCounter;
            samplesToNextGrid += gridLength.load() * getSamplesPerQuarter();
        }

        samplesToNextGrid -= n;
    }

    uptimeSamples += n;
    return info;
}

TransportClock::PositionInfo TransportClock::getInternalPosition() const noexcept
{
    PositionInfo p;
    p.bpm = tempo.load();
    p.timeSigNumerator = 4;
    p.timeSigDenominator = 4;
    p.timeInSamples = static_cast<juce::int64>(uptimeSamples);
    p.timeInSeconds = uptimeSamples / sampleRate.load();
    p.ppqPosition = uptimeSamples / getSamplesPerQuarter();
    p.ppqPositionOfLastBarStart = std::floor(p.ppqPosition / 4.0) * 4.0;
    p.isPlaying = running.load();
    return p;
}

// Reacts to the change from playing to stopped, so the old externalRunning must be read before it
// is overwritten. advanceWithHostPosition overwrites it too, so a stopped position passed there
// first hides the change from here.
void TransportClock::followHostStop(bool hostIsPlaying) noexcept
{
    if (stopOnExternalStop.load() && externalRunning.load() && !hostIsPlaying)
        nextRunning.store(false);

    externalRunning.store(hostIsPlaying);
}

// Falls back to 120 when neither tempo is positive; a single positive one wins. With host 100 and
// override 140, ExternalOnly gives 100 while linked, whereas PreferInternal or an unlinked clock
// gives 140.
double TransportClock::chooseTempo(double hostTempo, double tempoOverride) const noexcept
{
    const bool hostValid = hostTempo > 0.0;
    const bool overrideValid = tempoOverride > 0.0;

    if (!hostValid && !overrideValid)
        return 120.0;

    if (hostValid != overrideValid)
        return hostValid ? hostTempo : tempoOverride;

    if (linkTempoToSyncMode.load())
    {
        const auto m = getSyncMode();

        if (m == SyncMode::Inactive || m == SyncMode::ExternalOnly || m == SyncMode::PreferExternal)
            return hostTempo;
    }

    return tempoOverride;
}

void TransportClock::setTempo(double newTempo) noexcept
{
    if (newTempo > 0.0)
        tempo.store(newTempo);
}

void TransportClock::prepare(double newSampleRate, int newBlockSize) noexcept
{
    if (newSampleRate > 0.0)
        sampleRate.store(newSampleRate);

    if (newBlockSize > 0)
        blockSize.store(newBlockSize);
}

// Keeps the tempo, sample rate and block size.
void TransportClock::reset() noexcept
{
    gridEnabled.store(false);
    gridTempoIndex.store(DefaultGridTempoIndex);
    gridLength.store(1.0);
    syncMode.store(static_cast<int>(SyncMode::Inactive));
    stopOnExternalStop.store(false);
    linkTempoToSyncMode.store(false);
    running.store(false);
    nextRunning.store(false);
    nextTimestamp.store(0);
    externalRunning.store(false);

    uptimeSamples = 0.0;
    samplesToNextGrid = 0.0;
    gridCounter = 0;
    hostWasPlaying = false;
    hostGridStarted = false;
    lastHostGridIndex = -1;
    expectedHostPpq = 0.0;
}

// The offset is stored before the flag, so the block that picks up a start also reads its offset.
void TransportClock::setInternalPlaying(bool shouldPlay, int timestamp) noexcept
{
    nextTimestamp.store(juce::jmax(0, timestamp));
    nextRunning.store(shouldPlay);
}

void TransportClock::setExternalPlaying(bool shouldPlay, int) noexcept
{
    externalRunning.store(shouldPlay);
}

} // namespace runa
