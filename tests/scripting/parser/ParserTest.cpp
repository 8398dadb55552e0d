// The shape of the trees the parser builds: what each construct turns into,
// how names resolve and which nodes the statement forms make. Error texts and
// positions, and the behaviour of parsed programs, are covered by the script
// corpus (tests/scripting/corpus).

#include "scripting/parser/Parser.h"
#include "scripting/interpreter/BinaryOperator.h"
#include "scripting/interpreter/BlockStatement.h"
#include "scripting/interpreter/Callback.h"
#include "scripting/interpreter/DotOperator.h"
#include "scripting/interpreter/FunctionCall.h"
#include "scripting/interpreter/JavascriptNamespace.h"
#include "scripting/interpreter/ScopedBlockStatement.h"
#include "scripting/interpreter/UnqualifiedName.h"
#include "scripting/objects/ApiClass.h"
#include "tests/CostGrowth.h"

#include <gtest/gtest.h>

#include <functional>
#include <typeinfo>

namespace runa
{
namespace
{

using Root = RunaJavascriptEngine::RootObject;

/** Writes a tree as a compact prefix form, e.g. (+ a 1). */
struct TreePrinter
{
    // Shorthand for the type tests in print(). It also matches classes derived from T, so where
    // two node types are related the derived one has to be asked for first.
    template <typename T>
    static const T* as(const Root::Statement* s)
    {
        return dynamic_cast<const T*>(s);
    }

    // Strings get quotes so that a text literal cannot be mistaken for a name in the printed tree.
    // Function values are followed into their bodies, which makes this function and print() call
    // each other.
    static juce::String value(const juce::var& v)
    {
        if (v.isString())
            return "'" + v.toString() + "'";

        if (v.isVoid())
            return "void";

        if (v.isUndefined())
            return "undefined";

        if (auto* f = dynamic_cast<Root::FunctionObject*>(v.getObject()))
        {
            juce::StringArray parameters;

            for (auto& p : f->parameters)
                parameters.add(p.toString());

            // An anonymous function has an empty name, so it prints as "(fn (a,b) ...", a named
            // one as "(fn f(a) ...".
            return "(fn " + f->name.toString() + "(" + parameters.joinIntoString(",") + ") " + print(f->body.get()) +
                   ")";
        }

        // An inline function used as a value is printed by name alone. Tests that need its body
        // fetch it from the root and print it separately.
        if (auto* f = dynamic_cast<Root::InlineFunction::Object*>(v.getObject()))
            return "inline:" + f->name.toString();

        return v.toString();
    }

    template <typename List>
    static juce::String list(const List& items, const char* separator = " ")
    {
        juce::StringArray texts;

        for (auto* item : items)
            texts.add(print(item));

        return texts.joinIntoString(separator);
    }

