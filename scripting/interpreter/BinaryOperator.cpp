/*
 * Evaluates the script operators that take two operands, together with the conditional expression
 * and the is-defined test. Most operators get both operand values in evaluate() and pass them to
 * combine(), which sorts the pair by kind and calls one of four virtual hooks, for doubles,
 * integers, objects or strings; a hook that an operator does not override raises a script error.
 * The logical and the type-comparing operators skip that dispatch and evaluate their operands
 * themselves. Conditions come in through evaluatesTrue(), where a comparison of two stored
 * integers is answered without building a result value. Arithmetic on a buffer changes that buffer
 * in place, so evaluating an expression can alter its operands.
 */
#include "scripting/interpreter/BinaryOperator.h"

#include "modules/dsp/VariantBuffer.h"
#include "scripting/interpreter/FunctionCall.h"
#include "scripting/interpreter/MemoryGuard.h"
#include "scripting/interpreter/VarGraph.h"
#include "scripting/interpreter/VarKind.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace runa
{

using RootObject = RunaJavascriptEngine::RootObject;

namespace binary_operator_helpers
{
// Undefined and void count as numbers here, so combine() sends them to the number hooks when the
// other side is a number too, and not to the string hook.
static bool isNumberLike(const juce::var& v) noexcept
{
    return v.isInt() || v.isInt64() || v.isBool() || v.isDouble() || v.isUndefined() || v.isVoid();
}

// Division and modulo by zero answer with this value instead of raising an error, and it is
// positive whatever the sign of the dividend.
static ReleasingVar infinity()
{
    return std::numeric_limits<double>::infinity();
}

/** Nearest integer (halves to even) clamped into the 32-bit range; NaN gives 0. */
static int roundToInt32(double v) noexcept
{
    // NaN fails both range tests below and would reach the cast, where converting it to int is
    // undefined behaviour.
    if (std::isnan(v))
        return 0;

    // Follows the current floating-point rounding mode; in the default one 2.5 becomes 2 and 3.5
    // becomes 4.
    const double r = std::nearbyint(v);

    // Both int limits are exact as doubles, so after the two tests the cast sees only values that
    // fit.
    if (r >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();

    if (r <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();

    return static_cast<int>(r);
}

// Signed overflow is undefined in C++, so the sum is formed unsigned, where it wraps modulo 2^64:
// the largest 64-bit integer plus 1 becomes the smallest.
static juce::int64 wrapAdd(juce::int64 a, juce::int64 b) noexcept
{
    return static_cast<juce::int64>(static_cast<juce::uint64>(a) + static_cast<juce::uint64>(b));
}

// Wraps like wrapAdd(): the smallest 64-bit integer minus 1 becomes the largest.
static juce::int64 wrapSubtract(juce::int64 a, juce::int64 b) noexcept
{
    return static_cast<juce::int64>(static_cast<juce::uint64>(a) - static_cast<juce::uint64>(b));
}

// The low 64 bits of a product are the same for signed and unsigned factors, so -2 * 3 still gives
// -6 while an overflow merely wraps.
static juce::int64 wrapMultiply(juce::int64 a, juce::int64 b) noexcept
{
    return static_cast<juce::int64>(static_cast<juce::uint64>(a) * static_cast<juce::uint64>(b));
}

// Tells combineBuffers() which in-place operation to run, so that three operators can share its
// operand checks.
enum class BufferOp
{
    add,
    subtract,
    multiply
};

} // namespace binary_operator_helpers

//==============================================================================
RootObject::BinaryOperatorBase::BinaryOperatorBase(const SourcePosition& position, ExpPtr a, ExpPtr b,
                                                   TokenType op) noexcept
    : Expression(position), lhs(std::move(a)), rhs(std::move(b)), operation(op)
{
}

RootObject::BinaryOperatorBase::~BinaryOperatorBase()
{
    deleteChild(lhs);
    deleteChild(rhs);
}

// The stack test stands first so that the recursion stops before it goes a level deeper. A missing
// operand also answers false.
bool RootObject::BinaryOperatorBase::isFoldable() const
{
    // Too deep to tell is not foldable.
    return StackGuard::hasRoom() && lhs != nullptr && rhs != nullptr && lhs->isFoldable() && rhs->isFoldable();
}

RootObject::Statement* RootObject::BinaryOperatorBase::childAt(int index) const
{
    if (index == 0)
        return lhs.get();

    if (index == 1)
        return rhs.get();

    return nullptr;
}

// The right side is tried only when the left one reports no replacement; false means that neither
// operand was replaced.
bool RootObject::BinaryOperatorBase::replaceChild(StatementPtr& newChild, Statement* oldChild)
{
    return replaceExpression(lhs, newChild, oldChild) || replaceExpression(rhs, newChild, oldChild);
}

//==============================================================================
ReleasingVar RootObject::BinaryOperator::evaluate(const EvaluationScope& scope) const
{
    // Comes before the descent into the operands, because each nesting level of an expression
    // takes further native stack.
    checkStack();

    // Variables and literals are combined in place: neither reading them nor
    // combining runs script code that could change them.
    if (auto* storedA = lhs->storageOf(scope))
    {
        if (auto* storedB = rhs->storageOf(scope))
            return combine(*storedA, *storedB);
    }

    // The left value is held separately before the right side runs: in x + f() the sum uses the x
    // from before the call, even when f assigns x.
    auto a = lhs->evaluate(scope);

    // Looked up only after the left side has run, so in f() + x a change that f makes to x is
    // seen.
    if (auto* storedB = rhs->storageOf(scope))
        return combineTemporary(a, *storedB);

    const auto b = rhs->evaluate(scope);
    return combineTemporary(a, b);
}

// Shortcut for conditions such as i < 10, where both sides are stored integers: the test function
// set by the comparison constructors answers directly. In every other case the full evaluate()
// decides.
bool RootObject::BinaryOperator::evaluatesTrue(const EvaluationScope& scope) const
{
    if (integerTest != nullptr)
    {
        checkStack();
        juce::int64 integerA = 0, integerB = 0;

        if (auto* storedA = lhs->storageOf(scope))
            if (auto* storedB = rhs->storageOf(scope))
                if (VarKind::getInteger(*storedA, integerA) && VarKind::getInteger(*storedB, integerB))
                    return integerTest(integerA, integerB);
    }

    // Nothing has been evaluated up to here, only looked up, so starting again with evaluate()
    // does not run an operand twice.
    return VarKind::isTrue(evaluate(scope));
}

ReleasingVar RootObject::BinaryOperator::combine(const juce::var& a, const juce::var& b) const
{
    using namespace binary_operator_helpers;

    // Two integers (the common case) or numbers with a double.
    juce::int64 integerA = 0, integerB = 0;

    // The tests go from the frequent pairs to the rare ones, and the first match decides. For 3 +
    // 0.5 the left side yields the integer 3, the right side is a double, and combineDoubles()
    // receives 3.0 and 0.5.
    if (VarKind::getInteger(a, integerA))
    {
        if (VarKind::getInteger(b, integerB))
            return combineIntegers(integerA, integerB);

        if (VarKind::isDouble(b))
            return combineDoubles(static_cast<double>(integerA), VarKind::doubleOf(b));
    }
    else if (VarKind::isDouble(a))
    {
        if (VarKind::isDouble(b))
            return combineDoubles(VarKind::doubleOf(a), VarKind::doubleOf(b));

        if (VarKind::getInteger(b, integerB))
            return combineDoubles(VarKind::doubleOf(a), static_cast<double>(integerB));
    }

    // Takes the number-like pairs that the tests above left over, for example undefined with a
    // number. One double makes both sides doubles; otherwise both become 64-bit integers.
    if (isNumberLike(a) && isNumberLike(b))
    {
        if (a.isDouble() || b.isDouble())
            return combineDoubles(static_cast<double>(a), static_cast<double>(b));

        return combineIntegers(VarKind::toInt64(a), VarKind::toInt64(b));
    }

    // The left side alone decides here: an array on the left goes to the object hook whatever
    // stands on the right, whereas a text on the left with an array on the right ends in the
    // string hook.
    if (a.isArray() || a.isObject())
        return combineObjects(a, b);

    // Needed for a number on the left of a buffer, as in 0.5 >> buffer, which would otherwise be
    // combined as text.
    if (isNumberLike(a) && VarGraph::asBuffer(b) != nullptr)
        return combineObjects(a, b);

    // Whatever is left is treated as two texts: 1 + "2" gives "12", and "5" - 2 raises an error
    // because subtraction has no string hook.
    return combineStrings(a.toString(), b.toString());
}

// The default hooks below end in this call without a return statement, so it must always leave by
// throwing.
void RootObject::BinaryOperator::throwNotAllowed(const juce::String& kind) const
{
    throwError("'" + juce::String(operation) + "' is not allowed on the " + kind + " type");
}

// Everything that is no array is reported as Object, so 2 * buffer raises "'*' is not allowed on
// the Object type".
void RootObject::BinaryOperator::throwNotAllowedOnObject(const juce::var& a) const
{
    throwNotAllowed(a.isArray() ? "Array" : "Object");
}

// This default and the three after it reject their operand kind; an operator supports a kind by
// overriding the hook. Since & overrides only the integer one, 1.5 & 1 ends here.
ReleasingVar RootObject::BinaryOperator::combineDoubles(double, double) const
{
    throwNotAllowed("Double");
}

ReleasingVar RootObject::BinaryOperator::combineIntegers(juce::int64, juce::int64) const
{
    throwNotAllowed("Integer");
}

ReleasingVar RootObject::BinaryOperator::combineObjects(const juce::var& a, const juce::var&) const
{
    throwNotAllowedOnObject(a);
}

ReleasingVar RootObject::BinaryOperator::combineStrings(const juce::String&, const juce::String&) const
{
    throwNotAllowed("String");
}

//==============================================================================
namespace binary_operator_helpers
{
/** +, - and * with a buffer on the left: in place, the result is the buffer. */
static ReleasingVar combineBuffers(const RootObject::BinaryOperator& op, const juce::var& a, const juce::var& b,
                                   BufferOp kind)
{
    // Only the left value can be the target. An array, a plain object or a number there ends in an
    // error, even when the right side is a buffer.
    auto* target = VarGraph::asBuffer(a);

    if (target == nullptr)
        op.throwNotAllowedOnObject(a);

    if (auto* other = VarGraph::asBuffer(b))
    {
        // Checked before any sample is touched, so a mismatch leaves both buffers as they were.
        if (other->getNumSamples() != target->getNumSamples())
            op.throwError("Buffer size mismatch: " + juce::String(other->getNumSamples()) + " vs. " +
                          juce::String(target->getNumSamples()));

        switch (kind)
        {
        case BufferOp::add:
            *target += *other;
            break;
        case BufferOp::subtract:
            *target -= *other;
            break;
        case BufferOp::multiply:
            *target *= *other;
            break;
        }
    }
    else
    {
        // A right operand that is no buffer goes through var's own conversion to a number and is
        // then narrowed to float.
        const auto value = static_cast<float>(static_cast<double>(b));

        switch (kind)
        {
        case BufferOp::add:
            *target += value;
            break;
        case BufferOp::subtract:
            *target -= value;
            break;
        case BufferOp::multiply:
            *target *= value;
            break;
        }
    }

    // The result refers to the same buffer as the left operand, so chains keep working on it:
    // buffer * 0.5 + 1 turns a sample of 0.4 into 0.2 and then 1.2, and the variable holding the
    // buffer sees the change.
    return a;
}
} // namespace binary_operator_helpers

// The text given here is what throwNotAllowed() quotes in its message.
#define RUNA_JS_OPERATOR_CONSTRUCTOR(Name, text)                                                                       \
    RootObject::Name::Name(const SourcePosition& position, ExpPtr a, ExpPtr b) noexcept                                \
        : BinaryOperator(position, std::move(a), std::move(b), text)                                                   \
    {                                                                                                                  \
    }

RUNA_JS_OPERATOR_CONSTRUCTOR(AdditionOp, "+")
RUNA_JS_OPERATOR_CONSTRUCTOR(SubtractionOp, "-")
RUNA_JS_OPERATOR_CONSTRUCTOR(MultiplyOp, "*")
RUNA_JS_OPERATOR_CONSTRUCTOR(DivideOp, "/")
RUNA_JS_OPERATOR_CONSTRUCTOR(ModuloOp, "%")
RUNA_JS_OPERATOR_CONSTRUCTOR(BitwiseAndOp, "&")
RUNA_JS_OPERATOR_CONSTRUCTOR(BitwiseOrOp, "|")
RUNA_JS_OPERATOR_CONSTRUCTOR(BitwiseXorOp, "^")
RUNA_JS_OPERATOR_CONSTRUCTOR(LeftShiftOp, "<<")
RUNA_JS_OPERATOR_CONSTRUCTOR(RightShiftOp, ">>")
RUNA_JS_OPERATOR_CONSTRUCTOR(RightShiftUnsignedOp, ">>>")

#undef RUNA_JS_OPERATOR_CONSTRUCTOR

#define RUNA_JS_COMPARISON_CONSTRUCTOR(Name, text, op)                                                                 \
    RootObject::Name::Name(const SourcePosition& position, ExpPtr a, ExpPtr b) noexcept                                \
        : BinaryOperator(position, std::move(a), std::move(b), text)                                                   \
    {                                                                                                                  \
        integerTest = [](juce::int64 x, juce::int64 y) { return x op y; };                                             \
    }

RUNA_JS_COMPARISON_CONSTRUCTOR(EqualsOp, "==", ==)
RUNA_JS_COMPARISON_CONSTRUCTOR(NotEqualsOp, "!=", !=)
RUNA_JS_COMPARISON_CONSTRUCTOR(LessThanOp, "<", <)
RUNA_JS_COMPARISON_CONSTRUCTOR(LessThanOrEqualOp, "<=", <=)
RUNA_JS_COMPARISON_CONSTRUCTOR(GreaterThanOp, ">", >)
RUNA_JS_COMPARISON_CONSTRUCTOR(GreaterThanOrEqualOp, ">=", >=)

#undef RUNA_JS_COMPARISON_CONSTRUCTOR

// + - *
ReleasingVar RootObject::AdditionOp::combineDoubles(double a, double b) const
{
    return a + b;
}

ReleasingVar RootObject::AdditionOp::combineIntegers(juce::int64 a, juce::int64 b) const
{
    return binary_operator_helpers::wrapAdd(a, b);
}

ReleasingVar RootObject::AdditionOp::combineObjects(const juce::var& a, const juce::var& b) const
{
    return binary_operator_helpers::combineBuffers(*this, a, b, binary_operator_helpers::BufferOp::add);
}

ReleasingVar RootObject::AdditionOp::combineStrings(const juce::String& a, const juce::String& b) const
{
    // Some room at the end lets a chain of additions append to the result in
    // place (see combineTemporary()).
    constexpr size_t spareBytes = 32;

    // An empty left side needs no joining, so the right text is returned with no new allocation
    // and no size check.
    if (a.isEmpty())
        return b;

    // Counts UTF-8 bytes, not characters, because both the size check and the reservation work in
    // bytes.
    const auto numBytes = std::strlen(a.toRawUTF8()) + std::strlen(b.toRawUTF8());

    // Asked before the reservation, so a refused size becomes a script error with nothing built
    // yet.
    if (!MemoryGuard::canHoldText(numBytes))
        throwError(MemoryGuard::errorMessage);

    auto text = a;
    // The copy shares its storage with a until this call gives it a block of its own. Joining 10
    // and 5 bytes reserves 47, which leaves 32 for later additions.
    text.preallocateBytes(numBytes + spareBytes);
    text += b;
    return text;
}

ReleasingVar RootObject::AdditionOp::combineTemporary(juce::var& a, const juce::var& b) const
{
    // A text on the left always makes a text; once the var lets go of it, the
    // text is held only here and grows in place when it has room.
    juce::int64 integerA = 0, integerB = 0;

    // Must give the same result as combineIntegers(); it only saves the way through combine().
    if (VarKind::getInteger(a, integerA) && VarKind::getInteger(b, integerB))
        return binary_operator_helpers::wrapAdd(integerA, integerB);

    if (!VarKind::isString(a))
        return combine(a, b);

    // At this point the text has two holders, the var and this local string.
    auto text = a.toString();
    const auto tail = b.toString();

    // Both texts are taken and checked while a is still intact, so an error leaves it unchanged.
    if (!MemoryGuard::canHoldText(std::strlen(text.toRawUTF8()) + std::strlen(tail.toRawUTF8())))
        throwError(MemoryGuard::errorMessage);

    // Has to come before the append, since a JUCE string that is still shared copies its text when
    // it is changed. In s + "x" + "y" the first addition reserves the spare bytes and the second
    // one appends into them. If a variable still holds the text, the append makes a copy and the
    // variable keeps its value.
    a = juce::var();
    text += tail;
    return text;
}

ReleasingVar RootObject::SubtractionOp::combineDoubles(double a, double b) const
{
    return a - b;
}

ReleasingVar RootObject::SubtractionOp::combineIntegers(juce::int64 a, juce::int64 b) const
{
    return binary_operator_helpers::wrapSubtract(a, b);
}

ReleasingVar RootObject::SubtractionOp::combineObjects(const juce::var& a, const juce::var& b) const
{
    return binary_operator_helpers::combineBuffers(*this, a, b, binary_operator_helpers::BufferOp::subtract);
}

ReleasingVar RootObject::MultiplyOp::combineDoubles(double a, double b) const
{
    return a * b;
}

ReleasingVar RootObject::MultiplyOp::combineIntegers(juce::int64 a, juce::int64 b) const
{
    return binary_operator_helpers::wrapMultiply(a, b);
}

ReleasingVar RootObject::MultiplyOp::combineObjects(const juce::var& a, const juce::var& b) const
{
    return binary_operator_helpers::combineBuffers(*this, a, b, binary_operator_helpers::BufferOp::multiply);
}

// / %
ReleasingVar RootObject::DivideOp::combineDoubles(double a, double b) const
{
    // Also true for -0.0, so dividing by either zero gives positive infinity.
    if (b == 0.0)
        return binary_operator_helpers::infinity();

    return a / b;
}

ReleasingVar RootObject::DivideOp::combineIntegers(juce::int64 a, juce::int64 b) const
{
    if (b == 0)
        return binary_operator_helpers::infinity();

    // Integer division never truncates: 7 / 2 gives 3.5, and 6 / 2 gives 3 as a double. Operands
    // beyond 2^53 may lose their lowest digits in the conversion.
    return static_cast<double>(a) / static_cast<double>(b);
}

ReleasingVar RootObject::ModuloOp::combineDoubles(double a, double b) const
{
    // The remainder is taken of rounded integers, not of the fractions: 7.6 % 3 becomes 8 % 3 and
    // gives 2.
    const int ra = binary_operator_helpers::roundToInt32(a);
    const int rb = binary_operator_helpers::roundToInt32(b);

    // Tested after rounding, so a divisor such as 0.4 counts as zero too.
    if (rb == 0)
        return binary_operator_helpers::infinity();

    // INT_MIN % -1 traps on x86; the remainder of any number by -1 is 0.
    if (rb == -1)
        return 0;

    // The sign follows the dividend, as in C++: -7 % 3 gives -1.
    return ra % rb;
}

ReleasingVar RootObject::ModuloOp::combineIntegers(juce::int64 a, juce::int64 b) const
{
    if (b == 0)
        return binary_operator_helpers::infinity();

    // The smallest 64-bit integer % -1 overflows just as in the 32-bit case, and the remainder by
    // -1 is 0 for every integer.
    if (b == -1)
        return static_cast<juce::int64>(0);

    return a % b;
}

// & | ^
ReleasingVar RootObject::BitwiseAndOp::combineIntegers(juce::int64 a, juce::int64 b) const
{
    // This operator, | and ^ work on all 64 bits, unlike the shifts below, which cut the value to
    // 32: the integer 4294967296 stays whole with | 0 but gives 0 with << 0.
    return a & b;
}

ReleasingVar RootObject::BitwiseOrOp::combineIntegers(juce::int64 a, juce::int64 b) const
{
    return a | b;
}

ReleasingVar RootObject::BitwiseXorOp::combineIntegers(juce::int64 a, juce::int64 b) const
{
    return a ^ b;
}

// << >> >>>
ReleasingVar RootObject::LeftShiftOp::combineIntegers(juce::int64 a, juce::int64 b) const
{
    // Only the low five bits of the count matter, so 1 << 33 equals 1 << 1 and gives 2. Shifting
    // unsigned keeps a move into the top bit defined; 1 << 31 comes back as -2147483648.
    const auto bits = static_cast<juce::uint32>(a) << (static_cast<juce::uint32>(b) & 31u);
    return static_cast<int>(bits);
}

ReleasingVar RootObject::LeftShiftOp::combineObjects(const juce::var& a, const juce::var& b) const
{
    using namespace binary_operator_helpers;

    // The left buffer is the target of the stream-like operator. With any other pair nothing is
    // written and no error is raised; the left value is simply returned.
    if (auto* target = VarGraph::asBuffer(a))
    {
        if (isNumberLike(b))
            *target << static_cast<float>(static_cast<double>(b));
        else if (auto* source = VarGraph::asBuffer(b))
            *target << *source;
    }

    return a;
}

ReleasingVar RootObject::RightShiftOp::combineIntegers(juce::int64 a, juce::int64 b) const
{
    // Keeps the low 32 bits and reads them as signed, so 4294967295 becomes -1.
    const auto value = static_cast<juce::int32>(static_cast<juce::uint32>(a));
    // The count stays within 0 to 31. A negative value is shifted through its complement, which is
    // not negative: for -8 >> 1 the complement is 7, shifted it is 3, and its complement is -4.
    const auto shift = static_cast<int>(static_cast<juce::uint32>(b) & 31u);

    // Arithmetic shift, also for negative values.
    return value >= 0 ? (value >> shift) : ~((~value) >> shift);
}

ReleasingVar RootObject::RightShiftOp::combineObjects(const juce::var& a, const juce::var& b) const
{
    using namespace binary_operator_helpers;

    // The right operand is the one written to, the reverse of <<, yet the result is still the left
    // value: 0.5 >> buffer fills the buffer with 0.5 and yields 0.5.
    if (auto* destination = VarGraph::asBuffer(b))
    {
        if (isNumberLike(a))
            destination->fillWith(static_cast<float>(static_cast<double>(a)));
        else if (auto* source = VarGraph::asBuffer(a))
            *source >> *destination;
    }

    return a;
}

ReleasingVar RootObject::RightShiftUnsignedOp::combineIntegers(juce::int64 a, juce::int64 b) const
{
    // Zeros move in from the left, so -8 >>> 1 gives 2147483644. The result is a signed 32-bit
    // integer again.
    const auto bits = static_cast<juce::uint32>(a) >> (static_cast<juce::uint32>(b) & 31u);
    return static_cast<int>(bits);
}

// == !=
ReleasingVar RootObject::EqualsOp::combineDoubles(double a, double b) const
{
    // Exact comparison without tolerance: 0.1 + 0.2 is not equal to 0.3, and NaN equals nothing,
    // itself included.
    return a == b;
}

ReleasingVar RootObject::EqualsOp::combineIntegers(juce::int64 a, juce::int64 b) const
{
    return a == b;
}

ReleasingVar RootObject::EqualsOp::combineObjects(const juce::var& a, const juce::var& b) const
{
    return VarGraph::equals(a, b);
}

ReleasingVar RootObject::EqualsOp::combineStrings(const juce::String& a, const juce::String& b) const
{
    // Mixed pairs arrive here as text, so 1 == "1" is true; === tells them apart.
    return a == b;
}

ReleasingVar RootObject::NotEqualsOp::combineDoubles(double a, double b) const
{
    return a != b;
}

ReleasingVar RootObject::NotEqualsOp::combineIntegers(juce::int64 a, juce::int64 b) const
{
    return a != b;
}

ReleasingVar RootObject::NotEqualsOp::combineObjects(const juce::var& a, const juce::var& b) const
{
    // Negates the very test that == uses, so the two operators cannot disagree about arrays,
    // objects and buffers.
    return !VarGraph::equals(a, b);
}

ReleasingVar RootObject::NotEqualsOp::combineStrings(const juce::String& a, const juce::String& b) const
{
    return a != b;
}

// < <= > >=
#define RUNA_JS_COMPARISON(Name, op)                                                                                   \
    ReleasingVar RootObject::Name::combineDoubles(double a, double b) const                                            \
    {                                                                                                                  \
        return a op b;                                                                                                 \
    }                                                                                                                  \
    ReleasingVar RootObject::Name::combineIntegers(juce::int64 a, juce::int64 b) const                                 \
    {                                                                                                                  \
        return a op b;                                                                                                 \
    }                                                                                                                  \
    ReleasingVar RootObject::Name::combineStrings(const juce::String& a, const juce::String& b) const                  \
    {                                                                                                                  \
        return a.compare(b) op 0;                                                                                      \
    }

// Texts are ordered by their characters, not by numeric value: "10" < "9" is true although 10 < 9
// is false. There is no object hook in this set, so an array or object on the left raises an
// error.
RUNA_JS_COMPARISON(LessThanOp, <)
RUNA_JS_COMPARISON(LessThanOrEqualOp, <=)
RUNA_JS_COMPARISON(GreaterThanOp, >)
RUNA_JS_COMPARISON(GreaterThanOrEqualOp, >=)

#undef RUNA_JS_COMPARISON

//==============================================================================
RootObject::LogicalAndOp::LogicalAndOp(const SourcePosition& position, ExpPtr a, ExpPtr b) noexcept
    : BinaryOperatorBase(position, std::move(a), std::move(b), "&&")
{
}

ReleasingVar RootObject::LogicalAndOp::evaluate(const EvaluationScope& scope) const
{
    // The result is a bool, never one of the operands: 5 && 7 gives true. The right side does not
    // run when the left one is false.
    checkStack();
    if (!lhs->evaluatesTrue(scope))
        return false;

    return rhs->evaluatesTrue(scope);
}

RootObject::LogicalOrOp::LogicalOrOp(const SourcePosition& position, ExpPtr a, ExpPtr b) noexcept
    : BinaryOperatorBase(position, std::move(a), std::move(b), "||")
{
}

ReleasingVar RootObject::LogicalOrOp::evaluate(const EvaluationScope& scope) const
{
    checkStack();
    // A true left side settles the result, and the right side with its side effects is skipped.
    if (lhs->evaluatesTrue(scope))
        return true;

    return rhs->evaluatesTrue(scope);
}

//==============================================================================
namespace binary_operator_helpers
{
// Integers of both widths and doubles are separate kinds, as are void and undefined, so === finds
// the integer 1 and the double 1.0 different.
enum class ValueKind
{
    isVoid,
    isUndefined,
    isInt,
    isInt64,
    isBool,
    isDouble,
    isString,
    isArray,
    isBinary,
    isMethod,
    isObject
};

static ValueKind kindOf(const juce::var& v) noexcept
{
    if (v.isVoid())
        return ValueKind::isVoid;
    if (v.isUndefined())
        return ValueKind::isUndefined;
    if (v.isInt())
        return ValueKind::isInt;
    if (v.isInt64())
        return ValueKind::isInt64;
    if (v.isBool())
        return ValueKind::isBool;
    if (v.isDouble())
        return ValueKind::isDouble;
    if (v.isString())
        return ValueKind::isString;
    if (v.isArray())
        return ValueKind::isArray;
    if (v.isBinaryData())
        return ValueKind::isBinary;
    if (v.isMethod())
        return ValueKind::isMethod;
    // Takes whatever no test above has claimed, buffers and script functions included, so a test
    // for a further kind belongs before this line.
    return ValueKind::isObject;
}
} // namespace binary_operator_helpers

RootObject::TypeEqualsOp::TypeEqualsOp(const SourcePosition& position, ExpPtr a, ExpPtr b) noexcept
    : BinaryOperatorBase(position, std::move(a), std::move(b), "===")
{
}

// Shared by === and !==. Values of different kinds are never equal, and only values of the same
// kind get as far as a comparison of their contents.
bool RootObject::TypeEqualsOp::areTypeEqual(const juce::var& a, const juce::var& b)
{
    using namespace binary_operator_helpers;

    if (kindOf(a) != kindOf(b))
        return false;

    // Functions and plain objects share one kind, so they are told apart here. For a value without
    // an object the cast receives null and yields null, which counts as no function.
    const bool aIsFunction = dynamic_cast<FunctionObject*>(a.getObject()) != nullptr;
    const bool bIsFunction = dynamic_cast<FunctionObject*>(b.getObject()) != nullptr;

    if (aIsFunction != bIsFunction)
        return false;

    // The kinds already match, so this means two voids or two undefineds; they are equal without
    // asking VarGraph.
    const bool bothEmpty = (a.isUndefined() || a.isVoid()) && (b.isUndefined() || b.isVoid());
    return bothEmpty || VarGraph::equals(a, b);
}

ReleasingVar RootObject::TypeEqualsOp::evaluate(const EvaluationScope& scope) const
{
    checkStack();
    // The right operand runs first, the reverse of BinaryOperator::evaluate(): in f() === g(), g
    // is called before f.
    const auto b = rhs->evaluate(scope);
    const auto a = lhs->evaluate(scope);
    return areTypeEqual(a, b);
}

RootObject::TypeNotEqualsOp::TypeNotEqualsOp(const SourcePosition& position, ExpPtr a, ExpPtr b) noexcept
    : BinaryOperatorBase(position, std::move(a), std::move(b), "!==")
{
}

ReleasingVar RootObject::TypeNotEqualsOp::evaluate(const EvaluationScope& scope) const
{
    checkStack();
    // Same order as in TypeEqualsOp, so exchanging === for !== does not reorder side effects.
    const auto b = rhs->evaluate(scope);
    const auto a = lhs->evaluate(scope);
    return !TypeEqualsOp::areTypeEqual(a, b);
}

//==============================================================================
RootObject::ConditionalOp::ConditionalOp(const SourcePosition& position) noexcept : Expression(position) {}

ReleasingVar RootObject::ConditionalOp::evaluate(const EvaluationScope& scope) const
{
    // Only the chosen branch runs. The constructor sets just the position, so all three children
    // must be in place before any use; none is tested for null.
    return condition->evaluatesTrue(scope) ? trueBranch->evaluate(scope) : falseBranch->evaluate(scope);
}

// Makes a conditional usable as an assignment target by passing the value on to the chosen branch.
// The condition is evaluated anew, so reading and then storing through the same node runs it
// twice.
void RootObject::ConditionalOp::store(const EvaluationScope& scope, const juce::var& newValue) const
{
    if (condition->evaluatesTrue(scope))
        trueBranch->store(scope, newValue);
    else
        falseBranch->store(scope, newValue);
}

bool RootObject::ConditionalOp::isFoldable() const
{
    // All three parts must be foldable, even though only one branch would supply the value.
    return condition->isFoldable() && trueBranch->isFoldable() && falseBranch->isFoldable();
}

RootObject::Statement* RootObject::ConditionalOp::childAt(int index) const
{
    switch (index)
    {
    case 0:
        return condition.get();
    case 1:
        return trueBranch.get();
    case 2:
        return falseBranch.get();
    default:
        return nullptr;
    }
}

bool RootObject::ConditionalOp::replaceChild(StatementPtr& newChild, Statement* oldChild)
{
    return replaceExpression(condition, newChild, oldChild) || replaceExpression(trueBranch, newChild, oldChild) ||
           replaceExpression(falseBranch, newChild, oldChild);
}

//==============================================================================
RootObject::IsDefinedTest::IsDefinedTest(const SourcePosition& position, ExpPtr operand) noexcept
    : Expression(position), test(std::move(operand))
{
}

ReleasingVar RootObject::IsDefinedTest::evaluate(const EvaluationScope& scope) const
{
    const auto v = test->evaluate(scope);
    // Only undefined and void count as not defined; 0, false and an empty text are defined values.
    return !(v.isUndefined() || v.isVoid());
}

bool RootObject::IsDefinedTest::isFoldable() const
{
    return test->isFoldable();
}

RootObject::Statement* RootObject::IsDefinedTest::childAt(int index) const
{
    return index == 0 ? test.get() : nullptr;
}

} // namespace runa
