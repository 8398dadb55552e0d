/*
 * Keeps the drawn path and colours of an icon button in step with its toggle state. Changes made
 * by code go through the toggle methods, which refresh at once; clicks refresh through the button
 * listening to itself.
 */
#include "ui/laf/RunaShapeButton.h"

namespace runa
{

// offShape may copy onShape, so onShape must be declared before it.
RunaShapeButton::RunaShapeButton(const juce::String& name, juce::Button::Listener* listener, PathFactory& factory,
                                 const juce::String& offName)
    : juce::ShapeButton(name, juce::Colours::white.withAlpha(0.5f), juce::Colours::white.withAlpha(0.8f),
                        juce::Colours::white),
      onShape(factory.createPath(name)), offShape(offName.isEmpty() ? onShape : factory.createPath(offName))
{
    if (listener != nullptr)
        addListener(listener);

    refreshShape();
    refreshButtonColours();
}

void RunaShapeButton::refreshShape()
{
    // The button keeps its size; the path is fitted into it with its proportions kept.
    setShape(getToggleState() ? onShape : offShape, false, true, true);
}

void RunaShapeButton::refreshButtonColours()
{
    if (getToggleState())
        setColours(onColour.withAlpha(0.8f), onColour, onColour);
    else
        setColours(offColour.withMultipliedAlpha(0.5f), offColour.withMultipliedAlpha(0.8f), offColour);

    repaint();
}

void RunaShapeButton::refresh()
{
    refreshShape();
    refreshButtonColours();
}

void RunaShapeButton::setToggleModeWithColourChange(bool shouldToggle)
{
    setClickingTogglesState(shouldToggle);

    // JUCE flips the state before it calls listeners, so buttonClicked already sees the new one.
    if (shouldToggle)
        addListener(this);
    else
        removeListener(this);
}

void RunaShapeButton::setToggleStateAndUpdateIcon(bool shouldBeOn, bool forceUpdate)
{
    if (!forceUpdate && getToggleState() == shouldBeOn)
        return;

    setToggleState(shouldBeOn, juce::dontSendNotification);
    // No notification is sent, so buttonClicked does not run and the refresh is done here.
    refreshButtonColours();
    refreshShape();
}

void RunaShapeButton::toggle()
{
    setToggleState(!getToggleState(), juce::dontSendNotification);
    refreshShape();
    refreshButtonColours();
}

void RunaShapeButton::setShapes(const juce::Path& on, const juce::Path& off)
{
    onShape = on;
    offShape = off;
}

void RunaShapeButton::buttonClicked(juce::Button*)
{
    refreshShape();
    refreshButtonColours();
}

void RunaShapeButton::clicked(const juce::ModifierKeys& mods)
{
    // Stored before listeners are called, so they can read the keys of the current click.
    lastMods = mods;
    juce::ShapeButton::clicked(mods);
}

} // namespace runa
