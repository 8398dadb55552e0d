/*
 * Checks that the text of a CSS timing function becomes a callable curve, or a result that tests
 * false when the text is not accepted. Steps and plain names are compared with fixed values,
 * Bezier curves first at their ends and then along their whole length against a slow solver kept
 * in this file.
 */
#include "css/TimingFunction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace runa::simple_css
{
namespace
{

TEST(TimingFunctionTest, StepsAndNamedCurves)
{
    struct Case
    {
        const char* text;
        double t;
        double expected;
    };

    // For 0.3 the scaled value is 0.3 * 4 = 1.2: jump-end takes the 1 below it (1/4), jump-start
    // the 2 above it (2/4).
    const Case cases[] = {
        {"steps(4, jump-end)", 0.3, 0.25},
        {"steps(4, jump-start)", 0.3, 0.5},
        {"steps(4)", 0.3, 0.25},
        {"steps(4)", 0.375, 0.5},
        {"steps(4, jump-both)", 0.3, 0.25},
        {"steps(4, jump-none)", 0.375, 0.5},
        {"steps(4, end)", 0.99, 0.75},
        {"linear", 0.37, 0.37},
        {"ease-in", 0.0, 0.0},
        {"ease-in-out", 1.0, 1.0},
    };

    for (const auto& c : cases)
    {
        const auto f = getTimingFunction(c.text);
        ASSERT_TRUE(f) << c.text;

        EXPECT_NEAR(f(c.t), c.expected, 1.0e-4) << c.text;
    }

    // Names match exactly, so a capital letter or a trailing space is enough for a refusal.
    for (const char* text : {"steps(0)", "steps(-2, end)", "cubic-bezier(1, 2)", "Ease", "ease ", "bounce", ""})
        EXPECT_FALSE(getTimingFunction(text)) << text;
}

TEST(TimingFunctionTest, BezierCurvesRunFromZeroToOne)
{
    const auto ease = getTimingFunction("ease");
    const auto same = getTimingFunction("cubic-bezier(0.25, 0.1, 0.25, 1.0)");

    // 0.125 is exact in binary, so the sum reaches 1.0 without error and the end is sampled too.
    for (double t = 0.0; t <= 1.0; t += 0.125)
        EXPECT_NEAR(ease(t), same(t), 1.0e-6);

    for (const char* text : {"ease", "ease-in", "ease-out", "ease-in-out", "cubic-bezier(0.7, -0.5, 0.3, 1.6)"})
    {
        const auto f = getTimingFunction(text);
        EXPECT_NEAR(f(0.0), 0.0, 1.0e-4) << text;
        EXPECT_NEAR(f(1.0), 1.0, 1.0e-4) << text;
    }

    EXPECT_GT(getTimingFunction("ease-in")(0.5), 0.3);
    EXPECT_LT(getTimingFunction("ease-in")(0.5), 0.4);
    EXPECT_GT(getTimingFunction("cubic-bezier(0.3, 1.8, 0.6, 1.8)")(0.5), 1.0);
    EXPECT_TRUE(std::isfinite(getTimingFunction("cubic-bezier(nan, 1, 1, 0)")(0.5)));
}

// the curve's x rises monotonically for control x in 0..1: a long bisection of
// the parameter finds the point, no Newton steps
double referenceBezier(double x1, double y1, double x2, double y2, double x)
{
    // The end points are 0 and 1, so the term for the first one drops out.
    auto coordinate = [](double p1, double p2, double t)
    {
        const auto u = 1.0 - t;
        return 3.0 * u * u * t * p1 + 3.0 * u * t * t * p2 + t * t * t;
    };

    double lo = 0.0, hi = 1.0;

    for (int i = 0; i < 200; i++)
    {
        const auto mid = 0.5 * (lo + hi);
        (coordinate(x1, x2, mid) < x ? lo : hi) = mid;
    }

    return coordinate(y1, y2, 0.5 * (lo + hi));
}

TEST(TimingFunctionTest, BezierCurvesMatchAReferenceSolver)
{
    struct Case
    {
        const char* text;
        double points[4];
    };

    // The numbers stand twice, as text for the parser and as values for the reference, and must be
    // changed together. In the last case x is 3t² - 2t³, whose slope is zero at both ends, which
    // is hard on a solver that divides by it.
    const Case cases[] = {
        {"ease", {0.25, 0.1, 0.25, 1.0}},
        {"cubic-bezier(0.42, 0, 1, 1)", {0.42, 0.0, 1.0, 1.0}},
        {"cubic-bezier(0, 0, 0.58, 1)", {0.0, 0.0, 0.58, 1.0}},
        {"cubic-bezier(0.68, -0.55, 0.27, 1.55)", {0.68, -0.55, 0.27, 1.55}},
        {"cubic-bezier(0.9, 0.1, 0.1, 0.9)", {0.9, 0.1, 0.1, 0.9}},
        {"cubic-bezier(0, 1, 1, 0)", {0.0, 1.0, 1.0, 0.0}},
    };

    for (const auto& c : cases)
    {
        const auto f = getTimingFunction(c.text);
        ASSERT_TRUE(f) << c.text;
        double worst = 0.0;

        for (int i = 0; i <= 1000; i++)
        {
            const auto x = i / 1000.0;
            const auto& p = c.points;
            worst = std::max(worst, std::abs(f(x) - referenceBezier(p[0], p[1], p[2], p[3], x)));
        }

        EXPECT_LT(worst, 1.0e-4) << c.text;
    }

    // outside 0..1 a failed Newton phase clamps the parameter
    const BezierCurve flat(0.0, 0.0, 0.0, 1.0);
    EXPECT_TRUE(std::isfinite(flat(-0.5)));
    EXPECT_TRUE(std::isfinite(flat(1.5)));
}

} // namespace
} // namespace runa::simple_css
