#pragma once

#include "modules/dsp/VariantBuffer.h"
#include "scripting/interpreter/RunaJavascriptEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace runa
{
namespace testing_helpers
{

/** Sanitizer builds use several times the stack per frame: stack sizes the
    tests give threads grow by this factor there. */
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr size_t sanitizerStackFactor = 4;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr size_t sanitizerStackFactor = 4;
#else
constexpr size_t sanitizerStackFactor = 1;
#endif
#else
constexpr size_t sanitizerStackFactor = 1;
#endif

/** Runs the function on a thread with a stack of the given size (times the
    sanitizer factor) and waits for it. */
inline void runWithStack(size_t stackBytes, std::function<void()> body)
{
    struct Runner : public juce::Thread
    {
        Runner(size_t size, std::function<void()> f) : juce::Thread("Stack test", size), function(std::move(f)) {}
        void run() override { function(); }
        std::function<void()> function;
    };

    Runner runner(stackBytes * sanitizerStackFactor, std::move(body));
    runner.startThread();
    runner.waitForThreadToExit(-1);
}

/** An engine with a few native helpers scripts of the tests call:
    makeBuffer(n), nan(), dropLast(array). */
class ScriptEngineFixture : public ::testing::Test
{
protected:
    ScriptEngineFixture()
    {
        auto* root = engine.getRoot();

        root->setMethod("makeBuffer",
                        [](const juce::var::NativeFunctionArgs& a) -> juce::var
                        { return new juce::VariantBuffer(a.numArguments > 0 ? static_cast<int>(a.arguments[0]) : 0); });

        root->setMethod("nan", [](const juce::var::NativeFunctionArgs&) -> juce::var { return std::nan(""); });

        root->setMethod("dropLast",
                        [](const juce::var::NativeFunctionArgs& a) -> juce::var
                        {
                            if (a.numArguments > 0)
                                if (auto* arr = a.arguments[0].getArray())
                                    arr->removeLast();

                            return juce::var::undefined();
                        });
    }

    /** Runs a script that must succeed. */
    void run(const juce::String& code)
    {
        const auto r = engine.runCode(code);
        ASSERT_TRUE(r.wasOk()) << code << "\n-> " << r.getErrorMessage();
    }

    /** The message of a script that must fail. */
    juce::String errorOf(const juce::String& code)
    {
        const auto r = engine.runCode(code);
        EXPECT_TRUE(r.failed()) << code;
        return r.getErrorMessage();
    }

    /** Evaluates an expression that must succeed. */
    juce::var eval(const juce::String& expression)
    {
        auto r = juce::Result::ok();
        auto v = engine.evaluateExpression(expression, &r);
        EXPECT_TRUE(r.wasOk()) << expression << "\n-> " << r.getErrorMessage();
        return v;
    }

    juce::VariantBuffer* buffer(const juce::String& expression)
    {
        return dynamic_cast<juce::VariantBuffer*>(eval(expression).getObject());
    }

    /** The value type as a word, for tables of expected results. */
    static juce::String kindOf(const juce::var& v)
    {
        if (v.isVoid())
            return "void";
        if (v.isUndefined())
            return "undefined";
        if (v.isInt())
            return "int";
        if (v.isInt64())
            return "int64";
        if (v.isBool())
            return "bool";
        if (v.isDouble())
            return "double";
        if (v.isString())
            return "string";
        if (v.isArray())
            return "array";
        return "object";
    }

    RunaJavascriptEngine engine;
};

} // namespace testing_helpers
} // namespace runa
