#pragma once

#include "weavenet/node/ModulationSourceBaseComponent.h"
#include "weavenet/node/WeavenetExtraComponent.h"
#include "weavenet/nodes/control/InputToggle.h"

namespace weavenet
{
namespace control
{

/** The input toggle's editor: the drag handle and two bars below it, the
    lit one under the value that is forwarded. */
class input_toggle_editor : public WeavenetExtraComponent<input_toggle<parameter::dynamic_base_holder>>
{
public:
    using ObjectType = input_toggle<parameter::dynamic_base_holder>;
    static constexpr int Width = 300;
    static constexpr int Height = 59;

    input_toggle_editor(ObjectType* o, runa::PooledUIUpdater* u);

    static juce::Component* createExtraComponent(void* o, runa::PooledUIUpdater* u);

    /** The bars under "Value1" and "Value2". */
    std::pair<juce::Rectangle<float>, juce::Rectangle<float>> getBarAreas() const;

    /** Whether "Value1" is forwarded. */
    bool isFirstForwarded() const;

    ModulationSourceBaseComponent& getDragHandle() noexcept { return dragger; }

    void timerCallback() override { repaint(); }
    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    ModulationSourceBaseComponent dragger;
};

} // namespace control
} // namespace weavenet
