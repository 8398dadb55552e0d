#pragma once

#include "core/broadcasters/LambdaBroadcaster.h"
#include "core/objects/ControlledObject.h"
#include "core/threads/PooledUIUpdater.h"
#include "frontend/MainController.h"

#include <atomic>
#include <cstdint>

namespace runa
{

/** Notices when the host stops calling the audio callback (a host that
    bypasses the plug-in stops its blocks) and broadcasts a bypassed flag.

    The audio thread stamps every block; the pooled updater's clock compares
    the time since the last block with ten host block lengths. Nothing is
    checked while nobody listens. The owner starts the clock once the handler
    is built.
*/
class MainController::PluginBypassHandler final : public PooledUIUpdater::SimpleTimer, public ControlledObject
{
public:
    explicit PluginBypassHandler(MainController* mc);
    ~PluginBypassHandler() override;

    void timerCallback() override;

    /** Audio thread, at the start of every block. */
    void noteBlockProcessed() noexcept;

    /** The same with the block's time on the millisecond counter. */
    void noteBlockProcessed(uint32_t nowMs) noexcept;

    /** Ten host blocks in milliseconds, rounded; 0 when the rate is not above 0. */
    static int getBypassThresholdMs(double hostSampleRate, int hostBlockSize) noexcept;

    /** The bypassed flag; listeners are called on the message thread. */
    LambdaBroadcaster<bool>& getBroadcaster() noexcept { return listeners; }

    bool isBypassed() const noexcept { return currentState.load(); }

    /** The check of timerCallback() against a given time, for the clock and
        for tests. */
    void checkBypassState(uint32_t nowMs);

private:
    std::atomic<uint32_t> lastBlockTime{0};
    std::atomic<bool> currentState{false};
    std::atomic<bool> reactivate{false};
    LambdaBroadcaster<bool> listeners;

    JUCE_DECLARE_NON_COPYABLE(PluginBypassHandler)
};

} // namespace runa
