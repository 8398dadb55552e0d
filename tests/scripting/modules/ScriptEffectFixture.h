#pragma once

// A sound generator in a master chain whose effect chain, voices and gain
// chain the script module tests fill; the node family "test" is registered.

#include "frontend/LockHelpers.h"
#include "modules/effects/EffectProcessorChain.h"
#include "modules/effects/EffectProcessorChainFactoryType.h"
#include "scripting/interpreter/RunaJavascriptEngine.h"
#include "scripting/modules/JavascriptMidiProcessor.h"
#include "tests/modules/synth/TestMasterChain.h"
#include "tests/modules/synth/TestSynths.h"
#include "tests/weavenet/network/WeavenetTestNodes.h"

#include <gtest/gtest.h>

namespace runa
{
namespace test
{

class ScriptEffectTest : public ::testing::Test
{
protected:
    static constexpr int BlockSize = 512;

    ScriptEffectTest()
    {
        registerScriptModuleTypes();
        weavenet::NodeFactory::addAdditionalFactory("test", [](weavenet::DspNetwork* n)
                                                    { return new weavenet::test::TestFactory(n); });
    }

    ~ScriptEffectTest() override
    {
        mc = nullptr;
        weavenet::NodeFactory::removeAdditionalFactory("test");
    }

    /** A created module of the effect chain's factory, or null. */
    template <class T>
    T* createEffect(const juce::String& type, const juce::String& id, Processor* owner)
    {
        EffectProcessorChainFactoryType f(8, owner);
        auto* p = f.createProcessor(f.getTypeIndex(juce::Identifier(type)), id);
        auto* fx = dynamic_cast<T*>(p);

        if (fx == nullptr)
            delete p;

        return fx;
    }

    /** An effect of the type in the effect chain of a new eight-voice test
        synthesiser of the master chain, all prepared at the rate; null when
        the type cannot be made. */
    template <class T>
    T* addEffectOnNewSynth(const juce::String& type, const juce::String& id, double sampleRate, int blockSize)
    {
        auto* synth = new TestSynth(mc.get(), "Synth", 8);
        mc->getChain().getHandler()->add(synth, nullptr);
        auto* fx = createEffect<T>(type, id, synth);

        if (fx != nullptr)
            synth->getEffectChain()->getHandler()->add(fx, nullptr);

        mc->prepareToPlay(sampleRate, blockSize);
        return fx;
    }

    /** Sets the snippets by index and compiles. */
    static juce::Result compile(JavascriptProcessor& p, std::initializer_list<std::pair<int, juce::String>> snippets)
    {
        for (const auto& [index, text] : snippets)
            p.getSnippet(index)->replaceText(text);

        juce::Result result = juce::Result::fail("no compile");
        p.compileScript([&result](const JavascriptProcessor::SnippetResult& r) { result = r.r; });
        return result;
    }

    juce::var eval(JavascriptProcessor& p, const juce::String& expression)
    {
        const LockHelpers::SafeLock sl(mc.get(), LockHelpers::Type::ScriptLock);
        return p.getScriptEngine()->evaluateExpression(expression);
    }

    /** One block of the sound generator with the events, into a cleared
        buffer of numChannels. */
    juce::AudioBuffer<float> render(ModulatorSynth& s, std::initializer_list<RunaEvent> events, int numChannels)
    {
        RunaEventBuffer b;

        for (const auto& e : events)
            b.addEvent(e);

        juce::AudioBuffer<float> out(numChannels, BlockSize);
        out.clear();

        const LockHelpers::SafeLock sl(mc.get(), LockHelpers::Type::AudioLock);
        s.renderBlock(out, b);
        return out;
    }

    static void runMessageLoop(int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil(ms); }

    std::unique_ptr<MasterChainController> mc = std::make_unique<MasterChainController>(8);
};

} // namespace test
} // namespace runa
