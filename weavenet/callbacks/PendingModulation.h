#pragma once

#include <atomic>

namespace weavenet
{

/** A modulation output filled while a node processes and handed out once:
    the next handleModulation() call takes the value and clears the mark.
    Both words are relaxed atomics, so a parameter callback on another
    thread may fill it while the audio thread reads it. */
struct PendingModulation
{
    void setModValue(double v) noexcept
    {
        value.store(static_cast<float>(v), std::memory_order_relaxed);
        changed.store(true, std::memory_order_release);
    }

    /** Writes the value and clears the mark when one is pending. */
    bool getChangedValue(double& v) noexcept
    {
        if (!changed.exchange(false, std::memory_order_acquire))
            return false;

        v = static_cast<double>(value.load(std::memory_order_relaxed));
        return true;
    }

    std::atomic<bool> changed{false};
    std::atomic<float> value{0.0f};
};

} // namespace weavenet
