#pragma once

namespace runa
{

/** Wakes one waiting thread without locking: signal() may be called from the
    audio thread. Signals given while nobody waits wake the next wait once. */
class WakeUpSignal
{
public:
    WakeUpSignal();
    ~WakeUpSignal();

    /** Never blocks and never allocates. */
    void signal() noexcept;

    /** Waits until signalled or until the time has passed; true when signalled. */
    bool wait(int timeoutMilliseconds) noexcept;

    WakeUpSignal(const WakeUpSignal&) = delete;
    WakeUpSignal& operator=(const WakeUpSignal&) = delete;

private:
    alignas(16) unsigned char storage[64];
};

} // namespace runa
