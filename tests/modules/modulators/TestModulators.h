#pragma once

// Small modulators for the tests of modulation: a voice-start modulator with
// a fixed or velocity value, a time-variant ramp and an envelope with a fixed
// or ramping value per voice. Raw values are what the kinds hand to the
// modulation arithmetic (0..1).

#include "modules/modulators/BufferedChain.h"
#include "modules/modulators/EnvelopeModulator.h"
#include "modules/modulators/ModulatorChain.h"
#include "modules/modulators/TimeVariantModulator.h"
#include "modules/modulators/VoiceStartModulator.h"
#include "tests/modules/core/TestModules.h"

#include <vector>

namespace runa
{
namespace test
{

/** Start value: the fixed value, or velocity / 127 when useVelocity is set. */
class TestVoiceStartModulator : public VoiceStartModulator
{
public:
    TestVoiceStartModulator(MainController* mc, const juce::String& id, int numVoices, int mode, float v = 1.0f)
        : Modulation(mode), VoiceStartModulator(mc, id, numVoices, mode), value(v)
    {
    }

    juce::Identifier getType() const override { return "TestVoiceStart"; }
    juce::String getDescription() const override { return "test voice start"; }
    float getAttribute(int) const override { return 0.0f; }
    void applyAttribute(int, float, dispatch::DispatchType) override {}

    float calculateVoiceStartValue(const RunaEvent& e) override
    {
        return useVelocity ? static_cast<float>(e.getVelocity()) / 127.0f : value;
    }

    float value;
    bool useVelocity = false;
};

/** Raw values start + i x step from the block's first sample, counting on
    from block to block when continuous is set. */
class TestRampModulator : public TimeVariantModulator
{
public:
    TestRampModulator(MainController* mc, const juce::String& id, int mode, float startValue = 1.0f,
                      float stepSize = 0.0f)
        : Modulation(mode), TimeVariantModulator(mc, id, mode), start(startValue), step(stepSize)
    {
    }

    juce::Identifier getType() const override { return "TestRamp"; }
    juce::String getDescription() const override { return "test ramp"; }
    float getAttribute(int) const override { return 0.0f; }
    void applyAttribute(int, float, dispatch::DispatchType) override {}
    Processor* getChild(int) override { return nullptr; }
    const Processor* getChild(int) const override { return nullptr; }
    void handleEvent(const RunaEvent&) override { ++numEvents; }

    void calculateBlock(int startSample, int numSamples) override
    {
        auto* d = getCalculatedValues();

        for (int i = 0; i < numSamples; ++i)
            d[startSample + i] = start + static_cast<float>(i) * step;

        ++numBlocks;
    }

    float start;
    float step;
    int numBlocks = 0;
    int numEvents = 0;
};

/** Raw block value: the voice's value (all voices share valueForAllVoices
    until one is set), plus i x step. startVoice returns startValue. */
class TestEnvelope : public EnvelopeModulator
{
public:
    TestEnvelope(MainController* mc, const juce::String& id, int numVoices, int mode, float v = 1.0f)
        : Modulation(mode), EnvelopeModulator(mc, id, numVoices, mode), valueForAllVoices(v),
          voiceValues(static_cast<size_t>(numVoices), -1.0f), playing(static_cast<size_t>(numVoices), false)
    {
        for (int i = 0; i < numVoices; ++i)
            states.add(createSubclassedState(i));

        monophonicState.reset(createSubclassedState(-1));
    }

    juce::Identifier getType() const override { return "TestEnvelope"; }
    juce::String getDescription() const override { return "test envelope"; }
    Processor* getChild(int) override { return nullptr; }
    const Processor* getChild(int) const override { return nullptr; }

    float startVoice(int voiceIndex) override
    {
        ++numStarts;
        playing[static_cast<size_t>(voiceIndex)] = true;
        return startValue;
    }

    void stopVoice(int voiceIndex) override
    {
        ++numStops;
        playing[static_cast<size_t>(voiceIndex)] = false;
    }

    void reset(int) override { ++numResets; }

    bool isPlaying(int voiceIndex) const override { return playing[static_cast<size_t>(voiceIndex)]; }

