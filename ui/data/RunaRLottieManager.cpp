/*
 * Tells the animation-library manager where to look by asking the platform layer for the system's
 * libraries folder.
 */
#include "ui/data/RunaRLottieManager.h"

#include "core/platform/Platform.h"

namespace runa
{

RunaRLottieManager::RunaRLottieManager(MainController* mc) : ControlledObject(mc) {}

RunaRLottieManager::~RunaRLottieManager() = default;

juce::File RunaRLottieManager::getLibraryFolder() const
{
    return Platform::getSpecialFolder(Platform::SpecialFolder::SystemLibraries);
}

} // namespace runa
