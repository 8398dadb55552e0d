/*
 * Filters notes by two button states. While events are ignored, a note-off is swallowed unless
 * stuck notes are to be fixed and its key's bit is still set; the bit is cleared in either case.
 */
#include "scripting/modules/MuteAllScriptProcessor.h"

namespace runa
{

MuteAllScriptProcessor::MuteAllScriptProcessor(MainController* mc, const juce::String& id)
    : HardcodedScriptProcessor(mc, id)
{
    runOnInit();
    finishConstruction();
}

void MuteAllScriptProcessor::onInit()
{
    setProperties(addButton(ignoreButton, 10, 0), {{"text", "Ignore all events"}});
    setProperties(addButton(fixStuckNotesButton, 140, 0), {{"text", "Fix stuck notes"}});
}

void MuteAllScriptProcessor::onControl(ScriptComponent* component, const juce::var& value)
{
    const bool on = static_cast<double>(value) > 0.5;

    if (component->getName() == ignoreButton)
        ignoreAll = on;
    else if (component->getName() == fixStuckNotesButton)
        fixStuckNotes = on;
}

void MuteAllScriptProcessor::onNoteOn()
{
    // The mask keeps the index within the 128 bits, since std::bitset::set() throws beyond them.
    const auto note = getCurrentEvent()->getNoteNumber() & 127;

    if (ignoreAll)
        ignoreEvent(true);

    keys.set(static_cast<size_t>(note));
}

void MuteAllScriptProcessor::onNoteOff()
{
    const auto note = static_cast<size_t>(getCurrentEvent()->getNoteNumber() & 127);

    if (ignoreAll && (!fixStuckNotes || !keys.test(note)))
        ignoreEvent(true);

    keys.reset(note);
}

} // namespace runa
