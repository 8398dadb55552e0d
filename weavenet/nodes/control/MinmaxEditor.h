#pragma once

#include "ui/laf/WeavenetComboBoxLookAndFeel.h"
#include "weavenet/node/ModulationSourceBaseComponent.h"
#include "weavenet/node/RangePresets.h"
#include "weavenet/node/WeavenetExtraComponent.h"
#include "weavenet/nodes/control/MultiParameter.h"

#include <memory>

namespace weavenet
{
namespace control
{

/** The min-max node's editor: the output over the input range (snapped
    and limited as the node does) dashed, the part up to the input solid,
    the range as text and a box of range presets. */
class minmax_editor : public WeavenetExtraComponent<pimpl::combined_parameter_base<multilogic::minmax>>,
                      public juce::ComboBox::Listener
{
public:
    using ObjectType = pimpl::combined_parameter_base<multilogic::minmax>;
    static constexpr int Width = 256;
    static constexpr int Height = 128;

    minmax_editor(ObjectType* o, runa::PooledUIUpdater* u, std::unique_ptr<RangePresets> presets = {});
    ~minmax_editor() override;

    static juce::Component* createExtraComponent(void* o, runa::PooledUIUpdater* u);

    /** Stores the range into "Minimum" and "Maximum" and sets the five range
        parameters (bounds swapped for an inverted range). */
    void applyRange(const runa::ParameterRange& r);

    void comboBoxChanged(juce::ComboBox*) override;
    void timerCallback() override;
    void paint(juce::Graphics& g) override;
    void resized() override;

    const juce::Path& getFullPath() const noexcept { return fullPath; }
    const juce::Path& getValuePath() const noexcept { return valuePath; }

private:
    void rebuild();

    runa::WeavenetComboBoxLookAndFeel laf;
    juce::ComboBox rangeSelector;
    ModulationSourceBaseComponent dragger;
    std::unique_ptr<RangePresets> presets;
    double input = 0.0;
    runa::ParameterRange range;
    bool inverted = false;
    juce::Path fullPath, valuePath;
    juce::Rectangle<float> area;
};

} // namespace control
} // namespace weavenet
