/*
 * Runs a stored function on the first timer tick and then frees the object that held it.
 */
#include "core/objects/DelayedFunctionCaller.h"

namespace runa
{

DelayedFunctionCaller::DelayedFunctionCaller(std::function<void()> f, int delayMilliseconds) : function(std::move(f))
{
    startTimer(delayMilliseconds);
}

DelayedFunctionCaller::~DelayedFunctionCaller() = default;

void DelayedFunctionCaller::timerCallback()
{
    stopTimer();

    if (function)
        function();

    // No member may be touched after this.
    delete this;
}

} // namespace runa
