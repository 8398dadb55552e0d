#pragma once

#include "core/threads/SafeChangeBroadcaster.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_graphics/juce_graphics.h>

#include <array>
#include <atomic>
#include <cstdint>

namespace runa
{

/** The controller's MIDI keyboard state with a colour per key (0 to 126) and
    the lowest key to display. Setting a key colour sends a change message. */
class CustomKeyboardState : public juce::MidiKeyboardState, public SafeChangeBroadcaster
{
public:
    static constexpr int numColouredKeys = 127;

    CustomKeyboardState();
    ~CustomKeyboardState() override;

    /** Stores c for keys 0 to 126; sends a change message for any key. */
    void setColourForSingleKey(int key, juce::Colour c);

    /** Transparent for keys without a colour and keys outside 0 to 126. */
    juce::Colour getColourForSingleKey(int key) const;
    bool isColourDefinedForKey(int key) const;

    /** Adds a message, stamped with the millisecond counter, to the pending
        messages and drops those older than 500 ms; key states stay. */
    void addPendingMessage(const juce::MidiMessage& m);

    /** A copy of the pending messages. */
    juce::MidiBuffer getPendingMessages() const;

    void setLowestKey(int key) noexcept { lowestKey = key; }
    int getLowestKey() const noexcept { return lowestKey; }

private:
    static bool isColouredKey(int key) noexcept { return key >= 0 && key < numColouredKeys; }

    std::array<std::atomic<std::uint32_t>, numColouredKeys> keyColours;
    juce::CriticalSection pendingLock;
    juce::MidiBuffer pendingMessages;
    std::atomic<int> lowestKey{40};
};

} // namespace runa
