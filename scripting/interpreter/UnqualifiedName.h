#pragma once

#include "scripting/interpreter/CallScope.h"
#include "scripting/interpreter/NameSlotCache.h"
#include "scripting/interpreter/Statement.h"

namespace runa
{

/** A value fixed in the tree: a number, text, function value or inline function. */
struct RunaJavascriptEngine::RootObject::LiteralValue : public Expression
{
    LiteralValue(const SourcePosition& position, const juce::var& v) noexcept;

    ReleasingVar evaluate(const EvaluationScope&) const override { return value; }
    const juce::var* findStorage(const EvaluationScope&) const override { return &value; }
    bool isFoldable() const override { return true; }

    juce::var value;
};

/** A constant of a script API class, copied while parsing. */
struct RunaJavascriptEngine::RootObject::ApiConstant : public Expression
{
    ApiConstant(const SourcePosition& position, const juce::var& v) noexcept;

    ReleasingVar evaluate(const EvaluationScope&) const override { return value; }
    bool isFoldable() const override { return true; }

    juce::var value;
};

/** A name looked up at run time along the scope chain. */
struct RunaJavascriptEngine::RootObject::UnqualifiedName : public Expression
{
    UnqualifiedName(const SourcePosition& position, const juce::Identifier& n,
                    bool allowDefinitionAtRoot = false) noexcept;

    ReleasingVar evaluate(const EvaluationScope& scope) const override;
    const juce::var* findStorage(const EvaluationScope& scope) const override;
    void store(const EvaluationScope& scope, const juce::var& newValue) const override;
    juce::Identifier referencedName() const override { return name; }

    /** Lets a store create the name as a root property. */
    bool allowUnqualifiedDefinition = false;
    juce::Identifier name;

private:
    ReleasingVar getThisObjectOr(const EvaluationScope& scope, const juce::var& value) const;

    juce::var* findIn(juce::NamedValueSet& values) const noexcept { return slot.find(values, name); }

    /** The name's value in the nearest scope of the chain that has it. */
    juce::var* find(const EvaluationScope& scope) const
    {
        // The innermost scope first: most names are found there, and code at
        // the root has no other.
        if (auto* o = scope.scope.get())
            if (auto* v = findIn(o->getProperties()))
                return v;

        return scope.parent != nullptr ? findAlongCalls(scope) : nullptr;
    }

    juce::var* findAlongCalls(const EvaluationScope& scope) const;

    NameSlotCache slot;
    CallScope::NameState nameState;
    bool isThis = false;
};

/** A local variable of an inline function, per calling thread. */
struct RunaJavascriptEngine::RootObject::LocalReference : public Expression
{
    LocalReference(const SourcePosition& position, InlineFunction::Object* owner, const juce::Identifier& n) noexcept;

    ReleasingVar evaluate(const EvaluationScope& scope) const override;
    const juce::var* findStorage(const EvaluationScope& scope) const override;
    void store(const EvaluationScope& scope, const juce::var& newValue) const override;
    juce::Identifier referencedName() const override { return name; }

    InlineFunction::Object* parentFunction = nullptr;
    juce::Identifier name;
};

/** A local variable of a callback. */
struct RunaJavascriptEngine::RootObject::CallbackLocalReference : public Expression
{
    CallbackLocalReference(const SourcePosition& position, Callback* owner, const juce::Identifier& n) noexcept;

    ReleasingVar evaluate(const EvaluationScope& scope) const override;
    const juce::var* findStorage(const EvaluationScope& scope) const override;
    void store(const EvaluationScope& scope, const juce::var& newValue) const override;
    juce::Identifier referencedName() const override { return name; }

    Callback* parentCallback = nullptr;
    juce::Identifier name;
};

/** One parameter slot of a callback. */
struct RunaJavascriptEngine::RootObject::CallbackParameterReference : public Expression
{
    CallbackParameterReference(const SourcePosition& position, juce::var* parameterSlot) noexcept;

    ReleasingVar evaluate(const EvaluationScope& scope) const override;

    juce::var* data = nullptr;
};

/** A property of the globals object shared between scripts. */
struct RunaJavascriptEngine::RootObject::GlobalReference : public Expression
{
    GlobalReference(const SourcePosition& position, juce::DynamicObject* globalsObject,
                    const juce::Identifier& n) noexcept;

    ReleasingVar evaluate(const EvaluationScope& scope) const override;
    void store(const EvaluationScope& scope, const juce::var& newValue) const override;

    juce::DynamicObject::Ptr globals;
    juce::Identifier id;
};

/** A register slot of a namespace, read and written directly. */
struct RunaJavascriptEngine::RootObject::RegisterName : public Expression
{
    /** The slot index of the namespace's register table; the slot's value
        and name are taken from the namespace. */
    RegisterName(const SourcePosition& position, JavascriptNamespace* ns, int slotIndex) noexcept;

    ReleasingVar evaluate(const EvaluationScope& scope) const override;
    const juce::var* findStorage(const EvaluationScope&) const override { return data; }
    void store(const EvaluationScope& scope, const juce::var& newValue) const override;
    juce::Identifier referencedName() const override { return name; }

    JavascriptNamespace* registerNamespace = nullptr;
    int indexInRegister = -1;
    juce::var* data = nullptr;
    juce::Identifier name;
};

/** A constant of a namespace by its index. */
struct RunaJavascriptEngine::RootObject::ConstReference : public Expression
{
    ConstReference(const SourcePosition& position, JavascriptNamespace* ns, int constantIndex) noexcept;
    ~ConstReference() override;

    ReleasingVar evaluate(const EvaluationScope& scope) const override;
    void store(const EvaluationScope& scope, const juce::var& newValue) const override;
    juce::Identifier referencedName() const override;

    /** True unless the constant holds an array or an object. */
    bool isFoldable() const override;

    juce::WeakReference<JavascriptNamespace> ns;
    int index = -1;
};

/** An object literal: a new object at every evaluation. */
struct RunaJavascriptEngine::RootObject::ObjectDeclaration : public Expression
{
    explicit ObjectDeclaration(const SourcePosition& position) noexcept;

    ReleasingVar evaluate(const EvaluationScope& scope) const override;
    Statement* childAt(int index) const override;
    bool replaceChild(StatementPtr& newChild, Statement* oldChild) override;

    juce::Array<juce::Identifier> names;
    juce::OwnedArray<Expression> initialisers;
};

/** An array literal: a new array at every evaluation. */
struct RunaJavascriptEngine::RootObject::ArrayDeclaration : public Expression
{
    explicit ArrayDeclaration(const SourcePosition& position) noexcept;

    ReleasingVar evaluate(const EvaluationScope& scope) const override;
    Statement* childAt(int index) const override;
    bool replaceChild(StatementPtr& newChild, Statement* oldChild) override;

    juce::OwnedArray<Expression> values;
};

/** A parenthesised comma list, kept for the child walk only: it evaluates to
    void without evaluating its items. */
struct RunaJavascriptEngine::RootObject::ExpressionList : public Expression
{
    explicit ExpressionList(const SourcePosition& position) noexcept;

    ReleasingVar evaluate(const EvaluationScope&) const override { return {}; }
    Statement* childAt(int index) const override;

    juce::OwnedArray<Expression> expressions;
};

} // namespace runa
