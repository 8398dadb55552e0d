#pragma once

#include "core/objects/ControlledObject.h"
#include "frontend/UserPresetStateManager.h"

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

namespace juce
{
class PopupMenu;
class XmlElement;
} // namespace juce

namespace runa
{

class Chain;
class FactoryType;
class MainController;
class Processor;

/** Puts the complete state of selected modules into every user preset (the
    preset child "Modules"), with chosen properties and child elements left
    out (they keep the values the modules had when they were registered). */
class ModuleStateManager : public UserPresetStateManager, public ControlledObject
{
public:
    /** The stored state of one registered module. The removed properties are
        keyed by the colon-joined node types from the module's root down to
        the node, then the property name ("Processor:Bypassed"). */
    class StoredModuleData : public juce::ReferenceCountedObject
    {
    public:
        using Ptr = juce::ReferenceCountedObjectPtr<StoredModuleData>;

        explicit StoredModuleData(const juce::String& moduleId) : id(moduleId) {}

        /** description: the module ID as text, or an object with "ID",
            "RemovedProperties" and "RemovedChildElements" (arrays); the
            named parts of the module's current state are captured. */
        StoredModuleData(const juce::var& description, Processor* module);

        ~StoredModuleData() override;

        /** Moves every value of property out of v (a copy of the module's
            exported state) and its subtree into the removed properties. path
            holds the types of the levels above v, empty at the root. */
        void collectRemovedProperty(juce::String path, juce::ValueTree v, const juce::Identifier& property);

        /** Walks a key split at ':' down v: with two parts left, a tree whose
            type is the first gets the property named by the second set to
            value (restore) or removed; with more, the first part is dropped
            and every child goes on. Only the last type and the depth count. */
        static void applyPropertyPath(juce::ValueTree v, juce::StringArray parts, const juce::var& value, bool restore);

        /** Takes the registered properties and child elements out of a
            module state tree. */
        void removeStoredParts(juce::ValueTree& v) const;

        /** removeStoredParts(), then puts the captured values and child
            copies in. */
        void restoreStoredParts(juce::ValueTree& v) const;

        const juce::String& getId() const noexcept { return id; }
        Processor* getModule() const;
        const juce::NamedValueSet& getRemovedProperties() const noexcept { return removedProperties; }

    private:
        juce::String id;
        juce::WeakReference<Processor> module;
        juce::NamedValueSet removedProperties;
        juce::Array<juce::ValueTree> removedChildElements;

        JUCE_DECLARE_WEAK_REFERENCEABLE(StoredModuleData)
        JUCE_DECLARE_NON_COPYABLE(StoredModuleData)
    };

    /** The "BuildVersion" a module state file carries. */
    static constexpr int BuildVersion = 650;

    explicit ModuleStateManager(MainController* mc);
    ~ModuleStateManager() override;

    //==========================================================================
    juce::ValueTree exportAsValueTree() const override;
    void restoreFromValueTree(const juce::ValueTree& v) override;
    juce::Identifier getUserPresetStateId() const override { return "Modules"; }
    void resetUserPresetState() override {}

    juce::ValueTree saveToValueTree() const override { return exportAsValueTree(); }
    void loadFromValueTree(const juce::ValueTree& v) override { restoreFromValueTree(v); }

    //==========================================================================
    /** Registers a module (replacing an entry with the same ID); an empty
        ID clears the list. */
    void addModule(const juce::var& description, Processor* module);

    /** Removes every entry. */
    void clearModules() { modules.clear(); }

    int getNumModules() const noexcept { return modules.size(); }
    StoredModuleData* getModule(int index) const { return modules[index].get(); }

private:
    using ModuleList = juce::ReferenceCountedArray<StoredModuleData, juce::CriticalSection>;

    // scripts register on their thread while presets load on the loading
    // thread: both work on a copy taken under the list's lock
    ModuleList getModulesCopy() const;

    ModuleList modules;

    JUCE_DECLARE_NON_COPYABLE(ModuleStateManager)
};

//==============================================================================
// Module state files (".rip"), the module clipboard and module IDs.

/** Writes the module as folderPath/ID.rip; asks for a name when the ID is
    the module's type name and before overwriting a file. Returns the
    written file, or an empty File when nothing was written. */
juce::File saveModuleStateFile(Processor* module, const juce::String& folderPath);

/** A new module (not added to the parent chain) from a ".rip" file, or
    null. */
Processor* loadModuleFromFile(const juce::File& file, Processor* parent);

/** The module state files of the module-state folder as a menu. There is
    no such folder in this build, so the menu is empty. */
juce::PopupMenu createModuleStateMenu(int firstItemId, Processor* module);
juce::File getModuleStateFileByIndex(int index, Processor* module);
Processor* loadModuleStateByIndex(int index, Processor* parent);

/** The module's state as an XML document on the system clipboard. */
void copyModuleToClipboard(Processor* module);

/** The "ID" of a module on the clipboard that the factory allows, or empty. */
juce::String getModuleIdFromClipboard(const FactoryType* factory);

/** A new module from the clipboard for the parent chain, or null. */
Processor* createModuleFromClipboard(Processor* parent);

/** The same for an XML text (what the clipboard holds). */
juce::String getModuleIdFromXmlText(const juce::String& text, const FactoryType* factory);
Processor* createModuleFromXmlText(const juce::String& text, Processor* parent);

/** A tree in the older layout (the module type as tree type) converted to
    the "Processor" layout. */
juce::ValueTree convertToModuleFormat(const juce::ValueTree& oldTree);

/** Removes "views", "currentView" and "EditorState" everywhere in v. */
void removeViewProperties(juce::ValueTree v);

/** Moves every "samplemap" child of the module tree (recursively through
    "ChildProcessors") into the collector, named after its module. */
void moveSampleMapsOut(juce::ValueTree collector, juce::ValueTree moduleTree);

/** One element per module type of the factory with its parameter names. */
std::unique_ptr<juce::XmlElement> createModuleTypeDatabase(FactoryType* factory, const juce::String& rootName);

/** Appends 1, 2, ... to the later modules of each group with the same ID
    until no two modules (chains of modulators, MIDI processors and effects
    aside) share one. */
void makeModuleIdsUnique(Processor* root);

/** The name the factory rule gives the module: the main chain keeps its ID;
    any other module its name (its ID when it has none) without a trailing
    number, followed by the number of other modules of the tree that carry
    that name. */
juce::String getUniqueModuleName(Processor* module);

/** Renames the module by that rule; a master chain or synth group renames
    its child sound generators the same way, recursively; any other module
    renames the modules of its child chains, one level deep. */
void renameModulesUniquely(Processor* module);

} // namespace runa
