#pragma once

#include "core/gui/PathFactory.h"

namespace runa
{

/** A small icon button whose shape comes from a path factory, with an optional off icon and colours that show
    whether it is toggled on. */
class RunaShapeButton : public juce::ShapeButton, public juce::Button::Listener
{
public:
    /** The factory is used only here; an empty off name draws the on icon in both states. */
    RunaShapeButton(const juce::String& name, juce::Button::Listener* listener, PathFactory& factory,
                    const juce::String& offName = {});

    /** Sets the drawn path by the toggle state. */
    void refreshShape();

    /** Sets the colours by the toggle state and repaints. */
    void refreshButtonColours();

    void refresh();

    /** Clicks flip the state and redraw the button while this is on. */
    void setToggleModeWithColourChange(bool shouldToggle);

    /** Sets the state without notifying; does nothing when it is unchanged unless forced. */
    void setToggleStateAndUpdateIcon(bool shouldBeOn, bool forceUpdate = false);

    /** Flips the state without notifying. */
    void toggle();

    /** Replaces both paths; call refresh to show them. */
    void setShapes(const juce::Path& on, const juce::Path& off);

    void buttonClicked(juce::Button* b) override;

    juce::Colour onColour{0xff90ffb1};
    juce::Colour offColour{0xffffffff};
    juce::Path onShape;
    juce::Path offShape;

    /** The modifier keys of the latest click. */
    juce::ModifierKeys lastMods;

protected:
    void clicked(const juce::ModifierKeys& mods) override;
};

} // namespace runa
