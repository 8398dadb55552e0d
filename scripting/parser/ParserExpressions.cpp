/*
 * Builds a tree of expression nodes from the token stream by recursive descent. readExpression
 * enters a ladder that runs from the logic operators through comparisons, shifts, additions and
 * multiplications down to readUnary and readFactor; there names, literals, brackets and function
 * values are read, and readSuffixes wraps them in member, call and index nodes. The methods share
 * the tokenizer state, which accept, expect and advance move on, so positions and values are
 * copied before their token is consumed. readName binds names while parsing, guided by the current
 * namespace, the current callback and the function pointers that readFunctionBody swaps around a
 * body.
 */
#include "scripting/parser/Parser.h"

#include "scripting/parser/ParserHelpers.h"

#include "scripting/interpreter/BinaryOperator.h"
#include "scripting/interpreter/BlockStatement.h"
#include "scripting/interpreter/Callback.h"
#include "scripting/interpreter/DotOperator.h"
#include "scripting/interpreter/FunctionCall.h"
#include "scripting/interpreter/JavascriptNamespace.h"
#include "scripting/interpreter/UnqualifiedName.h"

#include <type_traits>

namespace runa
{

//==============================================================================
// Expressions

ScriptRoot::ExpPtr ScriptParser::makeLiteral(const juce::var& value) const
{
    return std::make_unique<LiteralValue>(location, value);
}

ScriptRoot::ExpPtr ScriptParser::readExpression()
{
    // Nested parentheses, arguments and subscripts come back through here, so the check covers
    // that recursion.
    checkStack();
    // The value of the first token (the last identifier or literal read),
    // looked at only after "in" and for the console.
    const auto firstValue = currentValue;
    // For Console.print(x) this reads the complete call, so the parser already stands behind it
    // when the tail puts an empty node in its place.
    auto lhs = readLogicOperator();

    return readExpressionTail(std::move(lhs), firstValue);
}

// Out of line: its locals would otherwise sit in every nested readExpression.
__attribute__((noinline)) ScriptRoot::ExpPtr ScriptParser::readExpressionTail(ExpPtr lhs, const juce::var& firstValue)
{
    // Gives a null Identifier when the first token's text could not be a name, as with a number or
    // an empty string.
    auto firstName = [&firstValue]()
    {
        auto text = firstValue.toString();
        return juce::Identifier::isValidIdentifier(text) ? juce::Identifier(text) : juce::Identifier();
    };

    auto pos = location;
    if (accept(TokenTypes::in))
    {
        // The collection is read before the loop variable is registered, so a like-named
        // identifier inside it is not taken for this loop's variable. The new entry has no loop
        // yet, and readName passes over it until one is set.
        auto collection = readExpression();
        iteratorNames.add({nullptr, firstName()});
        return collection;
    }

    // The left side was read as an ordinary expression: a single name for x => ..., an
    // ExpressionList for (a, b) => .... readArrowFunction gets the parameter names out of it.
    if (accept(TokenTypes::arrow))
        return readArrowFunction(std::move(lhs));

    if (accept(TokenTypes::question))
    {
        // Both branches are complete expressions, so a ? b : c ? d : e nests to the right as a ? b
        // : (c ? d : e).
        auto e = std::make_unique<ConditionalOp>(pos);
        e->condition = std::move(lhs);
        e->trueBranch = readExpression();
        expect(TokenTypes::colon);
        e->falseBranch = readExpression();
        return e;
    }

    // The right side is a complete expression again, which makes assignment group to the right: a
    // = b = 3 is a = (b = 3).
    if (accept(TokenTypes::assign))
        return std::make_unique<Assignment>(pos, std::move(lhs), readExpression());

    // The argument is a null pointer whose type alone matters: it picks the operator class. For a
    // += 2 the result is a SelfAssignment with target a and the value AdditionOp(a, 2).
    auto selfAssign = [&](auto* typeTag) -> ExpPtr
    {
        using OpType = std::remove_pointer_t<decltype(typeTag)>;
        auto rhs = readExpression();
        // Fetched before lhs is moved into the operator node. That node owns the target from then
        // on, so this raw pointer is valid only as long as the operator node lives.
        auto* target = lhs.get();
        return std::make_unique<SelfAssignment>(pos, target,
                                                std::make_unique<OpType>(pos, std::move(lhs), std::move(rhs)));
    };

    if (accept(TokenTypes::plusEquals))
        return selfAssign((AdditionOp*)nullptr);
    if (accept(TokenTypes::minusEquals))
        return selfAssign((SubtractionOp*)nullptr);
    if (accept(TokenTypes::timesEquals))
        return selfAssign((MultiplyOp*)nullptr);
    if (accept(TokenTypes::divideEquals))
        return selfAssign((DivideOp*)nullptr);
    if (accept(TokenTypes::moduloEquals))
        return selfAssign((ModuloOp*)nullptr);
    if (accept(TokenTypes::leftShiftEquals))
        return selfAssign((LeftShiftOp*)nullptr);
    if (accept(TokenTypes::andEquals))
        return selfAssign((BitwiseAndOp*)nullptr);
    if (accept(TokenTypes::orEquals))
        return selfAssign((BitwiseOrOp*)nullptr);
    if (accept(TokenTypes::xorEquals))
        return selfAssign((BitwiseXorOp*)nullptr);
    if (accept(TokenTypes::rightShiftEquals))
        return selfAssign((RightShiftOp*)nullptr);

    // Console calls do nothing in compiled code.
    if (firstValue.isString() && firstValue.toString() == "Console")
        return std::make_unique<Expression>(location);

    return lhs;
}

namespace parser_detail
{

/** One level of the binary-operator ladder: while the current token is one
    of the level's operators, combine the left operand with the next one. */
struct OperatorLevel
{
    using Operator = std::pair<ScriptParser::TokenType, int>;

