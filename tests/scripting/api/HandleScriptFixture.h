#pragma once

// A compiled interface script in the master chain whose owner synth is the
// master chain, with helpers that run statements and read expressions back,
// and a runner for tables of (statement, expression, expected text) cases.

#include "frontend/LockHelpers.h"
#include "resources/files/FrontendHandler.h"
#include "tests/scripting/modules/ScriptModuleFixture.h"

#include <optional>

namespace runa
{
namespace test
{

class HandleScriptTest : public ScriptModuleTest
{
protected:
    struct Case
    {
        const char* statement;
        const char* expression;
        const char* expected;
    };

    HandleScriptTest() { processor->setOwnerSynth(&mc.getChain()); }

    ~HandleScriptTest() override
    {
        // the global sample folder is a file of the test process: later tests start without this one's
        if (sampleLinkSaved)
        {
            const auto link = FrontendHandler::getSampleLinkFile();

            if (sampleLinkText.has_value())
                link.replaceWithText(*sampleLinkText, false, false, "\n");
            else
                link.deleteFile();
        }
    }

    /** Points the global sample folder at the folder for this test only. */
    void useGlobalSampleFolder(const juce::File& folder)
    {
        if (!sampleLinkSaved)
        {
            const auto link = FrontendHandler::getSampleLinkFile();

            if (link.existsAsFile())
                sampleLinkText = link.loadFileAsString();

            sampleLinkSaved = true;
        }

        FrontendHandler::setGlobalSampleFolder(folder);
    }

    void compileOk(const juce::String& onInit)
    {
        const auto r = compile(onInit);
        ASSERT_TRUE(r.r.wasOk()) << r.r.getErrorMessage();
    }

    /** Runs statements in the root scope under the script lock; the error
        message, empty on success. */
    juce::String run(const juce::String& code)
    {
        const LockHelpers::SafeLock sl(&mc, LockHelpers::Type::ScriptLock);
        return processor->getScriptEngine()->runCode(code).getErrorMessage();
    }

    juce::var value(const juce::String& expression)
    {
        const LockHelpers::SafeLock sl(&mc, LockHelpers::Type::ScriptLock);
        return processor->getScriptEngine()->evaluateExpression(expression);
    }

    /** Each statement runs without an error, then the expression reads as
        the expected text; an expected text that starts with "[" is compared
        with the white space of the result removed (JSON of arrays). */
    void runCases(std::initializer_list<Case> cases)
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE(juce::String(c.statement) + " / " + c.expression);

            if (*c.statement != 0)
            {
                EXPECT_EQ(run(c.statement), "");
            }

            auto result = eval(c.expression);

            if (*c.expected == '[')
                result = result.removeCharacters(" \r\n\t");

            EXPECT_EQ(result, c.expected);
        }
    }

    /** The object the expression gives, kept alive by the pointer. */
    template <class ObjectType>
    juce::ReferenceCountedObjectPtr<ObjectType> objectOf(const juce::String& expression)
    {
        return dynamic_cast<ObjectType*>(value(expression).getObject());
    }

private:
    bool sampleLinkSaved = false;
    std::optional<juce::String> sampleLinkText;
};

} // namespace test
} // namespace runa
