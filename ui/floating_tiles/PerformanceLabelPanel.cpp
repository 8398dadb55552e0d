/*
 * Shows CPU load, sample memory and voice count in a label that a timer rewrites. Each tick adds
 * up the sampler pools of the project and of the expansions, and makeText() formats the sums.
 */
#include "ui/floating_tiles/PerformanceLabelPanel.h"

#include "frontend/MainController.h"
#include "resources/dialogs/DialogUtilities.h"
#include "resources/expansions/Expansion.h"
#include "resources/expansions/ExpansionHandler.h"
#include "resources/pools/ModulatorSamplerSoundPool.h"
#include "resources/pools/PoolCollection.h"

namespace runa
{

PerformanceLabelPanel::PerformanceLabelPanel(FloatingTile* parent) : FloatingTileContent(parent)
{
    addAndMakeVisible(label);
    label.setEditable(false, false);
    label.setColour(juce::Label::textColourId, juce::Colours::white);
    setStyleColour(bgColour, juce::Colour(0x00000000));
    setStyleColour(textColour, juce::Colours::white);
    label.setFont(getCurrentBoldFont(14.0f));
    startTimer(200);
}

void PerformanceLabelPanel::fromDynamicObject(const juce::var& data)
{
    FloatingTileContent::fromDynamicObject(data);
    // The label keeps its own colour and font, so the restored style has to be copied into it.
    label.setColour(juce::Label::textColourId, getStyleColour(textColour));
    label.setFont(getFont());
}

juce::String PerformanceLabelPanel::makeText(float cpuPercent, juce::int64 sampleBytes, int numVoices)
{
    // The cast cuts the CPU value, so 12.9 shows as 12. Memory is divided by 1024 twice and keeps
    // one decimal: 147324928 bytes give 140.5.
    const auto megabytes = (double)sampleBytes / 1024.0 / 1024.0;
    return "CPU: " + juce::String((int)cpuPercent) + "%, RAM: " + juce::String(megabytes, 1) +
           "MB , Voices: " + juce::String(numVoices);
}

void PerformanceLabelPanel::timerCallback()
{
    auto* mc = getMainController();

    // Without a controller the label keeps its last text.
    if (mc == nullptr)
        return;

    // A 64-bit sum, since sample memory can pass the range of an int.
    juce::int64 bytes = 0;
    auto& expansions = mc->getExpansionHandler();

    if (auto* pool = expansions.getProjectPoolCollection().getSamplerSoundPool())
        bytes += pool->getMemoryUsageForAllSamples();

    // Expansions without a pool collection or a sampler pool add nothing.
    for (int i = 0; i < expansions.getNumExpansions(); ++i)
        if (auto* e = expansions.getExpansion(i))
            if (auto* pools = e->getPoolCollection())
                if (auto* pool = pools->getSamplerSoundPool())
                    bytes += pool->getMemoryUsageForAllSamples();

    label.setText(makeText(mc->getCpuUsage(), bytes, mc->getNumActiveVoices()), juce::dontSendNotification);
}

} // namespace runa
