/*
 * Clearing goes through setEffect() with an empty name, not synchronously.
 */
#include "weavenet/hardcoded/HotswappableProcessor.h"

namespace runa
{

HotswappableProcessor::~HotswappableProcessor() = default;

void HotswappableProcessor::clearEffect()
{
    setEffect({}, false);
}

} // namespace runa
