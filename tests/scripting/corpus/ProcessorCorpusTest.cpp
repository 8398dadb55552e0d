// Runs every script of the corpus folder "processor" through a script MIDI
// processor in a master chain: the file is its stored script, and the steps
// written in it send events and control changes and check script values.
// See README.md in the corpus folder for the file format.

#include "tests/scripting/modules/ScriptModuleFixture.h"

#include "scripting/api/Content.h"

#include <thread>

namespace runa
{
namespace
{

juce::File processorCorpusFolder()
{
    return juce::File(RUNA_SCRIPT_CORPUS_DIR).getChildFile("processor");
}

/** One step of a processor script: a directive and the text after it. */
struct Step
{
    // One of the words listed in load.
    juce::String kind;
    // Trimmed text after the first colon; empty for a step without one, such as a bare recompile.
    juce::String argument;
};

struct ProcessorScript
{
    juce::String code;
    std::vector<Step> steps;

    // Splits a file into steps, in file order, and code. Step lines are removed wherever they
    // stand, so the stored script has fewer lines than the file.
    static ProcessorScript load(const juce::File& file)
    {
        static const char* const kinds[] = {"note-on",   "note-off", "controller", "control",
                                            "recompile", "error",    "expect"};
        ProcessorScript s;
        juce::StringArray codeLines;

        for (const auto& line : juce::StringArray::fromLines(file.loadFileAsString()))
        {
            bool isStep = false;

            for (const auto* kind : kinds)
            {
                const auto prefix = juce::String("// ") + kind;
                const auto rest = line.substring(prefix.length());

                // The word must be followed by a colon or by nothing. So "// controller: 1 64"
                // cannot pass as "control", which would leave "ler: 1 64", and an ordinary comment
                // such as "// expected later" stays in the code.
                if (line.startsWith(prefix) && (rest.isEmpty() || rest.startsWithChar(':')))
                {
                    // Splits at the first colon only, so an expression may contain further colons.
                    s.steps.push_back({kind, rest.fromFirstOccurrenceOf(":", false, false).trim()});
                    isStep = true;
                    break;
                }
            }

            if (!isStep)
                codeLines.add(line);
        }

        s.code = codeLines.joinIntoString("\n");
        return s;
    }
};

class ProcessorCorpus : public test::ScriptModuleTest, public ::testing::WithParamInterface<juce::String>
{
protected:
    /** Puts the stored script into the snippets: each callback the text
        defines starts at its "function name(" header, the others keep their
        empty templates. */
    void setScript(const juce::String& code)
    {
        std::vector<std::pair<int, int>> starts; // text position, snippet

        // Starts at 1 because snippet 0 takes the text before the first callback. The search is
        // exact: one space after "function" and none before the bracket.
        for (int i = 1; i < processor->getNumSnippets(); ++i)
        {
            const auto at = code.indexOf("function " + processor->getSnippet(i)->getCallbackName().toString() + "(");

            if (at >= 0)
                starts.push_back({at, i});
        }

        // Snippets are numbered in the processor's order, which may differ from the order in the
        // file. Sorting by text position makes each part end where the next begins: with headers
        // at 40 and 120 in a text of 300, snippet 0 gets 0 to 40, the next ones 40 to 120 and 120
        // to 300.
        std::sort(starts.begin(), starts.end());
        processor->getSnippet(0)->replaceText(code.substring(0, starts.empty() ? code.length() : starts[0].first));

        for (size_t k = 0; k < starts.size(); ++k)
        {
            const int end = k + 1 < starts.size() ? starts[k + 1].first : code.length();
            processor->getSnippet(starts[k].second)->replaceText(code.substring(starts[k].first, end));
        }
    }

    JavascriptProcessor::SnippetResult compileStored()
    {
        // The callback writes into this local by reference, so the method relies on compileScript
        // having called it before it returns.
        JavascriptProcessor::SnippetResult result;
        processor->compileScript([&result](const JavascriptProcessor::SnippetResult& r) { result = r; });
        return result;
    }

    /** Events come from another thread, as the audio thread sends them. */
    void sendEvent(RunaEvent e)
    {
        std::thread audio([this, &e] { processor->processEvent(e); });
        // Joining makes the event fully processed before the next step, and keeps the captured
        // reference to e valid.
        audio.join();
    }

