#include "core/gui/CustomKeyboardState.h"

namespace runa
{

CustomKeyboardState::CustomKeyboardState()
{
    for (int i = 0; i < numColouredKeys; ++i)
    {
        keyColours[static_cast<size_t>(i)] = 0;
        setColourForSingleKey(i, juce::Colours::transparentBlack);
    }
}

CustomKeyboardState::~CustomKeyboardState() = default;

void CustomKeyboardState::setColourForSingleKey(int key, juce::Colour c)
{
    if (isColouredKey(key))
        keyColours[static_cast<size_t>(key)] = c.getARGB();

    sendChangeMessage();
}

juce::Colour CustomKeyboardState::getColourForSingleKey(int key) const
{
    return isColouredKey(key) ? juce::Colour(keyColours[static_cast<size_t>(key)].load()) : juce::Colour();
}

bool CustomKeyboardState::isColourDefinedForKey(int key) const
{
    return getColourForSingleKey(key) != juce::Colour();
}

void CustomKeyboardState::addPendingMessage(const juce::MidiMessage& m)
{
    const auto now = static_cast<int>(juce::Time::getMillisecondCounter());
    const juce::ScopedLock sl(pendingLock);
    pendingMessages.addEvent(m, now);
    pendingMessages.clear(0, now - 500);
}

juce::MidiBuffer CustomKeyboardState::getPendingMessages() const
{
    const juce::ScopedLock sl(pendingLock);
    return pendingMessages;
}

} // namespace runa
