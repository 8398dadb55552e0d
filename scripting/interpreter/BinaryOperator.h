#pragma once

#include "scripting/interpreter/Statement.h"

namespace runa
{

/** Two operands and the operator token they were read with; the token's text
    appears in messages. */
struct RunaJavascriptEngine::RootObject::BinaryOperatorBase : public Expression
{
    BinaryOperatorBase(const SourcePosition& position, ExpPtr a, ExpPtr b, TokenType op) noexcept;
    ~BinaryOperatorBase() override;

    bool isFoldable() const override;
    Statement* childAt(int index) const override;
    bool replaceChild(StatementPtr& newChild, Statement* oldChild) override;

    ExpPtr lhs, rhs;
    TokenType operation;
};

/** An operator that picks one of four typed operations by the kinds of its
    two operand values: doubles, 64-bit integers, objects (arrays, objects and
    float buffers) or texts. Numbers, booleans, undefined and void count as
    numbers, the empty values as 0. */
struct RunaJavascriptEngine::RootObject::BinaryOperator : public BinaryOperatorBase
{
    using BinaryOperatorBase::BinaryOperatorBase;

    ReleasingVar evaluate(const EvaluationScope& scope) const override;

    /** Combines two already evaluated operand values. */
    ReleasingVar combine(const juce::var& a, const juce::var& b) const;

    /** combine() with a left value nothing else holds, which the operator may
        use up (a text to append to in place). */
    virtual ReleasingVar combineTemporary(juce::var& a, const juce::var& b) const { return combine(a, b); }

    /** The typed operations; the defaults raise the not-allowed error for
        the kind ("Double", "Array" / "Object", "String"). */
    virtual ReleasingVar combineDoubles(double a, double b) const;
    virtual ReleasingVar combineIntegers(juce::int64 a, juce::int64 b) const;
    virtual ReleasingVar combineObjects(const juce::var& a, const juce::var& b) const;
    virtual ReleasingVar combineStrings(const juce::String& a, const juce::String& b) const;

    /** A comparison of two stored integers is tested without making its
        value. */
    bool evaluatesTrue(const EvaluationScope& scope) const override;

    /** Raises "'op' is not allowed on the <kind> type". */
    [[noreturn]] void throwNotAllowed(const juce::String& kind) const;
    [[noreturn]] void throwNotAllowedOnObject(const juce::var& a) const;

protected:
    /** What combineIntegers() gives as a boolean, for comparisons; or null. */
    bool (*integerTest)(juce::int64, juce::int64) = nullptr;
};

struct RunaJavascriptEngine::RootObject::AdditionOp : public BinaryOperator
{
    AdditionOp(const SourcePosition& position, ExpPtr a, ExpPtr b) noexcept;

    /** A text on the left is appended to in place. */
    ReleasingVar combineTemporary(juce::var& a, const juce::var& b) const override;

    ReleasingVar combineDoubles(double a, double b) const override;
    ReleasingVar combineIntegers(juce::int64 a, juce::int64 b) const override;
    ReleasingVar combineObjects(const juce::var& a, const juce::var& b) const override;
    ReleasingVar combineStrings(const juce::String& a, const juce::String& b) const override;
};

struct RunaJavascriptEngine::RootObject::SubtractionOp : public BinaryOperator
{
    SubtractionOp(const SourcePosition& position, ExpPtr a, ExpPtr b) noexcept;

    ReleasingVar combineDoubles(double a, double b) const override;
    ReleasingVar combineIntegers(juce::int64 a, juce::int64 b) const override;
    ReleasingVar combineObjects(const juce::var& a, const juce::var& b) const override;
};

struct RunaJavascriptEngine::RootObject::MultiplyOp : public BinaryOperator
{
    MultiplyOp(const SourcePosition& position, ExpPtr a, ExpPtr b) noexcept;

    ReleasingVar combineDoubles(double a, double b) const override;
    ReleasingVar combineIntegers(juce::int64 a, juce::int64 b) const override;
    ReleasingVar combineObjects(const juce::var& a, const juce::var& b) const override;
};

struct RunaJavascriptEngine::RootObject::DivideOp : public BinaryOperator
{
    DivideOp(const SourcePosition& position, ExpPtr a, ExpPtr b) noexcept;