    // Turns a node into text by trying the known node types in turn and printing the children
    // recursively. A missing child prints as "null" instead of being followed, so a test also sees
    // where the parser has left a branch out.
    static juce::String print(const Root::Statement* s)
    {
        if (s == nullptr)
            return "null";

        // The exact type is compared here and for Expression below. These are base classes, and a
        // dynamic_cast to them would also accept the nodes derived from them and hide the real
        // node.
        if (typeid(*s) == typeid(Root::Statement))
            return "empty";

        if (typeid(*s) == typeid(Root::Expression))
            return "undefined";

        if (auto* e = as<Root::LiteralValue>(s))
            return value(e->value);

        if (auto* e = as<Root::ApiConstant>(s))
            return "api:" + value(e->value);

        // The mark ^ shows that the name may be defined by the assignment it stands in. A counter
        // set in a for loop at the top level prints as "(= i^ 0)", a plain assignment as "(= a
        // 1)".
        if (auto* e = as<Root::UnqualifiedName>(s))
            return e->name.toString() + (e->allowUnqualifiedDefinition ? "^" : "");

        if (auto* e = as<Root::ConstReference>(s))
            return "const:" + e->ns->id.toString() + "." + e->referencedName().toString();

        // Prints the slot instead of the name, so a test checks which register a name was resolved
        // to: the second register of the root is "reg:root.1".
        if (auto* e = as<Root::RegisterName>(s))
            return "reg:" + e->registerNamespace->id.toString() + "." + juce::String(e->indexInRegister);

        if (auto* e = as<Root::GlobalReference>(s))
            return "global:" + e->id.toString();

        if (auto* e = as<Root::LocalReference>(s))
            return "local:" + e->name.toString();

        if (auto* e = as<Root::CallbackLocalReference>(s))
            return "cblocal:" + e->name.toString();

        // The printed form does not say which parameter is meant, so two different callback
        // parameters look alike in a tree.
        if (as<Root::CallbackParameterReference>(s) != nullptr)
            return "cbparam";

        if (auto* e = as<Root::InlineFunction::ParameterReference>(s))
            return "param:" + juce::String(e->index);

        if (auto* e = as<Root::LoopStatement::IteratorName>(s))
            return "iter:" + e->name.toString();

        if (auto* e = as<Root::BinaryOperatorBase>(s))
            return "(" + juce::String(e->operation) + " " + print(e->lhs.get()) + " " + print(e->rhs.get()) + ")";

        if (auto* e = as<Root::ConditionalOp>(s))
            return "(? " + print(e->condition.get()) + " " + print(e->trueBranch.get()) + " " +
                   print(e->falseBranch.get()) + ")";

        if (auto* e = as<Root::Assignment>(s))
            return "(= " + print(e->target.get()) + " " + print(e->newValue.get()) + ")";

        // The new value already holds the read of the target: x++ prints as "(post (+ x 1))". The
        // target is not printed again here, nor for the self assignment below.
        if (auto* e = as<Root::PostAssignment>(s))
            return "(post " + print(e->newValue.get()) + ")";

        if (auto* e = as<Root::SelfAssignment>(s))
            return "(self " + print(e->newValue.get()) + ")";

        if (auto* e = as<Root::DotOperator>(s))
            return "(. " + print(e->parent.get()) + " " + e->child.toString() + ")";

        if (auto* e = as<Root::ArraySubscript>(s))
            return "([] " + print(e->object.get()) + " " + print(e->index.get()) + ")";

        if (auto* e = as<Root::FunctionCall>(s))
            return "(call " + print(e->object.get()) + (e->arguments.isEmpty() ? "" : " ") + list(e->arguments) + ")";

        if (auto* e = as<Root::ApiCall>(s))
        {
            juce::StringArray arguments;

            // The arguments are counted by expectedNumArguments, not by the size of the list. A
            // call without arguments keeps the blank before the bracket, as in "(api none@0 )".
            for (int i = 0; i < e->expectedNumArguments; ++i)
                arguments.add(print(e->argumentList[i].get()));

            return "(api " + e->functionName.toString() + "@" + juce::String(e->functionIndex) + " " +
                   arguments.joinIntoString(" ") + ")";
        }

        if (auto* e = as<Root::InlineFunction::FunctionCall>(s))
            return "(inline " + e->f->name.toString() + " " + list(e->parameterExpressions) + ")";

        // The captured expressions belong to the surrounding code and are printed apart from the
        // function that receives them.
        if (auto* e = as<Root::AnonymousFunctionWithCapture>(s))
            return "(capture [" + list(e->capturedVariables) + "] " + value(e->function) + ")";

        if (auto* e = as<Root::ObjectDeclaration>(s))
        {
            juce::StringArray items;

            // Names and initialisers are parallel lists, so the same index belongs to one member
            // of the object.
            for (int i = 0; i < e->names.size(); ++i)
                items.add(e->names[i].toString() + ":" + print(e->initialisers[i]));

            return "{" + items.joinIntoString(" ") + "}";
        }

        if (auto* e = as<Root::ArrayDeclaration>(s))
            return "[" + list(e->values) + "]";

        if (auto* e = as<Root::ExpressionList>(s))
            return "(list " + list(e->expressions) + ")";

        if (auto* e = as<Root::IsDefinedTest>(s))
            return "(isDefined " + print(e->test.get()) + ")";

        if (auto* e = as<Root::BlockStatement>(s))
        {
            auto text = "{" + list(e->statements, "; ");

            // Scoped statements such as .lock are kept in a list of their own, away from the
            // normal statements. They follow after a bar, so a block that holds nothing else
            // prints as "{ | .lock:1}".
            if (!e->scopedStatements.isEmpty())
                text << " | " << list(e->scopedStatements);

            return text + "}";
        }

        if (auto* e = as<Root::IfStatement>(s))
            return "(if " + print(e->condition.get()) + " " + print(e->trueBranch.get()) + " " +
                   print(e->falseBranch.get()) + ")";

        if (auto* e = as<Root::LoopStatement>(s))
        {
            // One node type serves for all loop forms, and its flags decide which children count.
            // The flags are tested first, and what is left is a for or while loop; a while loop
            // has an empty initialiser and an empty iterator.
            if (e->isCollectionLoop)
                return "(forin " + print(e->collection.get()) + " " + print(e->body.get()) + ")";

            if (e->isDoLoop)
                return "(do " + print(e->body.get()) + " " + print(e->condition.get()) + ")";

            return "(loop " + print(e->initialiser.get()) + " " + print(e->condition.get()) + " " +
                   print(e->iterator.get()) + " " + print(e->body.get()) + ")";
        }

        if (auto* e = as<Root::SwitchStatement>(s))
        {
            auto text = "(switch " + print(e->condition.get());

            // Conditions are printed in the order the node stores them, which need not be the
            // order in the source.
            for (auto* c : e->cases)
                text << " (case " << list(c->conditions) << " : " << print(c->body.get()) << ")";

            // The default clause is stored apart from the cases and comes last in the text
            // wherever it stood. Without conditions of its own it prints two blanks, "(default  :
            // ".
            if (e->defaultCase != nullptr)
                text << " (default " << list(e->defaultCase->conditions) << " : " << print(e->defaultCase->body.get())
                     << ")";

            return text + ")";
        }

        if (auto* e = as<Root::ReturnStatement>(s))
            return "(return " + print(e->returnValue.get()) + ")";

        if (as<Root::BreakStatement>(s) != nullptr)
            return "break";

        if (as<Root::ContinueStatement>(s) != nullptr)
            return "continue";

        if (auto* e = as<Root::VarStatement>(s))
            return "(var " + e->name.toString() + " " + print(e->initialiser.get()) + ")";

        if (auto* e = as<Root::ConstVarStatement>(s))
            return "(constvar " + e->ns->id.toString() + "." + e->name.toString() + " " + print(e->initialiser.get()) +
                   ")";

        if (auto* e = as<Root::RegisterVarStatement>(s))
            return "(regvar " + e->registerNamespace->id.toString() + "." + e->name.toString() + " " +
                   print(e->initialiser.get()) + ")";

        if (auto* e = as<Root::GlobalVarStatement>(s))
            return "(globalvar " + e->name.toString() + " " + print(e->initialiser.get()) + ")";

        if (auto* e = as<Root::LocalVarStatement>(s))
            return "(localvar " + e->name.toString() + " " + print(e->initialiser.get()) + ")";

        if (auto* e = as<Root::CallbackLocalStatement>(s))
            return "(cblocalvar " + e->name.toString() + " " + print(e->initialiser.get()) + ")";

        // A question mark stands for an attached .if condition. The condition itself is not
        // printed.
        if (auto* e = as<Root::ScopedLocker>(s))
            return ".lock:" + juce::String(e->lockType) + (e->condition != nullptr ? "?" : "");

        if (auto* e = as<Root::ScopedSetter>(s))
            return ".set(" + print(e->target.get()) + " " + print(e->value.get()) + ")" +
                   (e->condition != nullptr ? "?" : "");

        if (auto* e = as<Root::ScopedSuspender>(s))
            return ".defer:" + e->suspensionDescription;

        if (auto* e = as<Root::ScopedBypasser>(s))
            return ".bypass(" + print(e->broadcaster.get()) + ")";

        // A node type without a branch above gives its type name behind a question mark, so it
        // shows up as a mismatch in the test instead of passing unnoticed.
        return juce::String("?") + typeid(*s).name();
    }
};

/** A script API class with a constant and methods of several argument counts. */
struct TestApi : public ApiClass
{
    TestApi() : ApiClass(2)
    {
        addConstant("Answer", 42);
        addConstant("Greeting", "hello");
        addFunction("none", &none);
        addFunction("one", &one);
        addFunction("two", &two);
        // One name is registered for two argument counts. The function index in the printed calls
        // counts within one argument count: two() is the first method with two arguments and
        // prints as two@0, while twice(1) comes second after one() and prints as twice@1.
        addFunction("twice", &one);
        addFunction("twice", &two);
    }

