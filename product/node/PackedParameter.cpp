#include "product/node/PackedParameter.h"

#include "product/engine/ParameterTable.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace project
{

bool PackedParameter::decode(double v, int& index, double& value) noexcept
{
    // NaN and values outside the 32-bit range address nothing (the
    // conversion below would be undefined for them)
    if (!(v > -2147483649.0 && v < 2147483648.0))
        return false;

    const auto a = static_cast<std::int32_t>(v); // truncates toward zero
    const std::int32_t i = a / Stride;
    const std::int32_t raw = a % Stride;

    // negative indexes read as unsigned are far above the table
    if (static_cast<std::uint32_t>(i) >= static_cast<std::uint32_t>(quarnorvel::ParameterTable::numParameters))
        return false;

    const auto& row = quarnorvel::ParameterTable::rows[i];
    const double r = static_cast<double>(raw);

    if (row.mode == quarnorvel::ParameterTable::Integer)
    {
        value = r < row.min ? row.min : std::min(row.max, r);
    }
    else
    {
        const double t = std::clamp(r / FullScale, 0.0, 1.0);

        if (row.mode == quarnorvel::ParameterTable::Exponential)
            value = row.min * std::pow(row.max / row.min, t);
        else
            value = row.min + (row.max - row.min) * t;
    }

    index = static_cast<int>(i);
    return true;
}

} // namespace project
