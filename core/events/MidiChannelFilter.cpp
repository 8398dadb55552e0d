/*
 * Converts the channel flags to and from their int mask.
 */
#include "core/events/MidiChannelFilter.h"

namespace runa
{

void MidiChannelFilter::restoreFromData(int mask) noexcept
{
    const auto bits = static_cast<unsigned>(mask);
    setAllChannels((bits & 1u) != 0);

    // Bit 0 is taken, so positions shift by one: mask 6 enables positions 0 and 1.
    for (int p = 0; p < NumChannels; ++p)
        setChannelEnabled(p, (bits & (1u << (p + 1))) != 0);
}

int MidiChannelFilter::exportData() const noexcept
{
    unsigned bits = isAllChannels() ? 1u : 0u;

    for (int p = 0; p < NumChannels; ++p)
        if (isChannelEnabled(p))
            bits |= 1u << (p + 1);

    return static_cast<int>(bits);
}

} // namespace runa
