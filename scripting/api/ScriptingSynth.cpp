#include "scripting/api/ScriptingSynth.h"

#include "modules/synth/ModulatorSynth.h"

namespace runa
{

ScriptingObjects::ScriptingSynth::ScriptingSynth(ProcessorWithScriptingContent* p, ModulatorSynth* m)
    : ModuleHandleFrame(p, m, "Invalid Effect")
{
    addFunction("setAttribute", callSetAttribute);
    addFunction("restoreState", callRestoreState);
}

ScriptingObjects::ScriptingSynth::~ScriptingSynth() = default;

} // namespace runa
