#pragma once

#include "weavenet/node/ModulationSourceBaseComponent.h"
#include "weavenet/node/WeavenetExtraComponent.h"
#include "weavenet/nodes/control/MultiParameter.h"

#include <array>

namespace weavenet
{
namespace control
{

/** The logic node's editor: both inputs and the output as circles, the
    operator between the inputs and a dot on every input or output that is on. */
class logic_op_editor : public WeavenetExtraComponent<pimpl::combined_parameter_base<multilogic::logic_op>>
{
public:
    using ObjectType = pimpl::combined_parameter_base<multilogic::logic_op>;
    static constexpr int Width = 256;
    static constexpr int Height = 60;

    logic_op_editor(ObjectType* o, runa::PooledUIUpdater* u);

    static juce::Component* createExtraComponent(void* o, runa::PooledUIUpdater* u);

    static juce::String getOperatorName(int op);

    /** Whether the output is on for the copied inputs and operator. */
    bool isOutputOn() const;

    /** The left input, right input and output circles. */
    std::array<juce::Rectangle<float>, 3> getCircles() const;

    /** The rounded box around both input circles. */
    juce::Rectangle<float> getInputBox() const;

    const ModulationSourceBaseComponent& getDragHandle() const noexcept { return dragger; }

    void timerCallback() override;
    void paint(juce::Graphics& g) override;
    void resized() override;

    int getLeft() const noexcept { return left; }
    int getRight() const noexcept { return right; }
    int getOperator() const noexcept { return op; }

private:
    ModulationSourceBaseComponent dragger;
    int left = 0, right = 0, op = 0;
};

} // namespace control
} // namespace weavenet
