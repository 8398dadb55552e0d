#pragma once

namespace runa
{

/** The per-channel enable set that the master chain applies to incoming
    events: 16 channel bytes (position 0..15 standing for MIDI
    channels 1..16) and an all-channels byte.

    Defaults: allChannels set, every channel byte clear, so the default passes
    every channel (the channel bytes are not consulted while allChannels is
    set). The mask form that the plug-in state and the settings store is an
    int with bit 0 = allChannels and bit n (1..16) = position n - 1. */
class MidiChannelFilter
{
public:
    static constexpr int NumChannels = 16;

    MidiChannelFilter() noexcept = default;

    /** allChannels = bit 0, position p = bit p + 1 for p 0..15; other bits are
        ignored. */
    void restoreFromData(int mask) noexcept;

    /** The same packing as restoreFromData. */
    int exportData() const noexcept;

    void setAllChannels(bool shouldBeEnabled) noexcept { allChannels = shouldBeEnabled; }
    bool isAllChannels() const noexcept { return allChannels; }

    /** The byte of position 0..15 (MIDI channel - 1); other positions are
        ignored. */
    void setChannelEnabled(int position, bool shouldBeEnabled) noexcept
    {
        if (static_cast<unsigned>(position) < static_cast<unsigned>(NumChannels))
            enabled[position] = shouldBeEnabled;
    }

    /** The byte of position 0..15; false for any other position. */
    bool isChannelEnabled(int position) const noexcept
    {
        return static_cast<unsigned>(position) < static_cast<unsigned>(NumChannels) && enabled[position];
    }

private:
    bool enabled[NumChannels] = {};
    bool allChannels = true;
};

static_assert(sizeof(MidiChannelFilter) == 17, "MidiChannelFilter is 17 bytes of booleans");

} // namespace runa
