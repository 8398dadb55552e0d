/*
 * Turns declarations, namespaces and includes into nodes, in two passes that share the root's
 * special data. The pre-parse pass runs first over a bare tokenizer and declares namespaces,
 * constants, registers and inline functions, so code can refer to names that are written further
 * down. The statement readers then go through the same text, look those entries up and attach
 * initialisers, comments and bodies. An include is read by a nested parser that works on the same
 * root data and shares the list of open includes. currentNamespace and currentInlineFunction tell
 * the readers where they are, so they must be set before a block is read and reset after it.
 */
#include "scripting/parser/Parser.h"

#include "core/platform/Platform.h"
#include "frontend/MainController.h"
#include "scripting/parser/ParserHelpers.h"

#include "scripting/interpreter/BlockStatement.h"
#include "scripting/interpreter/Callback.h"
#include "scripting/interpreter/FunctionCall.h"
#include "scripting/interpreter/JavascriptNamespace.h"
#include "scripting/interpreter/VarGraph.h"

namespace runa
{

namespace parser_detail
{

// Names no namespace block may take.
bool isIllegalNamespaceId(const juce::Identifier& id)
{
    // The comparison is exact, including case: "Console" is refused, "console" is not.
    for (auto name : {"Settings", "Engine", "Message", "Server", "FileSystem", "Synth", "Sampler", "Console"})
        if (id.toString() == name)
            return true;

    return false;
}

} // namespace parser_detail
//==============================================================================
// Declarations

juce::Identifier ScriptParser::parseIdentifier()
{
    if (currentType != TokenTypes::identifier)
        throwUnexpected(tokenName(TokenTypes::identifier));

    // The name is taken before advance(), which replaces the current token.
    auto id = currentName();
    advance();
    return id;
}

// Without "=" the result is a plain Expression node rather than null, so a declaration has an
// initialiser node either way.
ScriptRoot::ExpPtr ScriptParser::readInitialiser()
{
    if (accept(TokenTypes::assign))
        return readExpression();

    return std::make_unique<Expression>(location);
}

ScriptRoot::StatementPtr ScriptParser::withFollowingVars(StatementPtr declaration)
{
    // One block for the whole list, read in a loop: a statement of any
    // number of names nests nothing.
    auto block = std::make_unique<BlockStatement>(location);
    block->statements.add(declaration.release());

    // For "var a = 1, b = 2, c;" the caller has read a and its comma. The first round reads b and
    // sees a comma, the second reads c, takes the ";" and ends the loop.
    for (bool more = true; more;)
        block->statements.add(readVarDeclaration(more).release());

    return block;
}

ScriptRoot::StatementPtr ScriptParser::readVarDeclaration(bool& followedByComma)
{
    if (currentInlineFunction != nullptr)
        throwError("Can't declare var statement in inline function");

    auto s = std::make_unique<VarStatement>(location);
    s->name = parseIdentifier();
    rootData->checkStorageClash(RunaSpecialData::RootScope, s->name, location);
    s->initialiser = readInitialiser();
    followedByComma = accept(TokenTypes::comma);

    if (!followedByComma)
        expect(TokenTypes::semicolon);

    return s;
}

ScriptRoot::StatementPtr ScriptParser::readVar()
{
    bool followedByComma = false;
    auto s = readVarDeclaration(followedByComma);

    if (followedByComma)
        return withFollowingVars(std::move(s));

    return s;
}

ScriptRoot::StatementPtr ScriptParser::readConstVar(JavascriptNamespace& ns)
{
    accept(TokenTypes::var);

    // Constants belong to a namespace and not to a call, so a function value or an inline function
    // body, even one further out, rules them out.
    if (currentFunctionObject != nullptr || currentInlineFunction != nullptr || enclosingInlineFunction != nullptr)
        throwError("Can't declare const var statement inside function body");

    auto s = std::make_unique<ConstVarStatement>(location, &ns);
    s->name = parseIdentifier();
    rootData->checkStorageClash(RunaSpecialData::ConstVariables, s->name, location);
    s->initialiser = readInitialiser();

    // The pre-parse pass stored "undeclared" under this name. The marker changes once the
    // initialiser has been read, so while its own initialiser is parsed the constant still holds
    // "undeclared".
    ns.constantIndex.assign(ns.constObjects, s->name, "uninitialised");
    ns.commentIndex.assign(ns.comments, s->name, lastComment);
    // Cleared so that the next declaration does not inherit this comment.
    lastComment = {};

    if (accept(TokenTypes::comma))
        return withFollowingVars(std::move(s));

    return s;
}

ScriptRoot::StatementPtr ScriptParser::readRegisterVar(JavascriptNamespace& ns)
{
    auto s = std::make_unique<RegisterVarStatement>(location, &ns);

    // An optional type after the colon, as in "reg:type name", is checked to be an identifier and
    // then dropped.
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

// A value the global already has is left alone here; a missing one is created as undefined. The
// statement itself carries the initialiser.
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
    // An inline function takes precedence over a callback: locals inside it belong to the function
    // object, whatever callback is current.
    if (currentInlineFunction != nullptr)
    {
        auto s = std::make_unique<LocalVarStatement>(location, currentInlineFunction);
        s->name = parseIdentifier();
        // Registered before the initialiser is read, so the name is already known as a local there
        // and in the rest of the body.
        currentInlineFunction->addLocalName(s->name);
        s->initialiser = readInitialiser();

        if (accept(TokenTypes::comma))
            return withFollowingVars(std::move(s));

        expect(TokenTypes::semicolon);
        return s;
    }

    // An invalid callback name is not looked up; it leads to the error below, as does a name the
    // root data does not know.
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

// Second reading of an inline function. The function object with its parameters comes from the
// pre-parse pass; this one fills in its comment and body.
ScriptRoot::StatementPtr ScriptParser::readInlineFunction(JavascriptNamespace& ns)
{
    if (currentInlineFunction != nullptr)
        throwError("No nested inline functions allowed.");

    expect(TokenTypes::function);

    if (accept(TokenTypes::colon))
        parseIdentifier();

    auto name = parseIdentifier();
    expect(TokenTypes::openParen);

    // The parameters were recorded in the pre-parse pass, so they are skipped here. Stopping at
    // the end of the text as well keeps an unclosed list from looping forever; the expect below
    // then raises the error.
    while (!matchesAny(TokenTypes::closeParen, TokenTypes::eof))
        advance();

    expect(TokenTypes::closeParen);

    auto* f = ns.findInlineFunction(name);

    if (f == nullptr)
        throwError("Error at inline function parsing");

    // Set while the body is read: it lets readLocalVar add names to this function and makes var,
    // const and nested inline declarations raise their errors.
    currentInlineFunction = f;
    // Taken before the body is read, since declarations inside the body use lastComment too.
    f->commentDoc = lastComment;
    lastComment = {};
    f->body = readBlock();
    currentInlineFunction = nullptr;

    accept(TokenTypes::semicolon);
    // The body lives in the function object, so an empty statement takes the place of the
    // definition in the tree.
    return std::make_unique<Statement>(location);
}

ScriptRoot::StatementPtr ScriptParser::readNamespace()
{
    auto name = parseIdentifier();

    if (parser_detail::isIllegalNamespaceId(name))
        throwError("Illegal namespace ID");

    // The namespace must exist from the pre-parse pass; a text that skipped that pass ends in the
    // error below.
    auto* ns = rootData->findNamespace(name);

    if (ns == nullptr)
        throwError("Error at parsing namespace");

    currentNamespace = ns;
    auto block = readBlock();
    // Going back to the root rather than to a saved namespace is enough, because the pre-parse
    // pass refuses nested namespaces.
    currentNamespace = rootData;
    return block;
}

// Reads the included text with a parser of its own and returns its statements as one block. The
// file name literal stays the current token until finishStatement consumes it, on the empty path
// as well as after a successful parse.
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
    // Duplicates must be allowed here: registerInclude has just recorded this file, so a strict
    // lookup would return an empty text.
    auto text = loadIncludeText(referenceName, ignored, true);

    ScriptParser includeParser(text, referenceName, preprocessor);
    includeParser.rootData = rootData;
    includeParser.mainController = mainController;
    // The nested parser starts at root level and needs no pre-parse of its own, because the outer
    // pass already went through the includes.
    includeParser.currentNamespace = rootData;
    includeParser.preParsedIncludes = preParsedIncludes;
    includeParser.includeChain = includeChain;

    std::unique_ptr<BlockStatement> block;
    includeChain->add(referenceName);

    try
    {
        block = includeParser.readStatementList();
        // The included text must be used up completely; a leftover token is an error in that file.
        includeParser.expect(TokenTypes::eof);
    }
    catch (const Error& e)
    {
        // The chain is shared with the outer parsers, so the name has to come off on the error
        // path too.
        includeChain->removeString(referenceName);

        if (auto* record = rootData->includedFiles.getLast())
            record->r = juce::Result::fail(e.errorMessage);

        throw;
    }

    includeChain->removeString(referenceName);
    finishStatement();
    return block;
}

// The record is added before the included text is parsed. A further include of the same file, even
// from within itself, therefore finds the record and gets an empty name.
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

