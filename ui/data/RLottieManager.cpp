/*
 * Keeps a status text that starts as a not-initialised message and is emptied by init(), so empty
 * means initialised.
 */
#include "ui/data/RLottieManager.h"

namespace runa
{

RLottieManager::RLottieManager() : statusText("This Manager is not initialised. Call init() before using it") {}

RLottieManager::~RLottieManager() = default;

juce::String RLottieManager::init()
{
    return setStatusText({});
}

juce::String RLottieManager::setStatusText(const juce::String& text)
{
    statusText = text;
    return statusText;
}

} // namespace runa
