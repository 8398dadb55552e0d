/*
 * Keeps one list of type ids and creator functions for the whole process behind a mutex; create()
 * looks a function up through getCreator() and calls it.
 */
#include "modules/core/ModuleCreatorRegistry.h"

#include <mutex>
#include <utility>
#include <vector>

namespace runa
{

namespace module_creator_registry_detail
{
struct Entries
{
    std::mutex lock;
    std::vector<std::pair<juce::Identifier, ModuleCreatorRegistry::CreateFunction>> creators;
};

Entries& getEntries()
{
    // Built on first use, so registration does not depend on the order of static initialisation.
    static Entries entries;
    return entries;
}
} // namespace module_creator_registry_detail

void ModuleCreatorRegistry::registerCreator(const juce::Identifier& typeId, CreateFunction f)
{
    auto& e = module_creator_registry_detail::getEntries();
    const std::lock_guard<std::mutex> sl(e.lock);

    for (auto it = e.creators.begin(); it != e.creators.end(); ++it)
    {
        if (it->first == typeId)
        {
            // erase() invalidates the iterator, so the loop has to be left right after it.
            if (f != nullptr)
                it->second = f;
            else
                e.creators.erase(it);

            return;
        }
    }

    if (f != nullptr)
        e.creators.emplace_back(typeId, f);
}

ModuleCreatorRegistry::CreateFunction ModuleCreatorRegistry::getCreator(const juce::Identifier& typeId)
{
    auto& e = module_creator_registry_detail::getEntries();
    const std::lock_guard<std::mutex> sl(e.lock);

    for (const auto& c : e.creators)
        if (c.first == typeId)
            return c.second;

    return nullptr;
}

Processor* ModuleCreatorRegistry::create(const juce::Identifier& typeId, MainController* mc, const juce::String& id,
                                         int voicesOrMode)
{
    // The lock is released again when getCreator() returns, so a creator may itself use the
    // registry without deadlocking.
    if (auto f = getCreator(typeId))
        return f(mc, id, voicesOrMode);

    return nullptr;
}

} // namespace runa
