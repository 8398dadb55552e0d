/*
 * Turns script text into a tree of statements by recursive descent: readStatement looks at the
 * current token and hands over to the reader for that construct, which calls back into
 * readStatement or readBlock for nested bodies. The static entry points each create a parser, tie
 * it to a root object with setUpFor and then read a program, a single expression or a function.
 * State such as the current namespace, function, callback and iteratorNames tells nested readers
 * where they are. Callback bodies go to the callback in the root data instead of into the tree.
 */
#include "scripting/parser/Parser.h"

#include "scripting/parser/ParserHelpers.h"

#include "core/util/IdentifierCache.h"
#include "scripting/interpreter/BlockStatement.h"
#include "scripting/interpreter/Callback.h"
#include "scripting/interpreter/DotOperator.h"
#include "scripting/interpreter/FunctionCall.h"
#include "scripting/interpreter/JavascriptNamespace.h"
#include "scripting/interpreter/ScopedBlockStatement.h"
#include "scripting/interpreter/UnqualifiedName.h"

namespace runa
{

namespace parser_detail
{

/** An Identifier for a text, the null Identifier for an empty one. */
juce::Identifier toIdentifier(const juce::String& text)
{
    return IdentifierCache::get(text);
}

} // namespace parser_detail

//==============================================================================
// Entry points

ScriptParser::Parser(const juce::String& programText, const juce::String& externalFileText,
                     RunaJavascriptPreprocessor* preprocessorToUse)
    : Tokenizer(programText, externalFileText), preprocessor(preprocessorToUse),
      preParsedIncludes(std::make_shared<juce::StringArray>()), includeChain(std::make_shared<juce::StringArray>())
{
}

void ScriptParser::checkStack()
{
    // Nested statements recurse through readStatement, so deep nesting uses up the native stack;
    // this turns running out of room into a script error.
    if (!StackGuard::hasRoom())
        throwError(StackGuard::errorMessage);
}

void ScriptParser::setUpFor(RootObject& root)
{
    // Must run before any statement is read: the readers dereference currentNamespace and rootData
    // without a null test.
    rootData = &root.getSpecialData();
    currentNamespace = rootData;
    mainController = root.mainController;
}

std::unique_ptr<ScriptRoot::BlockStatement> ScriptParser::parseProgram(RootObject& root, const juce::String& code,
                                                                       const juce::String& externalFile,
                                                                       bool allowConstDeclarations)
{
    ScriptParser p(code, externalFile, root.preprocessor);
    p.setUpFor(root);

    if (allowConstDeclarations && code.isNotEmpty())
        p.preParse(code, externalFile);

    auto block = p.readStatementList();

    // A stray closing brace must not end the text silently.
    p.expect(TokenTypes::eof);
    return block;
}

ScriptRoot::ExpPtr ScriptParser::parseExpression(RootObject& root, const juce::String& code)
{
    ScriptParser p(code, {}, root.preprocessor);
    p.setUpFor(root);

    if (code.isNotEmpty())
        p.preParse(code, {});

    auto e = p.readExpression();
    // One trailing semicolon is optional, and anything after it is an error: "a + b;" passes, "a;
    // b" throws.
    p.accept(TokenTypes::semicolon);
    p.expect(TokenTypes::eof);
    return e;
}

juce::var ScriptParser::parseFunctionCopy(RootObject& root, const juce::String& functionCode, JavascriptNamespace* ns)
{
    ScriptParser p(functionCode, {}, root.preprocessor);
    p.setUpFor(root);

    if (ns != nullptr)
        p.currentNamespace = ns;

    auto* f = new FunctionObject();
    // The var takes ownership straight away, so the function object is freed if reading its body
    // throws.
    juce::var functionValue(f);
    p.startFunctionObject(*f);

    auto sourceStart = p.location.position;
    juce::OwnedArray<Expression> captures;
    p.readFunctionBody(*f, captures);
    p.finishFunctionObject(*f, {}, sourceStart);
    return functionValue;
}

//==============================================================================
// Statements

std::unique_ptr<ScriptRoot::BlockStatement> ScriptParser::readStatementList()
{
    auto block = std::make_unique<BlockStatement>(location);
    bool hasPlainStatement = false;

    // Both a closing brace and the end of the text stop the list; the caller's expect decides
    // which of the two was right.
    while (!matchesAny(TokenTypes::closeBrace, TokenTypes::eof))
    {
        // only a statement that starts with a dot is a scoped one
        const bool mayBeScoped = currentType == TokenTypes::dot;
        auto s = readStatement();

        if (auto* scoped = mayBeScoped ? dynamic_cast<ScopedBlockStatement*>(s.get()) : nullptr)
        {
            // Scoped statements have to come first in their list. Another scoped one does not
            // count as plain, so several may follow each other.
            if (hasPlainStatement)
                throwError("Scoped block statements must be added at the scope start.");

            // A debug-only statement is still parsed and checked for its place, then destroyed at
            // the end of this pass instead of joining the block.
            if (!scoped->isDebugOnly())
            {
                s.release();
                block->scopedStatements.add(scoped);
            }

            continue;
        }

        block->statements.add(s.release());
        hasPlainStatement = true;
    }

    return block;
}

std::unique_ptr<ScriptRoot::BlockStatement> ScriptParser::readBlock()
{
    expect(TokenTypes::openBrace);
    auto block = readStatementList();
    expect(TokenTypes::closeBrace);
    return block;
}

ScriptRoot::ExpPtr ScriptParser::expectEndOfStatement(ExpPtr e)
{
    // The last statement of a text may leave out its semicolon, but a closing brace is no
    // substitute: { a = 1 } throws.
    if (currentType != TokenTypes::eof)
        expect(TokenTypes::semicolon);

    return e;
}

ScriptRoot::StatementPtr ScriptParser::readStatement()
{
    using T = TokenTypes;

    checkStack();

    const auto t = currentType;

    if (t == T::openBrace)
        return readBlock();

    if (t == T::openParen || t == T::openBracket)
        return expectEndOfStatement(readFactor(nullptr));

    if (t == T::identifier || t == T::literal || t == T::minus)
        return expectEndOfStatement(readExpression());

    if (t == T::plusplus || t == T::minusminus)
    {
        advance();
        return readPreIncrement(t == T::plusplus);
    }

    if (t == T::dot || t == T::include_ || t == T::inline_ || t == T::const_ || t == T::var || t == T::reg ||
        t == T::global || t == T::local || t == T::namespace_ || t == T::if_ || t == T::while_ || t == T::do_ ||
        t == T::for_ || t == T::return_ || t == T::switch_ || t == T::break_ || t == T::continue_ || t == T::function ||
        t == T::semicolon)
    {
        // The keyword is consumed once here, so the readers below start at the token after it. A
        // keyword added to the list above also needs its own branch below, or it would end as the
        // plain Statement meant for a lone semicolon.
        advance();

        if (t == T::dot)
            return readScopedStatement();
        if (t == T::include_)
            return readInclude();
        if (t == T::inline_)
            return readInlineFunction(*currentNamespace);
        if (t == T::const_)
            return readConstVar(*currentNamespace);
        if (t == T::var)
            return readVar();
        if (t == T::reg)
            return readRegisterVar(*currentNamespace);
        if (t == T::global)
            return readGlobalVar();
        if (t == T::local)
            return readLocalVar();
        if (t == T::namespace_)
            return readNamespace();
        if (t == T::if_)
            return readIf();
        if (t == T::while_)
            return readWhileLoop();
        if (t == T::do_)
            return readDoWhileLoop();
        if (t == T::for_)
            return readForLoop();
        if (t == T::return_)
            return readReturn();
        if (t == T::switch_)
            return readSwitch();
        if (t == T::break_)
            return std::make_unique<BreakStatement>(location);
        if (t == T::continue_)
            return std::make_unique<ContinueStatement>(location);
        if (t == T::function)
            return readFunctionStatement();

        return std::make_unique<Statement>(location);
    }

    throwUnexpected("a statement");
}

ScriptRoot::StatementPtr ScriptParser::readIf()
{
    auto s = std::make_unique<IfStatement>(location);
    expect(TokenTypes::openParen);
    s->condition = readExpression();
    expect(TokenTypes::closeParen);
    // An inner if takes the else that follows it, since it is read completely first: in "if (a) if
    // (b) x; else y;" the else belongs to b.
    s->trueBranch = readStatement();

    if (accept(TokenTypes::else_))
        s->falseBranch = readStatement();
    else
        s->falseBranch = std::make_unique<Statement>(location);

    return s;
}

ScriptRoot::StatementPtr ScriptParser::readWhileLoop()
{
    auto s = std::make_unique<LoopStatement>(location, false);
    // A while loop uses the same node as a for loop, so the parts it lacks are filled with plain
    // statements rather than left null.
    s->initialiser = std::make_unique<Statement>(location);
    s->iterator = std::make_unique<Statement>(location);
    expect(TokenTypes::openParen);
    s->condition = readExpression();
    expect(TokenTypes::closeParen);
    s->body = readStatement();
    return s;
}

ScriptRoot::StatementPtr ScriptParser::readDoWhileLoop()
{
    auto s = std::make_unique<LoopStatement>(location, true);
    s->initialiser = std::make_unique<Statement>(location);
    s->iterator = std::make_unique<Statement>(location);
    // The body must stand in braces, unlike that of the other loops: readBlock throws on a single
    // statement.
    s->body = readBlock();
    expect(TokenTypes::while_);
    expect(TokenTypes::openParen);
    s->condition = readExpression();
    expect(TokenTypes::closeParen);
    return s;
}

ScriptRoot::StatementPtr ScriptParser::readForLoop()
{
    expect(TokenTypes::openParen);

    const bool hasVar = accept(TokenTypes::var);

    if (hasVar && currentInlineFunction != nullptr)
        throwError("Can't use var initialiser inside inline function");

    // This reads the first part of either kind of loop: "i = 0" from a counting header or "x in
    // list" from a collection header. The kind is settled further down by the token that follows.
    ExpPtr initExpression = readExpression();
    StatementPtr initialiser;

    auto* assignment = dynamic_cast<Assignment*>(initExpression.get());
    auto* targetName = assignment != nullptr ? dynamic_cast<UnqualifiedName*>(assignment->target.get()) : nullptr;

    if (targetName != nullptr)
    {
        targetName->allowUnqualifiedDefinition = true;

        // Inside a function the assignment "i = 0" is rebuilt as a var statement, whether or not
        // the header says var. The start value is moved out of the assignment, which is not used
        // after that.
        if (currentFunctionObject != nullptr)
        {
            rootData->checkStorageClash(RunaSpecialData::RootScope, targetName->name, location);

            auto v = std::make_unique<VarStatement>(location);
            v->name = targetName->name;
            v->initialiser = std::move(assignment->newValue);
            initialiser = std::move(v);
        }
        else if (currentInlineFunction != nullptr)
        {
            auto v = std::make_unique<LocalVarStatement>(location, currentInlineFunction);
            v->name = targetName->name;
            v->initialiser = std::move(assignment->newValue);
            // The name is registered after its start value was read but before the condition and
            // the body, so that those can refer to the local.
            currentInlineFunction->addLocalName(targetName->name);
            initialiser = std::move(v);
        }
    }

    if (initialiser == nullptr)
        initialiser = std::move(initExpression);

    // A closing parenthesis straight after the first part means a collection loop, so "for (x in
    // list)" skips this branch and "for (i = 0; i < 4; ++i)" takes it. With var the header is
    // always read as a counting one.
    if (hasVar || currentType != TokenTypes::closeParen)
    {
        auto loop = std::make_unique<LoopStatement>(location, false);

        if (currentType != TokenTypes::eof)
            expect(TokenTypes::semicolon);

        loop->initialiser = std::move(initialiser);

        // An empty condition counts as true, so "for (i = 0;; ++i)" runs until something in the
        // body leaves the loop.
        if (accept(TokenTypes::semicolon))
            loop->condition = makeLiteral(true);
        else
        {
            loop->condition = readExpression();
            expect(TokenTypes::semicolon);
        }

        if (accept(TokenTypes::closeParen))
            loop->iterator = std::make_unique<Statement>(location);
        else
        {
            loop->iterator = readExpression();
            expect(TokenTypes::closeParen);
        }

        loop->body = readStatement();
        return loop;
    }

    // for (name in collection): the expression step returned the collection
    // and registered the name without a loop. Nested headers are complete
    // before this one, so the name of this loop is the last one without a loop.
    // Other names without a loop come from "in" written outside a loop
    // header; they are dropped here, so that they cannot hide the loop
    // variable of this or a later loop.
    auto loop = std::make_unique<LoopStatement>(location, false);
    loop->isCollectionLoop = true;

    bool claimed = false;

    // Running backwards finds the newest unclaimed name first and lets entries be removed without
    // skipping any. With a held by an outer loop and b and c unclaimed, c goes to this loop, b is
    // removed and a stays.
    for (int i = iteratorNames.size(); --i >= 0;)
    {
        auto& entry = iteratorNames.getReference(i);

        if (entry.loop != nullptr)
            continue;

        if (!claimed)
        {
            entry.loop = loop.get();
            claimed = true;
        }
        else
            iteratorNames.remove(i);
    }

    loop->collection.reset(static_cast<Expression*>(initialiser.release()));
    loop->condition = makeLiteral(true);
    expect(TokenTypes::closeParen);
    loop->body = readStatement();

    // The loop variable is valid for the body alone; leaving the entry in place would let later
    // text resolve the name to this loop.
    for (int i = 0; i < iteratorNames.size(); ++i)
    {
        if (iteratorNames.getReference(i).loop == loop.get())
        {
            iteratorNames.remove(i);
            break;
        }
    }

    return loop;
}

ScriptRoot::StatementPtr ScriptParser::readSwitch()
{
    auto s = std::make_unique<SwitchStatement>(location);
    expect(TokenTypes::openParen);
    s->condition = readExpression();
    expect(TokenTypes::closeParen);
    expect(TokenTypes::openBrace);

    // Conditions of labels without a body wait here for the next label that has one. "case 1: case
    // 2: x;" gives a single case with the conditions 2 and 1.
    juce::OwnedArray<Expression> pendingConditions;

    while (matchesAny(TokenTypes::case_, TokenTypes::default_))
    {
        const bool isNotDefault = currentType == TokenTypes::case_;
        auto c = std::make_unique<CaseStatement>(location, isNotDefault);
        advance();

        if (isNotDefault)
            c->conditions.add(readExpression().release());

        expect(TokenTypes::colon);

        // Braces hold the whole body: after the closing one the next token must be another label
        // or the end of the switch. An empty pair still counts as a body, so such a case does not
        // merge with the next.
        if (currentType == TokenTypes::openBrace)
            c->body = readBlock();
        else if (!matchesAny(TokenTypes::case_, TokenTypes::default_, TokenTypes::closeBrace))
        {
            auto body = std::make_unique<BlockStatement>(location);

            while (!matchesAny(TokenTypes::case_, TokenTypes::default_, TokenTypes::closeBrace))
                body->statements.add(readStatement().release());

            c->body = std::move(body);
        }

        if (c->body == nullptr)
        {
            while (!c->conditions.isEmpty())
                pendingConditions.add(c->conditions.removeAndReturn(0));

            continue;
        }

        while (!pendingConditions.isEmpty())
            c->conditions.add(pendingConditions.removeAndReturn(0));

        if (isNotDefault)
            s->cases.add(c.release());
        else
            s->defaultCase = std::move(c);
    }

    expect(TokenTypes::closeBrace);
    return s;
}

ScriptRoot::StatementPtr ScriptParser::readReturn()
{
    if (accept(TokenTypes::semicolon))
        return std::make_unique<ReturnStatement>(location, std::make_unique<Expression>(location));

    // The location moves as the expression is read; the copy keeps the node at its start.
    auto pos = location;
    auto r = std::make_unique<ReturnStatement>(pos, readExpression());
    accept(TokenTypes::semicolon);
    return r;
}

ScriptRoot::StatementPtr ScriptParser::readFunctionStatement()
{
    auto name = currentName();

    // currentName looks at the name without consuming it, so whichever reader is chosen can read
    // it again. A name that matches a known callback defines that callback, not a function.
    if (name.isValid() && rootData->findCallback(name) != nullptr)
        return readCallbackDefinition();

    auto pos = location;
    juce::Identifier functionName;
    auto functionValue = readFunctionDefinition(functionName);

    if (functionName.isNull())
        throwError("Functions defined at statement-level must have a name");

    auto target = std::make_unique<UnqualifiedName>(pos, functionName, true);
    return std::make_unique<Assignment>(pos, std::move(target), makeLiteral(functionValue));
}

ScriptRoot::StatementPtr ScriptParser::readCallbackDefinition()
{
    auto* callback = rootData->findCallback(parseIdentifier());
    jassert(callback != nullptr);

    expect(TokenTypes::openParen);

    // The callback fixes how many names must be given: with 2 arguments the header has to be "(a,
    // b)", and one more or one fewer throws.
    const int numParameters = juce::jlimit(0, (int)Callback::MaxParameters, callback->getNumArgs());

    for (int i = 0; i < numParameters; ++i)
    {
        if (currentType != TokenTypes::identifier)
            throwUnexpected(tokenName(TokenTypes::identifier));

        callback->parameters[i] = currentName();
        callback->parameterValues[i] = juce::var::undefined();
        advance();

        if (i != numParameters - 1)
            expect(TokenTypes::comma);
    }

    expect(TokenTypes::closeParen);

    currentCallback = callback->getName();
    auto body = readBlock();
    currentCallback = {};

    // The body goes to the callback and a plain statement takes its place in the tree, so running
    // the program does not run the body.
    callback->attachBody(std::move(body));
    return std::make_unique<Statement>(location);
}

//==============================================================================
// Scoped statements

ScriptRoot::StatementPtr ScriptParser::readScopedStatement()
{
    // readStatement has already taken the leading dot. An optional condition comes before the
    // kind, as in ".if (x): set(a, 1)", and stays null when there is none.
    ExpPtr condition;

    if (accept(TokenTypes::if_))
    {
        expect(TokenTypes::openParen);
        condition = readExpression();
        expect(TokenTypes::closeParen);
        expect(TokenTypes::colon);
    }

    auto pos = location;
    auto name = parseIdentifier().toString();
    std::unique_ptr<ScopedBlockStatement> s;

    auto readTwoExpressions = [this](ExpPtr& first, ExpPtr& second)
    {
        expect(TokenTypes::openParen);
        first = readExpression();
        expect(TokenTypes::comma);
        second = readExpression();
        expect(TokenTypes::closeParen);
    };

    auto readText = [this]()
    {
        expect(TokenTypes::openParen);
        // The value has to be copied before expect moves on to the next token; a token that is no
        // literal throws there.
        auto text = currentValue.toString();
        expect(TokenTypes::literal);
        expect(TokenTypes::closeParen);
        return text;
    };

    if (name == "set")
    {
        auto setter = std::make_unique<ScopedSetter>(pos);
        readTwoExpressions(setter->target, setter->value);
        s = std::move(setter);
    }
    else if (name == "before")
    {
        auto before = std::make_unique<ScopedBefore>(pos);
        readTwoExpressions(before->expected, before->actual);
        s = std::move(before);
    }
    else if (name == "after")
    {
        auto after = std::make_unique<ScopedAfter>(pos);
        readTwoExpressions(after->expected, after->actual);
        s = std::move(after);
    }
    else if (name == "bypass")
    {
        expect(TokenTypes::openParen);
        s = std::make_unique<ScopedBypasser>(pos, readExpression());
        expect(TokenTypes::closeParen);
    }
    else if (name == "lock")
    {
        expect(TokenTypes::openParen);
        auto lockTypeExpression = readExpression();

        // The type is computed now, without any scope: only an expression
        // that needs no scope (literals, constants, API constants) can give it.
        if (!lockTypeExpression->isFoldable())
            throwError("lock type must be a constant expression");

        int lockType = 0;

        // Evaluation can fail by throwing a string; catching it here lets it surface as a parse
        // error of this statement.
        try
        {
            EvaluationScope noScope(nullptr, nullptr, nullptr);
            lockType = (int)lockTypeExpression->evaluate(noScope);
        }
        catch (const juce::String& message)
        {
            throwError(message);
        }

        expect(TokenTypes::closeParen);
        s = std::make_unique<ScopedLocker>(pos, lockType);
    }
    else if (name == "defer")
        s = std::make_unique<ScopedSuspender>(pos, readText());
    else if (name == "trace")
    {
        auto gotoText = "goto " + pos.externalFile + "@" + juce::String(pos.getCharIndex());
        s = std::make_unique<ScopedTracer>(pos, readText(), gotoText);
    }
    else if (name == "profile")
        s = std::make_unique<ScopedProfiler>(pos, readText());
    else if (name == "count")
        s = std::make_unique<ScopedCounter>(pos, readText());
    else if (name == "print")
        s = std::make_unique<ScopedPrinter>(pos, readText());
    else if (name == "dump" || name == "noop")
    {
        const bool keep = name == "dump";
        auto dumper = std::make_unique<ScopedDumper>(pos);
        expect(TokenTypes::openParen);

        // Commas between the arguments are optional, so "dump(a, b)" and "dump(a b)" read the same
        // two expressions.
        while (!matchesAny(TokenTypes::closeParen, TokenTypes::eof))
        {
            dumper->expressions.add(readExpression().release());
            accept(TokenTypes::comma);
        }

        advance();

        // noop reads its arguments like dump, so they must still parse, and then drops them. It
        // may be empty, while dump needs at least one expression.
        if (!keep)
            s = std::make_unique<ScopedNoop>(pos);
        else if (dumper->expressions.isEmpty())
            throwError("expected expressions");
        else
            s = std::move(dumper);
    }
    else
        throwError("unknown scope statement type " + name);

    // s is set on each path that gets here, since an unknown name throws above.
    s->condition = std::move(condition);
    return s;
}

} // namespace runa