    // An empty File means the name has no path on disk. Such an include is recorded by its
    // reference name instead, which is what loadIncludeText compares for embedded scripts.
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

// Disk files are compared by File and embedded scripts by name. An empty result can mean a
// duplicate, a missing file, an empty text or no controller; callers cannot tell these apart.
juce::String ScriptParser::loadIncludeText(const juce::String& name, juce::String& referenceName, bool allowDuplicates)
{
    referenceName = name.removeCharacters("\"'");

    // Replaced before any lookup, so records and include lists hold the final name: with a device
    // type name of "X", "ui_{DEVICE}.js" becomes "ui_X.js".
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

    // The name is read but not consumed; the main loop of preParse steps over it and the
    // initialiser.
    auto name = t.currentName();

    ns.registers.add(name, juce::var::undefined());

    ns.registerLocations.add({t.location.externalFile, t.location.getCharIndex()});

    if (name.isValid())
        ns.commentIndex.assign(ns.comments, name, t.lastComment);

    t.lastComment = {};

    // Registers and their locations must grow in step. With 3 of each, an add that takes up no new
    // register leaves 3 against 4 locations, and the definition is refused with its qualified
    // name.
    if (ns.registers.countUsed() != ns.registerLocations.size())
    {
        auto prefix = ns.id.isValid() ? ns.id.toString() + "." : juce::String();
        t.throwError(prefix + name.toString() + ": error at definition");
    }
}

// Reads the signature and leaves the body to the main loop of preParse, which counts its braces.
void ScriptParser::readInlineFunction(JavascriptNamespace& ns, Tokenizer& t)
{
    DebugLocation functionLocation{t.location.externalFile, t.location.getCharIndex()};

    t.expect(TokenTypes::function);

    if (t.accept(TokenTypes::colon))
        t.expect(TokenTypes::identifier);

    auto name = t.currentName();
    t.expect(TokenTypes::identifier);
    t.expect(TokenTypes::openParen);

    juce::Array<InlineFunction::Object::Parameter> parameters;

    // "(a:int, b)" gives the two parameters a and b, the type being dropped. An unclosed list ends
    // in an error, because the end of the text is not an identifier.
    while (t.currentType != TokenTypes::closeParen)
    {
        auto parameterName = t.currentName();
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

// Walks the tokens once, tracking brace depth and the namespace that receives declarations; tokens
// of no interest are skipped. An included text gets its own tokenizer, depth and namespace,
// starting at the root.
void ScriptParser::preParse(const juce::String& text, const juce::String& fileName)
{
    if (text.isEmpty())
        return;

    using T = TokenTypes;

    Tokenizer t(text, fileName);
    t.makeNamesOnDemand();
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
            auto name = t.currentValueText();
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
            // Steps over the extern block without declaring anything from it. Starting at depth 0,
            // its "{" makes the depth 1, inner pairs go to 2 and back, and the loop stops on the
            // "}" met at depth 1, which the main loop then handles.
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
            auto includedText = loadIncludeText(t.currentValueText(), referenceName, false);

            // A file included twice is declared once.
            if (includedText.isNotEmpty() && !preParsedIncludes->contains(referenceName))
            {
                // Added before the recursive call, so an include cycle between files ends here
                // instead of recursing without limit.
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

            // Tested before the decrement: in "namespace A { { } }" the inner "}" is met at depth
            // 2 and keeps A, the outer one at depth 1 returns to the root.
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

            auto id = t.currentName();

            // At root level a constant may not sit inside braces. Within a namespace the depth is
            // at least 1 already, so this test does not apply there.
            if (ns == rootData && depth != 0)
                t.throwError("const var declaration must be on global level");

            if (id.isNull())
                t.throwError("Expected identifier for const var declaration");

            if (ns->findConstant(id) >= 0)
                t.throwError("Duplicate const var declaration.");

            // The constant and its location are appended together, which keeps the two lists in
            // the same order.
            VarGraph::append(ns->constObjects, id, "undeclared");
            ns->constLocations.add({fileName, t.location.getCharIndex()});
        }
        else
            t.advance();
    }

    // The namespace is reset at its closing brace, so one still set at the end of the text was
    // never closed.
    if (ns != rootData)
        t.throwError("Parsing error (open namespace)");
}

} // namespace runa
