/*
 * Picks the model folder from a process-wide pair of replacement folders when one is set, else
 * from the platform's; one mutex guards the flag and both paths.
 */
#include "product/node/ModelFolder.h"

#include "product/violin/InstrumentTable.h"

#include <juce_core/juce_core.h>

#include <mutex>

namespace project
{

namespace
{
struct ModelFolderOverride
{
    std::mutex mutex;
    bool active = false;
    juce::File user;
    juce::File common;
};

ModelFolderOverride& getModelFolderOverride()
{
    // Built on the first call, which C++ makes thread-safe, so no start-up order matters.
    static ModelFolderOverride o;
    return o;
}
} // namespace

std::string ModelFolder::choose()
{
    auto& o = getModelFolderOverride();
    std::unique_lock<std::mutex> sl(o.mutex);

    // The lock is held through this call, so a concurrent setter can't change either path midway.
    if (o.active)
        return quarnorvel::InstrumentTable::chooseModelFolder(o.user, o.common);

    // The platform lookup uses none of the shared state, so setters needn't wait for it.
    sl.unlock();
    return quarnorvel::InstrumentTable::chooseModelFolder();
}

void ModelFolder::setApplicationDataFolders(const juce::File& userApplicationData,
                                            const juce::File& commonApplicationData)
{
    auto& o = getModelFolderOverride();
    const std::lock_guard<std::mutex> sl(o.mutex);
    o.active = true;
    o.user = userApplicationData;
    o.common = commonApplicationData;
}

void ModelFolder::resetApplicationDataFolders()
{
    auto& o = getModelFolderOverride();
    const std::lock_guard<std::mutex> sl(o.mutex);
    o.active = false;
    o.user = juce::File();
    o.common = juce::File();
}

} // namespace project
