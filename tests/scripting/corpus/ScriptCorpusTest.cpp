// Runs every script of the corpus folder through a script engine and compares
// what it printed, and the error it raised, with the expectations written in
// the script. See README.md in the corpus folder for the file format.

#include "scripting/interpreter/Callback.h"
#include "scripting/interpreter/FunctionCall.h"
#include "scripting/interpreter/JavascriptNamespace.h"
#include "scripting/interpreter/RunaJavascriptEngine.h"
#include "scripting/objects/ApiClass.h"
#include "scripting/parser/Parser.h"
#include "tests/scripting/interpreter/ScriptEngineFixture.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

namespace runa
{
namespace
{

using Root = RunaJavascriptEngine::RootObject;

juce::File corpusFolder()
{
    return juce::File(RUNA_SCRIPT_CORPUS_DIR);
}

/** The API class the corpus scripts call: constants and methods of 0 to 3
    arguments. */
struct CorpusApi : public ApiClass
{
    CorpusApi() : ApiClass(2)
    {
        addConstant("Answer", 42);
        addConstant("Name", "corpus");
        addFunction("zero", &zero);
        addFunction("negate", &negate);
        addFunction("add", &add);
        addFunction("sum3", &sum3);
        addFunction("fail", &fail);
    }

    juce::Identifier objectTypeId() const override { return "CorpusApi"; }

    static juce::var zero(ApiClass*) { return 0; }
    // This and the sums below convert their arguments to int first, so fractions are cut off:
    // negating 2.7 gives -2.
    static juce::var negate(ApiClass*, juce::var a) { return -(int)a; }
    static juce::var add(ApiClass*, juce::var a, juce::var b) { return (int)a + (int)b; }
    static juce::var sum3(ApiClass*, juce::var a, juce::var b, juce::var c) { return (int)a + (int)b + (int)c; }
    // Throws a plain string and not a Root::Error, so by itself it carries no line or column.
    static juce::var fail(ApiClass*, juce::var message) { throw message.toString(); }
};

/** One script with its expectations. */
struct CorpusScript
{
    juce::String name;
    juce::String code;
    juce::StringArray expectedOutput;
    juce::String expectedError;
    // Stays -1 when the error line gives no position; then only the message is compared.
    int errorLine = -1;
    int errorColumn = -1;

    struct CallbackDefinition
    {
        juce::String name;
        int numArgs = 0;
    };

    juce::Array<CallbackDefinition> callbacks;
    // Names of callbacks to run after the main code, in file order; a name may be listed more than
    // once.
    juce::StringArray callbacksToRun;

    static CorpusScript load(const juce::File& file)
    {
        CorpusScript s;
        s.name = file.getFileName();

        juce::StringArray codeLines;

        for (auto line : juce::StringArray::fromLines(file.loadFileAsString()))
        {
            // Matches only at the very start of the line, so an indented directive remains an
            // ordinary comment in the code.
            auto directive = [&](const char* prefix, juce::String& rest)
            {
                if (!line.startsWith(prefix))
                    return false;

                rest = line.substring((int)strlen(prefix)).trim();
                return true;
            };

            juce::String rest;

            // One expected line for each directive, in order. With nothing after the colon it
            // expects an empty line.
            if (directive("// expect:", rest))
                s.expectedOutput.add(rest);
            else if (directive("// error:", rest))
                s.setExpectedError(rest);
            else if (directive("// callback:", rest))
                s.callbacks.add({rest.upToFirstOccurrenceOf(" ", false, false),
                                 rest.fromFirstOccurrenceOf(" ", false, false).getIntValue()});
            else if (directive("// run:", rest))
                s.callbacksToRun.add(rest);
            else
                codeLines.add(line.replace("%CORPUS%", corpusFolder().getFullPathName()));
        }

        s.code = codeLines.joinIntoString("\n");
        return s;
    }

