/*
 * Gathers the type ids offered by the factories of a module's fixed chains and registers each one
 * as a script constant.
 */
#include "scripting/api/ModuleIds.h"

#include "modules/core/Chain.h"
#include "modules/core/FactoryType.h"
#include "modules/core/Processor.h"

namespace runa
{

// ApiClass is constructed with the number of constants, so the ids have to be collected before the
// base class is built.
ScriptingApi::ModuleIds::ModuleIds(Processor* ownerSynth) : ModuleIds(collectTypeIds(ownerSynth)) {}

ScriptingApi::ModuleIds::ModuleIds(const juce::StringArray& ids) : ApiClass(ids.size())
{
    for (const auto& id : ids)
        addConstant(id, id);
}

ScriptingApi::ModuleIds::~ModuleIds() = default;

juce::StringArray ScriptingApi::ModuleIds::collectTypeIds(const Processor* ownerSynth)
{
    juce::StringArray ids;

    if (ownerSynth == nullptr)
        return ids;

    for (int i = 0; i < ownerSynth->getNumFixedChains(); ++i)
    {
        const auto* chain = dynamic_cast<const Chain*>(ownerSynth->getChild(i));
        const auto* factory = chain != nullptr ? chain->getFactoryType() : nullptr;

        // A child that is no Chain, or a chain without a factory, adds no ids.
        if (factory == nullptr)
            continue;

        for (const auto& entry : factory->getAllowedTypes())
            ids.addIfNotAlreadyThere(entry.type.toString());
    }

    // Sorting with false respects case, so upper case letters come before lower case ones.
    ids.sort(false);
    return ids;
}

} // namespace runa
