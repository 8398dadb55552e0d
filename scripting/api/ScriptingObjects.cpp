#include "scripting/api/ScriptingObjects.h"

#include "modules/core/Processor.h"
#include "scripting/objects/ScriptingObject.h"

namespace runa
{

int ScriptingObjects::ModuleHandleFrame::getNumConstants(const Processor* module)
{
    return module != nullptr ? module->getNumAttributes() + 1 : 1;
}

void ScriptingObjects::ModuleHandleFrame::initialise(ConstScriptingObject& handle, Processor* module,
                                                     const juce::String& invalidName)
{
    if (module == nullptr)
    {
        handle.setInstanceName(invalidName);
        return;
    }

    if (module->getId().isNotEmpty())
        handle.setInstanceName(module->getId());

    handle.addConstant("ScriptParameters", juce::var(new juce::DynamicObject()));

    for (int i = 0; i < module->getNumAttributes(); ++i)
    {
        const auto id = module->getParameterId(i);

        // an attribute without an identifier cannot be named
        if (id.isValid())
            handle.addConstant(id.toString(), i);
    }
}

void ScriptingObjects::ModuleHandleFrame::setAttribute(Processor* module, int index, float newValue,
                                                       dispatch::DispatchType n)
{
    if (module != nullptr)
        module->setAttribute(index, newValue, n);
}

void ScriptingObjects::ModuleHandleFrame::restoreState(Processor* module, const juce::String& base64State)
{
    if (module == nullptr)
        return;

    if (!restoreStateFromBase64(module, base64State, false))
        reportObjectError(module, "Can't load module state");
}

} // namespace runa
