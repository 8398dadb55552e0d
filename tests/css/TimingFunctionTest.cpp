#include "css/TimingFunction.h"

#include <gtest/gtest.h>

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

    for (const char* text : {"steps(0)", "steps(-2, end)", "cubic-bezier(1, 2)", "Ease", "ease ", "bounce", ""})
        EXPECT_FALSE(getTimingFunction(text)) << text;
}

TEST(TimingFunctionTest, BezierCurvesRunFromZeroToOne)
{
    const auto ease = getTimingFunction("ease");
    const auto same = getTimingFunction("cubic-bezier(0.25, 0.1, 0.25, 1.0)");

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

} // namespace
} // namespace runa::simple_css
