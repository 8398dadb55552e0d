#pragma once

#include "scripting/api/ScriptingObjects.h"
#include "scripting/objects/ScriptingObject.h"

#include <juce_core/juce_core.h>

namespace runa
{

class Processor;

/** Builds and rebuilds the module tree from a script while it initialises
    ("Builder"). Modules are addressed by build index: the position in the
    builder's own list of known modules, where 0 is the root container. The
    list only grows; an entry whose module is gone stays and counts as
    missing. The builder owns no module. */
class ScriptingObjects::ScriptBuilder : public ConstScriptingObject
{
public:
    explicit ScriptBuilder(ProcessorWithScriptingContent* p);
    ~ScriptBuilder() override;

    juce::Identifier objectTypeId() const override { return "Builder"; }

    bool wrappedObjectExists() const override { return true; }

    /** Creates a module of the type in the chain of the parent (or reuses one
        with that id below the parent); -1 outside onInit or on failure. */
    int create(const juce::String& type, const juce::String& id, int parentIndex, int chainIndex);

    /** The handle of the named kind to the module at the index, or undefined. */
    juce::var get(int index, const juce::String& interfaceType);

    int getExisting(const juce::String& id);

    /** Sets attributes by name, stopping at the first name the module lacks. */
    void setAttributes(int index, const juce::var& attributes);

    void connectToScript(int index, const juce::String& reference);

    /** Empties the chain (-1: the module itself) except for the calling
        script processor. */
    void clearChildren(int index, int chainIndex);

    /** Removes everything below the root container's four chains except the
        calling script processor; does nothing on the sample-loading thread. */
    void clear();

    /** Tells editors and module-list listeners that the tree was rebuilt. */
    void flush();

    int getNumEntries() const noexcept { return buildList.size(); }

    /** The module of the entry, or null for a missing or unknown one. */
    Processor* getModule(int index) const;

private:
    struct Wrapper;

    int append(Processor* p);

    /** Removes every module of the chain except the calling processor. */
    void removeAllFrom(Processor* chainModule);

    juce::Array<juce::WeakReference<Processor>> buildList;

    JUCE_DECLARE_NON_COPYABLE(ScriptBuilder)
};

} // namespace runa
