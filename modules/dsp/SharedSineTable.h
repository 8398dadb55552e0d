#pragma once

namespace runa
{

/** One period of sin() in 2048 floats, sin(2 pi i / 2048), shared by the
    sine voices and the oscillator nodes: the first acquire() creates it, the
    release() that matches the last acquire() deletes it. Both take a spin
    lock, so any thread may create or release it. */
class SharedSineTable
{
public:
    static constexpr int Size = 2048;
    static constexpr int Mask = Size - 1;

    /** The table; every call must be matched by one release(). */
    static const float* acquire();
    static void release() noexcept;
    static int getUseCount() noexcept;

    SharedSineTable() = delete;
};

} // namespace runa
