#include "scripting/interpreter/FunctionCall.h"
#include "scripting/interpreter/UnqualifiedName.h"

#include "tests/CostGrowth.h"
#include "tests/scripting/interpreter/ScriptEngineFixture.h"

namespace runa
{
namespace
{

/** A namespace-like API class: "TestApi.sum5(...)", "TestApi.fail(x)" and
    the constant "TestApi.MAX". */
struct TestApi : public ApiClass
{
    TestApi() : ApiClass(1)
    {
        addConstant("MAX", 127);
        addFunction("sum5", sum5);
        addFunction("fail", fail);
        addFunction("twice", twice);
        addPureFunction("twice");
    }

    juce::Identifier objectTypeId() const override { return "TestApi"; }

    static juce::var sum5(ApiClass*, juce::var a, juce::var b, juce::var c, juce::var d, juce::var e)
    {
        return static_cast<int>(a) + static_cast<int>(b) + static_cast<int>(c) + static_cast<int>(d) +
               static_cast<int>(e);
    }

    static juce::var fail(ApiClass*, juce::var message) { throw message.toString(); }

    static juce::var twice(ApiClass*, juce::var x) { return static_cast<int>(x) * 2; }
};

/** A script object with a two-argument method "add" and the constant "ID". */
struct TestObject : public ConstScriptingObject
{
    TestObject() : ConstScriptingObject(nullptr, 1)
    {
        addConstant("ID", 42);
        addFunction("add", add);
    }

    juce::Identifier objectTypeId() const override { return "TestObject"; }

    static juce::var add(ApiClass* self, juce::var a, juce::var b)
    {
        static_cast<TestObject*>(self)->numCalls++;
        return static_cast<int>(a) + static_cast<int>(b);
    }

    int numCalls = 0;
};

class CallTest : public testing_helpers::ScriptEngineFixture
{
protected:
    CallTest()
    {
        engine.addApiClass(new TestApi());
        engine.getRoot()->setMethod("makeObject",
                                    [this](const juce::var::NativeFunctionArgs&) -> juce::var
                                    {
                                        lastObject = new TestObject();
                                        return lastObject.get();
                                    });
    }

