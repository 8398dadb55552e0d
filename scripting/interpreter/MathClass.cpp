/*
 * Implements the script's math functions and registers them, with their constants, on the API
 * class. Each wrapper takes its arguments as var, converts them through d or i, and either
 * computes at once or hands over to a static MathClass helper at the end. Several wrappers keep an
 * int path beside the double path, so whole numbers stay ints. The range conversions first turn a
 * fixed-layout record or another script value into a ParameterRange. The constructor registers the
 * functions first and then marks as pure those whose result depends on their arguments alone.
 */
#include "scripting/interpreter/MathClass.h"

#include "scripting/interpreter/VarKind.h"
#include "scripting/objects/fixobj/ObjectReference.h"
#include "weavenet/hosting/ParameterRange.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace runa
{

using RootObject = RunaJavascriptEngine::RootObject;

namespace math_class_functions
{
using juce::var;

static double d(const var& v)
{
    return static_cast<double>(v);
}

static int i(const var& v)
{
    return VarKind::toInt(v);
}

/** Integer literals and integer arithmetic give 64-bit values: those in the
    int range count as ints, larger ones take the double path instead of
    being cut to 32 bits. */
static bool isInt(const var& v)
{
    if (v.isInt())
        return true;

    if (!v.isInt64())
        return false;

    // The value is compared at 64 bits before anything narrows it: 3000000000 is above the largest
    // int 2147483647, so it answers false and the callers read it as a double.
    const auto n = VarKind::toInt64(v);
    return n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max();
}

static var random(ApiClass*)
{
    return RootObject::MathClass::nextRandom();
}

static var abs(ApiClass*, var x)
{
    if (isInt(x))
    {
        // The smallest int has no positive int: it becomes a double.
        const auto n = i(x);

        if (n == std::numeric_limits<int>::min())
            return -static_cast<double>(n);

        return n < 0 ? -n : n;
    }

    return std::abs(d(x));
}

static var round(ApiClass*, var x)
{
    if (isInt(x))
        return i(x);

    return RootObject::MathClass::roundToInt(d(x));
}

// The result has the argument's kind: -7 gives the int -1, -0.5 gives the double -1.0. NaN fails
// both comparisons and gives 0.0.
static var sign(ApiClass*, var x)
{
    if (isInt(x))
    {
        const auto n = i(x);
        return n < 0 ? -1 : (n > 0 ? 1 : 0);
    }

    const auto v = d(x);
    return v < 0.0 ? -1.0 : (v > 0.0 ? 1.0 : 0.0);
}

static var toDegrees(ApiClass*, var x)
{
    return d(x) * 57.29577951308232;
}

static var toRadians(ApiClass*, var x)
{
    return d(x) * 0.017453292519943295;
}

// The expression is pasted in as text and must read the argument under the name v. Its type
// decides the kind of the result: isinf and isnan give a bool, while ceil and floor give a double
// even for an int argument. Library calls need their std:: prefix, since functions of the same
// names are being defined in this namespace.
#define RUNA_MATH_UNARY(name, expression)                                                                              \
    static var name(ApiClass*, var x)                                                                                  \
    {                                                                                                                  \
        const double v = d(x);                                                                                         \
        return expression;                                                                                             \
    }

RUNA_MATH_UNARY(sin, std::sin(v))
RUNA_MATH_UNARY(asin, std::asin(v))
RUNA_MATH_UNARY(sinh, std::sinh(v))
RUNA_MATH_UNARY(asinh, std::asinh(v))
RUNA_MATH_UNARY(cos, std::cos(v))
RUNA_MATH_UNARY(acos, std::acos(v))
RUNA_MATH_UNARY(cosh, std::cosh(v))
RUNA_MATH_UNARY(acosh, std::acosh(v))
RUNA_MATH_UNARY(tan, std::tan(v))
RUNA_MATH_UNARY(atan, std::atan(v))
RUNA_MATH_UNARY(tanh, std::tanh(v))
RUNA_MATH_UNARY(atanh, std::atanh(v))
RUNA_MATH_UNARY(log, std::log(v))
RUNA_MATH_UNARY(log10, std::log10(v))
RUNA_MATH_UNARY(exp, std::exp(v))
RUNA_MATH_UNARY(sqr, v* v)
RUNA_MATH_UNARY(sqrt, std::sqrt(v))
RUNA_MATH_UNARY(ceil, std::ceil(v))
RUNA_MATH_UNARY(floor, std::floor(v))
RUNA_MATH_UNARY(isinf, std::isinf(v))
RUNA_MATH_UNARY(isnan, std::isnan(v))
RUNA_MATH_UNARY(sanitize, RootObject::MathClass::sanitize(v))

#undef RUNA_MATH_UNARY

static var randInt(ApiClass*, var x, var y)
{
    return RootObject::MathClass::nextRandomInt(i(x), i(y));
}

// Ints are compared as ints only when both arguments qualify; min(2, 3.5) gives the double 2.0. A
// comparison with NaN is false, so the first argument is then returned: min(NaN, 1) is NaN, min(1,
// NaN) is 1. max follows the same rules.
static var min(ApiClass*, var x, var y)
{
    if (isInt(x) && isInt(y))
        return juce::jmin(i(x), i(y));

    const auto a = d(x), b = d(y);
    return b < a ? b : a;
}

static var max(ApiClass*, var x, var y)
{
    if (isInt(x) && isInt(y))
        return juce::jmax(i(x), i(y));

    const auto a = d(x), b = d(y);
    return b > a ? b : a;
}

static var pow(ApiClass*, var x, var y)
{
    return std::pow(d(x), d(y));
}

// The result keeps the sign of x: fmod(-1, 4) is -1, where wrap(-1, 4) is 3.
static var fmod(ApiClass*, var x, var y)
{
    return std::fmod(d(x), d(y));
}

static var wrap(ApiClass*, var x, var y)
{
    return RootObject::MathClass::wrap(d(x), d(y));
}

// A record's layout hash names which of its members, in record order, it holds.
static ParameterRange rangeOfRecord(const fixobj::ObjectReference& record)
{
    // The kind tells how many members are read and what they mean after start and end. Full reads
    // five: a skew or middle position, then the interval and the inverted flag. Skewed reads
    // three, the last a skew or middle position. Stepped reads three, the last an interval.
    enum Kind
    {
        Full,
        Skewed,
        Stepped
    };

    struct Layout
    {
        int hash;
        Kind kind;
        // True when the third member is the value at the centre of the range, from which the skew
        // must be computed; false when it is the skew itself. Not consulted for Stepped.
        bool middlePosition;
    };

    static constexpr Layout layouts[] = {
        {1207537023, Full, false},    {-1419086716, Full, true},     {-748746349, Full, false},
        {1468876904, Skewed, true},   {2138798677, Skewed, false},   {-575529029, Skewed, false},
        {1610048532, Stepped, false}, {-1567604795, Stepped, false}, {-1126239209, Stepped, false},
    };

    const Layout* layout = nullptr;

    for (const auto& l : layouts)
        if (l.hash == record.getLayoutHash())
            layout = &l;

    if (layout == nullptr)
        throw juce::String("unknown type layout " + record.toJSON(true));

    const auto& items = record.getItems();
    const auto numNeeded = layout->kind == Full ? 5 : 3;

    // Must come before any member is read: the lambda below indexes the items and reads the data
    // without checks of its own, up to index 4 for Full and index 2 otherwise.
    if (items.size() < numNeeded || record.getData() == nullptr)
        throw juce::String("unknown type layout " + record.toJSON(true));

    auto member = [&](int i) { return static_cast<double>(items[i]->readValue(record.getData())); };

    // What a layout does not hold keeps the default of ParameterRange, such as the skew for
    // Stepped or the interval for Skewed.
    ParameterRange r;
    r.start = member(0);
    r.end = member(1);

    if (layout->kind == Stepped)
        r.interval = member(2);
    else if (layout->middlePosition)
    {
        r.symmetricSkew = false;
        // Start and end must already be set here, since the skew is derived from both.
        r.skew = ParameterRange::skewForCentre(r.start, r.end, member(2));
    }
    else
        r.skew = member(2);

    if (layout->kind == Full)
    {
        r.interval = member(3);
        // The flag arrives as a double like the other members, so it is split at one half: 0 is
        // false, 1 is true.
        r.inverted = member(4) > 0.5;
    }

    return r;
}

static ParameterRange rangeOf(const var& range)
{
    if (auto* record = fixobj::ObjectReference::fromVar(range))
        return rangeOfRecord(*record);

    return ParameterRange::fromScriptValue(range);
}

static var from0To1(ApiClass*, var x, var range)
{
    return rangeOf(range).convertFrom0to1(d(x), true);
}

static var to0To1(ApiClass*, var x, var range)
{
    return rangeOf(range).convertTo0to1(d(x), true);
}

// The kind of x alone picks the path: with an int x both bounds are converted to int and the
// result is an int. The lower bound is tested first, so reversed bounds give it to any x below it:
// range(5, 10, 0) is 10. On the double path a NaN x comes back unchanged.
static var range(ApiClass*, var x, var lower, var upper)
{
    if (isInt(x))
    {
        const auto v = i(x), lo = i(lower), hi = i(upper);
        return v < lo ? lo : (v > hi ? hi : v);
    }

    const auto v = d(x), lo = d(lower), hi = d(upper);
    return v < lo ? lo : (v > hi ? hi : v);
}

static var smoothstep(ApiClass*, var x, var lowerEdge, var upperEdge)
{
    return RootObject::MathClass::smoothstep(d(x), d(lowerEdge), d(upperEdge));
}

static var skew(ApiClass*, var start, var end, var centre)
{
    return ParameterRange::skewForCentre(d(start), d(end), d(centre));
}
} // namespace math_class_functions

//==============================================================================
RootObject::MathClass::MathClass() : ApiClass(NumConstants)
{
    namespace f = math_class_functions;

    const double e = std::exp(1.0);

    addConstant("PI", 3.141592653589793);
    addConstant("E", e);
    addConstant("SQRT2", std::sqrt(2.0));
    addConstant("SQRT1_2", std::sqrt(0.5));
    addConstant("LN2", std::log(2.0));
    addConstant("LN10", std::log(10.0));
    addConstant("LOG2E", std::log2(e));
    addConstant("LOG10E", std::log10(e));

    addFunction(RUNA_API_NAME("random"), f::random);

    // The table is walked twice, once to register and once to mark as pure, so one row does both.
    // A one-argument function whose result can change between calls does not belong in it.
    struct Unary
    {
        const char* name;
        call1 function;
    };

    const Unary unary[] = {
        {"abs", f::abs},
        {"round", f::round},
        {"sign", f::sign},
        {"toDegrees", f::toDegrees},
        {"toRadians", f::toRadians},
        {"sin", f::sin},
        {"asin", f::asin},
        {"sinh", f::sinh},
        {"asinh", f::asinh},
        {"cos", f::cos},
        {"acos", f::acos},
        {"cosh", f::cosh},
        {"acosh", f::acosh},
        {"tan", f::tan},
        {"atan", f::atan},
        {"tanh", f::tanh},
        {"atanh", f::atanh},
        {"log", f::log},
        {"log10", f::log10},
        {"exp", f::exp},
        {"sqr", f::sqr},
        {"sqrt", f::sqrt},
        {"ceil", f::ceil},
        {"floor", f::floor},
        {"isinf", f::isinf},
        {"isnan", f::isnan},
        {"sanitize", f::sanitize},
    };

    for (const auto& u : unary)
        addFunction(u.name, u.function);

    addFunction(RUNA_API_NAME("randInt"), f::randInt);
    addFunction(RUNA_API_NAME("min"), f::min);
    addFunction(RUNA_API_NAME("max"), f::max);
    addFunction(RUNA_API_NAME("pow"), f::pow);
    addFunction(RUNA_API_NAME("fmod"), f::fmod);
    addFunction(RUNA_API_NAME("wrap"), f::wrap);
    addFunction(RUNA_API_NAME("from0To1"), f::from0To1);
    addFunction(RUNA_API_NAME("to0To1"), f::to0To1);

    addFunction(RUNA_API_NAME("range"), f::range);
    addFunction(RUNA_API_NAME("smoothstep"), f::smoothstep);
    addFunction(RUNA_API_NAME("skew"), f::skew);

    for (const auto& u : unary)
        addPureFunction(u.name);

    // Functions of several arguments are registered by hand above and need their name here as
    // well. random and randInt are left out because the same arguments give different results from
    // call to call.
    for (const auto* name : {"min", "max", "pow", "fmod", "wrap", "from0To1", "to0To1", "range", "smoothstep", "skew"})
        addPureFunction(name);
}

// Rounds to the nearest integer with ties going to the even one, under the default rounding mode:
// 2.5 gives 2 and 3.5 gives 4. Negative values come out in two's complement, so -1 leaves
// 0xffffffff in the low half. Beyond the int range only the low 32 bits survive: 4294967297 gives
// 1.
int RootObject::MathClass::roundToInt(double x) noexcept
{
    // Adding 1.5 * 2^52 leaves the rounded integer in the low mantissa bits.
    const double shifted = x + 6755399441055744.0;
    juce::uint64 bits = 0;
    std::memcpy(&bits, &shifted, sizeof(bits));
    return static_cast<int>(static_cast<juce::uint32>(bits & 0xffffffffu));
}

double RootObject::MathClass::sanitize(double x) noexcept
{
    juce::uint64 bits = 0;
    std::memcpy(&bits, &x, sizeof(bits));
    // The mask drops the sign bit. An exponent of 0 means zero or a denormal, 0x7ff means infinity
    // or NaN; all of these become 0.0, and -0.0 loses its sign.
    const auto exponent = (bits >> 52) & 0x7ffu;
    return (exponent == 0 || exponent == 0x7ffu) ? 0.0 : x;
}

double RootObject::MathClass::wrap(double x, double limit) noexcept
{
    if (x >= 0.0)
        return std::fmod(x, limit);

    // The outer fmod is needed for exact multiples: with limit 4, x = -1 gives 4 - 1 = 3, but x =
    // -4 gives 4 - 0 = 4, which must fold back to 0.
    return std::fmod(limit - std::fmod(-x, limit), limit);
}

double RootObject::MathClass::smoothstep(double x, double lowerEdge, double upperEdge) noexcept
{
    // Written as a negation so that NaN edges are caught along with equal or reversed ones; past
    // this point the divisor is positive.
    if (!(upperEdge > lowerEdge))
        return 0.0;

    // Worked example: x = 2.5 between 0 and 10 gives t = 0.25, and the curve below gives 2.5 *
    // 0.0625 = 0.15625.
    const auto t = juce::jlimit(0.0, 1.0, (x - lowerEdge) / (upperEdge - lowerEdge));
    return juce::jlimit(0.0, 1.0, (3.0 - 2.0 * t) * t * t);
}

double RootObject::MathClass::nextRandom() noexcept
{
    // The unsigned cast maps the generator's negative ints to the upper half, so n runs from 0 to
    // 2^32 - 1 and the quotient stays below 1.
    const auto n = static_cast<juce::uint32>(juce::Random::getSystemRandom().nextInt());
    return static_cast<double>(n) / 4294967296.0;
}

// Draws from first up to, but not including, last. An empty or reversed span gives first without
// drawing a number.
int RootObject::MathClass::nextRandomInt(int first, int last) noexcept
{
    if (last <= first)
        return first;

    // Widened before subtracting, because the distance between two ints can exceed an int. It is
    // at most 2^32 - 1, so its product with n still fits 64 bits.
    const auto width = static_cast<juce::uint64>(static_cast<juce::int64>(last) - static_cast<juce::int64>(first));
    const auto n = static_cast<juce::uint32>(juce::Random::getSystemRandom().nextInt());
    // Scales n by multiplying and keeping the high half: for 10 to 20 the width is 10, so n = 2^31
    // gives 10 + 5 = 15 and the largest n gives 19.
    return static_cast<int>(static_cast<juce::int64>(first) + static_cast<juce::int64>((width * n) >> 32));
}

} // namespace runa