    void setExpectedError(const juce::String& text)
    {
        auto at = text.lastIndexOf(" at line ");

        if (at < 0)
        {
            expectedError = text;
            return;
        }

        expectedError = text.substring(0, at);
        auto position = text.substring(at + 9);
        errorLine = position.upToFirstOccurrenceOf(",", false, false).getIntValue();
        errorColumn = position.fromFirstOccurrenceOf("column", false, false).trim().getIntValue();
    }
};

/** Printed form of a value: texts as they are, the empty values by name,
    arrays and objects as one-line JSON. */
juce::String describe(const juce::var& v)
{
    if (v.isUndefined())
        return "undefined";

    if (v.isVoid())
        return "void";

    // Handled here because JUCE's own text for a bool is "1" or "0", which would look like a
    // number in the output.
    if (v.isBool())
        return (bool)v ? "true" : "false";

    // Has to come before the object branch, which would print a function as JSON if it is also a
    // DynamicObject.
    if (dynamic_cast<Root::FunctionObject*>(v.getObject()) != nullptr)
        return "function";

    if (v.isArray() || v.getDynamicObject() != nullptr)
        return juce::JSON::toString(v, true);

    return v.toString();
}

/** What one run of a script printed and the error it ended with. */
struct RunOutcome
{
    // One entry for each call of print, including those made before an error.
    juce::StringArray output;
    juce::String errorMessage;
    int errorLine = -1;
    int errorColumn = -1;
};

// Builds a new engine for each run, so no variable or callback of an earlier run can affect the
// result. Script errors do not leave this function: they end up in the outcome, beside what was
// printed until then.
RunOutcome runInFreshEngine(const CorpusScript& script, const juce::String& code)
{
    RunOutcome outcome;

    RunaJavascriptEngine engine;
    engine.addApiClass(new CorpusApi());

    // The counted pointer keeps the globals alive for the whole run.
    juce::DynamicObject::Ptr globals(new juce::DynamicObject());
    engine.setGlobalsObject(globals.get());

    for (auto& c : script.callbacks)
        engine.addCallback(c.name, c.numArgs, 0.0);

    // The print function below writes through this reference. The outcome is declared before the
    // engine and so is destroyed after it, which keeps the reference valid for as long as the
    // engine can call print.
    auto& output = outcome.output;

    engine.getRoot()->setProperty("print", juce::var(juce::var::NativeFunction(
                                               [&output](const juce::var::NativeFunctionArgs& args)
                                               {
                                                   // Joins the arguments with single spaces, so a call
                                                   // without arguments still adds an empty line.
                                                   juce::StringArray items;

                                                   for (int i = 0; i < args.numArguments; ++i)
                                                       items.add(describe(args.arguments[i]));

                                                   output.add(items.joinIntoString(" "));
                                                   return juce::var::undefined();
                                               })));

    try
    {
        engine.getRoot()->runCode(code, true);

        // Within the same try block, so an error in the main code skips the callbacks, and one in
        // a callback skips those after it. A name that is not found is passed over and shows only
        // as missing output.
        for (auto& name : script.callbacksToRun)
            if (auto* callback = engine.getRoot()->getSpecialData().findCallback(name))
                callback->run(engine.getRoot(), nullptr);
    }
    catch (const Root::Error& e)
    {
        outcome.errorMessage = e.errorMessage;
        outcome.errorLine = e.lineNumber;
        outcome.errorColumn = e.columnNumber;
    }
    catch (const juce::String& s)
    {
        // A plain string has no position, so line and column stay at -1.
        outcome.errorMessage = s;
    }

    return outcome;
}

/** Runs the script on a thread with a stack of the given size and waits for
    it: scripts must behave the same with a small stack. */
RunOutcome runOnThreadWithStack(size_t stackBytes, const CorpusScript& script, const juce::String& code)
{
    // Holds the script and code by reference, which is enough because the function waits without a
    // time limit before they can go away. The outcome is written on the thread and read only after
    // that wait.
    struct Runner : public juce::Thread
    {
        Runner(size_t stackSize, const CorpusScript& s, const juce::String& c)
            : juce::Thread("Corpus script", stackSize), script(s), code(c)
        {
        }

        void run() override { outcome = runInFreshEngine(script, code); }

        const CorpusScript& script;
        const juce::String& code;
        RunOutcome outcome;
    };

    Runner runner(stackBytes * testing_helpers::sanitizerStackFactor, script, code);
    runner.startThread();
    runner.waitForThreadToExit(-1);
    return runner.outcome;
}

class ScriptCorpus : public ::testing::TestWithParam<juce::String>
{
};

// A small thread stack; sanitizers' frames are several
// times larger.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr size_t smallStackBytes = 4 * 1024 * 1024;
#else
// 512 KiB before runOnThreadWithStack multiplies it by the sanitizer factor.
constexpr size_t smallStackBytes = 512 * 1024;
#endif

TEST_P(ScriptCorpus, PrintsAndFailsAsExpected)
{
    auto script = CorpusScript::load(corpusFolder().getChildFile(GetParam()));

    // Output and message are compared for every script, so one without an error directive must end
    // without an error. The position is compared only if the script states one.
    auto check = [&script](const RunOutcome& outcome, const char* where)
    {
        EXPECT_EQ(outcome.output.joinIntoString("\n"), script.expectedOutput.joinIntoString("\n")) << where;
        EXPECT_EQ(outcome.errorMessage, script.expectedError) << where;

        if (script.errorLine >= 0)
        {
            EXPECT_EQ(outcome.errorLine, script.errorLine) << where << ", line of: " << outcome.errorMessage;
            EXPECT_EQ(outcome.errorColumn, script.errorColumn) << where << ", column of: " << outcome.errorMessage;
        }
    };

    // The same code runs twice against the same expectations, so a script that needs more stack
    // than the small thread has fails only in the second run.
    check(runInFreshEngine(script, script.code), "test thread");
    check(runOnThreadWithStack(smallStackBytes, script, script.code), "small stack");

    // The compact form of a script that runs does the same.
    if (script.expectedError.isEmpty())
    {
        // Limited to scripts that expect no error, since positions in the compact text need not
        // match those written in the script.
        auto compact = runInFreshEngine(script, Root::Parser::uglify(script.code));
        EXPECT_EQ(compact.output.joinIntoString("\n"), script.expectedOutput.joinIntoString("\n")) << "compact form";
        EXPECT_EQ(compact.errorMessage, juce::String()) << "compact form";
    }
}

std::vector<juce::String> corpusScripts()
{
    std::vector<juce::String> names;

    // Does not descend into subfolders, so the scripts in "processor", which use other directives,
    // are not picked up here.
    for (auto& f : corpusFolder().findChildFiles(juce::File::findFiles, false, "*.js"))
        names.push_back(f.getFileName());

    std::sort(names.begin(), names.end());
    return names;
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, ScriptCorpus, ::testing::ValuesIn(corpusScripts()),
    [](const ::testing::TestParamInfo<juce::String>& info)
    {
        // Drops every character outside the list, as GoogleTest accepts no others here:
        // "for-loop.js" becomes "forloop". File names must still differ after that, because test
        // names have to be unique.
        auto name = info.param.upToLastOccurrenceOf(".", false, false);
        return name.retainCharacters("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_").toStdString();
    });

} // namespace
} // namespace runa
