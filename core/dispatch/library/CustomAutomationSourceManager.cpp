/*
 * Starts the clock in its own constructor and stops it first in its destructor, so ticks meet a
 * whole object.
 */
#include "core/dispatch/library/CustomAutomationSourceManager.h"

namespace runa
{
namespace dispatch
{
namespace library
{

CustomAutomationSourceManager::CustomAutomationSourceManager(RootObject& r) : SourceManager(r, "automation", false)
{
    startClock();
}

CustomAutomationSourceManager::~CustomAutomationSourceManager()
{
    stop();
}

} // namespace library
} // namespace dispatch
} // namespace runa
