#pragma once

#include "scripting/interpreter/RunaJavascriptEngine.h"
#include "scripting/objects/ApiClass.h"

namespace runa
{

/** "Math": the numeric functions and constants of RunaScript.

    An API class, so that the parser resolves Math.abs(x) or Math.PI to a
    table slot or a constant once, and a call of a pure function with
    constant arguments is a constant expression. Functions that take an int
    keep int results for integer arguments in the int range.
*/
struct RunaJavascriptEngine::RootObject::MathClass : public ApiClass
{
    static constexpr int NumConstants = 8;

    MathClass();

    juce::Identifier objectTypeId() const override { return "Math"; }

    /** Nearest integer, halves to the even neighbour; outside the 32-bit
        range the result wraps. */
    static int roundToInt(double x) noexcept;

    /** x when it is a normal number, +0.0 for zero, subnormal, infinite and
        NaN values. */
    static double sanitize(double x) noexcept;

    /** x wrapped into [0, limit). */
    static double wrap(double x, double limit) noexcept;

    static double smoothstep(double x, double lowerEdge, double upperEdge) noexcept;

    /** A value in [0, 1) from the process-wide random generator. */
    static double nextRandom() noexcept;

    /** A value from first (included) to last (excluded) from the process-wide
        random generator; first when last is not above it. */
    static int nextRandomInt(int first, int last) noexcept;

    JUCE_DECLARE_NON_COPYABLE(MathClass)
};

} // namespace runa
