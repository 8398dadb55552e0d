#pragma once

#include "modules/midi/MidiProcessor.h"
#include "scripting/objects/ProcessorWithScriptingContent.h"

namespace runa
{

/** The base of the script-driven MIDI processors: a MIDI processor with a
    scripting content side.

    While a concrete processor runs one of its event callbacks it points the
    MIDI processor's current event (setCurrentEvent()) at the event being
    handled, so that script calls can read and time events relative to it;
    outside the callbacks it points at none.
*/
class ScriptBaseMidiProcessor : public MidiProcessor, public ProcessorWithScriptingContent
{
public:
    ScriptBaseMidiProcessor(MainController* mc, const juce::String& id);
    ~ScriptBaseMidiProcessor() override;

    JUCE_DECLARE_NON_COPYABLE(ScriptBaseMidiProcessor)
};

} // namespace runa
