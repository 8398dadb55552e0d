#pragma once

#include "core/threads/ReadWriteSpinLock.h"
#include "scripting/api/ScriptingObjects.h"

namespace runa
{

/** One script value that threads exchange: writers exclude readers,
    readers share, and tryLoad() never waits. The stored object itself is
    shared with whoever stored it unless it was stored as a copy. */
class ScriptingObjects::ScriptThreadSafeStorage : public ConstScriptingObject
{
public:
    explicit ScriptThreadSafeStorage(ProcessorWithScriptingContent* p);
    ~ScriptThreadSafeStorage() override;

    juce::Identifier objectTypeId() const override { return "ThreadSafeStorage"; }

    void store(const juce::var& value);
    void storeWithCopy(const juce::var& value);
    juce::var load() const;

    /** The stored value when the lock is free at once, else defaultValue. */
    juce::var tryLoad(const juce::var& defaultValue) const;
    /** Stores void, the value of a storage never written. */
    void clear() { store(juce::var()); }

private:
    mutable ReadWriteSpinLock lock;
    juce::var value;

    JUCE_DECLARE_NON_COPYABLE(ScriptThreadSafeStorage)
};

} // namespace runa
