#pragma once

#include "core/util/StoredNumber.h"
#include "scripting/objects/ApiClass.h"

namespace runa
{

class Processor;
class ProcessorWithScriptingContent;

/** The common soft report of the object model's checks: a failed check acts
    through its result; the text is only kept as the last soft report, which
    the plug-in never shows. It never blocks: a busy store drops the text. */
void reportObjectError(const void* object, const juce::String& message);

/** The text of the last soft report, empty after clearLastObjectError(). */
juce::String getLastObjectError();
void clearLastObjectError();

/** Base of every script-visible object that belongs to one script processor.
    It holds the processor weakly, so a kept object never keeps a deleted
    processor alive. */
class ScriptingObject
{
public:
    /** Objects are made without a processor until the script processor
        exists; getScriptProcessor() then reads null. */
    explicit ScriptingObject(ProcessorWithScriptingContent* owner);
    virtual ~ScriptingObject();

    /** The owning processor, or null when none was given or it is gone. */
    ProcessorWithScriptingContent* getScriptProcessor() const;

    /** The owning processor as a module, or null. */
    Processor* getProcessor() const;

    /** False when fewer arguments are given than expected. */
    bool checkArgumentCount(const juce::String& callName, int numArguments, int expectedArgumentAmount) const;

    /** Index of the first undefined argument (void does not count), or -1. */
    int findUndefinedArgument(const juce::var::NativeFunctionArgs& args) const;

    /** Composes "Call of X outside of Y callback". */
    void reportCallOutsideCallback(const juce::String& callName, const juce::String& callbackName) const;

    /** False when the owning processor defers its callbacks; true otherwise,
        also without a processor. */
    bool requireSynchronousMode(const juce::String& methodName) const;

protected:
    /** True on the audio thread, where the checks compose no report text. */
    bool isOnAudioThread() const;

private:
    juce::WeakReference<ProcessorWithScriptingContent> thisAsProcessor;
    Processor* processor = nullptr;

    JUCE_DECLARE_NON_COPYABLE(ScriptingObject)
};

/** A script object with the method and constant tables of ApiClass, an
    instance name and the validity check its methods run before they touch
    the object they wrap. */
class ConstScriptingObject : public ScriptingObject, public ApiClass
{
public:
    ConstScriptingObject(ProcessorWithScriptingContent* owner, int numConstants);
    ~ConstScriptingObject() override;

    virtual bool wrappedObjectDeleted() const { return false; }
    virtual bool wrappedObjectExists() const { return false; }

    /** Told where a script calls one of the object's methods; true when the
        object records call sites. */
    virtual bool noteCallLocation(const juce::Identifier& methodName, const DebugLocation& location)
    {
        juce::ignoreUnused(methodName, location);
        return false;
    }

    /** True only when the wrapped object exists and is not deleted. */
    bool checkValidObject() const;

    void setInstanceName(const juce::Identifier& newName) { instanceName = newName; }

    /** The instance name, or objectTypeId() when it is empty. */
    juce::Identifier instanceId() const override;

private:
    juce::Identifier instanceName;

    JUCE_DECLARE_WEAK_REFERENCEABLE(ConstScriptingObject)
};

/** A script object with free-form properties and methods; its constructor
    adds the method "exists". */
class DynamicScriptingObject : public ScriptingObject, public juce::DynamicObject
{
public:
    explicit DynamicScriptingObject(ProcessorWithScriptingContent* owner);
    ~DynamicScriptingObject() override;

    virtual juce::Identifier getObjectName() const = 0;
    virtual bool objectDeleted() const = 0;
    virtual bool objectExists() const = 0;

    bool checkValidObject() const;

    juce::String getInstanceName() const { return name; }
    void setInstanceName(const juce::String& newName) { name = newName; }

private:
    juce::String name;
};

/** Script objects that scripts read and write by index in square brackets. */
class AssignableObject
{
public:
    virtual ~AssignableObject();

    virtual void assignByIndex(int index, const juce::var& newValue) = 0;
    virtual juce::var readByIndex(int index) const = 0;

    /** The index expression's value as an integer. */
    virtual int resolveIndex(const juce::var& indexValue) const { return StoredNumber::toInt(indexValue); }

    /** A debugger row "%PARENT%[index]" that reads the element each time it
        is shown; undefined once the object is gone. */
    std::shared_ptr<DebugInformationBase> createIndexRow(int index) const;

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE(AssignableObject)
};

/** Script objects whose members a script reads and writes by name with the
    dot operator (`obj.name = value`). */
class AssignableDotObject
{
public:
    virtual ~AssignableDotObject();

    /** False when the object has no member of that name. */
    virtual bool assign(const juce::Identifier& id, const juce::var& newValue) = 0;

    /** Undefined for a name that is no member. */
    virtual juce::var getDotProperty(const juce::Identifier& id) const = 0;
};

/** Objects a `.bypass` scope switches off while the scope runs. */
class ScopedBypassable
{
public:
    virtual ~ScopedBypassable();

    virtual bool isBypassedForScope() const = 0;

    /** Stores the state only. */
    virtual void setBypassedForScope(bool shouldBeBypassed) = 0;

    /** Called at scope end when the restored state is not bypassed. */
    virtual void resendAfterScope() = 0;
};

} // namespace runa
