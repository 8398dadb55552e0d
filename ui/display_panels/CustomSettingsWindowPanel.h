#pragma once

#include "ui/floating_tiles/FloatingTileContent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace runa
{

class CustomSettingsWindow;

/** The end users' settings window in a scrolling tile; the layout picks its
    rows and the zoom factors it offers. */
class CustomSettingsWindowPanel : public FloatingTileContent, public juce::Component
{
public:
    enum SettingsProperty
    {
        Driver = numBaseProperties,
        Device,
        Output,
        BufferSize,
        SampleRate,
        GlobalBPM,
        ScaleFactor,
        UseOpenGL,
        StreamingMode,
        VoiceAmountMultiplier,
        ClearMidiCC,
        SampleLocation,
        DebugMode,
        ScaleFactorList,
        numSettingsProperties
    };

    explicit CustomSettingsWindowPanel(FloatingTile* parent);
    ~CustomSettingsWindowPanel() override;

    static juce::Identifier getPanelId() { return "CustomSettings"; }
    juce::Identifier getTypeId() const override { return getPanelId(); }
    bool wantsTitleBar() const override { return false; }

    juce::var toDynamicObject() const override;
    void fromDynamicObject(const juce::var& data) override;
    juce::var getDefaultProperty(int index) const override;
    juce::Identifier getDefaultablePropertyId(int index) const override;

    CustomSettingsWindow& getWindow() noexcept { return *window; }
    juce::Viewport& getViewport() noexcept { return viewport; }

    void resized() override;

private:
    std::unique_ptr<juce::LookAndFeel> laf;
    juce::Viewport viewport;
    std::unique_ptr<CustomSettingsWindow> window;
};

} // namespace runa
