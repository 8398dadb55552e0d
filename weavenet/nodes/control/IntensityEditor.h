#pragma once

#include "weavenet/node/ModulationSourceBaseComponent.h"
#include "weavenet/node/WeavenetExtraComponent.h"
#include "weavenet/nodes/control/MultiParameter.h"

namespace weavenet
{
namespace control
{

/** The intensity node's editor: the output over the whole input range
    dashed, and up to the current input solid. */
class intensity_editor : public WeavenetExtraComponent<pimpl::combined_parameter_base<multilogic::intensity>>
{
public:
    using ObjectType = pimpl::combined_parameter_base<multilogic::intensity>;
    static constexpr int Width = 256;
    static constexpr int Height = 256;

    intensity_editor(ObjectType* o, runa::PooledUIUpdater* u);

    static juce::Component* createExtraComponent(void* o, runa::PooledUIUpdater* u);

    /** The node box over the area, the guides, the full curve dashed and
        the value curve solid (the bipolar editor paints the same way). */
    static void paintCurves(juce::Graphics& g, const juce::Component& c, juce::Rectangle<float> area,
                            const juce::Path& full, const juce::Path& value);

    /** Both curves in unit coordinates for an intensity and input. */
    static void createPaths(juce::Path& full, juce::Path& value, double intensity, double input);

    void timerCallback() override;
    void paint(juce::Graphics& g) override;
    void resized() override;

    const juce::Path& getFullPath() const noexcept { return fullPath; }
    const juce::Path& getValuePath() const noexcept { return valuePath; }
    juce::Rectangle<float> getGraphArea() const noexcept { return area; }

private:
    void rebuild();

    ModulationSourceBaseComponent dragger;
    double intensity = 1.0, input = 1.0;
    juce::Path fullPath, valuePath;
    juce::Rectangle<float> area;
};

} // namespace control
} // namespace weavenet