    /** The expression's value once it matches, or after a second of
        message-loop turns (deferred work arrives later). */
    juce::String settledValue(const juce::String& expression, const juce::String& expected)
    {
        // Values are compared as text. On a timeout the last value is returned, so that the
        // caller's check reports what was there instead.
        auto value = eval(expression);

        for (int i = 0; i < 100 && value != expected; ++i)
        {
            runMessageLoop(10);
            value = eval(expression);
        }

        return value;
    }
};

TEST_P(ProcessorCorpus, RunsItsStepsAsExpected)
{
    using Type = RunaEvent::Type;
    const auto script = ProcessorScript::load(processorCorpusFolder().getChildFile(GetParam()));
    setScript(script.code);

    auto result = compileStored();
    // Tells whether the latest compile has been judged. Either an error step expects its failure,
    // or the first other step demands its success; a recompile clears the flag.
    bool resultChecked = false;

    // "60 127" gives 60 and 127. A missing token reads as an empty text and so as 0, which lets
    // this run for every step, even those without numbers.
    auto numbers = [](const juce::String& text)
    {
        auto tokens = juce::StringArray::fromTokens(text, " ", "");
        return std::make_pair(tokens[0].getIntValue(), tokens[1].getIntValue());
    };

    for (const auto& step : script.steps)
    {
        SCOPED_TRACE((step.kind + ": " + step.argument).toStdString());

        if (step.kind != "error" && !resultChecked)
        {
            // Ends the test at once, because the later steps have no meaning without a compiled
            // script.
            ASSERT_TRUE(result.r.wasOk()) << result.r.getErrorMessage() << " in snippet " << result.index;
            resultChecked = true;
        }

        const auto [first, second] = numbers(step.argument);

        if (step.kind == "note-on")
            sendEvent(RunaEvent(Type::NoteOn, first, static_cast<std::uint8_t>(second), 1));
        else if (step.kind == "note-off")
            sendEvent(RunaEvent(Type::NoteOff, first, 0, 1));
        else if (step.kind == "controller")
            sendEvent(RunaEvent(Type::Controller, first, static_cast<std::uint8_t>(second), 1));
        else if (step.kind == "control")
        {
            // "Knob 0.5" sets the component Knob to 0.5. The first space ends the name, so
            // components with a space in their id cannot be reached.
            const auto name = step.argument.upToFirstOccurrenceOf(" ", false, false);
            const int index = processor->getComponentIndex(name);
            ASSERT_GE(index, 0) << "no component " << name;
            processor->setComponentValue(index, step.argument.fromFirstOccurrenceOf(" ", false, false).getFloatValue());
        }
        else if (step.kind == "recompile")
        {
            result = compileStored();
            resultChecked = false;
        }
        else if (step.kind == "error")
        {
            // The argument is a snippet index and a part of the message: "2 unknown" wants a
            // failure in snippet 2 whose text contains "unknown".
            EXPECT_TRUE(result.r.failed());
            EXPECT_EQ(result.index, first) << "snippet of: " << result.r.getErrorMessage();
            EXPECT_TRUE(result.r.getErrorMessage().contains(step.argument.fromFirstOccurrenceOf(" ", false, false)))
                << result.r.getErrorMessage();
            resultChecked = true;
        }
        else if (step.kind == "expect")
        {
            // Splits at the first " == " with its spaces, so the expression itself must not
            // contain one: "a == b == 1" would compare a with the text "b == 1".
            const auto expression = step.argument.upToFirstOccurrenceOf(" == ", false, false);
            const auto expected = step.argument.fromFirstOccurrenceOf(" == ", false, false);
            EXPECT_EQ(settledValue(expression, expected), expected);
        }
    }

    // Reached with an unjudged result when the file has no steps or ends with a recompile; that
    // compile must have worked too.
    if (!resultChecked)
    {
        EXPECT_TRUE(result.r.wasOk()) << result.r.getErrorMessage() << " in snippet " << result.index;
    }
}

std::vector<juce::String> processorScriptNames()
{
    std::vector<juce::String> names;

    for (const auto& f : processorCorpusFolder().findChildFiles(juce::File::findFiles, false, "*.js"))
        names.push_back(f.getFileName());

    // The order in which a folder is listed is not fixed, so sorting keeps the test order the same
    // everywhere.
    std::sort(names.begin(), names.end());
    return names;
}

// GoogleTest allows only letters, digits and underscores in these names, so "note-on.js" becomes
// "note_on". Two files that differ only in a dot or a dash would clash.
INSTANTIATE_TEST_SUITE_P(
    ProcessorScripts, ProcessorCorpus, ::testing::ValuesIn(processorScriptNames()),
    [](const ::testing::TestParamInfo<juce::String>& info)
    { return info.param.upToLastOccurrenceOf(".js", false, false).replaceCharacters(".-", "__").toStdString(); });

} // namespace
} // namespace runa
