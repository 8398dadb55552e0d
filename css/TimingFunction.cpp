#include "css/TimingFunction.h"

#include "core/util/FloatSanitizers.h"
#include "core/util/StoredNumber.h"

#include <cmath>

namespace runa
{
namespace simple_css
{

namespace
{
// bisection halves the interval; doubles run out long before this
constexpr int maxBisections = 200;
constexpr int maxNewtonSteps = 8;

juce::StringArray argumentsOf(const juce::String& text)
{
    const auto inner = text.fromFirstOccurrenceOf("(", false, false).upToFirstOccurrenceOf(")", false, false);
    auto pieces = juce::StringArray::fromTokens(inner, ",", "");
    pieces.trim();
    return pieces;
}
} // namespace

BezierCurve::BezierCurve(double x1, double y1, double x2, double y2)
{
    cx = 3.0 * x1;
    bx = 3.0 * (x2 - x1) - cx;
    ax = 1.0 - cx - bx;
    cy = 3.0 * y1;
    by = 3.0 * (y2 - y1) - cy;
    ay = 1.0 - cy - by;
}

double BezierCurve::operator()(double t) const
{
    auto x = [this](double s) { return ((ax * s + bx) * s + cx) * s; };
    auto dx = [this](double s) { return (3.0 * ax * s + 2.0 * bx) * s + cx; };
    auto y = [this](double s) { return ((ay * s + by) * s + cy) * s; };

    auto s = t;
    bool bisect = false;
    int steps = 0;

    while (std::abs(x(s) - t) >= epsilon)
    {
        const auto d = dx(s);

        if (std::abs(d) < epsilon || ++steps > maxNewtonSteps)
        {
            bisect = true;
            break;
        }

        s -= (x(s) - t) / d;
    }

    if (bisect)
    {
        if (t < 0.0)
            s = 0.0;
        else if (t > 1.0)
            s = 1.0;
        else
        {
            double lo = 0.0, hi = 1.0;
            s = t;

            for (int i = 0; i < maxBisections && lo < hi; i++)
            {
                if (std::abs(x(s) - t) < epsilon)
                    break;

                if (t > x(s))
                    lo = s;
                else
                    hi = s;

                s = lo + (hi - lo) / 2.0;
            }
        }
    }

    return y(s);
}

std::function<double(double)> getTimingFunction(const juce::String& text)
{
    if (text.startsWith("steps"))
    {
        const auto pieces = argumentsOf(text);
        const auto n = StoredNumber::toInt(pieces[0]);

        if (n > 0)
        {
            const auto rule = pieces[1];
            const auto steps = static_cast<double>(n);

            if (rule == "jump-start" || rule == "start")
                return [steps](double t) { return std::ceil(steps * t) / steps; };

            if (rule == "jump-end" || rule == "end")
                return [steps](double t) { return std::floor(steps * t) / steps; };

            return [steps](double t) { return std::round(steps * t) / steps; };
        }
    }
    else if (text.startsWith("cubic-bezier"))
    {
        const auto pieces = argumentsOf(text);

        if (pieces.size() == 4)
        {
            float p[4];

            for (int i = 0; i < 4; i++)
            {
                p[i] = pieces[i].getFloatValue();
                FloatSanitizers::sanitizeFloatNumber(p[i]);
            }

            return BezierCurve(p[0], p[1], p[2], p[3]);
        }
    }

    if (text == "ease")
        return BezierCurve(0.25, 0.1, 0.25, 1.0);

    if (text == "linear")
        return [](double t) { return t; };

    if (text == "ease-in")
        return BezierCurve(0.42, 0.0, 1.0, 1.0);

    if (text == "ease-out")
        return BezierCurve(0.0, 0.0, 0.58, 1.0);

    if (text == "ease-in-out")
        return BezierCurve(0.42, 0.0, 0.58, 1.0);

    return {};
}

} // namespace simple_css
} // namespace runa
