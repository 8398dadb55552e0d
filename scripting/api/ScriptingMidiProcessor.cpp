#include "scripting/api/ScriptingMidiProcessor.h"

#include "modules/midi/MidiProcessor.h"

namespace runa
{

ScriptingObjects::ScriptingMidiProcessor::ScriptingMidiProcessor(ProcessorWithScriptingContent* p, MidiProcessor* m)
    : ModuleHandleFrame(p, m, "Invalid MidiProcessor")
{
    addFunction("setAttribute", callSetAttribute);
    addFunction("restoreState", callRestoreState);
}

ScriptingObjects::ScriptingMidiProcessor::~ScriptingMidiProcessor() = default;

} // namespace runa
