#pragma once

#include "tests/TemporaryFolder.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace runa
{
namespace editor_test
{

constexpr int leftButton = juce::ModifierKeys::leftButtonModifier;
constexpr int rightButton = juce::ModifierKeys::rightButtonModifier;
constexpr int shift = juce::ModifierKeys::shiftModifier;
constexpr int ctrl = juce::ModifierKeys::ctrlModifier;

/** A mouse event at pos (in c's coordinates) that started at downPos. */
inline juce::MouseEvent mouseAt(juce::Component& c, juce::Point<float> pos, int mods = leftButton,
                                juce::Point<float> downPos = {-1.0f, -1.0f}, int numClicks = 1)
{
    if (downPos.x < 0.0f)
        downPos = pos;

    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), pos, juce::ModifierKeys(mods),
                            juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, downPos, now,
                            numClicks, downPos != pos);
}

/** The component's painting into a transparent image of its size. */
inline juce::Image paintOf(juce::Component& c)
{
    juce::Image img(juce::Image::ARGB, juce::jmax(1, c.getWidth()), juce::jmax(1, c.getHeight()), true);
    juce::Graphics g(img);
    c.paintEntireComponent(g, false);
    return img;
}

/** Writes the component's snapshot as name into the pictures folder (test::pictureFile), to look at. */
inline juce::Image savePicture(juce::Component& c, const juce::String& name)
{
    const auto img = c.createComponentSnapshot(c.getLocalBounds(), true, 1.0f);
    juce::FileOutputStream s(runa::test::pictureFile(name));

    if (s.openedOk() && s.setPosition(0) && s.truncate().wasOk())
        juce::PNGImageFormat().writeImageToStream(img, s);

    return img;
}

inline void runMessageLoop(int milliseconds = 20)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
}

} // namespace editor_test
} // namespace runa
