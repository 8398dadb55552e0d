#pragma once

#include "scripting/parser/Tokenizer.h"

namespace runa
{

/** Reads RunaScript text into the node tree the interpreter runs.

    Names are resolved while parsing wherever the storage is known then
    (constants, registers, inline functions, API members, globals, loop
    variables, parameters and locals); everything else becomes a name looked
    up at run time. A syntax error is thrown as an Error at the current token
    and ends the whole parse: the partly built tree is released with the
    parse stack.

    The engine uses the static entry points; each makes one parser over one
    text, working on the root's special data.
*/
struct RunaJavascriptEngine::RootObject::Parser : public Tokenizer
{
    //==============================================================================
    // Entry points

    /** Parses a whole text into a statement list. With const declarations
        allowed and a text that is not empty, the pre-parse pass declares the
        text's namespaces, constants, registers and inline functions first.
        The text must end after its last statement. */
    static std::unique_ptr<BlockStatement> parseProgram(RootObject& root, const juce::String& code,
                                                        const juce::String& externalFile, bool allowConstDeclarations);

    /** Parses one expression (after the pre-parse pass, for a text that is
        not empty). A trailing ";" is allowed; nothing may follow it. */
    static ExpPtr parseExpression(RootObject& root, const juce::String& code);

    /** Reads the captures, parameters and body of a function value's source
        text again into a new function value: the copy of a function value.
        Names resolve in the namespace given (the root's without one). A
        source text that starts with a name raises the reader's error. */
    static juce::var parseFunctionCopy(RootObject& root, const juce::String& functionCode,
                                       JavascriptNamespace* ns = nullptr);

    //==============================================================================
    // Text utilities

    /** The script without comments and blanks, as compact as its tokens
        allow: a blank only where the keywords need one or where two tokens
        would otherwise read as one, a line feed after every 256th token.
        Throws an Error for text the tokenizer refuses. */
    static juce::String uglify(const juce::String& code);

    /** Removes every namespace block whose name no later identifier refers
        to, adding one to the counter per removed block. Throws an Error for
        text the tokenizer refuses or a namespace without name or block. */
    static juce::String removeUnreferencedNamespaces(const juce::String& code, int& numRemoved);

    //==============================================================================
    /** A parser over one text; the owner sets the root data and the current
        namespace before reading. */
    Parser(const juce::String& programText, const juce::String& externalFileText,
           RunaJavascriptPreprocessor* preprocessorToUse);

    /** The pre-parse pass over a text and, recursively, its includes. */
    void preParse(const juce::String& text, const juce::String& fileName);

    // Statements
    std::unique_ptr<BlockStatement> readStatementList();
    std::unique_ptr<BlockStatement> readBlock();
    StatementPtr readStatement();
    ExpPtr expectEndOfStatement(ExpPtr e);

    // Declarations, namespaces and includes
    StatementPtr readVar();
    StatementPtr readConstVar(JavascriptNamespace& ns);
    StatementPtr readRegisterVar(JavascriptNamespace& ns);
    StatementPtr readGlobalVar();
    StatementPtr readLocalVar();
    StatementPtr readInlineFunction(JavascriptNamespace& ns);
    StatementPtr readNamespace();
    StatementPtr readInclude();

    /** Declaring forms of the pre-parse pass: they read from the pre-parse
        tokenizer and build no node. */
    void readRegisterVar(JavascriptNamespace& ns, Tokenizer& preParseTokenizer);
    void readInlineFunction(JavascriptNamespace& ns, Tokenizer& preParseTokenizer);

    /** Records the include and gives its reference name; empty when the file
        is missing, empty or already included. */
    juce::String registerInclude();

    /** The text an include name stands for; empty for a file already included
        unless duplicates are allowed. */
    juce::String loadIncludeText(const juce::String& name, juce::String& referenceName, bool allowDuplicates);

    // Scoped statements
    StatementPtr readScopedStatement();

    // Expressions
    ExpPtr readExpression();
    ExpPtr readUnary();
    ExpPtr readFactor(JavascriptNamespace* ns);
    ExpPtr readSuffixes(ExpPtr e);

