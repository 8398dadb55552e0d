#pragma once

#include "ui/floating_tiles/FloatingTileContent.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace runa
{

/** One line with the CPU usage, the memory of all samples and the number of
    voices, refreshed every 200 ms. */
class PerformanceLabelPanel : public juce::Component, public juce::Timer, public FloatingTileContent
{
public:
    explicit PerformanceLabelPanel(FloatingTile* parent);

    static juce::Identifier getPanelId() { return "PerformanceLabel"; }
    juce::Identifier getTypeId() const override { return getPanelId(); }
    bool wantsTitleBar() const override { return false; }

    void fromDynamicObject(const juce::var& data) override;
    void timerCallback() override;
    void paint(juce::Graphics& g) override { g.fillAll(getStyleColour(bgColour)); }
    void resized() override { label.setBounds(getLocalBounds()); }

    /** "CPU: 12%, RAM: 140.5MB , Voices: 3" */
    static juce::String makeText(float cpuPercent, juce::int64 sampleBytes, int numVoices);

    const juce::Label& getLabel() const noexcept { return label; }

private:
    juce::Label label;
};

} // namespace runa
