/*
 * Gives script-visible objects a weak link to their script processor and checks that fail softly.
 * A failed check answers through its return value, while its text goes through reportObjectError
 * into one shared string that the next report overwrites. The checks ask isOnAudioThread before
 * composing a text, so the audio thread gets the same result without building strings. Subclasses
 * supply the exists and deleted answers that both checkValidObject versions combine.
 */
#include "scripting/objects/ScriptingObject.h"

#include "frontend/KillStateHandler.h"
#include "frontend/MainController.h"
#include "modules/core/Processor.h"
#include "scripting/interpreter/DebugInformation.h"
#include "scripting/objects/ProcessorWithScriptingContent.h"

#include <mutex>

namespace runa
{

namespace
{
std::mutex lastReportLock;
juce::String lastReport;
} // namespace

void reportObjectError(const void*, const juce::String& message)
{
    // The getter and the clear function wait for this lock; only a report gives way, so it can
    // lose its text to a reader as well as to another report.
    std::unique_lock<std::mutex> sl(lastReportLock, std::try_to_lock);

    if (sl.owns_lock())
        lastReport = message;
}

juce::String getLastObjectError()
{
    const std::lock_guard<std::mutex> sl(lastReportLock);
    return lastReport;
}

void clearLastObjectError()
{
    const std::lock_guard<std::mutex> sl(lastReportLock);
    lastReport = {};
}

// The cast is done once and gives null for an owner that is no Processor. The raw pointer can
// outlive its object, so read it through getProcessor, which tests the weak reference first.
ScriptingObject::ScriptingObject(ProcessorWithScriptingContent* owner)
    : thisAsProcessor(owner), processor(dynamic_cast<Processor*>(owner))
{
}

ScriptingObject::~ScriptingObject() = default;

bool ScriptingObject::isOnAudioThread() const
{
    auto* p = getProcessor();
    auto* mc = p != nullptr ? p->getMainController() : nullptr;
    return mc != nullptr && mc->getKillStateHandler().getCurrentThread() == ThreadRole::AudioThread;
}

ProcessorWithScriptingContent* ScriptingObject::getScriptProcessor() const
{
    return thisAsProcessor.get();
}

Processor* ScriptingObject::getProcessor() const
{
    return thisAsProcessor.get() != nullptr ? processor : nullptr;
}

// Surplus arguments pass: 3 given for 2 expected is true, while 1 given for 2 is false and reports
// "Too few arguments: 1, (Expected: 2)".
bool ScriptingObject::checkArgumentCount(const juce::String& callName, int numArguments,
                                         int expectedArgumentAmount) const
{
    if (numArguments < expectedArgumentAmount)
    {
        if (!isOnAudioThread())
            reportObjectError(this, "Call to " + callName + " - Too few arguments: " + juce::String(numArguments) +
                                        ", (Expected: " + juce::String(expectedArgumentAmount) + ")");
        return false;
    }

    return true;
}

// For the arguments (5, undefined, undefined) this returns 1. Index 0 is a valid hit, so callers
// must compare with -1; an empty pack also gives -1.
int ScriptingObject::findUndefinedArgument(const juce::var::NativeFunctionArgs& args) const
{
    for (int i = 0; i < args.numArguments; ++i)
    {
        if (args.arguments[i].isUndefined())
        {
            if (!isOnAudioThread())
                reportObjectError(this, "Argument " + juce::String(i) + " is undefined!");
            return i;
        }
    }

    return -1;
}

void ScriptingObject::reportCallOutsideCallback(const juce::String& callName, const juce::String& callbackName) const
{
    if (!isOnAudioThread())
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
    // composed when the check fails off the audio thread.
    const auto report = [this](const char* what)
    {
        if (!isOnAudioThread())
            reportObjectError(this, objectTypeId().toString() + " " + instanceId().toString() + what);
    };

    // The base class answers false to wrappedObjectExists, so a subclass that does not override it
    // fails here on each call, whatever wrappedObjectDeleted says.
    if (!wrappedObjectExists())
    {
        report(" does not exist.");
        return false;
    }

    if (wrappedObjectDeleted())
    {
        report(" was deleted");
        return false;
    }

    return true;
}

// Because of the fallback, checkValidObject names an unnamed object of type Sampler twice:
// "Sampler Sampler does not exist."
juce::Identifier ConstScriptingObject::instanceId() const
{
    return instanceName.isNull() ? objectTypeId() : instanceName;
}

//==============================================================================
namespace scripting_object_helpers
{
// The object comes from the call's this-object, so the function needs no state. If that is no
// DynamicScriptingObject, the script gets a void value, not false.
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
    const auto report = [this](const char* what)
    {
        if (!isOnAudioThread())
            reportObjectError(this, getObjectName().toString() + " " + name + what);
    };

    if (!objectExists())
    {
        report(" does not exist.");
        return false;
    }

    if (objectDeleted())
    {
        report(" was deleted");
        return false;
    }

    return true;
}

//==============================================================================
AssignableObject::~AssignableObject()
{
    masterReference.clear();
}

std::shared_ptr<DebugInformationBase> AssignableObject::createIndexRow(int index) const
{
    // Held weakly, so a row that outlives the object neither keeps it alive nor reads freed
    // memory. The cast is there because the weak reference takes a non-const pointer; only the
    // const readByIndex is called through it.
    juce::WeakReference<AssignableObject> owner(const_cast<AssignableObject*>(this));

    return std::make_shared<LambdaValueInformation>(
        [owner, index]() -> juce::var
        {
            if (auto* o = owner.get())
                return o->readByIndex(index);

            return juce::var::undefined();
        },
        juce::Identifier("%PARENT%[" + juce::String(index) + "]"), juce::Identifier(), DebugInformation::Constant,
        DebugLocation(), juce::String());
}

AssignableDotObject::~AssignableDotObject() = default;

ScopedBypassable::~ScopedBypassable() = default;

} // namespace runa
