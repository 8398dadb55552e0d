#include "scripting/api/ScriptingMidiProcessor.h"

#include "modules/midi/MidiProcessor.h"

namespace runa
{

ScriptingObjects::ScriptingMidiProcessor::ScriptingMidiProcessor(ProcessorWithScriptingContent* p, MidiProcessor* m)
    : ModuleHandleFrame(p, m, "Invalid MidiProcessor")
{
    addFunction("setAttribute", callSetAttribute);
    addFunction("restoreState", callRestoreState);
    addFunction("asMidiPlayer", callAsMidiPlayer);
    addModuleFunctions(true, false);
}

ScriptingObjects::ScriptingMidiProcessor::~ScriptingMidiProcessor() = default;

juce::var ScriptingObjects::ScriptingMidiProcessor::asMidiPlayer() const
{
    // no MIDI processor of this framework plays MIDI files
    reportObjectError(this, "The module is not a MIDI player");
    return {};
}

juce::var ScriptingObjects::ScriptingMidiProcessor::callAsMidiPlayer(ApiClass* handle)
{
    return static_cast<ScriptingMidiProcessor*>(handle)->asMidiPlayer();
}

} // namespace runa
