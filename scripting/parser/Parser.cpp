#include "scripting/parser/Parser.h"

#include "core/platform/Platform.h"
#include "frontend/MainController.h"

#include "scripting/interpreter/BinaryOperator.h"
#include "scripting/interpreter/BlockStatement.h"
#include "scripting/interpreter/Callback.h"
#include "scripting/interpreter/DotOperator.h"
#include "scripting/interpreter/FunctionCall.h"
#include "scripting/interpreter/JavascriptNamespace.h"
#include "scripting/interpreter/ScopedBlockStatement.h"
#include "scripting/interpreter/UnqualifiedName.h"

#include <cmath>
#include <type_traits>

namespace runa
{

using ScriptParser = RunaJavascriptEngine::RootObject::Parser;
using ScriptRoot = RunaJavascriptEngine::RootObject;

namespace parser_detail
{

using TokenTypes = ScriptRoot::Tokenizer::TokenTypes;

/** An Identifier for a text, the null Identifier for an empty one. */
juce::Identifier toIdentifier(const juce::String& text)
{
    return text.isEmpty() ? juce::Identifier() : juce::Identifier(text);
}

// Names no namespace block may take.
bool isIllegalNamespaceId(const juce::Identifier& id)
{
    for (auto name : {"Settings", "Engine", "Message", "Server", "FileSystem", "Synth", "Sampler", "Console"})
        if (id.toString() == name)
            return true;

    return false;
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
    if (!StackGuard::hasRoom())
        throwError(StackGuard::errorMessage);
}

void ScriptParser::setUpFor(RootObject& root)
{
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

    while (!matchesAny(TokenTypes::closeBrace, TokenTypes::eof))
    {
        auto s = readStatement();

        if (auto* scoped = dynamic_cast<ScopedBlockStatement*>(s.get()))
        {
            if (hasPlainStatement)
                throwError("Scoped block statements must be added at the scope start.");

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

    ExpPtr initExpression = readExpression();
    StatementPtr initialiser;

    auto* assignment = dynamic_cast<Assignment*>(initExpression.get());
    auto* targetName = assignment != nullptr ? dynamic_cast<UnqualifiedName*>(assignment->target.get()) : nullptr;

    if (targetName != nullptr)
    {
        targetName->allowUnqualifiedDefinition = true;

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
            currentInlineFunction->addLocalName(targetName->name);
            initialiser = std::move(v);
        }
    }

    if (initialiser == nullptr)
        initialiser = std::move(initExpression);

    if (hasVar || currentType != TokenTypes::closeParen)
    {
        auto loop = std::make_unique<LoopStatement>(location, false);

        if (currentType != TokenTypes::eof)
            expect(TokenTypes::semicolon);

        loop->initialiser = std::move(initialiser);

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

    juce::OwnedArray<Expression> pendingConditions;

    while (matchesAny(TokenTypes::case_, TokenTypes::default_))
    {
        const bool isNotDefault = currentType == TokenTypes::case_;
        auto c = std::make_unique<CaseStatement>(location, isNotDefault);
        advance();

        if (isNotDefault)
            c->conditions.add(readExpression().release());

        expect(TokenTypes::colon);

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

    auto pos = location;
    auto r = std::make_unique<ReturnStatement>(pos, readExpression());
    accept(TokenTypes::semicolon);
    return r;
}

ScriptRoot::StatementPtr ScriptParser::readFunctionStatement()
{
    auto name = parser_detail::toIdentifier(currentValue.toString());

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

    const int numParameters = juce::jlimit(0, (int)Callback::MaxParameters, callback->getNumArgs());

    for (int i = 0; i < numParameters; ++i)
    {
        if (currentType != TokenTypes::identifier)
            throwUnexpected(tokenName(TokenTypes::identifier));

        callback->parameters[i] = parser_detail::toIdentifier(currentValue.toString());
        callback->parameterValues[i] = juce::var::undefined();
        advance();

        if (i != numParameters - 1)
            expect(TokenTypes::comma);
    }

    expect(TokenTypes::closeParen);

    currentCallback = callback->getName();
    auto body = readBlock();
    currentCallback = {};

    callback->attachBody(std::move(body));
    return std::make_unique<Statement>(location);
}

//==============================================================================
// Declarations

juce::Identifier ScriptParser::parseIdentifier()
{
    if (currentType != TokenTypes::identifier)
        throwUnexpected(tokenName(TokenTypes::identifier));

    auto id = parser_detail::toIdentifier(currentValue.toString());
    advance();
    return id;
}

ScriptRoot::ExpPtr ScriptParser::readInitialiser()
{
    if (accept(TokenTypes::assign))
        return readExpression();

    return std::make_unique<Expression>(location);
}

ScriptRoot::StatementPtr ScriptParser::withFollowingVars(StatementPtr declaration)
{
    auto block = std::make_unique<BlockStatement>(location);
    block->statements.add(declaration.release());
    block->statements.add(readVar().release());
    return block;
}

ScriptRoot::StatementPtr ScriptParser::readVar()
{
    if (currentInlineFunction != nullptr)
        throwError("Can't declare var statement in inline function");

    auto s = std::make_unique<VarStatement>(location);
    s->name = parseIdentifier();
    rootData->checkStorageClash(RunaSpecialData::RootScope, s->name, location);
    s->initialiser = readInitialiser();

    if (accept(TokenTypes::comma))
        return withFollowingVars(std::move(s));

    expect(TokenTypes::semicolon);
    return s;
}

ScriptRoot::StatementPtr ScriptParser::readConstVar(JavascriptNamespace& ns)
{
    accept(TokenTypes::var);

    if (currentFunctionObject != nullptr || currentInlineFunction != nullptr || enclosingInlineFunction != nullptr)
        throwError("Can't declare const var statement inside function body");

    auto s = std::make_unique<ConstVarStatement>(location, &ns);
    s->name = parseIdentifier();
    rootData->checkStorageClash(RunaSpecialData::ConstVariables, s->name, location);
    s->initialiser = readInitialiser();

    ns.constObjects.set(s->name, "uninitialised");
    ns.comments.set(s->name, lastComment);
    lastComment = {};

    if (accept(TokenTypes::comma))
        return withFollowingVars(std::move(s));

    return s;
}

ScriptRoot::StatementPtr ScriptParser::readRegisterVar(JavascriptNamespace& ns)
{
    auto s = std::make_unique<RegisterVarStatement>(location, &ns);

    if (accept(TokenTypes::colon))
        parseIdentifier();

    s->name = parseIdentifier();
    rootData->checkStorageClash(RunaSpecialData::Register, s->name, location);
    s->initialiser = readInitialiser();

    if (accept(TokenTypes::comma))
        return withFollowingVars(std::move(s));

    expect(TokenTypes::semicolon);
    return s;
}

ScriptRoot::StatementPtr ScriptParser::readGlobalVar()
{
    auto s = std::make_unique<GlobalVarStatement>(location);
    s->name = parseIdentifier();

    // The name exists for other scripts and later code already while parsing.
    if (rootData->globals != nullptr && !rootData->globals->hasProperty(s->name))
        rootData->globals->setProperty(s->name, juce::var::undefined());

    s->initialiser = readInitialiser();

    if (accept(TokenTypes::comma))
        return withFollowingVars(std::move(s));

    expect(TokenTypes::semicolon);
    return s;
}

ScriptRoot::StatementPtr ScriptParser::readLocalVar()
{
    if (currentInlineFunction != nullptr)
    {
        auto s = std::make_unique<LocalVarStatement>(location, currentInlineFunction);
        s->name = parseIdentifier();
        currentInlineFunction->addLocalName(s->name);
        s->initialiser = readInitialiser();

        if (accept(TokenTypes::comma))
            return withFollowingVars(std::move(s));

        expect(TokenTypes::semicolon);
        return s;
    }

    if (auto* callback = currentCallback.isValid() ? rootData->findCallback(currentCallback) : nullptr)
    {
        auto s = std::make_unique<CallbackLocalStatement>(location, callback);
        s->name = parseIdentifier();
        callback->localProperties.set(s->name, {});
        s->initialiser = readInitialiser();

        if (accept(TokenTypes::comma))
            return withFollowingVars(std::move(s));

        expect(TokenTypes::semicolon);
        return s;
    }

    throwError("Cannot define local variables outside of inline functions or callbacks.");
}

ScriptRoot::StatementPtr ScriptParser::readInlineFunction(JavascriptNamespace& ns)
{
    if (currentInlineFunction != nullptr)
        throwError("No nested inline functions allowed.");

    expect(TokenTypes::function);

    if (accept(TokenTypes::colon))
        parseIdentifier();

    auto name = parseIdentifier();
    expect(TokenTypes::openParen);

    while (!matchesAny(TokenTypes::closeParen, TokenTypes::eof))
        advance();

    expect(TokenTypes::closeParen);

    auto* f = ns.findInlineFunction(name);

    if (f == nullptr)
        throwError("Error at inline function parsing");

    currentInlineFunction = f;
    f->commentDoc = lastComment;
    lastComment = {};
    f->body = readBlock();
    currentInlineFunction = nullptr;

    accept(TokenTypes::semicolon);
    return std::make_unique<Statement>(location);
}

ScriptRoot::StatementPtr ScriptParser::readNamespace()
{
    auto name = parseIdentifier();

    if (parser_detail::isIllegalNamespaceId(name))
        throwError("Illegal namespace ID");

    auto* ns = rootData->findNamespace(name);

    if (ns == nullptr)
        throwError("Error at parsing namespace");

    currentNamespace = ns;
    auto block = readBlock();
    currentNamespace = rootData;
    return block;
}

ScriptRoot::StatementPtr ScriptParser::readInclude()
{
    auto referenceName = registerInclude();

    auto finishStatement = [this]()
    {
        expect(TokenTypes::literal);
        expect(TokenTypes::closeParen);
        expect(TokenTypes::semicolon);
    };

    // A file that is being parsed already (an include cycle) counts as included.
    if (referenceName.isEmpty() || includeChain->contains(referenceName))
    {
        finishStatement();
        return std::make_unique<Statement>(location);
    }

    juce::String ignored;
    auto text = loadIncludeText(referenceName, ignored, true);

    ScriptParser includeParser(text, referenceName, preprocessor);
    includeParser.rootData = rootData;
    includeParser.mainController = mainController;
    includeParser.currentNamespace = rootData;
    includeParser.preParsedIncludes = preParsedIncludes;
    includeParser.includeChain = includeChain;

    std::unique_ptr<BlockStatement> block;
    includeChain->add(referenceName);

    try
    {
        block = includeParser.readStatementList();
        includeParser.expect(TokenTypes::eof);
    }
    catch (const Error& e)
    {
        includeChain->removeString(referenceName);

        if (auto* record = rootData->includedFiles.getLast())
            record->r = juce::Result::fail(e.errorMessage);

        throw;
    }

    includeChain->removeString(referenceName);
    finishStatement();
    return block;
}

juce::String ScriptParser::registerInclude()
{
    if (currentNamespace != rootData)
        throwError("Including files inside namespaces is not supported");

    expect(TokenTypes::openParen);

    juce::String referenceName;
    auto text = loadIncludeText(currentValue.toString(), referenceName, false);

    if (text.isEmpty())
        return {};

    auto* record = new RunaSpecialData::ExternalFileRecord();

    if (const auto f = Platform::getAbsoluteFile(referenceName); f != juce::File())
    {
        record->f = f;
        record->scriptName = record->f.getFullPathName();
    }
    else
        record->scriptName = referenceName;

    record->r = juce::Result::ok();
    record->kind = 1;
    rootData->includedFiles.add(record);
    return referenceName;
}

juce::String ScriptParser::loadIncludeText(const juce::String& name, juce::String& referenceName, bool allowDuplicates)
{
    referenceName = name.removeCharacters("\"'");

    if (referenceName.contains("{DEVICE}"))
        referenceName = referenceName.replace("{DEVICE}", MainController::getDeviceTypeName(-1));

    if (const auto f = Platform::getAbsoluteFile(referenceName); f != juce::File())
    {
        if (!allowDuplicates)
            for (auto* record : rootData->includedFiles)
                if (record->f == f)
                    return {};

        return f.existsAsFile() ? f.loadFileAsString() : juce::String();
    }

    if (!allowDuplicates)
        for (auto* record : rootData->includedFiles)
            if (record->scriptName == referenceName)
                return {};

    return mainController != nullptr ? mainController->getEmbeddedScriptContent(referenceName) : juce::String();
}

void ScriptParser::readRegisterVar(JavascriptNamespace& ns, Tokenizer& t)
{
    if (t.accept(TokenTypes::colon))
        t.expect(TokenTypes::identifier);

    auto name = parser_detail::toIdentifier(t.currentValue.toString());

    ns.registers.add(name, juce::var::undefined());

    ns.registerLocations.add({t.location.externalFile, t.location.getCharIndex()});

    if (name.isValid())
        ns.comments.set(name, t.lastComment);

    t.lastComment = {};

    if (ns.registers.countUsed() != ns.registerLocations.size())
    {
        auto prefix = ns.id.isValid() ? ns.id.toString() + "." : juce::String();
        t.throwError(prefix + name.toString() + ": error at definition");
    }
}

void ScriptParser::readInlineFunction(JavascriptNamespace& ns, Tokenizer& t)
{
    DebugLocation functionLocation{t.location.externalFile, t.location.getCharIndex()};

    t.expect(TokenTypes::function);

    if (t.accept(TokenTypes::colon))
        t.expect(TokenTypes::identifier);

    auto name = parser_detail::toIdentifier(t.currentValue.toString());
    t.expect(TokenTypes::identifier);
    t.expect(TokenTypes::openParen);

    juce::Array<InlineFunction::Object::Parameter> parameters;

    while (t.currentType != TokenTypes::closeParen)
    {
        auto parameterName = parser_detail::toIdentifier(t.currentValue.toString());
        t.expect(TokenTypes::identifier);

        if (t.accept(TokenTypes::colon))
            t.expect(TokenTypes::identifier);

        parameters.add({0, parameterName});

        if (t.currentType != TokenTypes::closeParen)
            t.expect(TokenTypes::comma);
    }

    t.expect(TokenTypes::closeParen);

    auto* f = new InlineFunction::Object(name, parameters);
    f->location = functionLocation;
    ns.inlineFunctions.add(f);

    t.accept(TokenTypes::semicolon);
}

void ScriptParser::preParse(const juce::String& text, const juce::String& fileName)
{
    if (text.isEmpty())
        return;

    using T = TokenTypes;

    Tokenizer t(text, fileName);
    JavascriptNamespace* ns = rootData;
    int depth = 0;

    while (t.currentType != T::eof)
    {
        const auto type = t.currentType;

        if (type == T::namespace_)
        {
            if (ns != rootData)
                t.throwError("Nesting of namespaces is not allowed");

            t.advance();
            auto name = t.currentValue.toString();
            auto id = parser_detail::toIdentifier(name);

            if (rootData->findNamespace(id) != nullptr)
                t.throwError("Duplicate namespace " + name);

            auto* newNamespace = new JavascriptNamespace(id);
            newNamespace->location = {fileName, t.location.getCharIndex()};
            rootData->namespaces.add(newNamespace);
            ns = newNamespace;
        }
        else if (type == T::extern_)
        {
            do
            {
                if (t.currentType == T::openBrace)
                    ++depth;
                else if (t.currentType == T::closeBrace)
                    --depth;

                t.advance();
            } while (t.currentType != T::eof && !(t.currentType == T::closeBrace && depth == 1));
        }
        else if (type == T::include_)
        {
            t.advance();
            t.expect(T::openParen);

            juce::String referenceName;
            auto includedText = loadIncludeText(t.currentValue.toString(), referenceName, false);

            // A file included twice is declared once.
            if (includedText.isNotEmpty() && !preParsedIncludes->contains(referenceName))
            {
                preParsedIncludes->add(referenceName);
                preParse(includedText, referenceName);
            }
        }
        else if (type == T::openBrace)
        {
            t.advance();
            ++depth;
        }
        else if (type == T::closeBrace)
        {
            t.advance();

            if (depth == 1 && ns != rootData)
                ns = rootData;

            --depth;
        }
        else if (type == T::inline_)
        {
            t.advance();
            readInlineFunction(*ns, t);
        }
        else if (type == T::reg)
        {
            t.advance();
            readRegisterVar(*ns, t);
        }
        else if (type == T::const_)
        {
            t.advance();
            t.accept(T::var);

            auto id = parser_detail::toIdentifier(t.currentValue.toString());

            if (ns == rootData && depth != 0)
                t.throwError("const var declaration must be on global level");

            if (id.isNull())
                t.throwError("Expected identifier for const var declaration");

            if (ns->constObjects.contains(id))
                t.throwError("Duplicate const var declaration.");

            ns->constObjects.set(id, "undeclared");
            ns->constLocations.add({fileName, t.location.getCharIndex()});
        }
        else
            t.advance();
    }

    if (ns != rootData)
        t.throwError("Parsing error (open namespace)");
}

//==============================================================================
// Scoped statements

ScriptRoot::StatementPtr ScriptParser::readScopedStatement()
{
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

        while (!matchesAny(TokenTypes::closeParen, TokenTypes::eof))
        {
            dumper->expressions.add(readExpression().release());
            accept(TokenTypes::comma);
        }

        advance();

        if (!keep)
            s = std::make_unique<ScopedNoop>(pos);
        else if (dumper->expressions.isEmpty())
            throwError("expected expressions");
        else
            s = std::move(dumper);
    }
    else
        throwError("unknown scope statement type " + name);

    s->condition = std::move(condition);
    return s;
}

//==============================================================================
// Expressions

ScriptRoot::ExpPtr ScriptParser::makeLiteral(const juce::var& value) const
{
    return std::make_unique<LiteralValue>(location, value);
}

ScriptRoot::ExpPtr ScriptParser::readExpression()
{
    checkStack();
    // The name of the first token (the value of the last identifier or
    // literal read), looked at only after "in" and for the console.
    const auto firstValue = currentValue;

    auto firstName = [&firstValue]()
    {
        auto text = firstValue.toString();
        return juce::Identifier::isValidIdentifier(text) ? juce::Identifier(text) : juce::Identifier();
    };

    auto lhs = readLogicOperator();
    auto pos = location;

    if (accept(TokenTypes::in))
    {
        auto collection = readExpression();
        iteratorNames.add({nullptr, firstName()});
        return collection;
    }

    if (accept(TokenTypes::arrow))
        return readArrowFunction(std::move(lhs));

    if (accept(TokenTypes::question))
    {
        auto e = std::make_unique<ConditionalOp>(pos);
        e->condition = std::move(lhs);
        e->trueBranch = readExpression();
        expect(TokenTypes::colon);
        e->falseBranch = readExpression();
        return e;
    }

    if (accept(TokenTypes::assign))
        return std::make_unique<Assignment>(pos, std::move(lhs), readExpression());

    auto selfAssign = [&](auto* typeTag) -> ExpPtr
    {
        using OpType = std::remove_pointer_t<decltype(typeTag)>;
        auto rhs = readExpression();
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
    template <typename Operand>
    static ScriptRoot::ExpPtr
    read(ScriptParser& p, Operand readOperand, std::initializer_list<std::pair<ScriptParser::TokenType, int>> operators,
         ScriptRoot::ExpPtr (*make)(int, const ScriptRoot::SourcePosition&, ScriptRoot::ExpPtr, ScriptRoot::ExpPtr))
    {
        auto a = readOperand();

        for (;;)
        {
            int which = -1;

            for (auto& op : operators)
                if (p.currentType == op.first)
                    which = op.second;

            if (which < 0)
                return a;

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

    return OperatorLevel::read(
        *this, [this] { return readComparisonOperator(); },
        {{TokenTypes::logicalAnd, 0},
         {TokenTypes::logicalOr, 1},
         {TokenTypes::bitwiseAnd, 2},
         {TokenTypes::bitwiseOr, 3},
         {TokenTypes::bitwiseXor, 4}},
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

    return OperatorLevel::read(
        *this, [this] { return readShiftOperator(); },
        {{TokenTypes::equals, 0},
         {TokenTypes::notEquals, 1},
         {TokenTypes::typeEquals, 2},
         {TokenTypes::typeNotEquals, 3},
         {TokenTypes::lessThan, 4},
         {TokenTypes::lessThanOrEqual, 5},
         {TokenTypes::greaterThan, 6},
         {TokenTypes::greaterThanOrEqual, 7}},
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

    auto a = readAdditionOperator();

    // Everything after a shift operator is its right operand.
    for (;;)
    {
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

    return OperatorLevel::read(
        *this, [this] { return readMultiplyOperator(); }, {{TokenTypes::plus, 0}, {TokenTypes::minus, 1}},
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

    return OperatorLevel::read(
        *this, [this] { return readUnary(); },
        {{TokenTypes::times, 0}, {TokenTypes::divide, 1}, {TokenTypes::modulo, 2}},
        [](int op, const SourcePosition& pos, ExpPtr a, ExpPtr b) -> ExpPtr
        {
            if (op == 0)
                return makeOperator<MultiplyOp>(pos, std::move(a), std::move(b));
            if (op == 1)
                return makeOperator<DivideOp>(pos, std::move(a), std::move(b));

            return makeOperator<ModuloOp>(pos, std::move(a), std::move(b));
        });
}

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
    checkStack();
    auto pos = location;

    if (accept(TokenTypes::minus))
    {
        auto zero = makeLiteral(0);
        return std::make_unique<SubtractionOp>(pos, std::move(zero), readUnary());
    }

    if (accept(TokenTypes::logicalNot))
    {
        auto zero = makeLiteral(0);
        return std::make_unique<EqualsOp>(pos, std::move(zero), readUnary());
    }

    if (accept(TokenTypes::plusplus))
        return readPreIncrement(true);

    if (accept(TokenTypes::minusminus))
        return readPreIncrement(false);

    if (accept(TokenTypes::typeof_))
    {
        auto call = std::make_unique<FunctionCall>(pos);
        call->object = std::make_unique<UnqualifiedName>(pos, juce::Identifier("typeof"), true);
        call->arguments.add(readUnary().release());
        return call;
    }

    return readFactor(nullptr);
}

ScriptRoot::ExpPtr ScriptParser::readFactor(JavascriptNamespace* ns)
{
    using T = TokenTypes;

    if (currentType == T::identifier)
        return readName(ns);

    if (accept(T::openParen))
    {
        auto pos = location;
        auto first = readExpression();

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

        advance();
        return readSuffixes(std::move(first));
    }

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
        auto v = makeLiteral(currentValue);
        advance();
        return readSuffixes(std::move(v));
    }

    if (currentType == T::openBrace)
        return readSuffixes(readObjectDeclaration());

    if (currentType == T::openBracket)
        return readSuffixes(readArrayDeclaration());

    if (accept(T::function))
    {
        auto pos = location;
        juce::Identifier name;
        juce::OwnedArray<Expression> captures;
        auto functionValue = readFunctionDefinition(name, captures);

        if (name.isValid())
            throwError("Inline functions definitions cannot have a name");

        if (captures.isEmpty())
            return std::make_unique<LiteralValue>(pos, functionValue);

        auto withCapture = std::make_unique<AnonymousFunctionWithCapture>(pos, functionValue);

        while (!captures.isEmpty())
            withCapture->capturedVariables.add(captures.removeAndReturn(0));

        return withCapture;
    }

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

    throwUnexpected("an expression");
}

ScriptRoot::ExpPtr ScriptParser::readObjectDeclaration()
{
    auto o = std::make_unique<ObjectDeclaration>(location);
    expect(TokenTypes::openBrace);

    while (currentType != TokenTypes::closeBrace)
    {
        auto name = parser_detail::toIdentifier(currentValue.toString());

        if (currentType == TokenTypes::literal && currentValue.isString())
            expect(TokenTypes::literal);
        else
            expect(TokenTypes::identifier);

        expect(TokenTypes::colon);
        o->names.add(name);
        o->initialisers.add(readExpression().release());

        if (currentType == TokenTypes::closeBrace)
            break;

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
    f.location = {location.getCallbackName(true), location.getCharIndex()};
    f.definingRoot = rootData;
    f.definingNamespace = currentNamespace;
}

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

    auto* previousFunction = currentFunctionObject;
    auto* previousEnclosing = enclosingInlineFunction;
    auto* previousInline = currentInlineFunction;

    // A function value inside an inline function (at any depth) may not reach
    // the inline function's parameters or locals unless it captured them.
    currentFunctionObject = &f;

    if (currentInlineFunction != nullptr)
        enclosingInlineFunction = currentInlineFunction;

    currentInlineFunction = nullptr;

    f.body = readBlock();

    currentFunctionObject = previousFunction;
    enclosingInlineFunction = previousEnclosing;
    currentInlineFunction = previousInline;
}

void ScriptParser::finishFunctionObject(FunctionObject& f, const juce::Identifier& name,
                                        juce::String::CharPointerType sourceStart)
{
    f.name = name;
    f.functionCode = juce::String(sourceStart, location.position);

    juce::StringArray names;

    for (auto& id : f.parameters)
        names.add(id.toString());

    f.signature = name.toString() + "(" + names.joinIntoString(", ") + ")";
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
    auto sourceStart = location.position;

    if (currentType == TokenTypes::identifier)
        functionName = parseIdentifier();

    auto* f = new FunctionObject();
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

    if (auto* list = dynamic_cast<ExpressionList*>(parameterExpression.get()))
        for (auto* e : list->expressions)
            if (auto* name = dynamic_cast<UnqualifiedName*>(e))
                f->parameters.add(name->name);

    if (auto* name = dynamic_cast<UnqualifiedName*>(parameterExpression.get()))
        f->parameters.add(name->name);

    if (accept(TokenTypes::openBrace))
    {
        f->body = readStatementList();
        expect(TokenTypes::closeBrace);
    }
    else
    {
        auto bodyPos = location;
        f->body = std::make_unique<ReturnStatement>(bodyPos, readExpression());
    }

    auto target = std::make_unique<UnqualifiedName>(pos, juce::Identifier("unusedArrow"), true);
    return std::make_unique<Assignment>(pos, std::move(target), std::make_unique<LiteralValue>(pos, functionValue));
}

//==============================================================================
// Names

ScriptRoot::JavascriptNamespace* ScriptParser::findStorageNamespace(int kind, JavascriptNamespace* ns,
                                                                    const juce::Identifier& name) const
{
    auto holds = [&](JavascriptNamespace* n)
    {
        switch (kind)
        {
        case 0:
            return n->registers.indexOf(name) != -1;
        case 1:
            return n->constObjects.contains(name);
        default:
            return n->findInlineFunction(name) != nullptr;
        }
    };

    if (ns != nullptr && holds(ns))
        return ns;

    if (holds(rootData))
        return rootData;

    return nullptr;
}

ScriptRoot::ExpPtr ScriptParser::readName(JavascriptNamespace* ns)
{
    auto id = parser_detail::toIdentifier(currentValue.toString());
    auto* w = ns != nullptr ? ns : (currentNamespace != rootData ? currentNamespace : nullptr);

    // Inside its own block a namespace's name may prefix its members.
    if (ns == nullptr && currentNamespace != rootData && id == currentNamespace->id)
    {
        expect(TokenTypes::identifier);
        expect(TokenTypes::dot);
        id = parser_detail::toIdentifier(currentValue.toString());
    }

    auto pos = location;

    // Loop variables of the collection loops being read.
    for (auto& entry : iteratorNames)
    {
        if (entry.name == id)
        {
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
        expect(TokenTypes::identifier);
        expect(TokenTypes::dot);
        return readFactor(named);
    }

    if (currentFunctionObject != nullptr && currentFunctionObject->capturedLocals.contains(id))
    {
        expect(TokenTypes::identifier);
        return readSuffixes(std::make_unique<UnqualifiedName>(pos, id, false));
    }

    if (auto* holder = findStorageNamespace(2, w, id))
        return readSuffixes(readInlineFunctionCall(*holder->findInlineFunction(id)));

    if (auto* holder = findStorageNamespace(1, w, id))
    {
        auto index = holder->constObjects.indexOf(id);
        expect(TokenTypes::identifier);
        return readSuffixes(std::make_unique<ConstReference>(pos, holder, index));
    }

    if (auto* holder = findStorageNamespace(0, w, id))
    {
        auto index = holder->registers.indexOf(id);
        expect(TokenTypes::identifier);
        return readSuffixes(std::make_unique<RegisterName>(pos, holder, index));
    }

    if (id.isValid() && rootData->findApiClassIndex(id) != -1)
        return readSuffixes(readApiExpression());

    if (rootData->globals != nullptr && id.isValid() && rootData->globals->hasProperty(id))
    {
        expect(TokenTypes::identifier);
        return readSuffixes(std::make_unique<GlobalReference>(pos, rootData->globals.get(), id));
    }

    if (auto* callback = currentCallback.isValid() ? rootData->findCallback(currentCallback) : nullptr)
    {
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

    expect(TokenTypes::identifier);
    return readSuffixes(std::make_unique<UnqualifiedName>(pos, id, false));
}

ScriptRoot::ExpPtr ScriptParser::readApiExpression()
{
    auto pos = location;
    auto classId = parseIdentifier();
    auto apiClass = rootData->apiClasses[rootData->findApiClassIndex(classId)];
    expect(TokenTypes::dot);

    auto member = parseIdentifier();

    if (apiClass == nullptr)
        throwError("Function / constant not found: " + classId.toString() + "." + member.toString());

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

    if (!apiClass.findFunction(functionName, functionIndex, numArgs))
        throwError("Function / constant not found: " + fullName);

    auto call = std::make_unique<ApiCall>(pos, &apiClass, numArgs, functionIndex);
    call->functionName = functionName;
    expect(TokenTypes::openParen);

    int numArgumentsRead = 0;

    while (currentType != TokenTypes::closeParen)
    {
        if (numArgumentsRead >= numArgs)
            throwError("Too many arguments in API call " + fullName + "(). Expected: " + juce::String(numArgs));

        call->argumentList[numArgumentsRead++] = readExpression();

        if (currentType == TokenTypes::closeParen)
            break;

        expect(TokenTypes::comma);
    }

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

    const int numArguments = call->parameterExpressions.size();

    if (numArguments != f.getNumParameters())
        throwError("Inline function call " + f.name.toString() + ": parameter amount mismatch: " +
                   juce::String(numArguments) + " (Expected: " + juce::String(f.getNumParameters()) + ")");

    expect(TokenTypes::closeParen);
    return call;
}

//==============================================================================
// Text utilities

juce::String ScriptParser::uglify(const juce::String& code)
{
    using T = TokenTypes;

    Tokenizer t(code, {});
    juce::MemoryOutputStream out;
    int numTokens = 0;
    juce::juce_wchar last = 0;

    auto isWordCharacter = [](juce::juce_wchar c)
    { return c == '_' || c >= 128 || juce::CharacterFunctions::isLetterOrDigit(c); };

    auto append = [&](const juce::String& text)
    {
        if (text.isEmpty())
            return;

        auto first = text[0];

        // Keep two tokens apart where writing them together reads differently:
        // two words, "+" "+", "-" "-", "/" before "/" or "*", a number before
        // "." and "." before a number.
        const bool needsBlank =
            (isWordCharacter(last) && isWordCharacter(first)) || ((last == '+' || last == '-') && first == last) ||
            (last == '/' && (first == '/' || first == '*')) || (last >= '0' && last <= '9' && first == '.') ||
            (last == '.' && first >= '0' && first <= '9');

        if (needsBlank)
            out << ' ';

        out << text;
        last = text.getLastCharacter();
    };

    auto blank = [&]()
    {
        out << ' ';
        last = ' ';
    };

    while (t.currentType != T::eof)
    {
        const auto type = t.currentType;

        if (type == T::in)
            blank();

        if (type == T::identifier)
            append(t.currentValue.toString());
        else if (type == T::literal)
        {
            const auto& v = t.currentValue;

            if (v.isString())
            {
                // Escaped byte by byte: a text may hold broken UTF-8, which
                // the text operations would not step through reliably.
                const auto text = v.toString();
                juce::MemoryOutputStream literal;
                literal << '"';

                for (auto* c = text.toRawUTF8(); *c != 0; ++c)
                {
                    if (*c == '"' || *c == '\\')
                        literal << '\\' << *c;
                    else if (*c == '\n')
                        literal << "\\n";
                    else
                        literal.writeByte(*c);
                }

                literal << '"';
                append(literal.toUTF8());
            }
            else if (v.isDouble() && !std::isfinite((double)v))
                append(std::isnan((double)v) ? "0" : "1e999");
            else
                append(v.toString());
        }
        else
            append(type);

        for (auto spaced : {T::namespace_, T::function, T::const_, T::extern_, T::case_, T::local, T::var, T::in,
                            T::inline_, T::return_, T::typeof_, T::reg, T::new_, T::else_, T::global})
        {
            if (type == spaced)
            {
                blank();
                break;
            }
        }

        if (++numTokens % 256 == 0)
        {
            out << '\n';
            last = '\n';
        }

        t.advance();
    }

    return out.toUTF8();
}

juce::String ScriptParser::removeUnreferencedNamespaces(const juce::String& code, int& numRemoved)
{
    using T = TokenTypes;

    const auto text = withValidUTF8(code);
    juce::StringArray blocks, names;

    {
        Tokenizer t(text, {});

        while (t.currentType != T::eof)
        {
            if (t.currentType != T::namespace_)
            {
                t.advance();
                continue;
            }

            auto start = t.location.position;
            t.advance();
            names.add(t.currentValue.toString());
            t.expect(T::identifier);
            t.expect(T::openBrace);

            for (int depth = 1; depth > 0 && t.currentType != T::eof;)
            {
                if (t.currentType == T::openBrace)
                    ++depth;
                else if (t.currentType == T::closeBrace)
                    --depth;

                t.advance();
            }

            t.accept(T::semicolon);
            blocks.add(juce::String(start, t.location.position));
        }
    }

    auto result = text;

    for (int i = blocks.size(); --i >= 0;)
    {
        const auto& block = blocks[i];
        const auto& name = names[i];
        const int blockStart = result.indexOf(block);

        if (blockStart < 0)
            continue;

        Tokenizer rest(result.substring(blockStart + block.length()), {});
        bool referenced = false;

        while (rest.currentType != T::eof && !referenced)
        {
            referenced = rest.currentType == T::identifier && rest.currentValue.toString() == name;
            rest.advance();
        }

        if (!referenced)
        {
            result = result.replaceSection(blockStart, block.length(), {});
            ++numRemoved;
        }
    }

    return result;
}

} // namespace runa
