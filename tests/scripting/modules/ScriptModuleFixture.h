#pragma once

// A script MIDI processor in the MIDI chain of a master chain, with helpers
// to set its snippets, compile it and read script values back.

#include "frontend/KillStateHandler.h"
#include "modules/midi/MidiProcessorChain.h"
#include "scripting/interpreter/RunaJavascriptEngine.h"
#include "scripting/modules/JavascriptMidiProcessor.h"
#include "tests/modules/synth/TestMasterChain.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

namespace runa
{
namespace test
{

class ScriptModuleTest : public ::testing::Test
{
protected:
    ScriptModuleTest()
    {
        processor = new JavascriptMidiProcessor(&mc, "Interface");
        mc.getChain().getMidiProcessorChain()->getHandler()->add(processor, nullptr);
    }

    /** Sets onInit (and optionally further snippets by index) and compiles. */
    JavascriptProcessor::SnippetResult compile(const juce::String& onInit,
                                               std::initializer_list<std::pair<int, juce::String>> callbacks = {})
    {
        processor->getSnippet(0)->replaceText(onInit);

        for (const auto& [index, text] : callbacks)
            processor->getSnippet(index)->replaceText(text);

        // With audio running the compile waits for the voices to stop and
        // reports later on the message thread: wait for it. The report goes
        // to a holder of its own, so one after the wait touches no frame gone.
        auto result = std::make_shared<std::optional<JavascriptProcessor::SnippetResult>>();
        processor->compileScript([result](const JavascriptProcessor::SnippetResult& r) { *result = r; });
        loopUntil([&result] { return result->has_value(); });
        return result->value_or(
            JavascriptProcessor::SnippetResult{juce::Result::fail("the compile did not report within 2 s"), 0});
    }

    /** The value of a script expression as text, read under the script lock
        as every script run is. */
    juce::String eval(const juce::String& expression)
    {
        const LockHelpers::SafeLock sl(&mc, LockHelpers::Type::ScriptLock);
        return processor->getScriptEngine()->evaluateExpression(expression).toString();
    }

    static void runMessageLoop(int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil(ms); }

    /** Runs the message loop until the condition holds, for about 2 s at most. */
    static bool loopUntil(const std::function<bool()>& condition)
    {
        for (int i = 0; i < 200 && !condition(); ++i)
            runMessageLoop(10);

        return condition();
    }

    MasterChainController mc;
    JavascriptMidiProcessor* processor = nullptr;
};

} // namespace test
} // namespace runa