    juce::Identifier objectTypeId() const override { return "TestApi"; }

    static juce::var none(ApiClass*) { return 0; }
    static juce::var one(ApiClass*, juce::var a) { return a; }
    static juce::var two(ApiClass*, juce::var a, juce::var) { return a; }
};

struct TreeCase
{
    const char* source;
    const char* tree;
};

class ParserTrees : public ::testing::Test
{
public:
    // The root can be used here although it is declared at the end of the class, because member
    // initialisers run before the constructor body.
    ParserTrees() { setUpRoot(); }

    void setUpRoot()
    {
        auto& data = root->getSpecialData();
        // The class and its name go into two lists at the same position, so both have to be added
        // together.
        data.apiClasses.add(new TestApi());
        data.apiIds.add("TestApi");
        data.globals = new juce::DynamicObject();
        // This name exists before any code is parsed. The tests use it to see a name resolve to a
        // global, and to see what happens when a callback parameter has the same name.
        data.globals->setProperty("shared", 1);
        // A function statement with one of these names fills the callback instead of defining a
        // function. The second argument is the number of parameters, none here and two for
        // onControl.
        data.callbacks.add(new Root::Callback("onNoteOn", 0, 0.0));
        data.callbacks.add(new Root::Callback("onControl", 2, 0.0));
    }

    /** A root in the state the fixture starts with, for the next case of a table. */
    void resetRoot()
    {
        root = new Root();
        setUpRoot();
    }

    juce::String program(const juce::String& code)
    {
        // The block has to stay alive while it is printed, as the printer works on plain pointers
        // into the tree.
        auto block = Root::Parser::parseProgram(*root, code, {}, true);
        return TreePrinter::print(block.get());
    }

    juce::String expression(const juce::String& code)
    {
        auto e = Root::Parser::parseExpression(*root, code);
        return TreePrinter::print(e.get());
    }

    juce::String callbackBody(const juce::String& name)
    {
        // The body is there only after program() has parsed the function. The name must be one of
        // the callbacks added in setUpRoot().
        return TreePrinter::print(root->getSpecialData().findCallback(name)->getBody());
    }

    /** Each case of a table on a fresh root. */
    void expectTrees(juce::String (ParserTrees::*parse)(const juce::String&), std::initializer_list<TreeCase> cases)
    {
        for (auto& c : cases)
        {
            // Declarations stay in the root they were parsed with. Without a new one, the register
            // of one case would already occupy slot 0 and move the registers of the next case to
            // other slots.
            resetRoot();
            // The member pointer selects program() or expression(), so statements and expressions
            // share this one table loop.
            EXPECT_EQ((this->*parse)(c.source), c.tree) << c.source;
        }
    }

