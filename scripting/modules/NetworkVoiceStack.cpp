/*
 * Keeps the counted entries packed from slot 0, so each search can stop at count; the order of the
 * voices is not kept.
 */
#include "scripting/modules/NetworkVoiceStack.h"

namespace runa
{

void NetworkVoiceStack::resetVoice(int voiceIndex) noexcept
{
    for (int i = 0; i < count; ++i)
    {
        if (slots[static_cast<size_t>(i)].voiceIndex != voiceIndex)
            continue;

        const int last = count - 1;
        // With voices 3, 5 and 7, removing 3 leaves 7 and 5, and the old last slot is emptied.
        slots[static_cast<size_t>(i)] = slots[static_cast<size_t>(last)];
        slots[static_cast<size_t>(last)] = {};
        count = juce::jmax(0, count - 1);
        return;
    }
}

void NetworkVoiceStack::clear() noexcept
{
    for (int i = 0; i < count; ++i)
        slots[static_cast<size_t>(i)] = {};

    count = 0;
}

bool NetworkVoiceStack::containsVoice(int voiceIndex) const noexcept
{
    for (int i = 0; i < count; ++i)
        if (slots[static_cast<size_t>(i)].voiceIndex == voiceIndex)
            return true;

    return false;
}

} // namespace runa
