#pragma once

#include "ui/floating_tiles/FloatingTileContent.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace runa
{

/** A light that shows whether MIDI input arrived since its last look (ten
    times a second), with an optional label beside it; a custom shape can
    replace the round light. */
class ActivityLedPanel : public FloatingTileContent, public juce::Timer, public juce::Component
{
public:
    enum LedProperty
    {
        ShowMidiLabel = numBaseProperties,
        MidiLabel,
        UseMidiPath,
        Base64MidiPath,
        numLedProperties
    };

    explicit ActivityLedPanel(FloatingTile* parent);

    static juce::Identifier getPanelId() { return "ActivityLed"; }
    juce::Identifier getTypeId() const override { return getPanelId(); }

    juce::var toDynamicObject() const override;
    void fromDynamicObject(const juce::var& data) override;
    juce::var getDefaultProperty(int index) const override;
    int getNumDefaultableProperties() const override { return numLedProperties; }
    juce::Identifier getDefaultablePropertyId(int index) const override;

    void timerCallback() override;
    void paint(juce::Graphics& g) override;
    void resized() override;

    bool isOn() const noexcept { return on; }
    const juce::Path& getShape() const noexcept { return shape; }

    /** The shape of a "Base64MidiPath" text ("byte count.base-64"); empty for
        a text that does not hold what its count says. */
    static juce::Path decodeShape(const juce::String& text);

private:
    bool showLabel = true;
    juce::String label = "MIDI";
    bool useShape = false;
    juce::String shapeData;
    juce::Path shape;
    bool on = false;
};

} // namespace runa
