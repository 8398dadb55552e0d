#pragma once

#include "ui/floating_tiles/FloatingTileContent.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace runa
{

/** A plain area in its background colour that pads a layout. */
class SpacerPanel : public FloatingTileContent, public juce::Component
{
public:
    explicit SpacerPanel(FloatingTile* parent);

    static juce::Identifier getPanelId() { return "Spacer"; }
    juce::Identifier getTypeId() const override { return getPanelId(); }
    bool wantsTitleBar() const override { return false; }

    void paint(juce::Graphics& g) override;
};

/** Stands in for a panel type that has no implementation yet: it keeps the
    type's id and the base keys and draws nothing. */
class PlaceholderPanel : public FloatingTileContent, public juce::Component
{
public:
    PlaceholderPanel(FloatingTile* parent, const juce::Identifier& typeId);

    juce::Identifier getTypeId() const override { return id; }

private:
    const juce::Identifier id;
};

} // namespace runa
