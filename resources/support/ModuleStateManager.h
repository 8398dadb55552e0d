#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

namespace runa
{

/** Puts the complete state of selected modules into every user preset, with
    chosen properties and child elements left out (they keep the values the
    modules had when they were registered). */
class ModuleStateManager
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

        /** Moves every value of property out of v (a copy of the module's
            exported state) and its subtree into the removed properties. path
            holds the types of the levels above v, empty at the root. */
        void collectRemovedProperty(juce::String path, juce::ValueTree v, const juce::Identifier& property);

        /** Walks a key split at ':' down v: with two parts left, a tree whose
            type is the first gets the property named by the second set to
            value (restore) or removed; with more, the first part is dropped
            and every child goes on. Only the last type and the depth count. */
        static void applyPropertyPath(juce::ValueTree v, juce::StringArray parts, const juce::var& value, bool restore);

        const juce::String& getId() const noexcept { return id; }
        const juce::NamedValueSet& getRemovedProperties() const noexcept { return removedProperties; }

    private:
        juce::String id;
        juce::NamedValueSet removedProperties;

        JUCE_DECLARE_NON_COPYABLE(StoredModuleData)
    };
};

} // namespace runa
