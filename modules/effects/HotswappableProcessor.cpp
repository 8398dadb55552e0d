/*
 * Clearing an effect is routed through the module's own setEffect().
 */
#include "modules/effects/HotswappableProcessor.h"

namespace runa
{

HotswappableProcessor::~HotswappableProcessor() = default;

void HotswappableProcessor::clearEffect()
{
    setEffect({}, false);
}

} // namespace runa