    Root::Ptr root{new Root()};
};

TEST_F(ParserTrees, OperatorPrecedenceAndGrouping)
{
    // The precedence differs from that of standard JavaScript. && and | share one level and group
    // from the left, == binds tighter than <<, and < and != are on the same level. Shifts group
    // from the right, so a >>> b >> c becomes (>>> a (>> b c)). Outside a for loop, x in list
    // leaves just the list in the tree.
    expectTrees(&ParserTrees::expression, {{"a && b | c", "(| (&& a b) c)"},
                                           {"a == b & c", "(& (== a b) c)"},
                                           {"a << b + 1 == c", "(<< a (== (+ b 1) c))"},
                                           {"a - b - c", "(- (- a b) c)"},
                                           {"a + b * c % d", "(+ a (% (* b c) d))"},
                                           {"a < b != c >= d", "(>= (!= (< a b) c) d)"},
                                           {"a === b !== c", "(!== (=== a b) c)"},
                                           {"a >>> b >> c", "(>>> a (>> b c))"},
                                           {"a = b = 3", "(= a (= b 3))"},
                                           {"a ? b : c ? d : e", "(? a b (? c d e))"},
                                           {"a += b * 2", "(self (+ a (* b 2)))"},
                                           {"a >>= 1", "(self (>> a 1))"},
                                           {"a <<= 1", "(self (<< a 1))"},
                                           {"a ^= 1", "(self (^ a 1))"},
                                           {"x in list", "list"}});
}

TEST_F(ParserTrees, UnaryFormsAndKeywordValues)
{
    // Several forms have no node of their own. Negation is a subtraction from 0, the logical not a
    // comparison with 0, and true and false are the numbers 1 and 0. typeof becomes a call with
    // one argument and binds tighter than +, so typeof x + 1 adds 1 to its result.
    expectTrees(&ParserTrees::expression, {{"-x", "(- 0 x)"},
                                           {"!x", "(== 0 x)"},
                                           {"- -x", "(- 0 (- 0 x))"},
                                           {"++x", "(self (+ x 1))"},
                                           {"--x[1]", "(self (- ([] x 1) 1))"},
                                           {"x++", "(post (+ x 1))"},
                                           {"x.y--", "(post (- (. x y) 1))"},
                                           {"typeof x + 1", "(+ (call typeof^ x) 1)"},
                                           {"true", "1"},
                                           {"false", "0"},
                                           {"null", "void"},
                                           {"undefined", "undefined"},
                                           {"isDefined(a.b)", "(isDefined (. a b))"},
                                           {"(a, b)", "(list a b)"},
                                           {"(a)", "a"},
                                           {"'text'", "'text'"}});
}

TEST_F(ParserTrees, LiteralsCallsAndSuffixes)
{
    // A comma before the closing bracket is accepted and adds no element. An arrow function that
    // is not assigned to anything becomes an assignment to the name unusedArrow. With an
    // expression as its body it gets a bare return statement, with braces an ordinary block.
    // Entries of the parameter list that are not names are left out, so (a, 1, b) keeps a and b.
    expectTrees(&ParserTrees::expression,
                {{"f(a, b,)", "(call f a b)"},
                 {"f()(1)", "(call (call f) 1)"},
                 {"[1, 2,]", "[1 2]"},
                 {"{a: 1, 'b c': 2,}", "{a:1 b c:2}"},
                 {"{}", "{}"},
                 {"a.b[c](d).e", "(. (call ([] (. a b) c) d) e)"},
                 {"[1][0]", "([] [1] 0)"},
                 {"function(a, b) { return a; }", "(fn (a,b) {(return a)})"},
                 {"function [x, y](a) { return x; }", "(capture [x y] (fn (a) {(return x)}))"},
                 {"(a, b) => a + b", "(= unusedArrow^ (fn (a,b) (return (+ a b))))"},
                 {"x => { return x; }", "(= unusedArrow^ (fn (x) {(return x)}))"},
                 {"(a, 1, b) => a", "(= unusedArrow^ (fn (a,b) (return a)))"}});
}

TEST_F(ParserTrees, ExpressionTextEndsAfterTheExpression)
{
    EXPECT_EQ(expression("a + 1;"), "(+ a 1)");

    // Text after the expression is not dropped silently.
    for (auto text : {"a b", "1; 2", "a)"})
    {
        // Parsing may have changed the root before it failed, so the next text starts with a new
        // one.
        resetRoot();
        EXPECT_THROW(expression(text), Root::Error) << text;
    }
}

TEST_F(ParserTrees, ConsoleExpressionsAreDropped)
{
    // The call leaves an undefined expression behind, and its argument does not appear in the
    // tree. This holds for the call: the assignment to a member of Console stays an ordinary
    // assignment.
    EXPECT_EQ(program("Console.print(x); Console.x = 2;"), "{undefined; (= (. Console x) 2)}");
}

TEST_F(ParserTrees, Statements)
{
    // Some statements leave the semicolon to be read as an empty statement of its own: break;
    // prints as "break; empty", while return; takes the semicolon with it. Several names in one
    // var form a nested block. A missing loop condition is the literal 1. Debugging forms such as
    // .trace and .dump leave no node. The loop variable of a for-in is an iterator name inside the
    // loop and a plain name after it.
    expectTrees(&ParserTrees::program,
                {{"a = 1", "{(= a 1)}"},
                 {"break; continue;", "{break; empty; continue; empty}"},
                 {";", "{empty}"},
                 {"if (a) b; else c;", "{(if a b c)}"},
                 {"if (a) { b; }", "{(if a {b} empty)}"},
                 {"while (a) b++;", "{(loop empty a empty (post (+ b 1)))}"},
                 {"do { a; } while (b)", "{(do {a} b)}"},
                 {"for (i = 0; i < 3; i++) a;", "{(loop (= i^ 0) (< i 3) (post (+ i 1)) a)}"},
                 {"for (var i = 0;;) a;", "{(loop (= i^ 0) 1 empty a)}"},
                 {"for (x in list) x;", "{(forin list iter:x)}"},
                 {"for (x in a) for (y in x) y + x;", "{(forin a (forin iter:x (+ iter:y iter:x)))}"},
                 {"for (x in list) {} x;", "{(forin list {}); x}"},
                 {"return;", "{(return undefined)}"},
                 {"return 1", "{(return 1)}"},
                 {"++a; b;", "{(self (+ a 1)); empty; b}"},
                 {"(a).b;", "{(. a b)}"},
                 {"-a;", "{(- 0 a)}"},
                 {"function f(a) { return a; }", "{(= f^ (fn f(a) {(return a)}))}"},
                 {"var a = 1, b;", "{{(var a 1); (var b undefined)}}"},
                 {"var a = 1, b, c = 2;", "{{(var a 1); (var b undefined); (var c 2)}}"},
                 {"global g = 1;", "{(globalvar g 1)}"},
                 {"{ .lock(2) .set(a, 1) a; }", "{{a | .lock:2 .set(a 1)}}"},
                 {"{ .lock(1); a; }", "{{empty; a | .lock:1}}"},
                 {"{ .lock(1) .trace('x') .dump(a, b) .noop() .print(1) .count('c') .profile('p') .before(1, 2) "
                  ".after(a, b) }",
                  "{{ | .lock:1}}"},
                 {"{ .if (a): lock(3) .defer('d') .bypass(b) }", "{{ | .lock:3? .defer:d .bypass(b)}}"},
                 {"if (a) .lock(4);", "{(if a .lock:4 empty); empty}"},
                 // The debugging forms stop at the end of the text.
                 {".dump(a, b", "{}"},
                 {".noop(a", "{}"}});
}

TEST_F(ParserTrees, ForLoopCounterBecomesVariableInsideFunctions)
{
    // At the top level the same loop assigns to i. Inside a function body the first part becomes a
    // var statement, although the source has no var.
    EXPECT_EQ(program("function f() { for (i = 0; i < 2; i++) {} }"),
              "{(= f^ (fn f() {(loop (var i 0) (< i 2) (post (+ i 1)) {})}))}");
}

TEST_F(ParserTrees, SwitchGroupsEmptyClausesWithTheNextBody)
{
    // An empty clause passes its condition on to the next clause with a body, where it is stored
    // behind that clause's own condition: case 1: case 2: prints as "case 2 1". An empty clause
    // before default hands its condition to the default. A default with nothing after it leaves no
    // node, and of two default clauses the later one stays. Braces around a clause body do not add
    // another block.
    expectTrees(&ParserTrees::program, {{"switch (x) { case 1: case 2: a; default: }", "{(switch x (case 2 1 : {a}))}"},
                                        {"switch (x) { case 1: a; break; case 2: { b; } default: c; }",
                                         "{(switch x (case 1 : {a; break; empty}) (case 2 : {b}) (default  : {c}))}"},
                                        {"switch (x) { default: a; default: b; }", "{(switch x (default  : {b}))}"},
                                        {"switch (x) { case 1: default: a; }", "{(switch x (default 1 : {a}))}"}});
}

TEST_F(ParserTrees, NamesResolveToTheirStorage)
{
    // What a name turns into is settled while parsing. A constant refers to its namespace, a
    // register to its slot and a known global to the globals, while a constant of an API class is
    // replaced by its value. The prefix root. is dropped, but this. stays a member access. The
    // semicolon after a const declaration is an empty statement; after reg it is not.
    expectTrees(&ParserTrees::program,
                {{"const var c = 1; c;", "{(constvar root.c 1); empty; const:root.c}"},
                 {"reg r = 1; r;", "{(regvar root.r 1); reg:root.0}"},
                 {"reg a; reg b; b;", "{(regvar root.a undefined); (regvar root.b undefined); reg:root.1}"},
                 {"shared = 2;", "{(= global:shared 2)}"},
                 {"TestApi.Answer;", "{api:42}"},
                 {"TestApi.Greeting.length;", "{(. api:'hello' length)}"},
                 {"TestApi.two(1, 2) + TestApi.none();", "{(+ (api two@0 1 2) (api none@0 ))}"},
                 {"TestApi.twice(1);", "{(api twice@1 1)}"},
                 {"root.x;", "{x}"},
                 {"this.x;", "{(. this x)}"}});
}

TEST_F(ParserTrees, NamespacesScopeTheirMembers)
{
    // Inside the block, c and N.c give the same reference. After the block the members need the
    // prefix: N.c still resolves, while a bare c is an ordinary unresolved name.
    EXPECT_EQ(
        program("namespace N { const var c = 1; reg r; c; N.c; r; }"
                "N.c; N.r; c;"),
        "{{(constvar N.c 1); empty; (regvar N.r undefined); const:N.c; const:N.c; reg:N.0}; const:N.c; reg:N.0; c}");

    // A namespace constant wins over a root constant of the same name inside
    // its block only.
    auto root2 = program("const var k = 0; namespace M { const var k = 1; k; } k;");
    // This program runs on the root that already holds N. It uses other names, so the two do not
    // meet.
    EXPECT_EQ(root2, "{(constvar root.k 0); empty; {(constvar M.k 1); empty; const:M.k}; const:root.k}");
}

TEST_F(ParserTrees, RegistersOfRootAndNamespaceAreDifferentSlots)
{
    // Slots are numbered separately in the root and in a namespace, so both registers have index
    // 0. The namespace stored in the reference is what tells them apart.
    EXPECT_EQ(program("reg x; namespace N { reg x; x; } x;"),
              "{(regvar root.x undefined); {(regvar N.x undefined); reg:N.0}; reg:root.0}");
}

TEST_F(ParserTrees, InlineFunctions)
{
    // The declaration leaves an empty statement in the program, because the function itself is
    // kept in the root's data. A call becomes an inline call node, while the bare name gives the
    // function object as a value.
    EXPECT_EQ(program("inline function f(a, b) { local t = a; return t + b; }"
                      "f(1, 2); var g = f;"),
              "{empty; (inline f 1 2); (var g inline:f)}");

    auto* f = root->getSpecialData().findInlineFunction("f");
    ASSERT_NE(f, nullptr);
    // Parameters are read by position and locals by name, so the names a and b no longer occur in
    // the body.
    EXPECT_EQ(TreePrinter::print(f->body.get()), "{(localvar t param:0); (return (+ local:t param:1))}");
    EXPECT_EQ(f->signature, "f(a, b)");
}

TEST_F(ParserTrees, InlineFunctionOfANamespace)
{
    // Inside N the short name is enough, outside it takes the prefix. The printed calls look the
    // same because the function object stores its short name; the lookup below needs the full one.
    EXPECT_EQ(program("namespace N { inline function g() { return 1; } g(); } N.g();"),
              "{{empty; (inline g )}; (inline g )}");
    EXPECT_NE(root->getSpecialData().findInlineFunction("N.g"), nullptr);
}

TEST_F(ParserTrees, FunctionValueInInlineFunctionReachesOnlyCapturedParameters)
{
    EXPECT_EQ(program("inline function f(a) { return function [a]() { return a; }; }"), "{empty}");

    auto* f = root->getSpecialData().findInlineFunction("f");
    // The capture list is read in the inline function, where a is parameter 0. In the body of the
    // inner function a is a plain name again, to be found among the captured values when that
    // function runs.
    EXPECT_EQ(TreePrinter::print(f->body.get()), "{(return (capture [param:0] (fn () {(return a)})))}");
}

TEST_F(ParserTrees, CallbackBodiesReadParametersAndLocals)
{
    // Like an inline function, a callback leaves an empty statement in the program. Its body is
    // stored in the callback object that was registered beforehand.
    EXPECT_EQ(program("function onControl(component, value) { local x = value; shared; component; x; }"), "{empty}");
    EXPECT_EQ(callbackBody("onControl"), "{(cblocalvar x cbparam); global:shared; cbparam; cblocal:x}");

    auto* callback = root->getSpecialData().findCallback("onControl");
    EXPECT_TRUE(callback->hasBody());
    // The callback was created with a parameter count but no names. The names come from the
    // script's declaration.
    EXPECT_EQ(callback->parameters[0].toString(), "component");
    EXPECT_EQ(callback->parameters[1].toString(), "value");
}

TEST_F(ParserTrees, GlobalParameterOfTheSameNameIsReadAsGlobal)
{
    // A name found among the globals wins over a parameter. The global shared was added in
    // setUpRoot(), so the parameter of that name cannot be reached in the body.
    program("function onControl(shared, value) { shared; }");
    EXPECT_EQ(callbackBody("onControl"), "{global:shared}");
}

TEST_F(ParserTrees, CallbackWithOnlyScopedStatementsStaysUndefined)
{
    // The lock would have nothing to protect, so a body with scoped statements alone does not
    // count as one.
    program("function onNoteOn() { .lock(1) }");
    EXPECT_FALSE(root->getSpecialData().findCallback("onNoteOn")->hasBody());
}

TEST_F(ParserTrees, GlobalDeclarationCreatesTheNameWhileParsing)
{
    // The block is not run, so the value 5 is not assigned. The property has to exist already at
    // this point, as a later use of the name is resolved to a global only if the name is known.
    auto block = Root::Parser::parseProgram(*root, "global later = 5;", {}, true);
    EXPECT_TRUE(root->getSpecialData().globals->hasProperty("later"));
    EXPECT_TRUE(root->getSpecialData().globals->getProperty("later").isUndefined());
}

TEST_F(ParserTrees, FunctionValuesKeepTheirSourceAndLocation)
{
    auto e = Root::Parser::parseExpression(*root, "  function /** doc */ (a, b) { return a; }");
    auto* literal = dynamic_cast<Root::LiteralValue*>(e.get());
    ASSERT_NE(literal, nullptr);

    auto* f = dynamic_cast<Root::FunctionObject*>(literal->value.getObject());
    ASSERT_NE(f, nullptr);
    // The kept source starts at the parameter list, so the keyword and the comment before it are
    // not part of it.
    EXPECT_EQ(f->getFunctionCode(), "(a, b) { return a; }");
    EXPECT_EQ(f->getSignature(), "(a, b)");
    EXPECT_EQ(f->commentDoc, "doc");
    EXPECT_EQ(f->location.fileName, "onInit");
    // Counted from 0: two blanks, the eight letters of the keyword, a blank, the ten characters of
    // the comment and another blank put the opening bracket at 22.
    EXPECT_EQ(f->location.charNumber, 22);

    // The kept source is enough to build the function again. The result is a separate object with
    // an equal tree, not another reference to the first one.
    auto copy = Root::Parser::parseFunctionCopy(*root, f->getFunctionCode());
    auto* copied = dynamic_cast<Root::FunctionObject*>(copy.getObject());
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, f);
    EXPECT_EQ(TreePrinter::value(copy), "(fn (a,b) {(return a)})");
}

TEST_F(ParserTrees, NamedFunctionSourceStartsWithItsName)
{
    auto block = Root::Parser::parseProgram(*root, "function named(a) { return a; }", {}, true);
    // A named function statement is an assignment of a function value to its name, so the function
    // is found as the literal on the right-hand side.
    auto* assignment = dynamic_cast<Root::Assignment*>(block->statements[0]);
    ASSERT_NE(assignment, nullptr);

    auto* literal = dynamic_cast<Root::LiteralValue*>(assignment->newValue.get());
    ASSERT_NE(literal, nullptr);

    auto* f = dynamic_cast<Root::FunctionObject*>(literal->value.getObject());
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->getFunctionCode(), "named(a) { return a; }");
    EXPECT_EQ(f->getSignature(), "named(a)");
    // The copy expects text that starts with the parameter list. The source of a named function
    // starts with the name, so it is refused.
    EXPECT_THROW(Root::Parser::parseFunctionCopy(*root, f->getFunctionCode()), Root::Error);
}

