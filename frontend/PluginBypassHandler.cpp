/*
 * Turns the time since the last audio block into a bypassed flag and broadcasts its changes. The
 * audio thread stamps the time and, when it finds the flag set, clears it and raises reactivate.
 * The timer does the comparison and sends the messages, so the audio thread never calls a
 * listener.
 */
#include "frontend/PluginBypassHandler.h"

#include <cmath>

namespace runa
{

MainController::PluginBypassHandler::PluginBypassHandler(MainController* mc)
    : SimpleTimer(mc != nullptr ? mc->getGlobalUIUpdater() : nullptr), ControlledObject(mc)
{
}

MainController::PluginBypassHandler::~PluginBypassHandler()
{
    stop();
}

void MainController::PluginBypassHandler::noteBlockProcessed() noexcept
{
    noteBlockProcessed(juce::Time::getMillisecondCounter());
}

void MainController::PluginBypassHandler::noteBlockProcessed(uint32_t nowMs) noexcept
{
    // stamped even without listeners, so a listener added while the host
    // plays is not told "bypassed" before the next block
    lastBlockTime.store(nowMs);

    if (listeners.getNumListeners() == 0)
        return;

    if (currentState.load())
        reactivate.store(true);

    currentState.store(false);
}

int MainController::PluginBypassHandler::getBypassThresholdMs(double hostSampleRate, int hostBlockSize) noexcept
{
    // Written as a negation so that a NaN rate also gives 0.
    if (!(hostSampleRate > 0.0))
        return 0;

    // 512 samples at 48000 Hz give 106.67, rounded to 107 ms; a gap of 108 ms then counts as
    // bypassed and 107 does not.
    return juce::roundToInt(static_cast<double>(hostBlockSize) / hostSampleRate * 10000.0);
}

void MainController::PluginBypassHandler::timerCallback()
{
    checkBypassState(juce::Time::getMillisecondCounter());
}

void MainController::PluginBypassHandler::checkBypassState(uint32_t nowMs)
{
    auto* mc = getMainController();

    if (mc == nullptr || listeners.getNumListeners() == 0 || mc->getHostSampleRate() == 0.0)
        return;

    const auto threshold = getBypassThresholdMs(mc->getHostSampleRate(), mc->getHostBlockSize());

    // unsigned difference: stays right when the millisecond counter wraps
    const auto elapsed = static_cast<int64_t>(static_cast<uint32_t>(nowMs - lastBlockTime.load()));
    const bool bypassed = elapsed > threshold;

    // The audio thread has already cleared currentState, so the comparison below would see no
    // change and the return to active would go unannounced.
    if (reactivate.exchange(false))
    {
        currentState.store(false);
        listeners.sendMessage(juce::sendNotificationSync, false);
        return;
    }

    if (bypassed == currentState.load())
        return;

    currentState.store(bypassed);
    listeners.sendMessage(juce::sendNotificationSync, bypassed);
}

} // namespace runa
