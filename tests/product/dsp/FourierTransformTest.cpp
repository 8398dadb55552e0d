/*
 * Compares a power-of-two transform with sums worked out term by term in double precision, forward
 * on complex noise and back from half a spectrum to a real signal. The forward sum is unscaled and
 * the inverse is divided by n. Both directions are then repeated with input and output in the same
 * memory, where the result must equal the separate-buffer one exactly, without a tolerance.
 */
#include "product/dsp/FourierTransform.h"

#include <cmath>
#include <complex>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace quarnorvel
{
namespace
{

constexpr double pi = 3.14159265358979323846;
// Sizes run from 2 to 4096. The direct sum takes n * n terms, about 16.8 million at order 12, so
// larger orders soon make the test slow.
const int orders[] = {1, 2, 3, 4, 5, 6, 9, 11, 12};

std::vector<std::complex<float>> noise(int n, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    std::vector<std::complex<float>> x(static_cast<std::size_t>(n));

    for (auto& v : x)
        v = {uniform(random), uniform(random)};

    return x;
}

// Each value is widened before it is squared, which keeps float rounding out of the tolerances
// built on this norm.
double normOf(const std::vector<std::complex<float>>& x)
{
    double s = 0.0;

    for (const auto& v : x)
        s += std::norm(std::complex<double>(v));

    return std::sqrt(s);
}

} // namespace

TEST(FourierTransform, ForwardMatchesTheDirectSum)
{
    for (const int order : orders)
    {
        FourierTransform transform(order);
        const int n = 1 << order;
        ASSERT_EQ(transform.getSize(), n);
        const auto x = noise(n, static_cast<unsigned>(order));
        std::vector<std::complex<float>> out(static_cast<std::size_t>(n));
        transform.forward(x.data(), out.data());
        // The allowed error grows with the input's norm and with the order, as rounding adds up
        // over more stages. At order 9 it is 1e-5 times the norm.
        const double tolerance = 1e-6 * (order + 1) * normOf(x);

        for (int k = 0; k < n; ++k)
        {
            std::complex<double> sum;

            for (int j = 0; j < n; ++j)
                sum += std::complex<double>(x[static_cast<std::size_t>(j)]) *
                       std::polar(1.0, -2.0 * pi * static_cast<double>(k) * j / n);

            ASSERT_LT(std::abs(std::complex<double>(out[static_cast<std::size_t>(k)]) - sum), tolerance)
                << "order " << order << " bin " << k;
        }

        // In place, the same values.
        auto inPlace = x;
        transform.forward(inPlace.data(), inPlace.data());
        EXPECT_EQ(inPlace, out) << order;
    }
}

TEST(FourierTransform, InverseRealMatchesTheDirectSum)
{
    for (const int order : orders)
    {
        FourierTransform transform(order);
        const int n = 1 << order;
        const int m = n / 2;
        // Imaginary parts at bins 0 and n / 2 are not part of a real
        // signal's spectrum and must not change the result.
        const auto half = noise(m + 1, 100u + static_cast<unsigned>(order));
        std::vector<float> out(static_cast<std::size_t>(n));
        transform.inverseReal(half.data(), out.data());
        // The output is divided by n, so its tolerance is too.
        const double tolerance = 1e-6 * (order + 1) * normOf(half) / n;

        for (int j = 0; j < n; ++j)
        {
            // Bins 0 and n / 2 have no mirror image and count once. The factor of bin n / 2 is +1
            // at even samples and -1 at odd ones.
            double sum = half[0].real() + half[static_cast<std::size_t>(m)].real() * (j % 2 == 0 ? 1.0 : -1.0);

            // Each bin k here also stands for its conjugate at n - k, and the two add up to twice
            // the real part. With n = 8, bins 1 to 3 cover 7 to 5; with n = 2 the loop is empty.
            for (int k = 1; k < m; ++k)
                sum += 2.0 * (std::complex<double>(half[static_cast<std::size_t>(k)]) *
                              std::polar(1.0, 2.0 * pi * static_cast<double>(k) * j / n))
                                 .real();

            ASSERT_NEAR(out[static_cast<std::size_t>(j)], sum / n, tolerance) << "order " << order << " sample " << j;
        }

        // The spectrum and the signal in the same memory, the same values.
        std::vector<float> shared(static_cast<std::size_t>(2 * (m + 1)));
        // The buffer is sized by the spectrum, which needs two floats more than the signal: n = 8
        // has 5 bins, so 10 floats for 8 samples.
        std::copy(half.begin(), half.end(), reinterpret_cast<std::complex<float>*>(shared.data()));
        transform.inverseReal(reinterpret_cast<const std::complex<float>*>(shared.data()), shared.data());

        for (int j = 0; j < n; ++j)
            ASSERT_EQ(shared[static_cast<std::size_t>(j)], out[static_cast<std::size_t>(j)]) << order << " " << j;
    }
}

// Orders below 1 give the size of order 1, and orders above maxOrder the size of maxOrder.
TEST(FourierTransform, OrderIsClampedToTheSupportedRange)
{
    EXPECT_EQ(FourierTransform(0).getSize(), 2);
    EXPECT_EQ(FourierTransform(-3).getSize(), 2);
    EXPECT_EQ(FourierTransform(FourierTransform::maxOrder + 4).getSize(), 1 << FourierTransform::maxOrder);
}

} // namespace quarnorvel