    /** The level's operators, a constant table. */
    struct Operators
    {
        // Keeps pointers into the table and makes no copy, so the table must outlive this object.
        // The callers' tables are static for that reason.
        template <std::size_t N>
        constexpr Operators(const Operator (&table)[N]) : first(table), last(table + N)
        {
        }

        const Operator* begin() const { return first; }
        const Operator* end() const { return last; }

        const Operator* first;
        const Operator* last;
    };

    using Make = ScriptRoot::ExpPtr (*)(int, const ScriptRoot::SourcePosition&, ScriptRoot::ExpPtr, ScriptRoot::ExpPtr);

    // readOperand reads one operand from the next tighter level, and make turns an operator's
    // number into a node. Make is a plain function pointer, so the lambdas passed for it cannot
    // capture anything.
    template <typename Operand>
    static ScriptRoot::ExpPtr read(ScriptParser& p, Operand readOperand, Operators operators, Make make)
    {
        return readOperators(p, readOperand(), readOperand, operators, make);
    }

    // Only looks at the current token and does not consume it. A result of -1 says that the token
    // belongs to another level, so the numbers in a table must not be negative.
    static int find(const ScriptParser& p, Operators operators)
    {
        int which = -1;

        for (auto& op : operators)
            if (p.currentType == op.first)
                which = op.second;

        return which;
    }

