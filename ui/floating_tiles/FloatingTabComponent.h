#pragma once

#include "ui/floating_tiles/FloatingTileContainer.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace runa
{

/** A container that shows one child at a time, chosen with a tab bar on top;
    tab i shows child i. A cycle key (a command of the window's key-mapping
    table) makes the next tab current through the root tile. */
class FloatingTabComponent : public FloatingTileContainer, public juce::TabbedComponent
{
public:
    enum TabProperty
    {
        CurrentTabKey = numContainerProperties,
        CycleKeyPressKey,
        numTabProperties
    };

    static constexpr int TabBarDepth = 24;

    explicit FloatingTabComponent(FloatingTile* parent);
    ~FloatingTabComponent() override;

    static juce::Identifier getPanelId() { return "Tabs"; }
    juce::Identifier getTypeId() const override { return getPanelId(); }
    juce::String getTitle() const override { return {}; }

    juce::var toDynamicObject() const override;
    void fromDynamicObject(const juce::var& data) override;
    juce::var getDefaultProperty(int index) const override;
    int getNumDefaultableProperties() const override { return numTabProperties; }
    juce::Identifier getDefaultablePropertyId(int index) const override;

    juce::Rectangle<int> getContainerBounds() const override;

    /** The command whose first key press cycles the tabs; null for none. */
    const juce::Identifier& getCycleKeyPress() const noexcept { return cycleKeyPress; }

    /** Makes the next tab current, after the last the first. */
    void showNextTab();

    void paint(juce::Graphics& g) override;
    void resized() override;

protected:
    void refreshOwnLayout() override;
    void componentAdded(FloatingTile* tile) override;
    void componentRemoved(FloatingTile* tile) override;

private:
    juce::Identifier cycleKeyPress;

    JUCE_DECLARE_NON_COPYABLE(FloatingTabComponent)
};

} // namespace runa
