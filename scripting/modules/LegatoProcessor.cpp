/*
 * Turns overlapping keys into a single line. A note-on ends the sounding note through its event id
 * and keeps that key as the one to go back to; the release of the sounding key then either starts
 * the kept key again or leaves no note held.
 */
#include "scripting/modules/LegatoProcessor.h"

#include "scripting/api/Message.h"
#include "scripting/api/Synth.h"

namespace runa
{

LegatoProcessor::LegatoProcessor(MainController* mc, const juce::String& id) : HardcodedScriptProcessor(mc, id) {}

void LegatoProcessor::onNoteOn()
{
    const int id = messageObject->makeArtificial();
    const auto* e = getCurrentEvent();

    if (lastNote != -1)
    {
        synthObject->noteOffDelayedByEventId(lastEventId, 0);
        retriggerNote = lastNote;
        retriggerChannel = lastChannel;
    }

    lastEventId = id;
    lastNote = e->getNoteNumber();
    lastVelocity = e->getVelocity();
    lastChannel = e->getChannel();
}

void LegatoProcessor::onNoteOff()
{
    const auto* e = getCurrentEvent();
    const int note = e->getNoteNumber();
    const int channel = e->getChannel();

    if (note == lastNote && channel == lastChannel)
    {
        ignoreEvent(true);
        synthObject->noteOffDelayedByEventId(lastEventId, 0);
    }

    // Releasing the remembered key only forgets it, so the sounding note goes on.
    if (note == retriggerNote && channel == retriggerChannel)
    {
        retriggerNote = -1;
        retriggerChannel = -1;
    }

    if (note != lastNote)
        return;

    // Hold 60, then press 64: releasing 64 starts 60 again at 64's velocity, and the new event id
    // replaces the old one for the next note-off.
    if (retriggerNote != -1 && retriggerChannel != -1)
    {
        lastEventId = synthObject->addNoteOn(retriggerChannel, retriggerNote, lastVelocity, 0);
        lastNote = retriggerNote;
        lastChannel = retriggerChannel;
        retriggerNote = -1;
        retriggerChannel = -1;
    }
    else
    {
        lastNote = -1;
    }
}

} // namespace runa
