/*
 * Swaps the flag to false in one step and later restores the value it found, so nested scopes must
 * end in reverse order.
 */
#include "frontend/ScopedSoftBypassDisabler.h"

#include "frontend/MainController.h"

namespace runa
{

ScopedSoftBypassDisabler::ScopedSoftBypassDisabler(MainController* mc) : ControlledObject(mc)
{
    if (mc != nullptr)
        previousValue = mc->softBypassEnabled.exchange(false);
}

ScopedSoftBypassDisabler::~ScopedSoftBypassDisabler()
{
    if (auto* mc = getMainController())
        mc->softBypassEnabled.store(previousValue);
}

} // namespace runa
