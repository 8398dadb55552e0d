#pragma once

#include "ui/laf/BlackTextButtonLookAndFeel.h"
#include "ui/laf/GlobalRunaLookAndFeel.h"
#include "weavenet/node/ComboBoxWithModeProperty.h"
#include "weavenet/node/ModulationSourceBaseComponent.h"
#include "weavenet/node/VuMeterWithModValue.h"
#include "weavenet/node/WeavenetExtraComponent.h"
#include "weavenet/nodes/control/MidiCc.h"

namespace weavenet
{
namespace midi_logic
{

/** The MIDI value node's editor: a meter of the last value, the mode box
    and the drag source. */
class dynamic::editor : public WeavenetExtraComponent<dynamic>, public juce::Value::Listener
{
public:
    static constexpr int Width = 256;
    static constexpr int Height = 58;

    editor(dynamic* d, runa::PooledUIUpdater* u);
    ~editor() override;

    void valueChanged(juce::Value&) override {}
    void timerCallback() override;
    void paint(juce::Graphics& g) override;
    void resized() override;

    ComboBoxWithModeProperty& getModeSelector() noexcept { return modeSelector; }
    VuMeterWithModValue& getMeter() noexcept { return meter; }

private:
    runa::BlackTextButtonLookAndFeel blaf;
    runa::GlobalRunaLookAndFeel glaf;
    ComboBoxWithModeProperty modeSelector{"Gate", "Mode"};
    ModulationSourceBaseComponent dragger;
    VuMeterWithModValue meter;
    juce::Value modeValue;
};

} // namespace midi_logic
} // namespace weavenet
