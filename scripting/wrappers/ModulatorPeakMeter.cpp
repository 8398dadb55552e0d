/*
 * Polls a weakly held modulator on a timer and passes its left display value to a child meter that
 * fills the component.
 */
#include "scripting/wrappers/ModulatorPeakMeter.h"

#include "modules/modulators/Modulator.h"
#include "ui/data/VuMeter.h"

namespace runa
{

ModulatorPeakMeter::ModulatorPeakMeter(Modulator* m) : modulator(m), meter(std::make_unique<VuMeter>(0.0f, 0.0f))
{
    addAndMakeVisible(meter.get());
    meter->setType(1);
    meter->setColour(1, juce::Colour(meterColour));
    startTimer(40);
    meter->addMouseListener(this, true);
}

ModulatorPeakMeter::~ModulatorPeakMeter()
{
    // The timer stops before the meter is freed, because its callback uses the meter unchecked.
    stopTimer();
    meter = nullptr;
    masterReference.clear();
}

void ModulatorPeakMeter::timerCallback()
{
    if (auto* m = modulator.get())
        meter->setPeak(m->getDisplayValues().outL, 0.0f);
}

void ModulatorPeakMeter::resized()
{
    meter->setBounds(getLocalBounds());
}

} // namespace runa
