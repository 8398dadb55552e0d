/*
 * Swallows the played notes and starts new ones at their release. onNoteOn() stores the event and
 * its time under the note number; onNoteOff() looks both up, scales the velocity by the table's
 * value at the held time, and adds the note. The two arrays are the only link between the
 * callbacks.
 */
#include "scripting/modules/ReleaseTriggerScriptProcessor.h"

#include "frontend/MainController.h"
#include "scripting/api/Content.h"
#include "scripting/api/Synth.h"
#include "scripting/components/ScriptTable.h"

#include <cmath>

namespace runa
{

ReleaseTriggerScriptProcessor::ReleaseTriggerScriptProcessor(MainController* mc, const juce::String& id)
    : HardcodedScriptProcessor(mc, id)
{
    runOnInit();
    finishConstruction();

    if (auto* d = getMpeData())
        d->addListener(this);
}

ReleaseTriggerScriptProcessor::~ReleaseTriggerScriptProcessor()
{
    if (auto* d = getMpeData())
        d->removeListener(this);
}

void ReleaseTriggerScriptProcessor::onInit()
{
    auto* c = getScriptingContent();
    c->setHeight(100);
    c->setContentName("Release Trigger");

    addButton(timeAttenuate, 0, 0);
    setProperties(addKnob(time, 0, 50), {{"min", 0}, {"max", 20}, {"stepSize", 0.1}});
    auto* table = dynamic_cast<ScriptingApi::Content::ScriptTable*>(addComponent("ScriptTable", timeTable, 140, 0));
    setProperties(table, {{"width", 480}, {"height", 100}});

    // the curve is the module's table 0
    if (table != nullptr)
        setDataObject(DataType::Table, 0, table->getOwnDataObject());

    noteOns.fill(RunaEvent());
    noteOnTimes.fill(0.0);
    attenuationFactor = 1.0f;
    lastTimeRatio = 0.0;
}

void ReleaseTriggerScriptProcessor::onControl(ScriptComponent* component, const juce::var& value)
{
    if (component->getName() != timeAttenuate)
        return;

    const bool show = static_cast<bool>(value);

    for (const auto* name : {&time, &timeTable})
        if (auto* c = getScriptingContent()->getComponentWithName(*name))
            c->setPropertyChecked("visible", show, true);
}

// Held for 5 seconds with a time of 20, a note gives 0.25; held for 30 seconds it is limited to 1,
// the table's right end.
double ReleaseTriggerScriptProcessor::getTimeRatio(double heldSeconds, double timeSeconds)
{
    // a time of 0 would divide by zero
    const double ratio = timeSeconds > 0.0 ? heldSeconds / timeSeconds : 1.0;
    return std::isfinite(ratio) ? juce::jlimit(0.0, 1.0, ratio) : 1.0;
}

// The event's offset in samples is added to the uptime, so two events in one audio block still get
// different times: offset 480 at 48000 Hz adds 0.01 seconds.
double ReleaseTriggerScriptProcessor::getEventTime() const
{
    auto* mc = const_cast<ReleaseTriggerScriptProcessor*>(this)->MidiProcessor::getMainController();
    const double uptime = mc != nullptr ? mc->getUptime() : 0.0;
    const double sampleRate = getSampleRate();
    const auto* e = getCurrentEvent();

    return uptime + (e != nullptr && sampleRate > 0.0 ? e->getTimeStamp() / sampleRate : 0.0);
}

void ReleaseTriggerScriptProcessor::onNoteOn()
{
    ignoreEvent(true);
    const auto& e = *getCurrentEvent();
    const int note = juce::jmin(127, static_cast<int>(e.getNoteNumber()));
    // A full copy is kept because the current event at the release is the note-off, which lacks
    // the channel, velocity and start offset of the start.
    noteOns[static_cast<size_t>(note)] = e;
    noteOnTimes[static_cast<size_t>(note)] = getEventTime();
}

void ReleaseTriggerScriptProcessor::onNoteOff()
{
    ignoreEvent(true);
    const auto& off = *getCurrentEvent();
    const auto note = static_cast<size_t>(juce::jmin(127, static_cast<int>(off.getNoteNumber())));

    // Back to 1 for each release, so a factor from an earlier note does not linger when
    // attenuation is off.
    attenuationFactor = 1.0f;

    if (static_cast<double>(getControlValue(timeAttenuate)) > 0.5)
    {
        lastTimeRatio = getTimeRatio(getEventTime() - noteOnTimes[note], static_cast<double>(getControlValue(time)));

        if (auto* table = dynamic_cast<ScriptingApi::Content::ScriptTable*>(
                getScriptingContent()->getComponentWithName(timeTable)))
            attenuationFactor = table->getTableValue(lastTimeRatio);
    }

    const auto& noteOn = noteOns[note];

    // Without a stored note-on for this number there is nothing to play.
    if (!noteOn.isNoteOn())
        return;

    const int velocity = mpeEnabled.load(std::memory_order_relaxed) ? off.getVelocity() : noteOn.getVelocity();
    // The cast cuts off the fraction: velocity 100 at a factor of 0.255 gives 25, and at 0.005
    // gives 0, which starts no note.
    const int newVelocity = static_cast<int>(static_cast<float>(velocity) * attenuationFactor);

    if (newVelocity < 1)
        return;

    synthObject->addNoteOn(noteOn.getChannel(), noteOn.getNoteNumber(), juce::jmin(127, newVelocity), 0,
                           noteOn.getStartOffset());
}

} // namespace runa