    // Out of line, called once the first operand is read: the position and
    // the second operand stay out of the frame every level of nesting keeps.
    template <typename Operand>
    __attribute__((noinline)) static ScriptRoot::ExpPtr
    readOperators(ScriptParser& p, ScriptRoot::ExpPtr a, Operand readOperand, Operators operators, Make make)
    {
        // The node built so far becomes the left operand of the next one, which groups a level
        // from left to right: 10 - 4 - 3 is (10 - 4) - 3, giving 3.
        for (;;)
        {
            const int which = find(p, operators);

            if (which < 0)
                return a;

            // Copied while the operator is still the current token, so that the new node carries
            // the operator's position and not that of its right operand.
            auto pos = p.location;
            p.advance();
            auto b = readOperand();
            a = make(which, pos, std::move(a), std::move(b));
        }
    }
};

template <typename OpType>
ScriptRoot::ExpPtr makeOperator(const ScriptRoot::SourcePosition& pos, ScriptRoot::ExpPtr a, ScriptRoot::ExpPtr b)
{
    return std::make_unique<OpType>(pos, std::move(a), std::move(b));
}

} // namespace parser_detail

ScriptRoot::ExpPtr ScriptParser::readLogicOperator()
{
    using namespace parser_detail;

    // The numbers are the case labels of the switch below, whose default stands for the last
    // entry; a further operator needs its own case. The five operators share one level and group
    // from left to right, so a || b && c is built as (a || b) && c.
    static constexpr OperatorLevel::Operator operators[] = {{TokenTypes::logicalAnd, 0},
                                                            {TokenTypes::logicalOr, 1},
                                                            {TokenTypes::bitwiseAnd, 2},
                                                            {TokenTypes::bitwiseOr, 3},
                                                            {TokenTypes::bitwiseXor, 4}};

    return OperatorLevel::read(
        *this, [this] { return readComparisonOperator(); }, operators,
        [](int op, const SourcePosition& pos, ExpPtr a, ExpPtr b) -> ExpPtr
        {
            switch (op)
            {
            case 0:
                return makeOperator<LogicalAndOp>(pos, std::move(a), std::move(b));
            case 1:
                return makeOperator<LogicalOrOp>(pos, std::move(a), std::move(b));
            case 2:
                return makeOperator<BitwiseAndOp>(pos, std::move(a), std::move(b));
            case 3:
                return makeOperator<BitwiseOrOp>(pos, std::move(a), std::move(b));
            default:
                return makeOperator<BitwiseXorOp>(pos, std::move(a), std::move(b));
            }
        });
}

ScriptRoot::ExpPtr ScriptParser::readComparisonOperator()
{
    using namespace parser_detail;

    // Comparisons bind tighter than the logic level, so a < 3 && b > 4 needs no parentheses. Among
    // themselves they group from left to right: 1 < 2 == 1 is (1 < 2) == 1. As above, default in
    // the switch stands for the last number, here 7.
    static constexpr OperatorLevel::Operator operators[] = {
        {TokenTypes::equals, 0},        {TokenTypes::notEquals, 1},         {TokenTypes::typeEquals, 2},
        {TokenTypes::typeNotEquals, 3}, {TokenTypes::lessThan, 4},          {TokenTypes::lessThanOrEqual, 5},
        {TokenTypes::greaterThan, 6},   {TokenTypes::greaterThanOrEqual, 7}};

    return OperatorLevel::read(
        *this, [this] { return readShiftOperator(); }, operators,
        [](int op, const SourcePosition& pos, ExpPtr a, ExpPtr b) -> ExpPtr
        {
            switch (op)
            {
            case 0:
                return makeOperator<EqualsOp>(pos, std::move(a), std::move(b));
            case 1:
                return makeOperator<NotEqualsOp>(pos, std::move(a), std::move(b));
            case 2:
                return makeOperator<TypeEqualsOp>(pos, std::move(a), std::move(b));
            case 3:
                return makeOperator<TypeNotEqualsOp>(pos, std::move(a), std::move(b));
            case 4:
                return makeOperator<LessThanOp>(pos, std::move(a), std::move(b));
            case 5:
                return makeOperator<LessThanOrEqualOp>(pos, std::move(a), std::move(b));
            case 6:
                return makeOperator<GreaterThanOp>(pos, std::move(a), std::move(b));
            default:
                return makeOperator<GreaterThanOrEqualOp>(pos, std::move(a), std::move(b));
            }
        });
}

ScriptRoot::ExpPtr ScriptParser::readShiftOperator()
{
    using namespace parser_detail;

    // The left operand is a complete sum, so 1 + 2 << 3 is (1 + 2) << 3, which is 24.
    return readShiftOperands(readAdditionOperator());
}

// Out of line for the same reason as OperatorLevel::readOperators.
__attribute__((noinline)) ScriptRoot::ExpPtr ScriptParser::readShiftOperands(ExpPtr a)
{
    using namespace parser_detail;

    // Everything after a shift operator is its right operand.
    for (;;)
    {
        // Copied before accept moves on to the operand. Since the right side is read by
        // readExpression, it takes in looser operators too: 16 >> 2 == 4 is read as 16 >> (2 ==
        // 4).
        auto pos = location;

        if (accept(TokenTypes::leftShift))
            a = makeOperator<LeftShiftOp>(pos, std::move(a), readExpression());
        else if (accept(TokenTypes::rightShift))
            a = makeOperator<RightShiftOp>(pos, std::move(a), readExpression());
        else if (accept(TokenTypes::rightShiftUnsigned))
            a = makeOperator<RightShiftUnsignedOp>(pos, std::move(a), readExpression());
        else
            return a;
    }
}

ScriptRoot::ExpPtr ScriptParser::readAdditionOperator()
{
    using namespace parser_detail;

    // Operands come from the multiplication level, so 2 + 3 * 4 has MultiplyOp(3, 4) as its right
    // operand and gives 14.
    static constexpr OperatorLevel::Operator operators[] = {{TokenTypes::plus, 0}, {TokenTypes::minus, 1}};

    return OperatorLevel::read(
        *this, [this] { return readMultiplyOperator(); }, operators,
        [](int op, const SourcePosition& pos, ExpPtr a, ExpPtr b) -> ExpPtr
        {
            if (op == 0)
                return makeOperator<AdditionOp>(pos, std::move(a), std::move(b));

            return makeOperator<SubtractionOp>(pos, std::move(a), std::move(b));
        });
}

ScriptRoot::ExpPtr ScriptParser::readMultiplyOperator()
{
    using namespace parser_detail;

    // The tightest of the two-operand levels. Its operands come from readUnary, so a sign belongs
    // to its operand: -2 * 3 is (0 - 2) * 3.
    static constexpr OperatorLevel::Operator operators[] = {
        {TokenTypes::times, 0}, {TokenTypes::divide, 1}, {TokenTypes::modulo, 2}};

    return OperatorLevel::read(
        *this, [this] { return readUnary(); }, operators,
        [](int op, const SourcePosition& pos, ExpPtr a, ExpPtr b) -> ExpPtr
        {
            if (op == 0)
                return makeOperator<MultiplyOp>(pos, std::move(a), std::move(b));
            if (op == 1)
                return makeOperator<DivideOp>(pos, std::move(a), std::move(b));

            return makeOperator<ModuloOp>(pos, std::move(a), std::move(b));
        });
}

// Called once the ++ or -- is consumed. readFactor also takes the suffixes, so ++a.b[0] changes
// the element and not a. For --x the result is a SelfAssignment with target x and the value x - 1;
// as in readExpressionTail, the raw target pointer is fetched before the node is moved.
ScriptRoot::ExpPtr ScriptParser::readPreIncrement(bool isIncrement)
{
    auto pos = location;
    auto target = readFactor(nullptr);
    auto* t = target.get();
    auto one = makeLiteral(1);

    if (isIncrement)
        return std::make_unique<SelfAssignment>(pos, t,
                                                std::make_unique<AdditionOp>(pos, std::move(target), std::move(one)));

    return std::make_unique<SelfAssignment>(pos, t,
                                            std::make_unique<SubtractionOp>(pos, std::move(target), std::move(one)));
}

ScriptRoot::ExpPtr ScriptParser::readUnary()
{
    // A run of prefix operators such as - - -x recurses through readUnary without passing
    // readExpression, so the check is repeated here.
    checkStack();
    auto pos = location;

    if (accept(TokenTypes::minus))
    {
        // There is no negation node: -5 is built as 0 - 5. The operand is read by readUnary again,
        // so - -5 becomes 0 - (0 - 5).
        auto zero = makeLiteral(0);
        return std::make_unique<SubtractionOp>(pos, std::move(zero), readUnary());
    }

    if (accept(TokenTypes::logicalNot))
    {
        // !x is built as 0 == x, and !!x as 0 == (0 == x).
        auto zero = makeLiteral(0);
        return std::make_unique<EqualsOp>(pos, std::move(zero), readUnary());
    }

    if (accept(TokenTypes::plusplus))
        return readPreIncrement(true);

    if (accept(TokenTypes::minusminus))
        return readPreIncrement(false);

    if (accept(TokenTypes::typeof_))
    {
        // typeof becomes a call of a function with that name and one argument. The argument ends
        // where a unary expression ends, so typeof a + b is typeof(a) + b.
        auto call = std::make_unique<FunctionCall>(pos);
        call->object = std::make_unique<UnqualifiedName>(pos, juce::Identifier("typeof"), true);
        call->arguments.add(readUnary().release());
        return call;
    }

    return readFactor(nullptr);
}

// ns is the namespace whose name and dot readName has just consumed, or null elsewhere. It matters
// only if an identifier follows; the other branches ignore it.
ScriptRoot::ExpPtr ScriptParser::readFactor(JavascriptNamespace* ns)
{
    using T = TokenTypes;

    if (currentType == T::identifier)
        return readName(ns);

    if (accept(T::openParen))
    {
        auto pos = location;
        // At least one expression is needed here: for empty parentheses the nested readFactor
        // meets the closing one and throws.
        auto first = readExpression();

        // A single expression is returned as it is. Only a comma makes a list, so (a) stays the
        // node a, while (a, b) becomes an ExpressionList with two entries.
        if (currentType != T::closeParen)
        {
            auto list = std::make_unique<ExpressionList>(pos);
            list->expressions.add(first.release());

            while (currentType != T::closeParen)
            {
                expect(T::comma);
                list->expressions.add(readExpression().release());
            }

            first = std::move(list);
        }

        // The closing parenthesis is certain at this point, from the test above or from the end of
        // the loop, so advance needs no check.
        advance();
        return readSuffixes(std::move(first));
    }

    // true and false have no node type of their own: they become the number literals 1 and 0.
    if (accept(T::true_))
        return readSuffixes(makeLiteral(1));

    if (accept(T::false_))
        return readSuffixes(makeLiteral(0));

    if (accept(T::null_))
        return readSuffixes(makeLiteral({}));

    if (accept(T::undefined))
        return readSuffixes(std::make_unique<Expression>(location));

    if (currentType == T::literal)
    {
        // The literal must be made before advance, which replaces currentValue with that of the
        // next token.
        auto v = makeLiteral(currentValue);
        advance();
        return readSuffixes(std::move(v));
    }

    if (currentType == T::openBrace)
        return readSuffixes(readObjectDeclaration());

    if (currentType == T::openBracket)
        return readSuffixes(readArrayDeclaration());

    // Returned without readSuffixes, so an opening parenthesis right after the body is not taken
    // as a call. A function expression in parentheses does get its suffixes, as in (function()
    // {...})().
    if (accept(T::function))
        return readFunctionExpression();

    if (accept(T::new_))
        throwError("new is not supported anymore");

    if (accept(T::isDefined))
    {
        auto pos = location;
        expect(T::openParen);
        auto e = readExpression();
        expect(T::closeParen);
        return std::make_unique<IsDefinedTest>(pos, std::move(e));
    }

    // No return statement follows, so throwUnexpected must not come back to this function.
    throwUnexpected("an expression");
}

// Out of line: its locals would otherwise sit in every nested readFactor.
__attribute__((noinline)) ScriptRoot::ExpPtr ScriptParser::readFunctionExpression()
{
    auto pos = location;
    juce::Identifier name;
    juce::OwnedArray<Expression> captures;
    // Shared with named definitions, which is why a name is parsed first and refused only
    // afterwards.
    auto functionValue = readFunctionDefinition(name, captures);

    if (name.isValid())
        throwError("Inline functions definitions cannot have a name");

    // Without captures a literal holding the function object is enough. With captures the node
    // must also carry the expressions whose values the function takes along.
    if (captures.isEmpty())
        return std::make_unique<LiteralValue>(pos, functionValue);

    auto withCapture = std::make_unique<AnonymousFunctionWithCapture>(pos, functionValue);

    // removeAndReturn hands over a node without deleting it. Taking index 0 each time keeps the
    // order, so the captured expressions stay in step with the function's capturedLocals.
    while (!captures.isEmpty())
        withCapture->capturedVariables.add(captures.removeAndReturn(0));

    return withCapture;
}

ScriptRoot::ExpPtr ScriptParser::readObjectDeclaration()
{
    auto o = std::make_unique<ObjectDeclaration>(location);
    expect(TokenTypes::openBrace);

    while (currentType != TokenTypes::closeBrace)
    {
        // The key is read before expect consumes its token. It may be an identifier or a string
        // literal; a number as key fails in the expect for an identifier.
        auto name = currentName();

        if (currentType == TokenTypes::literal && currentValue.isString())
            expect(TokenTypes::literal);
        else
            expect(TokenTypes::identifier);

        expect(TokenTypes::colon);
        // names and initialisers are parallel arrays: the value at an index belongs to the name at
        // the same index, so the two must grow together.
        o->names.add(name);
        o->initialisers.add(readExpression().release());

        if (currentType == TokenTypes::closeBrace)
            break;

        // The loop condition is tested again after the comma, so a trailing comma is accepted: {a:
        // 1,} has one entry.
        expect(TokenTypes::comma);
    }

    expect(TokenTypes::closeBrace);
    return o;
}

ScriptRoot::ExpPtr ScriptParser::readArrayDeclaration()
{
    auto a = std::make_unique<ArrayDeclaration>(location);
    expect(TokenTypes::openBracket);

    while (currentType != TokenTypes::closeBracket)
    {
        // [1, 2,] gives two values, as a closing bracket may follow a comma. A gap such as [1,,2]
        // fails, because readExpression finds a comma where an operand should start.
        a->values.add(readExpression().release());

        if (currentType == TokenTypes::closeBracket)
            break;

        expect(TokenTypes::comma);
    }

    expect(TokenTypes::closeBracket);
    return a;
}

ScriptRoot::ExpPtr ScriptParser::readFunctionCall(ExpPtr function)
{
    // Built while the opening parenthesis is the current token, so the call's position is that
    // parenthesis and not the start of the function's name.
    auto call = std::make_unique<FunctionCall>(location);
    call->object = std::move(function);
    expect(TokenTypes::openParen);

    while (currentType != TokenTypes::closeParen)
    {
        call->arguments.add(readExpression().release());

        if (currentType == TokenTypes::closeParen)
            break;

        expect(TokenTypes::comma);
    }

    expect(TokenTypes::closeParen);
    return call;
}

// Each round wraps the node made so far, so the outermost node is the last suffix: a.b[0](x)
// becomes a FunctionCall on an ArraySubscript on a DotOperator on a. The first token that is not a
// suffix ends the loop and is left unread.
ScriptRoot::ExpPtr ScriptParser::readSuffixes(ExpPtr e)
{
    for (;;)
    {
        auto pos = location;

        if (accept(TokenTypes::dot))
        {
            auto member = parseIdentifier();
            e = std::make_unique<DotOperator>(pos, std::move(e), member);
        }
        else if (currentType == TokenTypes::openParen)
            e = readFunctionCall(std::move(e));
        else if (accept(TokenTypes::openBracket))
        {
            auto s = std::make_unique<ArraySubscript>(pos);
            s->object = std::move(e);
            s->index = readExpression();
            expect(TokenTypes::closeBracket);
            e = std::move(s);
        }
        else if (matchesAny(TokenTypes::plusplus, TokenTypes::minusminus))
        {
            const bool isIncrement = currentType == TokenTypes::plusplus;
            advance();

            // i++ becomes a PostAssignment with target i and the value i + 1. The pointer is
            // fetched before e is moved into the operator node that owns it. Both branches return
            // at once, so nothing after ++ or -- is read as a further suffix.
            auto* target = e.get();
            auto one = makeLiteral(1);

            if (isIncrement)
                return std::make_unique<PostAssignment>(
                    pos, target, std::make_unique<AdditionOp>(pos, std::move(e), std::move(one)));

            return std::make_unique<PostAssignment>(pos, target,
                                                    std::make_unique<SubtractionOp>(pos, std::move(e), std::move(one)));
        }
        else
            return e;
    }
}

void ScriptParser::startFunctionObject(FunctionObject& f) const
{
    // the same for every function value of the text
    if (!callbackNameKnown)
    {
        // The name is looked up once and kept, whereas the character index below differs from
        // function to function and is taken from the current location each time.
        callbackNameOfText = location.getCallbackName(true);
        callbackNameKnown = true;
    }

    f.location = {callbackNameOfText, location.getCharIndex()};
    f.definingRoot = rootData;
    f.definingNamespace = currentNamespace;
}

// Reads an optional capture list in brackets, the parameters in parentheses and the block.
// Captures are read before the function pointers are switched, so their names resolve in the
// surrounding function; read afterwards, a local of an enclosing inline function would be refused,
// as its name is not in capturedLocals yet.
void ScriptParser::readFunctionBody(FunctionObject& f, juce::OwnedArray<Expression>& captures)
{
    if (accept(TokenTypes::openBracket))
    {
        while (currentType != TokenTypes::closeBracket)
        {
            auto captured = readExpression();
            auto capturedName = captured->referencedName();

            if (capturedName.isNull())
                throwError("Can't capture anonymous expressions");

            // The name goes into the function and the expression into captures, always as a pair,
            // so equal indexes belong together.
            f.capturedLocals.add(capturedName);
            captures.add(captured.release());

            if (currentType == TokenTypes::closeBracket)
                break;

            expect(TokenTypes::comma);
        }

        expect(TokenTypes::closeBracket);
    }

    expect(TokenTypes::openParen);

    while (currentType != TokenTypes::closeParen)
    {
        f.parameters.add(parseIdentifier());

        if (currentType == TokenTypes::closeParen)
            break;

        expect(TokenTypes::comma);
    }

    advance();

    // Saved here and put back after the block, so that the rest of the surrounding function
    // resolves its names as before.
    auto* previousFunction = currentFunctionObject;
    auto* previousEnclosing = enclosingInlineFunction;
    auto* previousInline = currentInlineFunction;

    // A function value inside an inline function (at any depth) may not reach
    // the inline function's parameters or locals unless it captured them.
    currentFunctionObject = &f;

    if (currentInlineFunction != nullptr)
        enclosingInlineFunction = currentInlineFunction;

    // Cleared so that an inner function does not overwrite enclosingInlineFunction. With a
    // function g inside an inline function and a function h inside g, the pointer set for g still
    // holds while h is read.
    currentInlineFunction = nullptr;

    f.body = readBlock();

    currentFunctionObject = previousFunction;
    enclosingInlineFunction = previousEnclosing;
    currentInlineFunction = previousInline;
}

// Must run after the body is read, since the source text ends at the current position. The pending
// comment is cleared once taken, so the next function does not get it as well.
void ScriptParser::finishFunctionObject(FunctionObject& f, const juce::Identifier& name,
                                        juce::String::CharPointerType sourceStart)
{
    // the texts are made from the program when asked: a program may define
    // many thousands of functions
    f.name = name;
    f.setSourceText(location.program, sourceStart, location.position);
    f.commentDoc = lastComment;
    lastComment = {};
}

juce::var ScriptParser::readFunctionDefinition(juce::Identifier& functionName)
{
    juce::OwnedArray<Expression> captures;
    return readFunctionDefinition(functionName, captures);
}

juce::var ScriptParser::readFunctionDefinition(juce::Identifier& functionName, juce::OwnedArray<Expression>& captures)
{
    // Taken before the name is consumed, so the stored source text begins with the name, or with
    // the capture or parameter list of an unnamed function.
    auto sourceStart = location.position;

    if (currentType == TokenTypes::identifier)
        functionName = parseIdentifier();

    auto* f = new FunctionObject();
    // The var takes a counted reference at once, so the object is released if parsing throws
    // further down. The raw pointer f is usable as long as this var lives.
    juce::var functionValue(f);
    startFunctionObject(*f);
    readFunctionBody(*f, captures);
    finishFunctionObject(*f, functionName, sourceStart);
    return functionValue;
}

ScriptRoot::ExpPtr ScriptParser::readArrowFunction(ExpPtr parameterExpression)
{
    auto pos = location;
    auto* f = new FunctionObject();
    juce::var functionValue(f);
    startFunctionObject(*f);

    // Only UnqualifiedName nodes supply a parameter; other entries of the list add none. For (a,
    // b) => a + b the parameters become a and b, in that order.
    if (auto* list = dynamic_cast<ExpressionList*>(parameterExpression.get()))
        for (auto* e : list->expressions)
            if (auto* name = dynamic_cast<UnqualifiedName*>(e))
                f->parameters.add(name->name);

    if (auto* name = dynamic_cast<UnqualifiedName*>(parameterExpression.get()))
        f->parameters.add(name->name);

    if (accept(TokenTypes::openBrace))
    {
        // accept has taken the opening brace, so the statements are read up to the closing one,
        // which is consumed here.
        f->body = readStatementList();
        expect(TokenTypes::closeBrace);
    }
    else
    {
        auto bodyPos = location;
        // A body without braces is an implicit return: x => x + 1 gets the same body as a function
        // with return x + 1.
        f->body = std::make_unique<ReturnStatement>(bodyPos, readExpression());
    }

    // The arrow expression yields an Assignment node whose right side is the function value, not
    // the bare literal.
    auto target = std::make_unique<UnqualifiedName>(pos, juce::Identifier("unusedArrow"), true);
    return std::make_unique<Assignment>(pos, std::move(target), std::make_unique<LiteralValue>(pos, functionValue));
}

//==============================================================================
// Names

ScriptRoot::JavascriptNamespace* ScriptParser::findStorageNamespace(int kind, JavascriptNamespace* ns,
                                                                    const juce::Identifier& name) const
{
    // kind selects the table that is searched: 0 for registers, 1 for constants and any other
    // number for inline functions.
    auto holds = [&](JavascriptNamespace* n)
    {
        switch (kind)
        {
        case 0:
            return n->registers.indexOf(name) != -1;
        case 1:
            return n->findConstant(name) >= 0;
        default:
            return n->findInlineFunction(name) != nullptr;
        }
    };

    // The given namespace comes before the root, so its entry hides a root entry of the same name.
    // A null ns leaves just the root to search, and a null result means that neither holds the
    // name.
    if (ns != nullptr && holds(ns))
        return ns;

    if (holds(rootData))
        return rootData;

    return nullptr;
}

ScriptRoot::ExpPtr ScriptParser::readName(JavascriptNamespace* ns)
{
    auto id = currentName();
    // Where storage is looked up first: the namespace named by a prefix, else the current one. At
    // root level it stays null, as findStorageNamespace searches the root anyway.
    auto* w = ns != nullptr ? ns : (currentNamespace != rootData ? currentNamespace : nullptr);

    // Inside its own block a namespace's name may prefix its members.
    if (ns == nullptr && currentNamespace != rootData && id == currentNamespace->id)
    {
        // Inside namespace Foo, Foo.x drops the prefix and goes on with x. w already points to
        // Foo, so its own storage is searched first.
        expect(TokenTypes::identifier);
        expect(TokenTypes::dot);
        id = currentName();
    }

    auto pos = location;

    // Loop variables of the collection loops being read.
    for (auto& entry : iteratorNames)
    {
        if (entry.name == id)
        {
            // An entry without a loop is not bound yet, so the search stops there and the name
            // goes through the ordinary lookups below.
            if (entry.loop != nullptr)
            {
                expect(TokenTypes::identifier);
                return readSuffixes(std::make_unique<LoopStatement::IteratorName>(pos, entry.loop, id));
            }

            break;
        }
    }

    // Parameters and locals of the inline function around.
    if (currentFunctionObject != nullptr && enclosingInlineFunction != nullptr)
    {
        // A captured name passes this test and becomes an UnqualifiedName further down. An
        // uncaptured parameter or local is reported here instead of silently binding to something
        // else of that name.
        if (!currentFunctionObject->capturedLocals.contains(id))
        {
            if (enclosingInlineFunction->getParameterIndex(id) != -1)
                throwError("Can't reference inline function parameters in nested function body");

            if (enclosingInlineFunction->hasLocalName(id))
                throwError("Can't reference local variables in nested function body");
        }
    }
    else if (currentInlineFunction != nullptr)
    {
        // Parameters are tried before locals, so a parameter wins if both have the name. It is
        // referenced by its index, a local by its name.
        auto parameterIndex = currentInlineFunction->getParameterIndex(id);

        if (parameterIndex != -1)
        {
            expect(TokenTypes::identifier);
            return readSuffixes(
                std::make_unique<InlineFunction::ParameterReference>(pos, currentInlineFunction, parameterIndex));
        }

        if (currentInlineFunction->hasLocalName(id))
        {
            expect(TokenTypes::identifier);
            return readSuffixes(std::make_unique<LocalReference>(pos, currentInlineFunction, id));
        }
    }

    if (auto* named = id.isValid() ? rootData->findNamespace(id) : nullptr)
    {
        // For Foo.x the name and the dot are consumed and x is read as a new factor with Foo as
        // its namespace. Suffixes are added in that inner call, so none are read here.
        expect(TokenTypes::identifier);
        expect(TokenTypes::dot);
        return readFactor(named);
    }

    // Comes before the storage lookups, so a captured name hides an inline function, constant or
    // register of the same name.
    if (currentFunctionObject != nullptr && currentFunctionObject->capturedLocals.contains(id))
    {
        expect(TokenTypes::identifier);
        return readSuffixes(std::make_unique<UnqualifiedName>(pos, id, false));
    }

    // Storage is tried in the order inline functions, constants, registers, each in w and then in
    // the root. An inline function in the root therefore wins over a constant of the same name in
    // the namespace.
    if (auto* holder = findStorageNamespace(2, w, id))
        return readSuffixes(readInlineFunctionCall(*holder->findInlineFunction(id)));

    if (auto* holder = findStorageNamespace(1, w, id))
    {
        // The name is turned into an index now; the node refers to the constant by its holder and
        // that index.
        auto index = holder->findConstant(id);
        expect(TokenTypes::identifier);
        return readSuffixes(std::make_unique<ConstReference>(pos, holder, index));
    }

    if (auto* holder = findStorageNamespace(0, w, id))
    {
        auto index = holder->registers.indexOf(id);
        expect(TokenTypes::identifier);
        return readSuffixes(std::make_unique<RegisterName>(pos, holder, index));
    }

    // API classes are tried before globals, so a global with the name of an API class cannot be
    // reached by its plain name.
    if (id.isValid() && rootData->findApiClassIndex(id) != -1)
        return readSuffixes(readApiExpression());

    if (rootData->globals != nullptr && id.isValid() && rootData->globals->hasProperty(id))
    {
        expect(TokenTypes::identifier);
        return readSuffixes(std::make_unique<GlobalReference>(pos, rootData->globals.get(), id));
    }

    if (auto* callback = currentCallback.isValid() ? rootData->findCallback(currentCallback) : nullptr)
    {
        // Within a callback its arguments come before its locals. Both come after storage, API
        // classes and globals, which hide them if the names are equal.
        if (auto* slot = id.isValid() ? callback->findArgumentSlot(id) : nullptr)
        {
            expect(TokenTypes::identifier);
            return readSuffixes(std::make_unique<CallbackParameterReference>(pos, slot));
        }

        if (callback->localProperties.contains(id))
        {
            expect(TokenTypes::identifier);
            return readSuffixes(std::make_unique<CallbackLocalReference>(pos, callback, id));
        }
    }

    // Nothing known has this name, so it stays an UnqualifiedName. If the current token is not an
    // identifier at all, expect throws here.
    expect(TokenTypes::identifier);
    return readSuffixes(std::make_unique<UnqualifiedName>(pos, id, false));
}

ScriptRoot::ExpPtr ScriptParser::readApiExpression()
{
    auto pos = location;
    auto classId = parseIdentifier();
    // readName calls this only after findApiClassIndex has found the name, so the index is not -1.
    // Another caller would have to make the same test first.
    auto apiClass = rootData->apiClasses[rootData->findApiClassIndex(classId)];
    expect(TokenTypes::dot);

    auto member = parseIdentifier();

    if (apiClass == nullptr)
        throwError("Function / constant not found: " + classId.toString() + "." + member.toString());

    // Constants are tried before functions. The value is read from the class now and stored in the
    // node, so the tree holds the value and not a lookup.
    if (apiClass->getNumConstants() > 0)
    {
        auto constantIndex = apiClass->findConstant(member);

        if (constantIndex != -1)
            return std::make_unique<ApiConstant>(pos, apiClass->constantValueAt(constantIndex));
    }

    return readApiCall(*apiClass, member);
}

ScriptRoot::ExpPtr ScriptParser::readApiCall(ApiClass& apiClass, const juce::Identifier& functionName)
{
    auto pos = location;
    auto fullName = apiClass.objectTypeId().toString() + "." + functionName.toString();

    int functionIndex = -1, numArgs = -1;

    // Fills functionIndex and numArgs, which the call node needs from the start; hence the lookup
    // comes before the arguments are read.
    if (!apiClass.findFunction(functionName, functionIndex, numArgs))
        throwError("Function / constant not found: " + fullName);

    auto call = std::make_unique<ApiCall>(pos, &apiClass, numArgs, functionIndex);
    call->functionName = functionName;
    expect(TokenTypes::openParen);

    int numArgumentsRead = 0;

    while (currentType != TokenTypes::closeParen)
    {
        // Tested before the argument is stored, so the index into argumentList stays below
        // numArgs. With two expected arguments the third one throws here, before it is parsed.
        if (numArgumentsRead >= numArgs)
            throwError("Too many arguments in API call " + fullName + "(). Expected: " + juce::String(numArgs));

        call->argumentList[numArgumentsRead++] = readExpression();

        if (currentType == TokenTypes::closeParen)
            break;

        expect(TokenTypes::comma);
    }

    // Too many arguments were caught in the loop, so this finds calls with too few, such as one
    // argument where two are expected.
    if (numArgumentsRead != numArgs)
        throwError("Call to " + fullName + "(): argument number mismatch : " + juce::String(numArgumentsRead) +
                   " (Expected : " + juce::String(numArgs) + ")");

    expect(TokenTypes::closeParen);
    return call;
}

ScriptRoot::ExpPtr ScriptParser::readInlineFunctionCall(InlineFunction::Object& f)
{
    auto pos = location;
    auto call = std::make_unique<InlineFunction::FunctionCall>(pos, f, true);
    expect(TokenTypes::identifier);

    // Without parentheses the name stands for the function itself, so the function object is
    // returned as a value and the prepared call is dropped.
    if (currentType != TokenTypes::openParen)
        return std::make_unique<LiteralValue>(pos, juce::var(&f));

    expect(TokenTypes::openParen);

    while (currentType != TokenTypes::closeParen)
    {
        call->parameterExpressions.add(readExpression().release());

        if (currentType == TokenTypes::closeParen)
            break;

        expect(TokenTypes::comma);
    }

    // The count is compared once the complete list is read, and it must match exactly: an inline
    // function has no optional parameters.
    const int numArguments = call->parameterExpressions.size();

    if (numArguments != f.getNumParameters())
        throwError("Inline function call " + f.name.toString() + ": parameter amount mismatch: " +
                   juce::String(numArguments) + " (Expected: " + juce::String(f.getNumParameters()) + ")");

    expect(TokenTypes::closeParen);
    return call;
}

} // namespace runa
