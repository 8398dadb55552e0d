#pragma once

#include "weavenet/node/ModulationSourceBaseComponent.h"
#include "weavenet/node/WeavenetExtraComponent.h"
#include "weavenet/nodes/control/Forwarder.h"

namespace weavenet
{
namespace control
{

/** The resetter's editor: the drag handle over the whole editor and a dot
    at the right that flashes whenever the node fires. */
class resetter_editor : public WeavenetExtraComponent<resetter<parameter::dynamic_base_holder>>
{
public:
    using ObjectType = resetter<parameter::dynamic_base_holder>;
    static constexpr int Width = 100;
    static constexpr int Height = 30;

    resetter_editor(ObjectType* o, runa::PooledUIUpdater* u);

    static juce::Component* createExtraComponent(void* o, runa::PooledUIUpdater* u);

    float getFlashAlpha() const noexcept { return alpha; }
    juce::Rectangle<float> getIndicatorArea() const noexcept { return indicator; }

    void timerCallback() override;
    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    int lastCount = 0;
    float alpha = 0.0f;
    juce::Rectangle<float> indicator;
    ModulationSourceBaseComponent dragger;
};

} // namespace control
} // namespace weavenet
