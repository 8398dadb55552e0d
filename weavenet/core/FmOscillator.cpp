/*
 * Turns the FM oscillator's parameters and note-ons into per-voice values that the audio code in
 * the header reads. Each value goes through the relaxed atomic store, since a block may be running
 * meanwhile; process loads them once per block, so a change is heard from a later block on.
 */
#include "weavenet/core/FmOscillator.h"

#include "core/events/RunaEvent.h"
#include "weavenet/templates/NodeParameters.h"

namespace weavenet
{
namespace core
{

fm::fm() : sinTable(runa::SharedSineTable::acquire()) {}

// Pairs with the acquire in the constructor; copying is deleted, so no second object can release
// the same hold on the table.
fm::~fm()
{
    runa::SharedSineTable::release();
}

void fm::createParameters(ParameterDescriptionList& list)
{
    using P = NodeParameters;
    P::add(list, "Frequency", {20.0, 20000.0, 0.1}, 1000.0, 20.0, this,
           [](void* o, double v) { static_cast<fm*>(o)->setFrequency(v); });
    P::add(list, "Modulator", {0.0, 1.0}, P::linear(), 0.0, this,
           [](void* o, double v) { static_cast<fm*>(o)->setModulatorGain(v); });
    P::add(list, "FreqMultiplier", {1.0, 12.0, 1.0}, P::linear(), 1.0, this,
           [](void* o, double v) { static_cast<fm*>(o)->setFreqMultiplier(v); });
    P::add(list, "Gate", {0.0, 1.0, 1.0}, P::linear(), 1.0, this,
           [](void* o, double v) { static_cast<fm*>(o)->setGate(v); });
}

void fm::handleRunaEvent(runa::RunaEvent& e)
{
    // Writes the same per-voice step as the "Frequency" parameter, so whichever comes last sets
    // the pitch.
    if (e.isNoteOn())
        setFrequency(e.getFrequency());
}

void fm::setFrequency(double hz)
{
    // without a sample rate the advance stays as it is
    if (sampleRate <= 0.0)
        return;

    // The step counts table positions per sample: 480 Hz at 48000 Hz moves a hundredth of the
    // table, finishing a cycle in 100 samples.
    const auto delta = hz / sampleRate * static_cast<double>(TableSize);
    oscData.forEachVoice([delta](OscVoiceData& v) { store(v.uptimeDelta, delta); });
}

void fm::setModulatorGain(double value)
{
    const auto gain = value * ModulationScale;
    modGain.forEachVoice([gain](double& g) { store(g, gain); });
}

void fm::setFreqMultiplier(double value)
{
    // Stored beside the step and multiplied in readVoice, so it holds across frequency changes.
    oscData.forEachVoice([value](OscVoiceData& v) { store(v.multiplier, value); });
}

void fm::setGate(double value)
{
    const bool open = value > 0.5;

    oscData.forEachVoice(
        [open](OscVoiceData& v)
        {
            // A closed voice makes process return early, which lets the input pass unchanged.
            store(v.enabled, open ? 1 : 0);

            // Rewinding on close makes the next opening start from uptime 0; opening an already
            // open gate leaves the running phase alone.
            if (!open)
                store(v.uptime, 0.0);
        });
}

} // namespace core
} // namespace weavenet
