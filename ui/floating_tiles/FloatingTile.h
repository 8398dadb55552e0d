#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace runa
{

class FloatingTilePopup;
class MainController;

/** A tile of the floating-tile layout. It shows one panel of a registered
    type as its content and owns the popup shown over it. */
class FloatingTile : public juce::Component
{
public:
    /** A tile without controller, parent or content. */
    FloatingTile();

    /** A tile of the controller's interface; parent is null for a root tile.
        The layout data describes nested tiles (undefined or empty: none). */
    FloatingTile(MainController* mc, FloatingTile* parent, const juce::var& layoutData);

    ~FloatingTile() override;

    /** Replaces the content by a new panel of the registered type; an unknown
        name leaves the tile empty. Answers whether a panel was made. */
    bool setContent(const juce::String& panelTypeName);

    /** The type name of the content, empty without one. */
    juce::String getCurrentContentType() const;

    juce::Component* getContentComponent() const noexcept { return content.get(); }

    MainController* getMainController() const noexcept { return mc; }
    FloatingTile* getParentTile() const noexcept { return parentTile; }
    bool isRootTile() const noexcept { return parentTile == nullptr; }

    /** The names setContent() knows. */
    static juce::StringArray getRegisteredPanelTypes();

    void resized() override;

    /** With a component: replaces the current popup by a new one that owns
        it, attached to attachedComponent at point (in its coordinates), faded
        in over 150 ms and given the keyboard focus. With null: fades out and
        deletes the current popup. */
    FloatingTilePopup* showComponentAsPopup(juce::Component* newComponent, juce::Component* attachedComponent,
                                            juce::Point<int> point);

    FloatingTilePopup* getCurrentFloatingPanel() const noexcept { return currentPopup.get(); }

private:
    MainController* const mc = nullptr;
    FloatingTile* const parentTile = nullptr;
    juce::var layoutData;

    std::unique_ptr<juce::Component> content;
    juce::String contentType;
    std::unique_ptr<FloatingTilePopup> currentPopup;

    JUCE_DECLARE_NON_COPYABLE(FloatingTile)
};

} // namespace runa
