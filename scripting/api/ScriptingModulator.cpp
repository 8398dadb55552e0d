#include "scripting/api/ScriptingModulator.h"

#include "modules/modulators/Modulator.h"

namespace runa
{

ScriptingObjects::ScriptingModulator::ScriptingModulator(ProcessorWithScriptingContent* p, Modulator* m)
    : ModuleHandleFrame(p, m, "Invalid Modulator")
{
    addFunction("setAttribute", callSetAttribute);
    addFunction("restoreState", callRestoreState);
}

ScriptingObjects::ScriptingModulator::~ScriptingModulator() = default;

} // namespace runa