    ModulatorState* createSubclassedState(int voiceIndex) const override { return new ModulatorState(voiceIndex); }

    void calculateBlock(int startSample, int numSamples) override
    {
        lastRenderedVoice = getCurrentVoice();
        const auto perVoice = lastRenderedVoice >= 0 ? voiceValues[static_cast<size_t>(lastRenderedVoice)] : -1.0f;
        const float v = perVoice >= 0.0f ? perVoice : valueForAllVoices;
        auto* d = getCalculatedValues();

        for (int i = 0; i < numSamples; ++i)
            d[startSample + i] = v + static_cast<float>(i) * step;
    }

    void setVoiceValue(int voiceIndex, float v) { voiceValues[static_cast<size_t>(voiceIndex)] = v; }

    float valueForAllVoices;
    float startValue = 1.0f;
    float step = 0.0f;
    int numStarts = 0;
    int numStops = 0;
    int numResets = 0;
    int lastRenderedVoice = -2;

private:
    std::vector<float> voiceValues;
    std::vector<bool> playing;
};

/** A parent module with a voice count, as a sound generator would be. */
class TestOwner : public Processor
{
public:
    TestOwner(MainController* mc, const juce::String& id, int numVoices) : Processor(mc, id, numVoices) {}

    juce::Identifier getType() const override { return "TestOwner"; }
    juce::String getDescription() const override { return "test owner"; }
    float getAttribute(int) const override { return 0.0f; }
    void applyAttribute(int, float, dispatch::DispatchType) override {}
    Processor* getChild(int) override { return nullptr; }
    const Processor* getChild(int) const override { return nullptr; }
    int getNumChildren() const override { return 0; }
};

/** The fixture of the modulation tests: a parent module whose voice count
    the chains take. */
class ModulationTest : public ModuleTest
{
protected:
    static constexpr int NumVoices = 8;

    /** A chain owned by the test (not by the fixture's module list, so that it
        is deleted before the modules it points at). */
    std::unique_ptr<ModulatorChain> makeChain(int mode, const juce::String& id = "Chain")
    {
        return std::make_unique<ModulatorChain>(mc.get(), id, NumVoices, mode, parent);
    }

    TestVoiceStartModulator* addVoiceStart(ModulatorChain& c, float value, float intensity, bool bipolar = false)
    {
        auto* m = new TestVoiceStartModulator(mc.get(), "VS" + juce::String(counter++), NumVoices, c.getMode(), value);
        m->setIntensity(intensity);
        m->setBipolar(bipolar);
        c.getHandler()->add(m, nullptr);
        return m;
    }

    TestRampModulator* addRamp(ModulatorChain& c, float start, float step, float intensity, bool bipolar = false)
    {
        auto* m = new TestRampModulator(mc.get(), "TV" + juce::String(counter++), c.getMode(), start, step);
        m->setIntensity(intensity);
        m->setBipolar(bipolar);
        c.getHandler()->add(m, nullptr);
        return m;
    }

    TestEnvelope* addEnvelope(ModulatorChain& c, float value, float intensity, bool bipolar = false)
    {
        auto* m = new TestEnvelope(mc.get(), "ENV" + juce::String(counter++), NumVoices, c.getMode(), value);
        m->setIntensity(intensity);
        m->setBipolar(bipolar);
        c.getHandler()->add(m, nullptr);
        return m;
    }

    static RunaEvent noteOn(int note, int velocity = 100)
    {
        return RunaEvent(RunaEvent::Type::NoteOn, static_cast<std::uint8_t>(note), static_cast<std::uint8_t>(velocity),
                         1);
    }

    static RunaEvent noteOff(int note)
    {
        return RunaEvent(RunaEvent::Type::NoteOff, static_cast<std::uint8_t>(note), 0, 1);
    }

    static RunaEvent allNotesOff() { return RunaEvent(RunaEvent::Type::AllNotesOff, 0, 0, 1); }

    TestOwner* parent = make<TestOwner>("Parent", NumVoices);
    int counter = 0;
};

} // namespace test
} // namespace runa
