#include "scripting/api/ScriptingEffect.h"

namespace runa
{

ScriptingObjects::ScriptingEffect::ScriptingEffect(ProcessorWithScriptingContent* p, Processor* m)
    : ModuleHandleFrame(p, m, "Invalid Effect")
{
    addFunction("setAttribute", callSetAttribute);
}

ScriptingObjects::ScriptingEffect::~ScriptingEffect() = default;

} // namespace runa
