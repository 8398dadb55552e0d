#pragma once

#include <atomic>

namespace runa
{

/** The per-channel enable set that the master chain applies to incoming
    events: 16 channel bytes (position 0..15 standing for MIDI
    channels 1..16) and an all-channels byte.

    Defaults: allChannels set, every channel byte clear, so the default passes
    every channel (the channel bytes are not consulted while allChannels is
    set). The mask form that the plug-in state and the settings store is an
    int with bit 0 = allChannels and bit n (1..16) = position n - 1.

    The flags are relaxed atomics: the interface writes them while the audio
    thread reads them. */
class MidiChannelFilter
{
public:
    static constexpr int NumChannels = 16;

    MidiChannelFilter() noexcept = default;
    MidiChannelFilter(const MidiChannelFilter& other) noexcept { *this = other; }

    MidiChannelFilter& operator=(const MidiChannelFilter& other) noexcept
    {
        for (int p = 0; p < NumChannels; ++p)
            enabled[p].store(other.enabled[p].load(std::memory_order_relaxed), std::memory_order_relaxed);

        allChannels.store(other.allChannels.load(std::memory_order_relaxed), std::memory_order_relaxed);
        return *this;
    }

    /** allChannels = bit 0, position p = bit p + 1 for p 0..15; other bits are
        ignored. */
    void restoreFromData(int mask) noexcept;

    /** The same packing as restoreFromData. */
    int exportData() const noexcept;

    void setAllChannels(bool shouldBeEnabled) noexcept
    {
        allChannels.store(shouldBeEnabled, std::memory_order_relaxed);
    }

    bool isAllChannels() const noexcept { return allChannels.load(std::memory_order_relaxed); }

    /** The byte of position 0..15 (MIDI channel - 1); other positions are
        ignored. */
    void setChannelEnabled(int position, bool shouldBeEnabled) noexcept
    {
        if (static_cast<unsigned>(position) < static_cast<unsigned>(NumChannels))
            enabled[position].store(shouldBeEnabled, std::memory_order_relaxed);
    }

    /** The byte of position 0..15; false for any other position. */
    bool isChannelEnabled(int position) const noexcept
    {
        return static_cast<unsigned>(position) < static_cast<unsigned>(NumChannels) &&
               enabled[position].load(std::memory_order_relaxed);
    }

private:
    std::atomic<bool> enabled[NumChannels] = {};
    std::atomic<bool> allChannels{true};
};

static_assert(sizeof(MidiChannelFilter) == 17, "MidiChannelFilter is 17 one-byte flags");

} // namespace runa
