#include "core/events/MidiChannelFilter.h"

namespace runa
{

void MidiChannelFilter::restoreFromData(int mask) noexcept
{
    const auto bits = static_cast<unsigned>(mask);
    allChannels = (bits & 1u) != 0;

    for (int p = 0; p < NumChannels; ++p)
        enabled[p] = (bits & (1u << (p + 1))) != 0;
}

int MidiChannelFilter::exportData() const noexcept
{
    unsigned bits = allChannels ? 1u : 0u;

    for (int p = 0; p < NumChannels; ++p)
        if (enabled[p])
            bits |= 1u << (p + 1);

    return static_cast<int>(bits);
}

} // namespace runa
