#include "scripting/api/ScriptingSynth.h"

#include "modules/core/Processor.h"
#include "modules/synth/ModulatorSynth.h"

namespace runa
{

namespace scripting_synth_cpp
{

struct Wrapper
{
    static juce::var setAttribute(ApiClass* o, juce::var index, juce::var value)
    {
        static_cast<ScriptingObjects::ScriptingSynth*>(o)->setAttribute(static_cast<int>(index),
                                                                        static_cast<float>(static_cast<double>(value)));
        return juce::var::undefined();
    }

    static juce::var restoreState(ApiClass* o, juce::var state)
    {
        static_cast<ScriptingObjects::ScriptingSynth*>(o)->restoreState(state.toString());
        return juce::var::undefined();
    }
};

} // namespace scripting_synth_cpp

ScriptingObjects::ScriptingSynth::ScriptingSynth(ProcessorWithScriptingContent* p, ModulatorSynth* m)
    : ConstScriptingObject(p, ModuleHandleFrame::getNumConstants(m)), moduleWasGiven(m != nullptr), module(m)
{
    ModuleHandleFrame::initialise(*this, m, "Invalid Effect");

    using W = scripting_synth_cpp::Wrapper;
    addFunction("setAttribute", W::setAttribute);
    addFunction("restoreState", W::restoreState);
}

ScriptingObjects::ScriptingSynth::~ScriptingSynth() = default;

void ScriptingObjects::ScriptingSynth::setAttribute(int index, float newValue)
{
    if (checkValidObject())
        ModuleHandleFrame::setAttribute(module.get(), index, newValue, getDefaultAttributeNotification());
}

void ScriptingObjects::ScriptingSynth::restoreState(const juce::String& base64State)
{
    if (checkValidObject())
        ModuleHandleFrame::restoreState(module.get(), base64State);
}

} // namespace runa
