#pragma once

// Runs script code in the root scope of a compiled script MIDI processor.

#include "tests/scripting/modules/ScriptModuleFixture.h"

#include <functional>

namespace runa
{
namespace test
{

class ScriptCodeTest : public ScriptModuleTest
{
protected:
    void compileOk(const juce::String& onInit, std::initializer_list<std::pair<int, juce::String>> callbacks = {})
    {
        const auto r = compile(onInit, callbacks);
        ASSERT_TRUE(r.r.wasOk()) << r.r.getErrorMessage();
    }

    /** Runs statements under the script lock; the error text, empty on success. */
    juce::String run(const juce::String& code)
    {
        const LockHelpers::SafeLock sl(&mc, LockHelpers::Type::ScriptLock);
        const auto r = processor->getScriptEngine()->runCode(code);
        return r.wasOk() ? juce::String() : r.getErrorMessage();
    }

    /** The expression's value as text after the statements ran. */
    juce::String valueAfter(const juce::String& statements, const juce::String& expression)
    {
        const auto error = run(statements);
        EXPECT_TRUE(error.isEmpty()) << statements << ": " << error;
        return eval(expression);
    }

    /** Statements to run and an expression whose value is then expected. */
    struct CodeCase
    {
        const char* statements;
        const char* expression;
        const char* expected;
    };

    /** Each case after the reset, which starts every case afresh. */
    template <size_t N>
    void runCases(const std::function<void()>& reset, const CodeCase (&cases)[N])
    {
        for (const auto& c : cases)
        {
            reset();
            EXPECT_EQ(valueAfter(c.statements, c.expression), juce::String(c.expected))
                << c.statements << " / " << c.expression;
        }
    }

    juce::var rootValue(const juce::String& name) { return processor->getScriptEngine()->getRoot()->getProperty(name); }

    void setRootValue(const juce::String& name, const juce::var& v)
    {
        processor->getScriptEngine()->getRoot()->setProperty(name, v);
    }
};

} // namespace test
} // namespace runa
