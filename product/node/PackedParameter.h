#pragma once

namespace project
{

/** The node's one parameter carries all engine settings: index x 16384 plus a
    raw value, where 16383 is the full scale of knobs and switches and lists
    send their whole value. */
struct PackedParameter
{
    static constexpr int Stride = 16384;
    static constexpr int FullScale = 16383;

    /** The largest value the parameter's range allows (1023 x 16384). */
    static constexpr double MaxValue = 1023.0 * Stride;

    /** Decodes v into a setting index (0..27) and its value, clamped to the
        setting's range. False when v addresses no setting. */
    static bool decode(double v, int& index, double& value) noexcept;
};

} // namespace project
