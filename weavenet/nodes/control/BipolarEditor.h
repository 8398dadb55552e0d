#pragma once

#include "weavenet/node/ModulationSourceBaseComponent.h"
#include "weavenet/node/WeavenetExtraComponent.h"
#include "weavenet/nodes/control/MultiParameter.h"

namespace weavenet
{
namespace control
{

/** The bipolar node's editor: its output over the input range for the
    current scale and gamma dashed, and up to the current input solid. */
class bipolar_editor : public WeavenetExtraComponent<pimpl::combined_parameter_base<multilogic::bipolar>>
{
public:
    using ObjectType = pimpl::combined_parameter_base<multilogic::bipolar>;
    static constexpr int Width = 256;
    static constexpr int Height = 256;

    bipolar_editor(ObjectType* o, runa::PooledUIUpdater* u);

    static juce::Component* createExtraComponent(void* o, runa::PooledUIUpdater* u);

    void timerCallback() override;
    void paint(juce::Graphics& g) override;
    void resized() override;

    const juce::Path& getFullPath() const noexcept { return fullPath; }
    const juce::Path& getValuePath() const noexcept { return valuePath; }
    juce::Rectangle<float> getGraphArea() const noexcept { return area; }

private:
    void rebuild();

    ModulationSourceBaseComponent dragger;
    double input = 0.5, scale = 0.0, gamma = 1.0;
    juce::Path fullPath, valuePath;
    juce::Rectangle<float> area;
};

} // namespace control
} // namespace weavenet