TEST_F(ParserTrees, PreParseDeclaresBeforeUse)
{
    // The function is called before its body is read; the constant is known
    // before its declaration.
    EXPECT_EQ(program("f(c); inline function f(x) { return x; } const var c = 2;"),
              "{(inline f const:root.c); empty; (constvar root.c 2); empty}");

    // The declaration is entered in a pass before the statements are parsed. Parsing does not
    // compute the value, so the entry holds a placeholder text where a run would put 2.
    auto& data = root->getSpecialData();
    EXPECT_EQ(data.constObjects["c"].toString(), "uninitialised");
}

TEST_F(ParserTrees, ConstDeclarationDocumentationComment)
{
    program("/** The answer. */ const var answer = 42;");
    // The comment is filed under the name of the constant, without its comment marks and outer
    // blanks.
    EXPECT_EQ(root->getSpecialData().comments["answer"].toString(), "The answer.");
}

TEST_F(ParserTrees, ThirtyTwoRegistersPerNamespace)
{
    juce::String code;

    // The registers sit in the root, on the limit given by the test's name. The check is that the
    // last of the 32 still fits; what a further one would do is not covered.
    for (int i = 0; i < 32; ++i)
        code << "reg r" << i << ";\n";

    EXPECT_NO_THROW(program(code));
    EXPECT_EQ(root->getSpecialData().registers.countUsed(), 32);
}

} // namespace
} // namespace runa