    ReleasingVar combineDoubles(double a, double b) const override;
    ReleasingVar combineIntegers(juce::int64 a, juce::int64 b) const override;
};

struct RunaJavascriptEngine::RootObject::ModuloOp : public BinaryOperator
{
    ModuloOp(const SourcePosition& position, ExpPtr a, ExpPtr b) noexcept;

    ReleasingVar combineDoubles(double a, double b) const override;
    ReleasingVar combineIntegers(juce::int64 a, juce::int64 b) const override;
};

struct RunaJavascriptEngine::RootObject::BitwiseAndOp : public BinaryOperator
{
    BitwiseAndOp(const SourcePosition& position, ExpPtr a, ExpPtr b) noexcept;

    ReleasingVar combineIntegers(juce::int64 a, juce::int64 b) const override;
};

struct RunaJavascriptEngine::RootObject::BitwiseOrOp : public BinaryOperator
{
    BitwiseOrOp(const SourcePosition& position, ExpPtr a, ExpPtr b) noexcept;

    ReleasingVar combineIntegers(juce::int64 a, juce::int64 b) const override;
};

struct RunaJavascriptEngine::RootObject::BitwiseXorOp : public BinaryOperator
{
    BitwiseXorOp(const SourcePosition& position, ExpPtr a, ExpPtr b) noexcept;

    ReleasingVar combineIntegers(juce::int64 a, juce::int64 b) const override;
};

struct RunaJavascriptEngine::RootObject::LeftShiftOp : public BinaryOperator
{
    LeftShiftOp(const SourcePosition& position, ExpPtr a, ExpPtr b) noexcept;

    ReleasingVar combineIntegers(juce::int64 a, juce::int64 b) const override;
    ReleasingVar combineObjects(const juce::var& a, const juce::var& b) const override;
};

struct RunaJavascriptEngine::RootObject::RightShiftOp : public BinaryOperator
{
    RightShiftOp(const SourcePosition& position, ExpPtr a, ExpPtr b) noexcept;

    ReleasingVar combineIntegers(juce::int64 a, juce::int64 b) const override;
    ReleasingVar combineObjects(const juce::var& a, const juce::var& b) const override;
};

struct RunaJavascriptEngine::RootObject::RightShiftUnsignedOp : public BinaryOperator
{
    RightShiftUnsignedOp(const SourcePosition& position, ExpPtr a, ExpPtr b) noexcept;

    ReleasingVar combineIntegers(juce::int64 a, juce::int64 b) const override;
};

struct RunaJavascriptEngine::RootObject::EqualsOp : public BinaryOperator
{
    EqualsOp(const SourcePosition& position, ExpPtr a, ExpPtr b) noexcept;

    ReleasingVar combineDoubles(double a, double b) const override;
    ReleasingVar combineIntegers(juce::int64 a, juce::int64 b) const override;
    ReleasingVar combineObjects(const juce::var& a, const juce::var& b) const override;
    ReleasingVar combineStrings(const juce::String& a, const juce::String& b) const override;
};

struct RunaJavascriptEngine::RootObject::NotEqualsOp : public BinaryOperator
{
    NotEqualsOp(const SourcePosition& position, ExpPtr a, ExpPtr b) noexcept;

    ReleasingVar combineDoubles(double a, double b) const override;
    ReleasingVar combineIntegers(juce::int64 a, juce::int64 b) const override;
    ReleasingVar combineObjects(const juce::var& a, const juce::var& b) const override;
    ReleasingVar combineStrings(const juce::String& a, const juce::String& b) const override;
};

struct RunaJavascriptEngine::RootObject::LessThanOp : public BinaryOperator
{
    LessThanOp(const SourcePosition& position, ExpPtr a, ExpPtr b) noexcept;

