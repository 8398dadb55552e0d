/*
 * Declares a bar that holds one icon per tile it can show or hide. The tiles come from custom
 * panels or from a controlled container, both held through references that turn null on deletion,
 * while the icons belong to the bar. Changing the set of tiles takes effect with refreshButtons().
 */
#pragma once

#include "ui/floating_tiles/FloatingTileContent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace runa
{

class FloatingTileContainer;

/** A strip of icon buttons, one per neighbouring tile (or per tile named in
    "IconIds"), each showing or hiding its tile. */
class VisibilityToggleBar : public FloatingTileContent, public juce::Component
{
public:
    // The keys continue after those of the base class, so the two ranges can't collide. A new key
    // goes before numBarProperties, which serves as the total count.
    enum Property
    {
        AlignmentKey = numBaseProperties,
        IconIdsKey,
        numBarProperties
    };

    // Ties one button to one tile. It listens to its own button, so the bar takes no part in a
    // click.
    class Icon : public juce::Button::Listener, public juce::Component
    {
    public:
        explicit Icon(FloatingTile* tile);
        ~Icon() override;

        void refreshColours();
        void buttonClicked(juce::Button* b) override;
        void resized() override;

        bool isOn() const noexcept { return on; }
        juce::ShapeButton& getButton() noexcept { return button; }
        FloatingTile* getTile() const;

    private:
        // The visibility last seen or set by this icon; a change made elsewhere doesn't reach it
        // until the next click or rebuild.
        bool on = false;
        juce::Colour offColours[3];
        juce::Colour onColours[3];
        juce::ShapeButton button;
        juce::WeakReference<FloatingTile> tile;
    };

    explicit VisibilityToggleBar(FloatingTile* parent);
    ~VisibilityToggleBar() override;

    static juce::Identifier getPanelId() { return "VisibilityToggleBar"; }
    juce::Identifier getTypeId() const override { return getPanelId(); }

    juce::var toDynamicObject() const override;
    void fromDynamicObject(const juce::var& data) override;
    juce::var getDefaultProperty(int index) const override;
    int getNumDefaultableProperties() const override { return numBarProperties; }
    juce::Identifier getDefaultablePropertyId(int index) const override;

    bool wantsTitleBar() const override { return false; }
    void siblingsChanged() override;
    int getFixedWidth() const override { return 32; }
    int getFixedHeight() const override { return 26; }

    // Null is allowed and leaves the bar without neighbours to show; custom panels still take
    // precedence over the container.
    void setControlledContainer(FloatingTileContainer* c);
    void refreshButtons();
    // Doesn't place the new icon; refreshButtons() does that once the whole set is there.
    void addIcon(FloatingTile* tile);

    /** Appends a tile the bar toggles instead of its container's children;
        call refreshButtons() afterwards. A null tile is dropped then. */
    void addCustomPanel(FloatingTile* tile) { customPanels.add(tile); }

    int getNumIcons() const noexcept { return (int)icons.size(); }
    Icon* getIcon(int i) const;

    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    FloatingTileContainer* getControlledContainer() const;

    // Ids from loaded data that still wait for their tiles; emptied in one go when all are found.
    juce::StringArray pendingIconIds;
    int alignment = 36;
    juce::Component::SafePointer<juce::Component> controlledContainer;
    juce::Array<juce::WeakReference<FloatingTile>> customPanels;
    std::vector<std::unique_ptr<Icon>> icons;
};

} // namespace runa
