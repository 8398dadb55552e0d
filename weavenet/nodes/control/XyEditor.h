#pragma once

#include "weavenet/node/DynamicListEditor.h"
#include "weavenet/node/WeavenetExtraComponent.h"
#include "weavenet/nodes/control/Forwarder.h"

#include <optional>

namespace weavenet
{
namespace control
{

/** The XY node's pad: a dot at the current outputs (y up) with a fading
    trail of the last positions; dragging sets "X" and "Y", and the handles
    along the right and bottom edges connect output Y and output X. */
class xy_editor : public WeavenetExtraComponent<xy<parameter::dynamic_list>>
{
public:
    using ObjectType = xy<parameter::dynamic_list>;
    using DragComponent = parameter::ui::dynamic_list_editor::DragComponent;
    static constexpr int Width = 200;
    static constexpr int Height = 210;
    static constexpr int MaxTrail = 19;

    xy_editor(ObjectType* o, runa::PooledUIUpdater* u);

    static juce::Component* createExtraComponent(void* o, runa::PooledUIUpdater* u);

    /** "X" for output 0, "Y" for any other. */
    static juce::String getOutputLabel(int index) { return index == 0 ? "X" : "Y"; }

    /** The pad area of the component's bounds. */
    juce::Rectangle<float> getPadArea() const;

    /** The dot's box for a normalised point (y from the top). */
    juce::Rectangle<float> getDotArea(juce::Point<float> normalised) const;

    /** The parameter values a drag at a component position writes; nothing
        when the pad leaves no room to drag (24 pixels or less). */
    std::optional<juce::Point<double>> getDragValues(juce::Point<float> position) const;

    juce::Point<float> getCurrentPoint() const noexcept { return current; }
    const juce::Array<juce::Point<float>>& getTrail() const noexcept { return trail; }
    DragComponent& getXHandle() noexcept { return xHandle; }
    DragComponent& getYHandle() noexcept { return yHandle; }

    /** The trail from the current dot through every trail point, rounded. */
    juce::Path createTrailPath(juce::Point<float>& farthest) const;

    void timerCallback() override;
    void paint(juce::Graphics& g) override;
    void resized() override;
    void mouseDrag(const juce::MouseEvent& e) override;

private:
    juce::Array<juce::Point<float>> trail;
    juce::Point<float> current;
    DragComponent xHandle, yHandle;
};

} // namespace control
} // namespace weavenet
