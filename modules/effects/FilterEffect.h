#pragma once

#include "ui/data/FilterDataObject.h"

#include <atomic>

namespace runa
{

/** A filter module that reports the curve it currently sounds with, for
    filter displays. */
class FilterEffect
{
public:
    virtual ~FilterEffect() = default;

    /** The coefficients of the displayed curve. */
    virtual FilterDataObject::CoefficientData getCurrentCoefficients() const = 0;

    /** How finely displays draw the curve: a power of two (256 at start). */
    void setRenderQuality(int powerOfTwo) noexcept
    {
        if (powerOfTwo > 0 && juce::isPowerOfTwo(powerOfTwo))
            renderQuality = powerOfTwo;
    }

    int getRenderQuality() const noexcept { return renderQuality.load(); }

private:
    std::atomic<int> renderQuality{256};

    JUCE_DECLARE_WEAK_REFERENCEABLE(FilterEffect)
};

} // namespace runa