namespace runa
{
namespace
{

TEST(ParserUglify, DropsCommentsAndBlanks)
{
    struct Case
    {
        const char* source;
        const char* compact;
    };

    // A blank survives where dropping it would change the tokens: "- -" would become a decrement,
    // two slashes a comment, and "1." or ".3" part of a number. Numbers are rewritten by value, so
    // 0x10 becomes 16 and the octal 012 becomes 10, but 2.0 keeps its fraction and stays a float.
    // Strings are put in double quotes and escaped anew.
    for (auto c : {
             Case{"var a = 1; // c\n/* b */ function f(x) { return x in y; }", "var a=1;function f(x){return x in y;}"},
             Case{"const var x = typeof y;", "const var x=typeof y;"},
             Case{"if (a) b(); else { c(); }", "if(a)b();else {c();}"},
             Case{"namespace N { reg r; inline function g() {} }", "namespace N{reg r;inline function g(){}}"},
             Case{"x = 0x10 + 012 + 1.50 + 2.0;", "x=16+10+1.5+2.0;"},
             Case{"s = 'a\"b\\\\c\nd';", "s=\"a\\\"b\\\\c\\nd\";"},
             Case{"a - -b; a + ++b; a - --b; x / /* c */ /d/;", "a- -b;a+ ++b;a- --b;x/ /d/;"},
             Case{"x = 1 .toString;", "x=1 .toString;"},
             Case{"x = root. 3;", "x=root. 3;"},
             Case{"", ""},
         })
        EXPECT_EQ(Root::Parser::uglify(c.source), c.compact) << c.source;
}

TEST(ParserUglify, BreaksTheLineAfterEvery256thToken)
{
    juce::String code;

    // Every "a;" is two tokens of one character each, so 300 of them make 600 tokens and a line's
    // length equals its token count.
    for (int i = 0; i < 300; ++i)
        code << "a;";

    auto compact = Root::Parser::uglify(code);
    auto lines = juce::StringArray::fromLines(compact);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0].length(), 256);
    EXPECT_EQ(lines[1].length(), 256);
    // Two full lines take 512 tokens, which leaves 88 for the last one.
    EXPECT_EQ(lines[2].length(), 600 - 512);
}

TEST(ParserUglify, RefusedTextRaisesTheTokenizerError)
{
    // The tokenizer does not know the character ~. The text is read as tokens, not copied, so the
    // error surfaces here as it would when parsing.
    EXPECT_THROW(Root::Parser::uglify("a = ~b;"), Root::Error);
}