    juce::ReferenceCountedObjectPtr<TestObject> lastObject;
};

TEST_F(CallTest, FunctionValueArguments)
{
    run("function f(a, b) { return typeof(b); }");
    EXPECT_EQ(eval("f(1)").toString(), "undefined");
    EXPECT_EQ(eval("f(1, 2, 3)").toString(), "number");

    // Argument expressions after the sixteenth are never evaluated.
    run("var count = 0; function inc() { count++; return count; } function g() { return 0; }");
    run("g(inc(), inc(), inc(), inc(), inc(), inc(), inc(), inc(), inc(), inc(),"
        "  inc(), inc(), inc(), inc(), inc(), inc(), inc(), inc(), inc(), inc());");
    EXPECT_EQ(static_cast<int>(eval("count")), 16);
}

TEST_F(CallTest, ThisAndCallerVariables)
{
    run("var o = {}; o.self = function() { return this; };");
    EXPECT_TRUE(static_cast<bool>(eval("o.self() == o")));

    // Names the callee does not declare are found along the calls.
    run("function inner() { return hidden; } function outer() { var hidden = 5; return inner(); }");
    EXPECT_EQ(static_cast<int>(eval("outer()")), 5);
}

TEST_F(CallTest, ReusedCallVariablesHoldOnlyTheCalleesNames)
{
    // Call variables are reused from call to call; a callee must not find
    // the names an earlier call of another function left in them, nor its
    // own arguments of an earlier call.
    run("function f(a, b) { return a + b; }"
        "function g(x) { return a * 10 + x; }"
        "function h(x, a) { return a; }"
        "function outer() { var a = 7; f(1, 2); h(5, 6); f(3, 4); return g(3); }"
        "function missing() { var a = 7; h(5, 6); return h(1); }");
    EXPECT_EQ(eval("outer()").toString(), "73");
    EXPECT_TRUE(eval("missing()").isUndefined());
    run("function second() { var a = 2; f(1, 1); return g(1); }");
    EXPECT_EQ(eval("second()").toString(), "21");

    // "this" lent to a call is back with the caller afterwards.
    run("var o = {v: 4}; o.get = function() { return this.v; };"
        "function both() { return o.get() + o.get(); }");
    EXPECT_EQ(static_cast<int>(eval("both()")), 8);
}

TEST_F(CallTest, ACallOfManyVariablesCostsTheirNumber)
{
    // declared, read back and let go of, and the call's variables used
    // again by a call of few
    const auto growth = test::costGrowthAtFourTimes(
        [this](int count)
        {
            juce::MemoryOutputStream code;
            code << "function many() {\n";

            for (int i = 0; i < count; ++i)
                code << "var v" << i << " = " << i << ";\n";

            code << "return v0 + v" << (count - 1) << "; }\nfunction few(a) { var b = a; return b; }\n"
                 << "var r = many() + few(1);";
            run(code.toString());
            EXPECT_EQ(static_cast<int>(eval("r")), count);
        },
        10000);

    EXPECT_LT(growth, test::linearGrowthBound);
}

TEST_F(CallTest, TheLastCallsVariablesForTheDebugger)
{
    // Calls reuse their variables objects; the last call's stay readable,
    // in the order the call made them, without "this".
    run("function f(a, b) { var c = a + b; if (a > 1) { var d = 4; } return c; }");
    run("f(5, 6); f(2, 3); f(1, 1); f(7, 8);");

    auto* fo = RunaJavascriptEngine::RootObject::FunctionCall::asFunctionObject(eval("f").getObject());
    ASSERT_NE(fo, nullptr);
    const auto scope = fo->getLastScope();
    ASSERT_NE(scope, nullptr);

    juce::StringArray names;

    for (const auto& nv : scope->getProperties())
        names.add(nv.name.toString() + "=" + nv.value.toString());

    EXPECT_EQ(names.joinIntoString(" "), "a=7 b=8 c=15 d=4");

    // The calls after the debugger looked start afresh.
    run("f(1, 2);");
    EXPECT_EQ(static_cast<int>(eval("f(3, 4)")), 7);
    EXPECT_EQ(fo->getLastScope()->getProperties().size(), 4);
}

TEST_F(CallTest, LookupFailures)
{
    EXPECT_TRUE(errorOf("var o = {}; o.nope();").startsWith("Unknown function 'nope'"));
    EXPECT_TRUE(errorOf("var x = 5; x();").startsWith("This expression is not a function!"));
}

TEST_F(CallTest, MethodsOfValuesComeFromTheRootsClassObjectsAsTheyAreNow)
{
    run("String.shout = function() { return this.toUpperCase() + '!'; };"
        "Object.twice = function() { return [this, this]; };");
    EXPECT_EQ(eval("'hi'.shout()").toString(), "HI!");
    EXPECT_EQ(eval("[1].twice().length").toString(), "2");

    // a class object the script replaced is the one searched from then on
    run("Array = {size: function() { return 7; }};");
    EXPECT_EQ(eval("[1, 2].size()").toString(), "7");
    EXPECT_TRUE(errorOf("[1].push(2);").startsWith("Unknown function 'push'"));
}

TEST_F(CallTest, MethodsAreFoundAlongPrototypeChainsOfAnyLength)
{
    // a chain of any length is followed to its end
    run("var base = {hello: function() { return 'hi'; }}; var o = {prototype: base};"
        "for (var i = 0; i < 1000; i++) o = {prototype: o};");
    EXPECT_EQ(eval("o.hello()").toString(), "hi");

    // one that leads back into itself ends once every link was searched
    // (last: the link that leads back to the first)
    for (const char* loop :
         {"var a = {}; a.prototype = a; var last = a;", "var a = {}; var last = {prototype: a}; a.prototype = last;",
          "var a = {}; var last = {prototype: a}; var t = last;"
          "for (var i = 0; i < 77; i++) t = {prototype: t}; a.prototype = t;"})
    {
        SCOPED_TRACE(loop);
        run(loop);
        EXPECT_TRUE(errorOf("a.nope();").startsWith("Unknown function 'nope'"));
        run("last.hello = base.hello;");
        EXPECT_EQ(eval("a.hello()").toString(), "hi");
        run("a.prototype = 0;");
    }
}

TEST_F(CallTest, ArgumentsMadeBeforeOneThatThrowsAreReleased)
{
    run("function f(a, b) {}");

    for (auto call : {"f(makeObject(), gyrade(2));", "dropLast(makeObject(), gyrade(2));"})
    {
        errorOf(call);
        ASSERT_NE(lastObject, nullptr) << call;
        EXPECT_EQ(lastObject->getReferenceCount(), 1) << call;
        lastObject = nullptr;
    }
}

TEST_F(CallTest, CapturedValuesAreSharedByEveryHolder)
{
    run("var fs = []; for (i = 0; i < 3; i++) { fs[i] = function [i]() { return i; }; }");
    EXPECT_TRUE(static_cast<bool>(eval("fs[0] == fs[2]")));
    EXPECT_EQ(static_cast<int>(eval("fs[0]()")), 2);
}

TEST_F(CallTest, InlineFunctions)
{
    run("inline function nothing() { local x = 1; }"
        "inline function add(a, b) { local sum = a + b; return sum; }"
        "var byValue = nothing;");

    EXPECT_EQ(eval("typeof(nothing())").toString(), "void");
    EXPECT_EQ(eval("typeof(byValue())").toString(), "undefined");
    EXPECT_EQ(static_cast<int>(eval("add(2, 3)")), 5);
}

TEST_F(CallTest, GatheringMoreThanFiveArgumentsStaysInsideItsSlots)
{
    run("inline function six(a, b, c, d, e, f) { return a + e + f; }"
        "var viaValue = six; var holder = {}; holder.g = six;");

    // Through a value only five arguments are gathered; the sixth parameter reads void.
    EXPECT_EQ(static_cast<int>(eval("viaValue(1, 2, 3, 4, 5, 6, 7, 8)")), 6);
    EXPECT_EQ(static_cast<int>(eval("holder.g(1, 2, 3, 4, 5, 6, 7, 8, 9)")), 6);
    EXPECT_EQ(static_cast<int>(eval("six(1, 2, 3, 4, 5, 6)")), 12);
}

TEST_F(CallTest, ApiClassCalls)
{
    EXPECT_EQ(static_cast<int>(eval("TestApi.sum5(1, 2, 3, 4, 5)")), 15);
    EXPECT_EQ(static_cast<int>(eval("TestApi.MAX")), 127);

    auto r = juce::Result::ok();
    engine.evaluateExpression("TestApi.fail('broken')", &r);
    EXPECT_TRUE(r.getErrorMessage().startsWith("Line 1, column ")) << r.getErrorMessage();
    EXPECT_TRUE(r.getErrorMessage().endsWith(": broken ")) << r.getErrorMessage();

    // A text thrown while an argument is evaluated is located at the call too.
    run("var shortBuffer = makeBuffer(2);");
    engine.evaluateExpression("TestApi.twice(shortBuffer[9])", &r);
    EXPECT_TRUE(r.getErrorMessage().startsWith("Line 1, column ")) << r.getErrorMessage();
    EXPECT_TRUE(r.getErrorMessage().endsWith("Invalid sample index: 9 ")) << r.getErrorMessage();
}

TEST_F(CallTest, ApiObjectInAConstantIsResolvedOnceAndChecked)
{
    run("const var obj = makeObject();");
    EXPECT_EQ(static_cast<int>(eval("obj.add(1, 2)")), 3);
    EXPECT_EQ(static_cast<int>(eval("obj.ID")), 42);

    // A wrong argument count raises on every run, with no call made.
    run("function wrong() { return obj.add(1); } function tooMany() { return obj.add(1, 2, 3, 4, 5, 6, 7); }");
    lastObject->numCalls = 0;

    for (int i = 0; i < 2; ++i)
    {
        EXPECT_TRUE(errorOf("wrong();").startsWith("argument amount mismatch: 1, Expected: 2"));
        EXPECT_TRUE(errorOf("tooMany();").startsWith("argument amount mismatch: 7, Expected: 2"));
    }

    EXPECT_EQ(lastObject->numCalls, 0);
    EXPECT_TRUE(errorOf("obj.missing();").startsWith("function not found"));

    // An object that is not held in a constant resolves at every call.
    run("var loose = makeObject(); var s = loose.add(4, 5);");
    EXPECT_EQ(static_cast<int>(eval("s")), 9);
}

TEST_F(CallTest, FoldableApiCalls)
{
    RunaJavascriptEngine::RootObject::SourcePosition position("x", "");
    using Root = RunaJavascriptEngine::RootObject;

    ApiClass::Ptr api(new TestApi());
    int index = -1, numArgs = -1;
    ASSERT_TRUE(api->findFunction("twice", index, numArgs));

    Root::ApiCall pure(position, api.get(), numArgs, index);
    pure.functionName = "twice";
    pure.argumentList[0] = std::make_unique<Root::LiteralValue>(position, 4);
    EXPECT_TRUE(pure.isFoldable());

    ASSERT_TRUE(api->findFunction("fail", index, numArgs));
    Root::ApiCall impure(position, api.get(), numArgs, index);
    impure.functionName = "fail";
    impure.argumentList[0] = std::make_unique<Root::LiteralValue>(position, 4);
    EXPECT_FALSE(impure.isFoldable());

    Root::ApiCall missing(position, nullptr, 0, 0);
    Root::EvaluationScope noScope(nullptr, nullptr, nullptr);

    try
    {
        missing.evaluate(noScope);
        FAIL();
    }
    catch (const Root::Error& e)
    {
        EXPECT_EQ(e.errorMessage, "API class does not exist");
    }
}

} // namespace
} // namespace runa
