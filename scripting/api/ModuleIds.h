#pragma once

#include "scripting/api/ScriptingApi.h"
#include "scripting/objects/ApiClass.h"

namespace runa
{

class Processor;

/** The script namespace "ModuleIds": one text constant per module type the
    fixed chains of a sound generator accept, named and valued by the type
    id, each once and in ascending order. The list is fixed at creation. */
class ScriptingApi::ModuleIds : public ApiClass
{
public:
    explicit ModuleIds(Processor* ownerSynth);
    ~ModuleIds() override;

    juce::Identifier objectTypeId() const override { return "ModuleIds"; }

    /** The sorted, unique type ids of the fixed chains of the module; empty
        without one. */
    static juce::StringArray collectTypeIds(const Processor* ownerSynth);

private:
    explicit ModuleIds(const juce::StringArray& ids);

    JUCE_DECLARE_NON_COPYABLE(ModuleIds)
};

} // namespace runa