TEST(ParserRemoveUnreferencedNamespaces, RemovesBlocksNoLaterCodeNames)
{
    struct Case
    {
        const char* source;
        const char* result;
        int removed;
    };

    for (auto c : {
             // A block stays only if code after it names it. A mention inside the block itself or
             // before it does not count, and neither does one in a block that is removed: with A
             // used by B alone and B used by nobody, both go and the count is 2.
             Case{"namespace A { const var x = 1; }\nnamespace B { };\nA.x;", "namespace A { const var x = 1; }\nA.x;",
                  1},
             Case{"namespace A { A.x; }", "", 1},
             Case{"A.x; namespace A { }", "A.x; ", 1},
             Case{"namespace A { }\nnamespace B { A.x; }\n", "", 2},
             Case{"namespace A { if (x) { y; } }\nvar b = A;", "namespace A { if (x) { y; } }\nvar b = A;", 0},
             Case{"var a = 1;", "var a = 1;", 0},
             // The name is the token after the keyword, whatever stands between
             // them and whatever letters it holds.
             Case{"namespace /* c */ A { }\nA.x;", "namespace /* c */ A { }\nA.x;", 0},
             // a block a kept one names stays; a name in a text is no name
             Case{"namespace A { }\nnamespace B { A.x; }\nB.y;", "namespace A { }\nnamespace B { A.x; }\nB.y;", 0},
             Case{"namespace A { }\nvar s = 'A';", "var s = 'A';", 1},
             Case{"namespace \xc3\x9c { }\n\xc3\x9c.x;", "namespace \xc3\x9c { }\n\xc3\x9c.x;", 0},
         })
    {
        int removed = 0;
        // The texts are decoded as UTF-8 because one case has a namespace name outside ASCII,
        // given as byte escapes.
        EXPECT_EQ(Root::Parser::removeUnreferencedNamespaces(juce::String::fromUTF8(c.source), removed),
                  juce::String::fromUTF8(c.result))
            << c.source;
        EXPECT_EQ(removed, c.removed) << c.source;
    }
}

TEST(ParserRemoveUnreferencedNamespaces, CostGrowsWithTheScriptAlone)
{
    // every other block is named by the code after them all
    auto script = [](int count)
    {
        // Writes count blocks and then one statement that adds up the members of the blocks with
        // an even number, so exactly those have to be kept.
        juce::MemoryOutputStream code;

        for (int i = 0; i < count; ++i)
            code << "namespace N" << i << " { const var x = " << i << "; }\n";

        code << "var r = 0";

        for (int i = 0; i < count; i += 2)
            code << " + N" << i << ".x";

        code << ";";
        return code.toString();
    };

    int removed = 0;
    // A small script first proves that the generated text does what the timing relies on: of N0 to
    // N5, the blocks 1, 3 and 5 go.
    const auto result = Root::Parser::removeUnreferencedNamespaces(script(6), removed);
    EXPECT_EQ(removed, 3);
    EXPECT_EQ(result, "namespace N0 { const var x = 0; }\nnamespace N2 { const var x = 2; }\n"
                      "namespace N4 { const var x = 4; }\nvar r = 0 + N0.x + N2.x + N4.x;");

    const auto growth = test::costGrowthAtFourTimes(
        [&](int count)
        {
            const auto code = script(count);
            int n = 0;
            Root::Parser::removeUnreferencedNamespaces(code, n);
            // Checked during the measurement as well, so a run that skipped the work could not
            // pass as a fast one.
            EXPECT_EQ(n, count / 2);
        },
        2000);

    // Searching the rest of the script once for each block would make the cost grow with the
    // square of the count and break this bound.
    EXPECT_LT(growth, test::linearGrowthBound);
}

TEST(ParserGrowth, ScriptsOfManyDeclarationsCostTheirLength)
{
    // each shape: the text of declaration i (and how a script of them ends)
    struct Shape
    {
        const char* name;
        std::function<void(juce::MemoryOutputStream&, int)> declaration;
        const char* end;
    };

    // The first two shapes repeat whole statements. The other two build a single statement with
    // many entries, so declaration 0 writes its beginning, the later ones start with a comma and
    // the end text closes it.
    const Shape shapes[] = {
        {"namespaces",
         [](juce::MemoryOutputStream& s, int i)
         { s << "namespace N" << i << " { const var x = " << i << "; inline function f() { return x; } }\n"; },
         ""},
        {"constants", [](juce::MemoryOutputStream& s, int i) { s << "const var c" << i << " = " << i << ";\n"; }, ""},
        {"object keys",
         [](juce::MemoryOutputStream& s, int i) { s << (i == 0 ? "var o = {" : ", ") << "k" << i << ": " << i; }, "};"},
        {"var names",
         [](juce::MemoryOutputStream& s, int i) { s << (i == 0 ? "var " : ", ") << "v" << i << " = " << i; }, ";"},
    };

    for (const auto& shape : shapes)
    {
        const auto growth = test::costGrowthAtFourTimes(
            [&shape](int count)
            {
                juce::MemoryOutputStream code;

                for (int i = 0; i < count; ++i)
                    shape.declaration(code, i);

                code << shape.end;
                // Each run gets its own root. Otherwise the names of an earlier run would still be
                // declared, and their number would add to the measured cost.
                Root::Ptr root(new Root());
                Root::Parser::parseProgram(*root, code.toString(), {}, true);
            },
            2000);

        EXPECT_LT(growth, test::linearGrowthBound) << shape.name;
    }
}

TEST(ParserRemoveUnreferencedNamespaces, NamespaceWithoutBlockRaisesAnError)
{
    int removed = 0;
    // Both texts break off the expected form: the first has no name after the keyword, the second
    // has no block after the name.
    EXPECT_THROW(Root::Parser::removeUnreferencedNamespaces("namespace { }", removed), Root::Error);
    EXPECT_THROW(Root::Parser::removeUnreferencedNamespaces("namespace A;", removed), Root::Error);
}

} // namespace
} // namespace runa

