/*
 * Turns a balance into a channel gain, and into a short text.
 */
#include "core/util/Balance.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

namespace runa
{

float balanceGain(float balance, bool leftChannel) noexcept
{
    if (balance == 0.0f)
        return 1.0f;

    const float x = std::clamp(balance / 100.0f, -1.0f, 1.0f);
    // Spans 0 to pi/2: balance 50 gives 1.178, so left is about 0.54 and right 1.31.
    const float angle = (x + 1.0f) * 3.1415927f * 0.25f;

    return (leftChannel ? std::cos(angle) : std::sin(angle)) * 1.4142135f;
}

juce::String balanceText(int balance)
{
    if (balance == 0)
        return "C";

    return juce::String(std::abs(balance)) + (balance > 0 ? " R" : " L");
}

} // namespace runa
