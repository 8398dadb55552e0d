#pragma once

#include "scripting/interpreter/NameSlotCache.h"
#include "scripting/interpreter/Statement.h"

#include <atomic>

namespace runa
{

/** object.member: reads and writes a member of the value found at run time. */
struct RunaJavascriptEngine::RootObject::DotOperator : public Expression
{
    DotOperator(const SourcePosition& position, ExpPtr objectExpression, const juce::Identifier& member) noexcept;
    ~DotOperator() override;

    ReleasingVar evaluate(const EvaluationScope& scope) const override;

    /** The member's value in place when the object is stored and plain and
        has the member. */
    const juce::var* findStorage(const EvaluationScope& scope) const override;
    void store(const EvaluationScope& scope, const juce::var& newValue) const override;

    /** True when the object is foldable and the member is a constant of a
        script API object. */
    bool isFoldable() const override;
    Statement* childAt(int index) const override;

    ExpPtr parent;
    juce::Identifier child;

private:
    ReleasingVar readMember(const juce::var& object) const;

    /** The plain object a value holds when this member can be read from its
        properties, or null. */
    juce::DynamicObject* asPlainObject(const juce::var& v) const noexcept;

    /** The member's value among a plain object's properties, or null. */
    juce::var* findMember(juce::DynamicObject& o) const;

    NameSlotCache memberSlot;
    const bool childIsLength;
    mutable std::atomic<bool> storeNoted{false};
};

/** object[index]: elements of arrays, buffers and indexable objects, and
    properties of plain objects by a computed name. */
struct RunaJavascriptEngine::RootObject::ArraySubscript : public Expression
{
    explicit ArraySubscript(const SourcePosition& position) noexcept;
    ~ArraySubscript() override;

    ReleasingVar evaluate(const EvaluationScope& scope) const override;

    /** The element in place when the array is stored and the index is a
        variable or a literal inside it. */
    const juce::var* findStorage(const EvaluationScope& scope) const override;
    void store(const EvaluationScope& scope, const juce::var& newValue) const override;
    Statement* childAt(int index) const override;
    bool replaceChild(StatementPtr& newChild, Statement* oldChild) override;

    /** "+=" of this element by the addition, whatever the index: evaluated
        as the addition and the store would be (the object and the index
        for the read, the right side, the object and the index for the
        store), with a text appended to in place when the store finds the
        element where the read found it. */
    ReleasingVar appendToElement(const EvaluationScope& scope, const AdditionOp& addition) const;

    ExpPtr object, index;

private:
    /** Where a store into a value goes, with the index evaluated as store()
        evaluates it: an element of an array or a property of a plain
        object; neither for other values, whose index is not evaluated. */
    struct Place
    {
        juce::Array<juce::var>* array = nullptr;
        int element = 0;
        juce::DynamicObject* object = nullptr;
        juce::Identifier name;
    };

    Place placeIn(const juce::var& v, const EvaluationScope& scope) const;

    /** The value in place, or null when there is none yet. */
    static juce::var* valueAt(const Place& place);

    /** evaluate() and store() once the object is evaluated. */
    ReleasingVar readFrom(const juce::var& v, const EvaluationScope& scope) const;
    void storeInto(const juce::var& v, const EvaluationScope& scope, const juce::var& newValue) const;
    void storeAt(const Place& place, const juce::var& newValue) const;
    void storeElement(juce::Array<juce::var>& array, int i, const juce::var& newValue) const;

    /** The array in place when it is stored and the index is a variable or
        a literal (reading those runs no script code), with the index read
        into i; null otherwise. */
    juce::Array<juce::var>* storedArray(const EvaluationScope& scope, int& i) const;

    /** The property name of a plain-object access; a foldable index is
        converted once and cached. */
    juce::Identifier getPropertyName(const EvaluationScope& scope) const;

    mutable juce::Identifier cachedName;
    mutable std::atomic<bool> nameCached{false};
    mutable juce::SpinLock cacheLock;
};

/** target = value. A sum whose leftmost operand names the target (s = s +
    a + b) appends to a text the target holds in place, as "+=" does. */
struct RunaJavascriptEngine::RootObject::Assignment : public Expression
{
    Assignment(const SourcePosition& position, ExpPtr destination, ExpPtr source) noexcept;

    ReleasingVar evaluate(const EvaluationScope& scope) const override;
    Statement* childAt(int index) const override;
    bool replaceChild(StatementPtr& newChild, Statement* oldChild) override;

    ExpPtr target, newValue;

private:
    /** Appends the right operands of the sum to the stored text and gives
        the new value; void when the tree is no longer as it was read. */
    ReleasingVar appendText(const EvaluationScope& scope, const juce::var& stored) const;

    /** Longer sums are evaluated as they are. */
    static constexpr int maximumAppendDepth = 16;

    /** The leftmost operand of the sum when it names the target, or null;
        the number of additions above it. */
    const Expression* appendSource = nullptr;
    int appendDepth = 0;

    /** Set once the target held a text: later runs try the append first. */
    mutable std::atomic<bool> targetHeldText{false};
};

/** target op= value and prefix ++/--: the new-value expression (an operator
    whose left operand is the target, which this node does not own) is
    stored through the target; gives the new value. */
struct RunaJavascriptEngine::RootObject::SelfAssignment : public Expression
{
    SelfAssignment(const SourcePosition& position, Expression* destination, ExpPtr change) noexcept;

    ReleasingVar evaluate(const EvaluationScope& scope) const override;
    Statement* childAt(int index) const override;

    Expression* target = nullptr;
    ExpPtr newValue;

protected:
    /** The addition of a "+=" or prefix "++" whose left side is the target,
        or null: a text in a variable is appended to in place. */
    const AdditionOp* append = nullptr;

private:
    /** Appends the right side to the text the stored target holds, in
        place when the target holds the only reference. */
    ReleasingVar appendText(const EvaluationScope& scope) const;

    /** Set once the target held a text: later runs try the append first. */
    mutable std::atomic<bool> targetHeldText{false};

    /** The target when it is an element, which appends in place whatever
        its index. */
    const ArraySubscript* element = nullptr;
};

/** Postfix ++/--: gives the old value. */
struct RunaJavascriptEngine::RootObject::PostAssignment : public SelfAssignment
{
    PostAssignment(const SourcePosition& position, Expression* destination, ExpPtr change) noexcept;

    ReleasingVar evaluate(const EvaluationScope& scope) const override;

    /** As a statement the old value is not read when reading it does
        nothing else. */
    StatementResult execute(const EvaluationScope& scope, juce::var* returnValue) const override;

private:
    bool targetReadHasNoEffect = false;
};

} // namespace runa