    /** A function value after "function"; the slot receives its name when
        one is written. */
    juce::var readFunctionDefinition(juce::Identifier& functionName);
    ExpPtr readArrowFunction(ExpPtr parameterExpression);

    // Names, API calls and inline-function calls

    /** The namespace holding a register (0), constant (1) or inline function
        (2) of the name: the given namespace first, then the root. */
    JavascriptNamespace* findStorageNamespace(int kind, JavascriptNamespace* ns, const juce::Identifier& name) const;
    ExpPtr readApiExpression();
    ExpPtr readApiCall(ApiClass& apiClass, const juce::Identifier& functionName);
    ExpPtr readInlineFunctionCall(InlineFunction::Object& f);

    //==============================================================================
    RunaJavascriptPreprocessor* preprocessor = nullptr;
    RunaSpecialData* rootData = nullptr;

    // where named includes are looked up; none without a controller
    MainController* mainController = nullptr;
    juce::Identifier currentCallback;
    FunctionObject* currentFunctionObject = nullptr;
    InlineFunction::Object* enclosingInlineFunction = nullptr;
    InlineFunction::Object* currentInlineFunction = nullptr;
    JavascriptNamespace* currentNamespace = nullptr;

    /** A loop variable of a collection loop being parsed; the loop is set
        once the loop's header is read. */
    struct IteratorName
    {
        LoopStatement* loop = nullptr;
        juce::Identifier name;
    };

    juce::Array<IteratorName> iteratorNames;

    /** Raises "Stack overflow" when the thread's stack runs low: nesting is
        bounded by the stack alone. */
    void checkStack();

private:
    juce::Identifier parseIdentifier();
    StatementPtr readIf();
    StatementPtr readWhileLoop();
    StatementPtr readDoWhileLoop();
    StatementPtr readForLoop();
    StatementPtr readSwitch();
    StatementPtr readReturn();
    StatementPtr readFunctionStatement();
    StatementPtr readCallbackDefinition();
    /** The declaration, then the var declarations after its comma, in one
        block. */
    StatementPtr withFollowingVars(StatementPtr declaration);

    /** One name of a var statement with its initialiser; tells whether a
        comma followed (read), else reads the closing ";". */
    StatementPtr readVarDeclaration(bool& followedByComma);
    ExpPtr readInitialiser();
    ExpPtr readPreIncrement(bool isIncrement);

    /** The rest of an expression after its left side: "in", an arrow, "?",
        an assignment or a compound one, or nothing. Kept apart from
        readExpression so each level of nesting costs less stack. */
    ExpPtr readExpressionTail(ExpPtr lhs, const juce::var& firstValue);

    /** A function value in an expression, after "function". */
    ExpPtr readFunctionExpression();

    ExpPtr readLogicOperator();
    ExpPtr readComparisonOperator();
    ExpPtr readShiftOperator();
    ExpPtr readShiftOperands(ExpPtr a);
    ExpPtr readAdditionOperator();
    ExpPtr readMultiplyOperator();
    ExpPtr readObjectDeclaration();
    ExpPtr readArrayDeclaration();
    ExpPtr readFunctionCall(ExpPtr function);
    ExpPtr readName(JavascriptNamespace* ns);

    /** Captures, parameters and body of a function value. */
    void readFunctionBody(FunctionObject& f, juce::OwnedArray<Expression>& captures);

    void startFunctionObject(FunctionObject& f) const;
    void finishFunctionObject(FunctionObject& f, const juce::Identifier& name,
                              juce::String::CharPointerType sourceStart);
    juce::var readFunctionDefinition(juce::Identifier& functionName, juce::OwnedArray<Expression>& captures);
    ExpPtr makeLiteral(const juce::var& value) const;
    void setUpFor(RootObject& root);

    /** The callback name of the text, found at the first function value. */
    mutable juce::String callbackNameOfText;
    mutable bool callbackNameKnown = false;

    /** Include names met by the pre-parse pass of this parse, shared with
        nested parsers, so a file included twice is declared once. */
    std::shared_ptr<juce::StringArray> preParsedIncludes;

    /** Include names whose text is being parsed, outermost first: an include
        of a file that is already open reads as an empty statement. */
    std::shared_ptr<juce::StringArray> includeChain;
};

} // namespace runa
