#pragma once

#include <atomic>

namespace runa
{

/** A value that one thread writes while another reads it, each access a
    relaxed atomic one: no ordering, but never a torn or racing access. It
    reads and assigns like the plain value, so settings that the message
    thread changes while the audio thread renders keep their arithmetic. */
template <typename T>
class RelaxedAtomic
{
public:
    constexpr RelaxedAtomic(T initialValue = T()) noexcept : value(initialValue) {}
    RelaxedAtomic(const RelaxedAtomic& other) noexcept : value(other.get()) {}

    RelaxedAtomic& operator=(const RelaxedAtomic& other) noexcept
    {
        set(other.get());
        return *this;
    }

    RelaxedAtomic& operator=(T newValue) noexcept
    {
        set(newValue);
        return *this;
    }

    operator T() const noexcept { return get(); }

    T get() const noexcept { return value.load(std::memory_order_relaxed); }
    void set(T newValue) noexcept { value.store(newValue, std::memory_order_relaxed); }

    /** The old value. */
    T exchange(T newValue) noexcept { return value.exchange(newValue, std::memory_order_relaxed); }

private:
    std::atomic<T> value;
};

} // namespace runa
