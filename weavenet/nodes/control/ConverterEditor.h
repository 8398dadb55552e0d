#pragma once

#include "weavenet/node/ComboBoxWithModeProperty.h"
#include "weavenet/node/ModulationSourceBaseComponent.h"
#include "weavenet/node/WeavenetExtraComponent.h"
#include "weavenet/nodes/control/Converter.h"

#include <optional>

namespace weavenet
{
namespace conversion_logic
{

/** The converter's editor: the mode box, the input and its conversion as
    text ("500.0ms -> 2.0Hz") and the drag handle. Picking a mode gives the
    node's first parameter a range that suits the mode's input. */
class dynamic::editor : public WeavenetExtraComponent<dynamic>, public juce::ComboBox::Listener
{
public:
    static constexpr int Width = 128;
    static constexpr int Height = 82;

    /** The input range of a mode; a centre sets the skew so that it sits in
        the middle of the range. */
    struct InputRange
    {
        double start, end, interval, skew;
        std::optional<double> centre;
    };

    editor(dynamic* d, runa::PooledUIUpdater* u);
    ~editor() override;

    static juce::Component* createExtraComponent(void* o, runa::PooledUIUpdater* u);

    /** The units printed after the input and output value of a mode. */
    static std::pair<juce::String, juce::String> getUnits(int modeIndex);

    /** The input range of a mode, nothing for an index outside the modes. */
    static std::optional<InputRange> getInputRange(int modeIndex);

    /** A value as a double literal of generated code ("2.0", "0.25"). */
    static juce::String getNumberText(double v);

    /** The text for the node's current input and the box's mode. */
    juce::String getText() const;

    juce::Rectangle<float> getTextArea() const noexcept { return textArea; }
    ComboBoxWithModeProperty& getModeSelector() noexcept { return modeSelector; }
    const ModulationSourceBaseComponent& getDragHandle() const noexcept { return dragger; }

    void comboBoxChanged(juce::ComboBox*) override;
    void timerCallback() override;
    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    juce::Rectangle<float> textArea;
    ModulationSourceBaseComponent dragger;
    ComboBoxWithModeProperty modeSelector{"Ms2Freq", "Mode"};

    JUCE_DECLARE_WEAK_REFERENCEABLE(editor)
};

} // namespace conversion_logic
} // namespace weavenet
