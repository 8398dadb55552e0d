#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace runa
{
namespace simple_css
{

/** The unit cubic Bézier easing curve from (0, 0) to (1, 1). */
struct BezierCurve
{
    BezierCurve(double x1, double y1, double x2, double y2);

    double operator()(double t) const;

    double ax, ay, bx, by, cx, cy;
    double epsilon = 0.00001;
};

/** The easing of a transition: steps(...), cubic-bezier(...) or a named
    curve; empty when the text is none of these. */
std::function<double(double)> getTimingFunction(const juce::String& text);

} // namespace simple_css
} // namespace runa
