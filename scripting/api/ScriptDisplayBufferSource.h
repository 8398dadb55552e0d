#pragma once

#include "scripting/api/ScriptingObjects.h"

namespace runa
{

class ProcessorWithExternalData;

/** The script handle of a module's display buffers. */
class ScriptingObjects::ScriptDisplayBufferSource : public ConstScriptingObject
{
public:
    /** The holder may be null. */
    ScriptDisplayBufferSource(ProcessorWithScriptingContent* p, ProcessorWithExternalData* holder);
    ~ScriptDisplayBufferSource() override;

    juce::Identifier objectTypeId() const override { return "DisplayBufferSource"; }

    bool wrappedObjectExists() const override { return holder.get() != nullptr; }
    bool wrappedObjectDeleted() const override { return !wrappedObjectExists(); }

    /** Undefined for an index outside the module's display buffers and
        once the module is gone. */
    juce::var getDisplayBuffer(int index) const;

private:
    juce::WeakReference<ProcessorWithExternalData> holder;

    JUCE_DECLARE_NON_COPYABLE(ScriptDisplayBufferSource)
};

} // namespace runa
