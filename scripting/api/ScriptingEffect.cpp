#include "scripting/api/ScriptingEffect.h"

#include "modules/core/Processor.h"

namespace runa
{

namespace scripting_effect_cpp
{

struct Wrapper
{
    static juce::var setAttribute(ApiClass* o, juce::var index, juce::var value)
    {
        static_cast<ScriptingObjects::ScriptingEffect*>(o)->setAttribute(
            static_cast<int>(index), static_cast<float>(static_cast<double>(value)));
        return juce::var::undefined();
    }
};

} // namespace scripting_effect_cpp

ScriptingObjects::ScriptingEffect::ScriptingEffect(ProcessorWithScriptingContent* p, Processor* m)
    : ConstScriptingObject(p, ModuleHandleFrame::getNumConstants(m)), moduleWasGiven(m != nullptr), module(m)
{
    ModuleHandleFrame::initialise(*this, m, "Invalid Effect");

    using W = scripting_effect_cpp::Wrapper;
    addFunction("setAttribute", W::setAttribute);
}

ScriptingObjects::ScriptingEffect::~ScriptingEffect() = default;

void ScriptingObjects::ScriptingEffect::setAttribute(int index, float newValue)
{
    if (checkValidObject())
        ModuleHandleFrame::setAttribute(module.get(), index, newValue, getDefaultAttributeNotification());
}

} // namespace runa
