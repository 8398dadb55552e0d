#include "scripting/api/ScriptingModulator.h"

#include "modules/core/Processor.h"
#include "modules/modulators/Modulator.h"

namespace runa
{

namespace scripting_modulator_cpp
{

struct Wrapper
{
    static juce::var setAttribute(ApiClass* o, juce::var index, juce::var value)
    {
        static_cast<ScriptingObjects::ScriptingModulator*>(o)->setAttribute(
            static_cast<int>(index), static_cast<float>(static_cast<double>(value)));
        return juce::var::undefined();
    }

    static juce::var restoreState(ApiClass* o, juce::var state)
    {
        static_cast<ScriptingObjects::ScriptingModulator*>(o)->restoreState(state.toString());
        return juce::var::undefined();
    }
};

} // namespace scripting_modulator_cpp

ScriptingObjects::ScriptingModulator::ScriptingModulator(ProcessorWithScriptingContent* p, Modulator* m)
    : ConstScriptingObject(p, ModuleHandleFrame::getNumConstants(m)), moduleWasGiven(m != nullptr), module(m)
{
    ModuleHandleFrame::initialise(*this, m, "Invalid Modulator");

    using W = scripting_modulator_cpp::Wrapper;
    addFunction("setAttribute", W::setAttribute);
    addFunction("restoreState", W::restoreState);
}

ScriptingObjects::ScriptingModulator::~ScriptingModulator() = default;

void ScriptingObjects::ScriptingModulator::setAttribute(int index, float newValue)
{
    if (checkValidObject())
        ModuleHandleFrame::setAttribute(module.get(), index, newValue, getDefaultAttributeNotification());
}

void ScriptingObjects::ScriptingModulator::restoreState(const juce::String& base64State)
{
    if (checkValidObject())
        ModuleHandleFrame::restoreState(module.get(), base64State);
}

} // namespace runa
