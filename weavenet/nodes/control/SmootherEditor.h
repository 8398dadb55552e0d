#pragma once

#include "weavenet/node/ComboBoxWithModeProperty.h"
#include "weavenet/node/ModulationSourceBaseComponent.h"
#include "weavenet/node/WeavenetExtraComponent.h"
#include "weavenet/nodes/control/SmoothedParameter.h"

namespace weavenet
{
namespace smoothers
{

/** The switchable smoother's editor: the mode box, the drag source and a
    dot that lights while the smoothed value moves. */
class dynamic_base::editor : public WeavenetExtraComponent<dynamic_base>
{
public:
    static constexpr int Width = 200;
    static constexpr int Height = 58;

    editor(dynamic_base* o, runa::PooledUIUpdater* u);

    static juce::Component* createExtraComponent(dynamic_base* o, runa::PooledUIUpdater* u);

    void timerCallback() override;
    void paint(juce::Graphics& g) override;
    void resized() override;

    juce::Colour getDotColour() const noexcept { return dotColour; }
    ComboBoxWithModeProperty& getModeSelector() noexcept { return modeSelector; }

private:
    ComboBoxWithModeProperty modeSelector{"Linear Ramp", "Mode"};
    ModulationSourceBaseComponent dragger;
    juce::Colour dotColour{0xff808080};
};

} // namespace smoothers
} // namespace weavenet
