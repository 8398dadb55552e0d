#include "product/dsp/FastMath.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace quarnorvel
{
namespace
{

/** The array form as the engine's hot loops compile it (wide vectors where
    the processor has them). */
QUARNORVEL_WIDE_VECTORS void tanhOfEach(const double* x, double* y, int n) noexcept
{
    FastMath::tanhArray(x, y, n);
}

bool sameBits(double a, double b)
{
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);

    return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace

TEST(FastMath, TanhOfAnArrayIsTanhOfEachValue)
{
    // every branch of tanh() and its edges, both signs, then a spread of
    // values; the lengths leave tails of one to three values
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<double> x = {0.0,
                             -0.0,
                             1e-300,
                             0.0625,
                             -0.0625,
                             std::nextafter(0.0625, 0.0),
                             0.0626,
                             20.0,
                             -20.0,
                             20.0001,
                             700.0,
                             -1e300,
                             inf,
                             -inf,
                             0.12,
                             -3.5,
                             std::numeric_limits<double>::quiet_NaN()};
    std::mt19937 random(7);
    std::uniform_real_distribution<double> spread(-25.0, 25.0);
    std::uniform_real_distribution<double> near(-0.1, 0.1);

    for (int i = 0; i < 400; ++i)
        x.push_back(i % 2 == 0 ? spread(random) : near(random));

    for (const int n : {static_cast<int>(x.size()), 1, 2, 3, 5, 6, 7})
    {
        std::vector<double> y(static_cast<std::size_t>(n), 99.0);
        tanhOfEach(x.data(), y.data(), n);

        for (int i = 0; i < n; ++i)
            ASSERT_TRUE(sameBits(y[static_cast<std::size_t>(i)], FastMath::tanh(x[static_cast<std::size_t>(i)])))
                << "tanh(" << x[static_cast<std::size_t>(i)] << ") = " << y[static_cast<std::size_t>(i)] << " of " << n;
    }
}

} // namespace quarnorvel
