#include "scripting/api/ScriptingModulator.h"

#include "modules/modulators/Modulation.h"
#include "modules/modulators/Modulator.h"

namespace runa
{

ScriptingObjects::ScriptingModulator::ScriptingModulator(ProcessorWithScriptingContent* p, Modulator* m)
    : ModuleHandleFrame(p, m, "Invalid Modulator")
{
    addFunction("setAttribute", callSetAttribute);
    addFunction("restoreState", callRestoreState);
    addFunction("addModulator", callAddModulator);
    addModuleFunctions(true, true);
}

ScriptingObjects::ScriptingModulator::~ScriptingModulator() = default;

juce::String ScriptingObjects::ScriptingModulator::debugValueText() const
{
    if (auto* m = dynamic_cast<Modulation*>(getModule()))
        return juce::String(m->getIntensity(), 2);

    return "0.0";
}

} // namespace runa