    ReleasingVar combineDoubles(double a, double b) const override;
    ReleasingVar combineIntegers(juce::int64 a, juce::int64 b) const override;
    ReleasingVar combineStrings(const juce::String& a, const juce::String& b) const override;
};

struct RunaJavascriptEngine::RootObject::LessThanOrEqualOp : public BinaryOperator
{
    LessThanOrEqualOp(const SourcePosition& position, ExpPtr a, ExpPtr b) noexcept;

    ReleasingVar combineDoubles(double a, double b) const override;
    ReleasingVar combineIntegers(juce::int64 a, juce::int64 b) const override;
    ReleasingVar combineStrings(const juce::String& a, const juce::String& b) const override;
};

struct RunaJavascriptEngine::RootObject::GreaterThanOp : public BinaryOperator
{
    GreaterThanOp(const SourcePosition& position, ExpPtr a, ExpPtr b) noexcept;

    ReleasingVar combineDoubles(double a, double b) const override;
    ReleasingVar combineIntegers(juce::int64 a, juce::int64 b) const override;
    ReleasingVar combineStrings(const juce::String& a, const juce::String& b) const override;
};

struct RunaJavascriptEngine::RootObject::GreaterThanOrEqualOp : public BinaryOperator
{
    GreaterThanOrEqualOp(const SourcePosition& position, ExpPtr a, ExpPtr b) noexcept;

    ReleasingVar combineDoubles(double a, double b) const override;
    ReleasingVar combineIntegers(juce::int64 a, juce::int64 b) const override;
    ReleasingVar combineStrings(const juce::String& a, const juce::String& b) const override;
};

/** a && b: the right operand runs only when the left one is true; the result
    is always a bool. */
struct RunaJavascriptEngine::RootObject::LogicalAndOp : public BinaryOperatorBase
{
    LogicalAndOp(const SourcePosition& position, ExpPtr a, ExpPtr b) noexcept;
    ReleasingVar evaluate(const EvaluationScope& scope) const override;
};

/** a || b: the right operand runs only when the left one is false; the
    result is always a bool. */
struct RunaJavascriptEngine::RootObject::LogicalOrOp : public BinaryOperatorBase
{
    LogicalOrOp(const SourcePosition& position, ExpPtr a, ExpPtr b) noexcept;
    ReleasingVar evaluate(const EvaluationScope& scope) const override;
};

/** a === b: same value type and loosely equal (right operand first). */
struct RunaJavascriptEngine::RootObject::TypeEqualsOp : public BinaryOperatorBase
{
    TypeEqualsOp(const SourcePosition& position, ExpPtr a, ExpPtr b) noexcept;
    ReleasingVar evaluate(const EvaluationScope& scope) const override;

    static bool areTypeEqual(const juce::var& a, const juce::var& b);
};

/** a !== b. */
struct RunaJavascriptEngine::RootObject::TypeNotEqualsOp : public BinaryOperatorBase
{
    TypeNotEqualsOp(const SourcePosition& position, ExpPtr a, ExpPtr b) noexcept;
    ReleasingVar evaluate(const EvaluationScope& scope) const override;
};

/** condition ? trueBranch : falseBranch; a store goes to the chosen branch. */
struct RunaJavascriptEngine::RootObject::ConditionalOp : public Expression
{
    explicit ConditionalOp(const SourcePosition& position) noexcept;

    ReleasingVar evaluate(const EvaluationScope& scope) const override;
    void store(const EvaluationScope& scope, const juce::var& newValue) const override;
    bool isFoldable() const override;
    Statement* childAt(int index) const override;
    bool replaceChild(StatementPtr& newChild, Statement* oldChild) override;

    ExpPtr condition, trueBranch, falseBranch;
};

/** isDefined(x): true unless x is undefined or void. */
struct RunaJavascriptEngine::RootObject::IsDefinedTest : public Expression
{
    IsDefinedTest(const SourcePosition& position, ExpPtr operand) noexcept;

    ReleasingVar evaluate(const EvaluationScope& scope) const override;
    bool isFoldable() const override;
    Statement* childAt(int index) const override;

    ExpPtr test;
};

} // namespace runa