namespace runa
{
namespace
{

juce::String repeated(const juce::String& piece, int times)
{
    // The stream collects up to a million pieces before one string is made of them, so the helper
    // does not copy a growing text over and over.
    juce::MemoryOutputStream s;

    for (int i = 0; i < times; ++i)
        s << piece;

    return s.toString();
}

// Nesting is bounded by the stack alone: text nested deeper than the stack
// can read is refused with an error, chains of any length are read, and
// running or releasing a tree too deep for the stack ends in an error or
// frees it without a crash.
TEST(ParserNesting, DepthIsBoundedByTheStackOnly)
{
    struct Case
    {
        juce::String text;
        const char* error;
    };

    constexpr int deep = 200000, longChain = 1000000;

    // The first seven texts nest in the source, so already reading them needs stack for each
    // level. The four long chains are read in a loop, but they give a tree that is nested to the
    // left as deep as the chain is long, and running it exhausts the stack. The last two have to
    // succeed, as their nesting stays small.
    const Case cases[] = {
        {"x = " + repeated("(", deep) + "1" + repeated(")", deep) + ";", "Stack overflow"},
        {"x = " + repeated("- ", deep) + "1;", "Stack overflow"},
        {"x = " + repeated("!", deep) + "1;", "Stack overflow"},
        {repeated("if (1) ", deep) + "x = 1;", "Stack overflow"},
        {repeated("{", deep) + repeated("}", deep), "Stack overflow"},
        {"x = " + repeated("[", deep) + repeated("]", deep) + ";", "Stack overflow"},
        {"x = " + repeated("a = ", deep) + "1;", "Stack overflow"},
        {"var x = 1" + repeated(" + 1", longChain) + ";", "Stack overflow"},
        {"var a = {}; var x = a" + repeated(".b", longChain) + ";", "Stack overflow"},
        {"function f() { return f; } var x = f" + repeated("()", longChain) + ";", "Stack overflow"},
        {"var a = [0]; var x = a" + repeated("[0]", longChain) + ";", "Stack overflow"},
        {"var x = " + repeated("(", 300) + "1" + repeated(")", 300) + repeated(" + 1", 5000) + ";", ""},
        // a statement of many names nests nothing
        {"var v0 = 0" + repeated(", v = 1", deep) + ";", ""},
    };

    for (const auto& c : cases)
    {
        // A new engine for each text. It is destroyed at the end of the pass, so releasing the
        // deep tree is part of the test too.
        RunaJavascriptEngine engine;
        // An empty error text means that the code ran. Only the start of the source goes into the
        // failure message, because a text can be several million characters long.
        EXPECT_EQ(engine.runCode(c.text).getErrorMessage(), c.error) << c.text.substring(0, 40);
    }
}

TEST(ParserNesting, DeepTreesRun)
{
    RunaJavascriptEngine engine;
    // The counterpart to the limits above: 250 brackets, a chain of 5000 additions and 500 nested
    // if statements must run and give the right values. The innermost statement raises x once,
    // from 1 to 2.
    engine.getRoot()->runCode("var x = " + repeated("(", 250) + "1" + repeated(")", 250) + ";" + "var y = 0" +
                                  repeated(" + 1", 5000) + ";" + repeated("if (1) ", 500) + "x = x + 1;",
                              true);

    EXPECT_EQ((int)engine.getRoot()->getProperty("x"), 2);
    EXPECT_EQ((int)engine.getRoot()->getProperty("y"), 5000);
}

} // namespace
} // namespace runa

namespace runa
{
namespace
{

/** Script files in a folder of their own, removed afterwards. */
class ParserIncludes : public ::testing::Test
{
public:
    ParserIncludes()
    {
        // A name of its own: test processes run at the same time.
        folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                     .getChildFile("RunaParserIncludes_" + juce::Uuid().toDashedString());
        folder.createDirectory();
    }

    // Runs after a failed assertion as well, so no files stay behind.
    ~ParserIncludes() override { folder.deleteRecursively(); }

    // Returns the full path because include() needs an absolute one, and because the engine
    // reports files under that path.
    juce::String write(const juce::String& name, const juce::String& text)
    {
        auto f = folder.getChildFile(name);
        f.replaceWithText(text);
        return f.getFullPathName();
    }

    static juce::String include(const juce::String& path) { return "include(\"" + path + "\");\n"; }

    juce::File folder;
    RunaJavascriptEngine engine;
};

TEST_F(ParserIncludes, AFileIncludedTwiceIsReadOnce)
{
    auto lib = write("Lib.js", "const var size = 3;\nnamespace L { const var k = 1; }\nvar count = 1;\n");
    // The second include adds nothing, so the constant is not declared twice and the total is 3 +
    // 1 + 1.
    engine.getRoot()->runCode(include(lib) + include(lib) + "var total = size + L.k + count;", true);

    EXPECT_EQ((int)engine.getRoot()->getProperty("total"), 5);

    auto& files = engine.getRoot()->getSpecialData().includedFiles;
    // One entry for the two include statements, since the file was read once.
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(files[0]->scriptName, lib);
    EXPECT_EQ(files[0]->kind, 1);
    EXPECT_TRUE(files[0]->r.wasOk());
}

TEST_F(ParserIncludes, AnErrorInAnIncludedFileIsRecordedAndPointsIntoIt)
{
    auto broken = write("Broken.js", "var a = 1;\nvar b = ;\n");

    try
    {
        engine.getRoot()->runCode("var x = 0;\n" + include(broken), true);
        // Reached only if the faulty file raises no error, in which case the checks in the handler
        // would be skipped without notice.
        FAIL();
    }
    catch (const Root::Error& e)
    {
        EXPECT_EQ(e.errorMessage, "Found ';' when expecting an expression");
        // Line and column count from 1 within the included file: the semicolon follows the eight
        // characters of "var b = " in its second line. The path tells a reader that the position
        // does not belong to the main script.
        EXPECT_EQ(e.lineNumber, 2);
        EXPECT_EQ(e.columnNumber, 9);
        EXPECT_EQ(e.externalLocation, broken);
    }

    auto& files = engine.getRoot()->getSpecialData().includedFiles;
    ASSERT_EQ(files.size(), 1);
    // The entry of the file outlives the exception and keeps the message, so the failure can still
    // be read from the list of included files.
    EXPECT_EQ(files[0]->r.getErrorMessage(), "Found ';' when expecting an expression");
}

TEST_F(ParserIncludes, FilesThatIncludeEachOtherAreReadOnce)
{
    // Both paths are worked out before a file exists, because the text of each file contains the
    // path of the other.
    auto a = folder.getChildFile("A.js").getFullPathName();
    auto b = folder.getChildFile("B.js").getFullPathName();
    write("A.js", include(b) + "var fromA = 1;\n");
    write("B.js", include(a) + "var fromB = 2;\n");

    // A is already registered when B asks for it, so that include is passed over and the recursion
    // ends. B then sets fromB, A goes on to set fromA, and the sum is 3.
    engine.getRoot()->runCode(include(a) + "var both = fromA + fromB;", true);
    EXPECT_EQ((int)engine.getRoot()->getProperty("both"), 3);
}

TEST_F(ParserIncludes, MissingAndRelativeFilesGiveEmptyStatements)
{
    auto missing = folder.getChildFile("Missing.js").getFullPathName();
    // Neither include stops the script: the statement after them still runs, and no entry is made
    // for a file that was not read.
    EXPECT_NO_THROW(engine.getRoot()->runCode(include(missing) + "include(\"Relative.js\");\nvar after = 1;", true));
    EXPECT_EQ((int)engine.getRoot()->getProperty("after"), 1);
    EXPECT_EQ(engine.getRoot()->getSpecialData().includedFiles.size(), 0);
}

} // namespace
} // namespace runa
