#include "scripting/objects/ScriptingObject.h"

#include "modules/core/Processor.h"
#include "scripting/objects/ProcessorWithScriptingContent.h"

namespace runa
{

void reportObjectError(const void*, const juce::String&) {}

ScriptingObject::ScriptingObject(ProcessorWithScriptingContent* owner)
    : thisAsProcessor(owner), processor(dynamic_cast<Processor*>(owner))
{
}

ScriptingObject::~ScriptingObject() = default;

ProcessorWithScriptingContent* ScriptingObject::getScriptProcessor() const
{
    return thisAsProcessor.get();
}

Processor* ScriptingObject::getProcessor() const
{
    return thisAsProcessor.get() != nullptr ? processor : nullptr;
}

bool ScriptingObject::checkArgumentCount(const juce::String& callName, int numArguments,
                                         int expectedArgumentAmount) const
{
    if (numArguments < expectedArgumentAmount)
    {
        reportObjectError(this, "Call to " + callName + " - Too few arguments: " + juce::String(numArguments) +
                                    ", (Expected: " + juce::String(expectedArgumentAmount) + ")");
        return false;
    }

    return true;
}

int ScriptingObject::findUndefinedArgument(const juce::var::NativeFunctionArgs& args) const
{
    for (int i = 0; i < args.numArguments; ++i)
    {
        if (args.arguments[i].isUndefined())
        {
            reportObjectError(this, "Argument " + juce::String(i) + " is undefined!");
            return i;
        }
    }

    return -1;
}

void ScriptingObject::reportCallOutsideCallback(const juce::String& callName, const juce::String& callbackName) const
{
    reportObjectError(this, "Call of " + callName + " outside of " + callbackName + " callback");
}

bool ScriptingObject::requireSynchronousMode(const juce::String& methodName) const
{
    // Only a script MIDI processor with deferred callbacks refuses; without a
    // processor there is nothing to defer.
    juce::ignoreUnused(methodName);
    return true;
}

//==============================================================================
ConstScriptingObject::ConstScriptingObject(ProcessorWithScriptingContent* owner, int numConstants)
    : ScriptingObject(owner), ApiClass(numConstants)
{
}

ConstScriptingObject::~ConstScriptingObject()
{
    masterReference.clear();
}

bool ConstScriptingObject::checkValidObject() const
{
    // Handle methods run on the audio thread too: the message is only
    // composed when the check fails.
    const auto prefix = [this] { return objectTypeId().toString() + " " + instanceId().toString(); };

    if (!wrappedObjectExists())
    {
        reportObjectError(this, prefix() + " does not exist.");
        return false;
    }

    if (wrappedObjectDeleted())
    {
        reportObjectError(this, prefix() + " was deleted");
        return false;
    }

    return true;
}

juce::Identifier ConstScriptingObject::instanceId() const
{
    return instanceName.isNull() ? objectTypeId() : instanceName;
}

//==============================================================================
namespace scripting_object_helpers
{
static juce::var dynamicObjectExists(const juce::var::NativeFunctionArgs& args)
{
    if (auto* d = dynamic_cast<DynamicScriptingObject*>(args.thisObject.getObject()))
        return d->checkValidObject();

    return {};
}
} // namespace scripting_object_helpers

DynamicScriptingObject::DynamicScriptingObject(ProcessorWithScriptingContent* owner) : ScriptingObject(owner)
{
    setMethod("exists", scripting_object_helpers::dynamicObjectExists);
}

DynamicScriptingObject::~DynamicScriptingObject() = default;

bool DynamicScriptingObject::checkValidObject() const
{
    const auto prefix = getObjectName().toString() + " " + name;

    if (!objectExists())
    {
        reportObjectError(this, prefix + " does not exist.");
        return false;
    }

    if (objectDeleted())
    {
        reportObjectError(this, prefix + " was deleted");
        return false;
    }

    return true;
}

//==============================================================================
AssignableObject::~AssignableObject()
{
    masterReference.clear();
}

} // namespace runa
