#include "scripting/api/ScriptingObjects.h"

#include "modules/core/Processor.h"

namespace runa
{

int ScriptingObjects::ModuleHandleFrame::numConstantsFor(const Processor* module)
{
    return module != nullptr ? module->getNumAttributes() + 1 : 1;
}

ScriptingObjects::ModuleHandleFrame::ModuleHandleFrame(ProcessorWithScriptingContent* p, Processor* m,
                                                       const juce::String& invalidName)
    : ConstScriptingObject(p, numConstantsFor(m)), moduleWasGiven(m != nullptr), module(m)
{
    if (m == nullptr)
    {
        setInstanceName(invalidName);
        return;
    }

    if (m->getId().isNotEmpty())
        setInstanceName(m->getId());

    addConstant("ScriptParameters", juce::var(new juce::DynamicObject()));

    for (int i = 0; i < m->getNumAttributes(); ++i)
    {
        const auto id = m->getParameterId(i);

        // an attribute without an identifier cannot be named
        if (id.isValid())
            addConstant(id.toString(), i);
    }
}

ScriptingObjects::ModuleHandleFrame::~ModuleHandleFrame() = default;

void ScriptingObjects::ModuleHandleFrame::setAttribute(int index, float newValue)
{
    if (checkValidObject())
        module->setAttribute(index, newValue, getDefaultAttributeNotification());
}

void ScriptingObjects::ModuleHandleFrame::restoreState(const juce::String& base64State)
{
    if (!checkValidObject())
        return;

    if (!restoreStateFromBase64(module.get(), base64State, false))
        reportObjectError(module.get(), "Can't load module state");
}

juce::var ScriptingObjects::ModuleHandleFrame::callSetAttribute(ApiClass* handle, juce::var index, juce::var value)
{
    static_cast<ModuleHandleFrame*>(handle)->setAttribute(static_cast<int>(index),
                                                          static_cast<float>(static_cast<double>(value)));
    return juce::var::undefined();
}

juce::var ScriptingObjects::ModuleHandleFrame::callRestoreState(ApiClass* handle, juce::var base64State)
{
    static_cast<ModuleHandleFrame*>(handle)->restoreState(base64State.toString());
    return juce::var::undefined();
}

} // namespace runa
