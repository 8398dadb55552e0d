#pragma once

#include "core/util/RelaxedFloatAccess.h"
#include "weavenet/callbacks/StaticCallbacks.h"
#include "weavenet/templates/Mothernode.h"

#include <array>

namespace weavenet
{
namespace math
{

/** "math.map": maps the signal from the input range to the output range,
    clipping it to the input range first. With an empty input range every
    sample becomes the output start. */
struct map : public mothernode
{
    enum Parameters
    {
        InputStart,
        InputEnd,
        OutputStart,
        OutputEnd,
        numParameters
    };

    void process(ProcessData& d) noexcept;

    template <size_t C>
    void processFrame(std::array<float, C>& frame) noexcept
    {
        const auto s = getState();

        for (auto& x : frame)
            x = s.map(x);
    }

    /** Stores an end point and recomputes the input width and the scale. */
    template <int P>
    void setParameter(double v) noexcept
    {
        static_assert(P >= 0 && P < numParameters, "map has four parameters");
        runa::RelaxedFloatAccess::store(&ends[P], static_cast<float>(v));
        update();
    }

    void createParameters(ParameterDescriptionList& list);

    /** One consistent read of the six values. */
    struct State
    {
        float inputStart, outputStart, inputWidth, scale;

        float map(float x) const noexcept
        {
            return juce::jlimit(0.0f, inputWidth, x - inputStart) * scale + outputStart;
        }
    };

    State getState() const noexcept;

    /** The end points, in parameter order. */
    std::array<float, numParameters> ends{0.0f, 1.0f, 0.0f, 1.0f};
    float inputWidth = 1.0f;
    float scale = 1.0f;

private:
    void update() noexcept;
};

} // namespace math
} // namespace weavenet
