#pragma once

#include "weavenet/node/ComboBoxWithModeProperty.h"
#include "weavenet/node/ModulationSourceBaseComponent.h"
#include "weavenet/node/WeavenetExtraComponent.h"
#include "weavenet/nodes/control/CloneCable.h"

namespace weavenet
{
namespace duplilogic
{

/** The clone cable's editor: the mode box, the value sent to every clone
    as a point on a line over the clones, and the drag source. */
class dynamic::editor : public WeavenetExtraComponent<control::clone_cable<parameter::clone_holder, dynamic>>
{
public:
    using ObjectType = control::clone_cable<parameter::clone_holder, dynamic>;
    static constexpr int Width = 150;
    static constexpr int Height = 236;

    editor(ObjectType* o, runa::PooledUIUpdater* u);

    static juce::Component* createExtraComponent(void* o, runa::PooledUIUpdater* u);

    /** The clone points of the last paint. */
    int getNumPoints() const noexcept { return numPoints; }
    juce::Rectangle<float> getGraphArea() const noexcept { return graphArea; }

    void timerCallback() override;
    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    bool initialised = false;
    ComboBoxWithModeProperty modeSelector{"Spread", "Mode"};
    ModulationSourceBaseComponent dragger;
    juce::Rectangle<float> graphArea;
    int numPoints = 0;
};

} // namespace duplilogic
} // namespace weavenet
