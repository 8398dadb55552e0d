#pragma once

// The fixture of the effect tests: a main controller, a parent module and an
// effect chain owned by the test, and helpers to fill and render buffers.

#include "frontend/ScopedSoftBypassDisabler.h"
#include "modules/effects/EffectProcessorChain.h"
#include "tests/modules/effects/TestEffects.h"
#include "tests/modules/modulators/TestModulators.h"

#include <memory>

namespace runa
{
namespace test
{

class EffectTest : public ModuleTest
{
protected:
    static constexpr int NumVoices = 8;

    void TearDown() override
    {
        chain = nullptr;
        ModuleTest::TearDown();
    }

    /** An effect chain under a plain parent module (not a sound generator). */
    EffectProcessorChain& makeChain()
    {
        owner = make<TestOwner>("Owner", NumVoices);
        chain = std::make_unique<EffectProcessorChain>(owner, "FX", NumVoices);
        return *chain;
    }

    template <typename T, typename... Args>
    T* addEffect(EffectProcessorChain& c, const juce::String& id, Args&&... args)
    {
        auto* fx = new T(mc.get(), id, std::forward<Args>(args)...);
        c.getHandler()->add(fx, nullptr);
        return fx;
    }

    static juce::AudioSampleBuffer makeBuffer(float value, int numSamples, int numChannels = 2)
    {
        juce::AudioSampleBuffer b(numChannels, numSamples);

        for (int c = 0; c < numChannels; ++c)
            juce::FloatVectorOperations::fill(b.getWritePointer(c), value, numSamples);

        return b;
    }

    /** One block through the chain: block render, then the whole-buffer
        pass. */
    static void renderChainBlock(EffectProcessorChain& c, juce::AudioSampleBuffer& b)
    {
        c.renderNextBlock(b, 0, b.getNumSamples());
        c.renderMasterEffects(b);
    }

    static RunaEvent makeNoteOn(int note, int velocity)
    {
        return RunaEvent(RunaEvent::Type::NoteOn, static_cast<std::uint8_t>(note), static_cast<std::uint8_t>(velocity),
                         1);
    }

    TestOwner* owner = nullptr;
    std::unique_ptr<EffectProcessorChain> chain;
};

} // namespace test
} // namespace runa
