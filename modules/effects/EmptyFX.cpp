/*
 * Builds an effect that passes audio through, finishing its setup without chains.
 */
#include "modules/effects/EmptyFX.h"

namespace runa
{

EmptyFX::EmptyFX(MainController* mc, const juce::String& id) : MasterEffectProcessor(mc, id)
{
    finishChainSetup();
}

EmptyFX::~EmptyFX() = default;

} // namespace runa
