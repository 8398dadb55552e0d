#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace runa
{

class Modulator;
class Processor;
class VuMeter;

/** A small level meter of one modulator's display value, read every 40 ms.
    Once the modulator is gone the meter keeps its last value. */
class ModulatorPeakMeter : public juce::Component, public juce::SettableTooltipClient, public juce::Timer
{
public:
    static constexpr juce::uint32 meterColour = 0x88dddddd;

    explicit ModulatorPeakMeter(Modulator* m);
    ~ModulatorPeakMeter() override;

    void timerCallback() override;
    void resized() override;

    VuMeter* getMeter() const noexcept { return meter.get(); }

private:
    juce::WeakReference<Processor> modulator;
    std::unique_ptr<VuMeter> meter;

    JUCE_DECLARE_WEAK_REFERENCEABLE(ModulatorPeakMeter)
};

} // namespace runa
