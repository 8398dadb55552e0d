#pragma once

#include "ui/floating_tiles/FloatingTileContent.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace runa
{

/** What a tile shows when it has no other panel: a faint random tint. */
class EmptyComponent : public juce::Component, public FloatingTileContent, public juce::SettableTooltipClient
{
public:
    explicit EmptyComponent(FloatingTile* parent);

    static juce::Identifier getPanelId() { return "Empty"; }
    juce::Identifier getTypeId() const override { return getPanelId(); }

    juce::Colour getTint() const noexcept { return tint; }

    void paint(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent& e) override;

private:
    juce::Colour tint;
};

} // namespace runa
