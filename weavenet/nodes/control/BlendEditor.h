#pragma once

#include "weavenet/node/ModulationSourceBaseComponent.h"
#include "weavenet/node/WeavenetExtraComponent.h"
#include "weavenet/nodes/control/MultiParameter.h"

namespace weavenet
{
namespace control
{

/** The blend node's editor: the drag handle on the left, a pill on the right
    with a dot at the blend position and the blended value below it. */
class blend_editor : public WeavenetExtraComponent<pimpl::combined_parameter_base<multilogic::blend>>
{
public:
    using ObjectType = pimpl::combined_parameter_base<multilogic::blend>;
    static constexpr int Width = 256;
    static constexpr int Height = 50;

    blend_editor(ObjectType* o, runa::PooledUIUpdater* u);

    static juce::Component* createExtraComponent(void* o, runa::PooledUIUpdater* u);

    /** The pill, the dot and the text line for the current size and alpha. */
    juce::Rectangle<float> getBoxArea() const;
    juce::Rectangle<float> getDotArea() const;
    juce::Rectangle<float> getTextArea() const;

    /** The blended value as it is printed. */
    juce::String getValueText() const;

    double getAlpha() const noexcept { return alpha; }
    const ModulationSourceBaseComponent& getDragHandle() const noexcept { return dragger; }

    void timerCallback() override;
    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    ModulationSourceBaseComponent dragger;
    double alpha = 0.0, value1 = 0.0, value2 = 0.0, pending = 0.0;
};

} // namespace control
} // namespace weavenet
