#pragma once

#include "ui/data/RLottieDevComponent.h"
#include "ui/floating_tiles/FloatingTileContent.h"

namespace runa
{

/** The floating-tile panel of the animation authoring panel, over the main
    controller's animation library manager. */
class RLottieDevPanel : public FloatingTileContent, public juce::Component
{
public:
    explicit RLottieDevPanel(FloatingTile* parent);
    ~RLottieDevPanel() override;

    static juce::Identifier getPanelId() { return "RLottieDevPanel"; }
    juce::Identifier getTypeId() const override { return getPanelId(); }

    void resized() override;

    RLottieDevComponent& getDevComponent() noexcept { return *content; }

private:
    std::unique_ptr<RLottieDevComponent> content;
};

} // namespace runa
