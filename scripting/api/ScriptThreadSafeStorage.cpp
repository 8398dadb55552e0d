/*
 * Keeps one script value that several threads can exchange under a read-write spin lock. Slow work
 * such as cloning a new value or releasing an old one is kept outside the lock, so that other
 * threads spin only briefly.
 */
#include "scripting/api/ScriptThreadSafeStorage.h"

#include "scripting/interpreter/VarGraph.h"

namespace runa
{

namespace thread_safe_storage_cpp
{

using Storage = ScriptingObjects::ScriptThreadSafeStorage;

struct Wrapper
{
    static Storage& self(ApiClass* o) { return *static_cast<Storage*>(o); }

    static juce::var store(ApiClass* o, juce::var v)
    {
        self(o).store(v);
        return {};
    }

    static juce::var storeWithCopy(ApiClass* o, juce::var v)
    {
        self(o).storeWithCopy(v);
        return {};
    }

    static juce::var load(ApiClass* o) { return self(o).load(); }
    static juce::var tryLoad(ApiClass* o, juce::var d) { return self(o).tryLoad(d); }

    static juce::var clear(ApiClass* o)
    {
        self(o).clear();
        return {};
    }
};

} // namespace thread_safe_storage_cpp

ScriptingObjects::ScriptThreadSafeStorage::ScriptThreadSafeStorage(ProcessorWithScriptingContent* p)
    : ConstScriptingObject(p, 0)
{
    using W = thread_safe_storage_cpp::Wrapper;

    addFunction(RUNA_API_NAME("clear"), W::clear);
    addFunction(RUNA_API_NAME("store"), W::store);
    addFunction(RUNA_API_NAME("storeWithCopy"), W::storeWithCopy);
    addFunction(RUNA_API_NAME("load"), W::load);
    addFunction(RUNA_API_NAME("tryLoad"), W::tryLoad);
}

// Clearing goes through store(), so the last value is released in the same way as a replaced one.
ScriptingObjects::ScriptThreadSafeStorage::~ScriptThreadSafeStorage()
{
    clear();
}

void ScriptingObjects::ScriptThreadSafeStorage::store(const juce::var& newValue)
{
    // Copied before the lock is taken. After the swap this variable holds the old value, so the
    // lock covers the exchange alone.
    juce::var previous(newValue);

    {
        ReadWriteSpinLock::ScopedWriteLock sl(lock);
        std::swap(value, previous);
    }

    // the old value is let go of outside the lock
    VarGraph::release(previous);
}

void ScriptingObjects::ScriptThreadSafeStorage::storeWithCopy(const juce::var& newValue)
{
    // Copying a juce::String shares its text by reference count, so the string is rebuilt from its
    // characters to get storage of its own.
    store(newValue.isString() ? juce::var(newValue.toString().toRawUTF8()) : VarGraph::clone(newValue));
}

juce::var ScriptingObjects::ScriptThreadSafeStorage::load() const
{
    ReadWriteSpinLock::ScopedReadLock sl(lock);
    // The result is copied while the lock is still held. For an object or array this copies the
    // reference, not the contents.
    return value;
}

juce::var ScriptingObjects::ScriptThreadSafeStorage::tryLoad(const juce::var& defaultValue) const
{
    ReadWriteSpinLock::ScopedTryReadLock sl(lock);

    // The value may be read only if the lock was obtained; otherwise a writer could be swapping
    // it.
    if (sl.isLocked())
        return value;

    return defaultValue;
}

} // namespace runa
