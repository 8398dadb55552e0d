#pragma once

namespace runa
{

/** Relaxed atomic 32-bit reads and writes of floats that two threads share
    without a lock (display values a node writes on the audio thread while a
    script reads them): no ordering, but never a torn or racing access. */
struct RelaxedFloatAccess
{
    static float load(const float* source) noexcept
    {
        float v;
        __atomic_load(source, &v, __ATOMIC_RELAXED);
        return v;
    }

    static void store(float* target, float value) noexcept { __atomic_store(target, &value, __ATOMIC_RELAXED); }
};

} // namespace runa
