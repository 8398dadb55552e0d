#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace runa
{

class FloatingTilePopup;

/** A tile of the floating-tile layout. It owns the popup shown over it. */
class FloatingTile : public juce::Component
{
public:
    FloatingTile();
    ~FloatingTile() override;

    /** With a component: replaces the current popup by a new one that owns
        it, attached to attachedComponent at point (in its coordinates), faded
        in over 150 ms and given the keyboard focus. With null: fades out and
        deletes the current popup. */
    FloatingTilePopup* showComponentAsPopup(juce::Component* newComponent, juce::Component* attachedComponent,
                                            juce::Point<int> point);

    FloatingTilePopup* getCurrentFloatingPanel() const noexcept { return currentPopup.get(); }

private:
    std::unique_ptr<FloatingTilePopup> currentPopup;

    JUCE_DECLARE_NON_COPYABLE(FloatingTile)
};

} // namespace runa
