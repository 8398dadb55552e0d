/*
 * Does the arithmetic of the operator nodes, in place on the samples. A node calls the block form
 * once per channel with one operand for the whole block, or the sample form for each value of a
 * frame. The two have to change together, so that a node gives the same signal in either mode.
 * Block forms use JUCE's vector routines or loop through a small helper.
 */
#include "weavenet/nodes/math/OpNode.h"

namespace weavenet
{
namespace math
{
namespace Operations
{

using FVO = juce::FloatVectorOperations;

namespace op_node_cpp
{
// pi in single precision, as the nodes multiply with it
constexpr float Pi = 3.1415927f;

template <class F>
void forEachSample(float* d, int numSamples, F&& f) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        d[i] = f(d[i]);
}
} // namespace op_node_cpp

using op_node_cpp::forEachSample;
using op_node_cpp::Pi;

void abs::block(float* d, int n, float) noexcept
{
    FVO::abs(d, d, n);
}

float abs::sample(float x, float) noexcept
{
    return std::abs(x);
}

void add::block(float* d, int n, float v) noexcept
{
    FVO::add(d, v, n);
}

float add::sample(float x, float v) noexcept
{
    return x + v;
}

void clear::block(float* d, int n, float) noexcept
{
    FVO::clear(d, n);
}

float clear::sample(float, float) noexcept
{
    return 0.0f;
}

// max(min(x, v), -v): a negative limit leaves -v everywhere
void clip::block(float* d, int n, float v) noexcept
{
    // The vector routine needs its lower limit at or below the upper one, which holds for v >= 0
    // only. With v = -0.5 the loop takes 0.2 to min = -0.5 and then to max(-0.5, 0.5) = 0.5.
    if (v >= 0.0f)
        FVO::clip(d, d, -v, v, n);
    else
        forEachSample(d, n, [v](float x) { return std::max(std::min(x, v), -v); });
}

float clip::sample(float x, float v) noexcept
{
    return std::max(std::min(x, v), -v);
}

void div::block(float* d, int n, float v) noexcept
{
    // Zero and negative divisors give silence; v = 4 scales by 0.25.
    if (v > 0.0f)
        FVO::multiply(d, 1.0f / v, n);
    else
        FVO::clear(d, n);
}

float div::sample(float x, float v) noexcept
{
    // Multiplies by the reciprocal, as the block form does, because x / v can round differently.
    return v > 0.0f ? x * (1.0f / v) : 0.0f;
}

void fill1::block(float* d, int n, float) noexcept
{
    FVO::fill(d, 1.0f, n);
}

float fill1::sample(float, float) noexcept
{
    return 1.0f;
}

void fmod::block(float* d, int n, float v) noexcept
{
    // A zero divisor would give NaN, so the signal is left alone. The result keeps the sign of x:
    // -1.25 with v = 1 becomes -0.25.
    if (v != 0.0f)
        forEachSample(d, n, [v](float x) { return std::fmod(x, v); });
}

float fmod::sample(float x, float v) noexcept
{
    return v != 0.0f ? std::fmod(x, v) : x;
}

void intensity::block(float* d, int n, float v) noexcept
{
    // Blends from a constant 1 at v = 0 to the plain signal at v = 1: x = 0.5 with v = 0.5 gives
    // 0.25 + 0.5 = 0.75.
    FVO::multiply(d, v, n);
    FVO::add(d, 1.0f - v, n);
}

float intensity::sample(float x, float v) noexcept
{
    return x * v + (1.0f - v);
}

void inv::block(float* d, int n, float) noexcept
{
    FVO::multiply(d, -1.0f, n);
}

float inv::sample(float x, float) noexcept
{
    return -x;
}

void mod2sig::block(float* d, int n, float) noexcept
{
    forEachSample(d, n, [](float x) { return sample(x, 0.0f); });
}

float mod2sig::sample(float x, float) noexcept
{
    return 2.0f * x - 1.0f;
}

void mod_inv::block(float* d, int n, float) noexcept
{
    FVO::multiply(d, -1.0f, n);
    FVO::add(d, 1.0f, n);
}

float mod_inv::sample(float x, float) noexcept
{
    return -x + 1.0f;
}

void mul::block(float* d, int n, float v) noexcept
{
    FVO::multiply(d, v, n);
}

float mul::sample(float x, float v) noexcept
{
    return x * v;
}

void pi::block(float* d, int n, float v) noexcept
{
    FVO::multiply(d, v * Pi, n);
}

float pi::sample(float x, float v) noexcept
{
    return x * (v * Pi);
}

void pow::block(float* d, int n, float v) noexcept
{
    forEachSample(d, n, [v](float x) { return std::pow(x, v); });
}

float pow::sample(float x, float v) noexcept
{
    return std::pow(x, v);
}

void rect::block(float* d, int n, float) noexcept
{
    forEachSample(d, n, [](float x) { return sample(x, 0.0f); });
}

float rect::sample(float x, float) noexcept
{
    // The threshold belongs to the upper side: exactly 0.5 gives 1.
    return x >= 0.5f ? 1.0f : 0.0f;
}

void sig2mod::block(float* d, int n, float) noexcept
{
    forEachSample(d, n, [](float x) { return sample(x, 0.0f); });
}

float sig2mod::sample(float x, float) noexcept
{
    // Maps -1..1 to 0..1 and so undoes mod2sig: -0.5 becomes 0.25.
    return 0.5f * x + 0.5f;
}

void sin::block(float* d, int n, float) noexcept
{
    // x is in radians, so a pi node with v = 2 ahead turns a 0..1 ramp into one full cycle.
    forEachSample(d, n, [](float x) { return std::sin(x); });
}

float sin::sample(float x, float) noexcept
{
    return std::sin(x);
}

void sqrt::block(float* d, int n, float) noexcept
{
    forEachSample(d, n, [](float x) { return std::sqrt(x); });
}

float sqrt::sample(float x, float) noexcept
{
    return std::sqrt(x);
}

void square::block(float* d, int n, float) noexcept
{
    FVO::multiply(d, d, n);
}

float square::sample(float x, float) noexcept
{
    return x * x;
}

void sub::block(float* d, int n, float v) noexcept
{
    FVO::add(d, -v, n);
}

float sub::sample(float x, float v) noexcept
{
    return x - v;
}

void tanh::block(float* d, int n, float v) noexcept
{
    // v scales the input, not the output, so a larger v saturates earlier while results stay
    // within -1..1.
    forEachSample(d, n, [v](float x) { return std::tanh(v * x); });
}

float tanh::sample(float x, float v) noexcept
{
    return std::tanh(v * x);
}

} // namespace Operations
} // namespace math
} // namespace weavenet
