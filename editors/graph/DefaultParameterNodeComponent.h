#pragma once

#include "core/valuetree/ChildListener.h"
#include "editors/graph/NodeComponent.h"
#include "editors/graph/ParameterSlider.h"

namespace weavenet
{

/** A node shown as a grid of parameter knobs below an optional extra
    component. */
class DefaultParameterNodeComponent : public NodeComponent
{
public:
    explicit DefaultParameterNodeComponent(NodeBase* n);
    ~DefaultParameterNodeComponent() override;

    void setExtraComponent(juce::Component* c);

    void updateSliders();

    void resized() override;

private:
    std::unique_ptr<juce::Component> extraComponent;
    juce::OwnedArray<ParameterSlider> sliders;
    runa::valuetree::ChildListener parametersListener;
};

} // namespace weavenet
