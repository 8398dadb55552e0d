/*
 * Requests raised on the audio thread between two timer ticks collapse into a single run of the
 * work.
 */
#include "modules/effects/MessageThreadDeferral.h"

#include "frontend/KillStateHandler.h"
#include "frontend/MainController.h"

namespace runa
{

MessageThreadDeferral::MessageThreadDeferral(MainController* mc, std::function<void()> f)
    : mainController(mc), work(std::move(f))
{
    startTimer(50);
}

MessageThreadDeferral::~MessageThreadDeferral()
{
    stopTimer();
}

void MessageThreadDeferral::run()
{
    if (mainController != nullptr &&
        mainController->getKillStateHandler().getCurrentThread() == ThreadRole::AudioThread)
    {
        pending = true;
        return;
    }

    // Cleared before the work starts, so a request raised while it runs stays pending for the next
    // tick.
    pending = false;
    work();
}

void MessageThreadDeferral::timerCallback()
{
    if (pending.exchange(false))
        work();
}

} // namespace runa
