/*
 * Keeps a transport state and a sample count, and turns both into grid events with sample offsets
 * inside the block. State requests are only posted to nextState and nextTimestamp; a later
 * advancing call makes them current. processAndCheckGrid() counts samples down to the next grid
 * point, while updateFromExternalPlayHead() derives grid indexes from the host's quarter position,
 * and both write the same uptime. Changes of tempo, sample rate and grid go through
 * updateGridLength(). The countdown, the grid counter and the last host state are plain members,
 * so the calls that touch them must not overlap.
 */
#include "frontend/MasterClock.h"

#include "core/util/TempoSyncer.h"

#include <cmath>
#include <limits>

namespace runa
{

namespace
{
// Replaces only an exact 0, which would otherwise divide by zero in the 60 / bpm terms; other
// values pass unchanged.
double masterClockTempoOrDefault(double bpm) noexcept
{
    return bpm == 0.0 ? 120.0 : bpm;
}

// Keeps an event inside its block and inside 16 bits: with 256 samples an offset of 300 becomes
// 255, and an empty block gives 0.
std::uint16_t masterClockTimestamp(juce::int64 offset, int numSamples) noexcept
{
    const auto last = static_cast<juce::int64>(juce::jlimit(0, 65535, numSamples - 1));
    return static_cast<std::uint16_t>(juce::jlimit<juce::int64>(0, last, offset));
}
} // namespace

MasterClock::MasterClock()
{
    TempoSyncer::initTempoData();
}

// A value outside the enum gives an empty string, not null.
const char* MasterClock::getSyncModeName(SyncMode m) noexcept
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

void MasterClock::updateGridLength() noexcept
{
    // While the grid is off the old length stays; setClockGrid() recomputes it on enabling, so
    // tempo or rate changes made meanwhile are picked up then.
    if (!gridEnabled.load())
        return;

    const double samples = TempoSyncer::getTempoInSamples(bpm.load(), sampleRate.load(), clockGrid.load());

    // never a divisor of 0, nor a length an int cannot hold
    const double limited = juce::jlimit(1.0, static_cast<double>(std::numeric_limits<int>::max() / 4), samples);
    // An infinite or NaN length becomes 1 instead of the upper limit.
    samplesPerGrid.store(std::isfinite(samples) ? static_cast<int>(limited) : 1);
}

void MasterClock::prepareToPlay(double newSampleRate, int newBlockSize) noexcept
{
    sampleRate.store(newSampleRate);
    blockSize.store(newBlockSize);
    updateGridLength();
}

void MasterClock::setBpm(double newBpm) noexcept
{
    bpm.store(newBpm);
    updateGridLength();
}

void MasterClock::setClockGrid(bool enabled, int tempoIndex) noexcept
{
    // Both values must be stored before the recomputation, which reads the index and returns early
    // while the grid is disabled.
    clockGrid.store(tempoIndex);
    gridEnabled.store(enabled);
    updateGridLength();
}

bool MasterClock::isPreferringInternal(int mode) const noexcept
{
    return mode == static_cast<int>(SyncMode::InternalOnly) || mode == static_cast<int>(SyncMode::PreferInternal) ||
           mode == static_cast<int>(SyncMode::SyncInternal);
}

bool MasterClock::allowExternalSync() const noexcept
{
    return syncMode.load() != static_cast<int>(SyncMode::InternalOnly);
}

bool MasterClock::isPreferringInternal() const noexcept
{
    return isPreferringInternal(syncMode.load());
}

bool MasterClock::shouldCreateInternalInfo(const PositionInfo& hostInfo) const noexcept
{
    switch (syncMode.load())
    {
    case static_cast<int>(SyncMode::Inactive):
    case static_cast<int>(SyncMode::ExternalOnly):
        return false;
    case static_cast<int>(SyncMode::PreferExternal):
        return !hostInfo.isPlaying && currentState.load() != ExternalClockPlay;
    // Also takes values outside the enum, as setSyncMode() does not check its argument.
    default:
        return true;
    }
}

bool MasterClock::changeState(int timestamp, bool internalClock, bool startPlaying) noexcept
{
    const int mode = syncMode.load();

    if (mode == static_cast<int>(SyncMode::Inactive))
        return false;

    // Recorded before the refusals below: an internal start refused while the host plays in
    // PreferExternal is still remembered, so the clock can take over when the host stops.
    if (internalClock)
        internalClockRunning.store(startPlaying);

    const int requested = startPlaying ? (internalClock ? InternalClockPlay : ExternalClockPlay) : Stopped;
    const int current = currentState.load();

    if (current == requested)
        return false;

    if (isPreferringInternal(mode))
    {
        // The host can neither replace nor stop an internal clock that is already playing in these
        // modes.
        if (!internalClock && current == InternalClockPlay)
            return false;

        if (!internalClock && !startPlaying && mode == static_cast<int>(SyncMode::SyncInternal))
            return false;
    }
    else if (internalClock && current == ExternalClockPlay)
    {
        return false;
    }

    int next = requested;

    // a host stop hands over to a running internal clock unless told otherwise
    if (!internalClock && !startPlaying && internalClockRunning.load())
        next = stopOnExternalStop.load() ? Stopped : InternalClockPlay;

    // The offset goes first because processAndCheckGrid() reads nextState before nextTimestamp; in
    // the other order it could apply the new state at an old offset.
    nextTimestamp.store(juce::jmax(0, timestamp));
    nextState.store(next);
    return true;
}

MasterClock::GridInfo MasterClock::processAndCheckGrid(int numSamples, const PositionInfo& info) noexcept
{
    const int mode = syncMode.load();

    // The host's tempo is adopted, even in Inactive mode, unless the tempo is linked and the mode
    // prefers the internal clock. Comparing first avoids recomputing the grid length in every
    // block.
    if (!(linkBpmToSyncMode.load() && isPreferringInternal(mode)) && info.bpm != bpm.load())
        setBpm(info.bpm);

    GridInfo gi;

    if (mode == static_cast<int>(SyncMode::Inactive))
        return gi;

    const bool grid = gridEnabled.load();
    const int perGrid = juce::jmax(1, samplesPerGrid.load());

    if (mode == static_cast<int>(SyncMode::SyncInternal) && info.isPlaying)
    {
        // While the host plays, SyncInternal takes its position anew from the host in each block.
        // At 120 bpm and 44100 Hz a quarter is 22050 samples, so position 2.5 gives an uptime of
        // 55125 and, with a quarter grid, 11025 samples to the next point.
        const double samplesPerQuarter = 60.0 / masterClockTempoOrDefault(info.bpm) * sampleRate.load();
        const auto hostUptime = static_cast<juce::int64>(samplesPerQuarter * info.ppqPosition);
        uptime.store(hostUptime);
        samplesToNextGrid = perGrid - static_cast<int>(hostUptime % perGrid);
    }

    const int next = nextState.load();

    if (next != currentState.load())
    {
        const int start = juce::jlimit(0, juce::jmax(0, numSamples - 1), nextTimestamp.load());

        currentState.store(next);
        // Only the part of the block after the start counts: a start at sample 100 of 512 leaves
        // an uptime of 412. The counter returns to 0 because the start itself is grid index 0 and
        // the next event increments first.
        uptime.store(numSamples - start);
        gridCounter = 0;

        if (next != Stopped && grid)
        {
            // the next grid point is one grid length after the start
            samplesToNextGrid = perGrid - (numSamples - start);
            gi.isGridEvent = true;
            gi.isFirstGridEvent = true;
            gi.timestamp = masterClockTimestamp(start, numSamples);
            gi.gridIndex = 0;
        }

        nextTimestamp.store(0);
        return gi;
    }

    if (currentState.load() == Stopped)
    {
        uptime.store(0);
        return gi;
    }

    // The old countdown is the grid point's offset from the start of this block. With 100 left and
    // 512 samples it falls to -412, the event is stamped 100, and a grid of 22050 leaves 21638. A
    // countdown of exactly 512 reaches 0 and fires at sample 0 of the next block.
    const int old = samplesToNextGrid;
    uptime.store(uptime.load() + numSamples);
    samplesToNextGrid = old - numSamples;

    if (samplesToNextGrid < 0)
    {
        if (grid)
        {
            gi.isGridEvent = true;
            gi.gridIndex = ++gridCounter;
            gi.isFirstGridEvent = sendGridSync.exchange(false);
            gi.timestamp = masterClockTimestamp(old, numSamples);
            samplesToNextGrid += perGrid;
        }

        // a grid shorter than the block gives one event per block
        samplesToNextGrid = juce::jmax(0, samplesToNextGrid);
    }

    return gi;
}

MasterClock::GridInfo MasterClock::updateFromExternalPlayHead(const PositionInfo& info, int numSamples) noexcept
{
    GridInfo gi;
    const int mode = syncMode.load();

    if (mode == static_cast<int>(SyncMode::Inactive))
        return gi;

    // Only these two modes let the host drive the state; in the others a playing host counts as
    // stopped here.
    const bool hostPlays =
        (mode == static_cast<int>(SyncMode::ExternalOnly) || mode == static_cast<int>(SyncMode::PreferExternal)) &&
        info.isPlaying;
    const bool grid = gridEnabled.load();
    const float factor = TempoSyncer::getTempoFactor(clockGrid.load());

    if ((currentState.load() == ExternalClockPlay) != hostPlays)
    {
        const bool keepNext = (isPreferringInternal(mode) && currentState.load() == InternalClockPlay) ||
                              (mode == static_cast<int>(SyncMode::SyncInternal) && !hostPlays);

        if (!keepNext)
        {
            nextTimestamp.store(0);

            if (hostPlays)
                nextState.store(ExternalClockPlay);
            else if (internalClockRunning.load())
                nextState.store(stopOnExternalStop.load() ? Stopped : InternalClockPlay);
            else
                nextState.store(Stopped);
        }

        if (mode == static_cast<int>(SyncMode::PreferExternal) && currentState.load() == InternalClockPlay &&
            nextState.load() == ExternalClockPlay)
        {
            gi.isGridEvent = true;
            gi.isFirstGridEvent = true;
            gi.gridIndex = 0;
            gi.timestamp = 0;
        }

        // Applied at once, so processAndCheckGrid() does not see the same change again and restart
        // the uptime.
        currentState.store(nextState.load());

        if (currentState.load() == ExternalClockPlay && grid)
        {
            // The remainder is the distance past the last grid point in quarters. With a factor of
            // 1, position 4.1 leaves 0.1 and reports index 4 at once, while 4.5 leaves the
            // first-event mark for the next crossing. Grids of 0.2 quarters or shorter always
            // pass.
            const double r = std::fmod(info.ppqPosition, static_cast<double>(factor));

            if (std::abs(r) <= 0.2)
            {
                gi.isGridEvent = true;
                gi.isFirstGridEvent = true;
                gi.timestamp = 0;
                gi.gridIndex = static_cast<int>(std::nearbyint(info.ppqPosition / factor));
                sendGridSync.store(false);
            }
            else
            {
                sendGridSync.store(true);
            }
        }
    }

    const double sr = sampleRate.load();
    const double samplesPerQuarter = 60.0 / masterClockTempoOrDefault(info.bpm) * sr;
    const auto newUptime = static_cast<juce::int64>(samplesPerQuarter * info.ppqPosition);
    const auto previous = uptime.exchange(newUptime);

    // A step back, or one of at least three blocks forward, is a jump: with 512 samples and a
    // previous uptime of 10000, 11535 is still continuous and 11536 is not. A stopped host may be
    // moved without a resync being reported.
    if (newUptime < previous || newUptime >= previous + 3 * static_cast<juce::int64>(blockSize.load()))
    {
        if (!info.isPlaying)
            return gi;

        gi.isResync = true;
    }

    // The negated comparison also stops a NaN, and a sample rate of 0 ends here before it becomes
    // a divisor.
    if (!info.isPlaying || !grid || !(samplesPerQuarter > 0.0))
        return gi;

    const double ppq = info.ppqPosition;
    // A grid point lies in the block when the index differs between its two ends. At 22050 samples
    // per quarter, factor 1 and 512 samples, position 3.99 ends near 4.013, so index 4 is reported
    // at about sample 220. If several points fall in the block, the last one is reported.
    const auto endIndex = static_cast<int>((numSamples / samplesPerQuarter + ppq) / factor);
    const auto startIndex = static_cast<int>(ppq / factor);

    if (endIndex == startIndex)
        return gi;

    const double offset = TempoSyncer::getTempoInSamples(bpm.load(), sr, static_cast<float>(endIndex * factor - ppq));

    gi.isGridEvent = true;
    gi.gridIndex = endIndex;
    gi.timestamp = masterClockTimestamp(static_cast<juce::int64>(offset), numSamples);

    // Cleared only together with an event, so the mark survives blocks without a grid point.
    if (sendGridSync.exchange(false))
        gi.isFirstGridEvent = true;

    return gi;
}

MasterClock::PositionInfo MasterClock::createInternalPlayHead() const noexcept
{
    PositionInfo p;
    p.resetToDefault();

    const double tempo = bpm.load();
    const auto now = uptime.load();
    const double sr = sampleRate.load();

    p.bpm = tempo;
    p.isPlaying = currentState.load() != Stopped;
    p.timeInSamples = now;

    // whole milliseconds, divided in single precision
    const auto ms = sr > 0.0 ? static_cast<juce::int64>(static_cast<double>(now) * 1000.0 / sr) : 0;
    // At 44100 Hz and 120 bpm, 100 samples are cut to 2 ms, and 2 / 500 gives 0.004 quarters. A
    // tempo of 0 is reported as 0 but measured as 120.
    p.ppqPosition = static_cast<float>(ms) / static_cast<float>(60.0 / masterClockTempoOrDefault(tempo) * 1000.0);
    return p;
}

void MasterClock::checkInternalClockForExternalStop(PositionInfo& internalInfo, const PositionInfo& hostInfo) noexcept
{
    // Reacts only to the change from playing to stopped since the previous call, so
    // wasPlayingExternally has to be updated on every call, whatever the option says.
    if (wasPlayingExternally && !hostInfo.isPlaying && stopOnExternalStop.load())
    {
        // The posted stop takes effect when the clock next advances; clearing isPlaying makes the
        // position passed in show it already.
        nextState.store(Stopped);
        internalInfo.isPlaying = false;
    }

    wasPlayingExternally = hostInfo.isPlaying;
}

double MasterClock::getBpmToUse(double hostBpm, double internalBpm) const noexcept
{
    // Written as a negation so that a NaN tempo counts as missing too.
    if (!(hostBpm > 0.0))
        return internalBpm > 0.0 ? internalBpm : 120.0;

    if (!(internalBpm > 0.0))
        return hostBpm;

    if (linkBpmToSyncMode.load() && !isPreferringInternal())
        return hostBpm;

    return internalBpm;
}

double MasterClock::getPPQPosition(int sampleOffset) const noexcept
{
    if (syncMode.load() == static_cast<int>(SyncMode::Inactive))
        return 0.0;

    const double samplesPerQuarter = 60.0 / masterClockTempoOrDefault(bpm.load()) * sampleRate.load();
    // With an uptime of 55125, an offset of 11025 and 22050 samples per quarter, the result is
    // 2.0.
    return static_cast<double>(uptime.load() - sampleOffset) / samplesPerQuarter;
}

void MasterClock::reset() noexcept
{
    gridEnabled.store(false);
    uptime.store(0);
    samplesToNextGrid = 0;
    gridCounter = 0;
    internalClockRunning.store(false);
    wasPlayingExternally = false;
    nextTimestamp.store(0);
    // Both states are cleared together; a leftover difference would be applied as a pending change
    // once a mode is set again.
    currentState.store(Stopped);
    nextState.store(Stopped);
    sendGridSync.store(false);
    clockGrid.store(DefaultGridTempoIndex);
    syncMode.store(static_cast<int>(SyncMode::Inactive));
}

} // namespace runa
