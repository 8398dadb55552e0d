#pragma once

#include "weavenet/node/ModulationSourceBaseComponent.h"
#include "weavenet/node/WeavenetExtraComponent.h"
#include "weavenet/nodes/control/MidiCc.h"

namespace weavenet
{
namespace control
{

/** The MIDI CC node's editor: a pill with a bar of the last controller value
    that flashes when a new value arrives, and the drag handle below. On its
    first tick inside a node component it checks that events reach the node
    and records the error in the network when they do not. */
class midi_cc_editor : public WeavenetExtraComponent<midi_cc<parameter::dynamic_base_holder>>
{
public:
    using ObjectType = midi_cc<parameter::dynamic_base_holder>;
    static constexpr int Width = 256;
    static constexpr int Height = 32;

    midi_cc_editor(ObjectType* o, runa::PooledUIUpdater* u);

    static juce::Component* createExtraComponent(void* o, runa::PooledUIUpdater* u);

    float getAlpha() const noexcept { return alpha; }
    float getValue() const noexcept { return lastValue; }
    bool hasCheckedMidi() const noexcept { return midiChecked; }

    /** The outlined pill and the value bar inside it. */
    juce::Rectangle<float> getPillArea() const;
    juce::Rectangle<float> getBarArea() const;

    const ModulationSourceBaseComponent& getDragHandle() const noexcept { return dragger; }

    void timerCallback() override;
    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    void checkMidi();

    float alpha = 0.5f;
    int changed = 0;
    float lastValue = 0.0f;
    ModulationSourceBaseComponent dragger;
    bool midiChecked = false;
};

} // namespace control
} // namespace weavenet
