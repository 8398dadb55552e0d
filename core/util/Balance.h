#pragma once

namespace juce
{
class String;
}

namespace runa
{

/** The constant-power stereo balance law: balance -100 (left) .. +100
    (right), clamped; 0 gives exactly 1 on both channels, the extremes sqrt(2)
    on one channel and 0 on the other. */
float balanceGain(float balance, bool leftChannel) noexcept;

/** "C" for 0, else the absolute value followed by " R" or " L". */
juce::String balanceText(int balance);

} // namespace runa
