/*
 * Holds the array forms of four functions to the exact results of their one-value forms, so a
 * caller may switch between them without changing a bit of output. Each table row pairs a function
 * with a wide and a baseline build of its array form, and with inputs chosen at its limits. One
 * loop adds random inputs to these, runs both builds at several lengths and compares every element
 * with the single call.
 */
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

typedef void (*ArrayForm)(const double*, double*, int) noexcept;

// The array forms as the engine's hot loops compile them (wide vectors where
// the processor has them), and for the baseline processor.
template <void (*form)(const double*, double*, int) noexcept>
QUARNORVEL_WIDE_VECTORS void wide(const double* x, double* y, int n) noexcept
{
    form(x, y, n);
}

template <void (*form)(const double*, double*, int) noexcept>
void baseline(const double* x, double* y, int n) noexcept
{
    form(x, y, n);
}

// A plain == would take 0.0 and -0.0 for equal, so the bytes are compared. NaNs count as equal
// whatever their sign or payload.
bool sameBits(double a, double b)
{
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);

    return std::memcmp(&a, &b, sizeof a) == 0;
}

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

} // namespace

TEST(FastMath, ArrayFormsGiveTheValuesOfOneByOne)
{
    struct Case
    {
        const char* name;
        ArrayForm forms[2];
        double (*single)(double) noexcept;
        std::vector<double> edges; ///< the branches and range ends
        double low, high;          ///< a spread of values
    };

    // Limits are tried from both sides: 0.0625 comes with the double just below it, and 1e-310
    // lies under the smallest normal double, 2.2250738585072014e-308.
    const Case cases[] = {
        {"tanh",
         {wide<FastMath::tanhArray>, baseline<FastMath::tanhArray>},
         FastMath::tanh,
         {0.0, -0.0, 1e-300, 0.0625, -0.0625, std::nextafter(0.0625, 0.0), 0.0626, 20.0, -20.0, 20.0001, 700.0, -1e300,
          inf, -inf, 0.12, -3.5, nan},
         -25.0,
         25.0},
        {"log10",
         {wide<FastMath::log10Array>, baseline<FastMath::log10Array>},
         FastMath::log10,
         {1.0, 1e-9, 1.41421356237309504880, std::nextafter(1.41421356237309504880, 2.0), 0.70710678118654752,
          2.2250738585072014e-308, 1e-310, 0.0, -1.0, 1e299, 1e300, inf, nan, 2.0, 0.5, 3.7},
         1e-9,
         3.0},
        {"pow10",
         {wide<FastMath::pow10Array>, baseline<FastMath::pow10Array>},
         FastMath::pow10,
         {0.0, -0.0, 1.0, 1.8, -9.0, 300.0, -300.0, 304.0, -304.0, 1e10, inf, -inf, nan, 0.15051499783199059},
         -2.0,
         2.0},
        {"cosTurns",
         {wide<FastMath::cosTurnsArray>, baseline<FastMath::cosTurnsArray>},
         FastMath::cosTurns,
         {0.0, -0.0, 0.25, -0.25, 0.5, -0.5, 0.125, 0.375, 1.0, -1.0, 1e6 + 0.3, 0.2499999999, 3.75},
         -4.0,
         4.0},
    };

    // The fixed seed makes a failure repeatable. The generator runs on from row to row, so a new
    // or moved row changes the random values of those after it.
    std::mt19937 random(7);

    for (const auto& c : cases)
    {
        std::vector<double> x = c.edges;
        std::uniform_real_distribution<double> spread(c.low, c.high);

        for (int i = 0; i < 400; ++i)
            x.push_back(spread(random));

        // the whole set, then short lengths that leave tails of one to three
        for (const int n : {static_cast<int>(x.size()), 1, 2, 3, 5, 6, 7})
            for (const ArrayForm form : c.forms)
            {
                // The filler shows up an element the array form leaves unwritten. The short
                // lengths read just the first edges of a row, so the order of the edges decides
                // which values reach a tail.
                std::vector<double> y(static_cast<std::size_t>(n), 99.0);
                form(x.data(), y.data(), n);

                for (std::size_t i = 0; i < y.size(); ++i)
                    ASSERT_TRUE(sameBits(y[i], c.single(x[i])))
                        << c.name << "(" << x[i] << ") = " << y[i] << ", not " << c.single(x[i]) << ", of " << n
                        << (form == c.forms[0] ? " (wide)" : " (baseline)");
            }
    }
}

} // namespace quarnorvel
