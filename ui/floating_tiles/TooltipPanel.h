#pragma once

#include "core/gui/TooltipBar.h"
#include "ui/floating_tiles/FloatingTileContent.h"

namespace runa
{

/** A bar with the tooltip of the component under the mouse. */
class TooltipPanel : public FloatingTileContent, public juce::Component
{
public:
    explicit TooltipPanel(FloatingTile* parent);

    static juce::Identifier getPanelId() { return "TooltipPanel"; }
    juce::Identifier getTypeId() const override { return getPanelId(); }
    bool wantsTitleBar() const override { return false; }
    int getFixedHeight() const override { return 30; }

    /** The style colours and the font go to the bar. */
    void fromDynamicObject(const juce::var& data) override;
    void resized() override { bar.setBounds(getLocalBounds()); }

    TooltipBar& getBar() noexcept { return bar; }

private:
    TooltipBar bar;
};

} // namespace runa
