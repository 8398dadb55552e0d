#pragma once

// Small effects for the tests of the module tree: a master gain effect, a
// monophonic gain effect and a voice gain effect, each with one gain
// modulation chain and the attribute "Gain", and a factory that creates them
// by type id. None of them allocates while rendering.

#include "modules/core/FactoryType.h"
#include "modules/effects/EffectProcessor.h"
#include "modules/effects/MasterEffectProcessor.h"
#include "modules/effects/MonophonicEffectProcessor.h"
#include "modules/effects/VoiceEffectProcessor.h"

#include <atomic>
#include <functional>
#include <utility>

namespace runa
{
namespace test
{

namespace test_effect_detail
{
/** d[start..start+n) *= gain x (modulation values or the slot's constant). */
inline void applyModulatedGain(ModulatorChain::BufferedChain& slot, float gain, float* d, int startSample,
                               int numSamples)
{
    if (const auto* mod = slot.getVoiceValues(startSample))
    {
        for (int i = 0; i < numSamples; ++i)
            d[startSample + i] *= gain * mod[i];
    }
    else
    {
        juce::FloatVectorOperations::multiply(d + startSample, gain * slot.getConstantValue(), numSamples);
    }
}

/** The attribute "Gain" (default 1) and its state property. */
template <typename Base>
class GainEffect : public Base
{
public:
    template <typename... Args>
    explicit GainEffect(Args&&... args) : Base(std::forward<Args>(args)...)
    {
        this->parameterNames.add("Gain");
        this->addChainSetup({this, "Gain Modulation", ModulatorChain::BufferedChain::Normal, Modulation::GainMode});
        this->finishChainSetup();
    }

    float getAttribute(int index) const override { return index == 0 ? gain.load() : 0.0f; }
    float getDefaultAttribute(int) const override { return 1.0f; }

    void applyAttribute(int index, float value, dispatch::DispatchType) override
    {
        if (index == 0)
            gain.store(value);
    }

    juce::ValueTree saveToValueTree() const override
    {
        auto v = Base::saveToValueTree();
        v.setProperty("Gain", gain.load(), nullptr);
        return v;
    }

    void loadFromValueTree(const juce::ValueTree& v) override
    {
        Base::loadFromValueTree(v);
        this->setAttribute(0, static_cast<float>(v.getProperty("Gain", 1.0f)),
                           dispatch::DispatchType::dontSendNotification);
    }

    bool hasTail() const override { return tail; }
    bool canSuspendOnSilence() const override { return suspendable; }

    void onVoicesKilled() override { ++numVoicesKilled; }

    void handleEvent(RunaEvent& e) override
    {
        Base::handleEvent(e);
        ++numEvents;
    }

    /** Called at the start of every renderBlock() (for order checks). */
    std::function<void()> onRenderBlock;

    std::atomic<float> gain{1.0f};
    bool tail = false;
    bool suspendable = false;
    int numVoicesKilled = 0;
    int numEvents = 0;
};
} // namespace test_effect_detail

/** A master effect that multiplies the routed channels by its gain and gain
    modulation; optionally adds a constant (to make noise out of silence). */
class TestMasterGainEffect : public test_effect_detail::GainEffect<MasterEffectProcessor>
{
public:
    static juce::Identifier getClassType() { return "TestMasterGain"; }

    TestMasterGainEffect(MainController* mc, const juce::String& id) : GainEffect(mc, id) {}

    juce::Identifier getType() const override { return getClassType(); }
    juce::String getDescription() const override { return "a test master gain"; }

    void renderBlock(juce::AudioSampleBuffer& b, int startSample, int numSamples) override
    {
        if (onRenderBlock)
            onRenderBlock();

        MasterEffectProcessor::renderBlock(b, startSample, numSamples);
    }

    void applyEffect(juce::AudioSampleBuffer& b, int startSample, int numSamples) override
    {
        ++numApplied;
        lastNumSamples = numSamples;

        if (clearOutput)
        {
            b.clear();
            return;
        }

        for (int c = 0; c < b.getNumChannels(); ++c)
        {
            auto* d = b.getWritePointer(c);
            test_effect_detail::applyModulatedGain(modChains[0], gain.load(), d, startSample, numSamples);

            if (offset != 0.0f)
                juce::FloatVectorOperations::add(d + startSample, offset, numSamples);
        }
    }

    int numApplied = 0;
    int lastNumSamples = -1;
    float offset = 0.0f;
    bool clearOutput = false;
};

/** A monophonic effect that multiplies by its gain and gain modulation and
    records the length of its last pieces. */
class TestMonoEffect : public test_effect_detail::GainEffect<MonophonicEffectProcessor>
{
public:
    static constexpr int MaxRecorded = 64;

    static juce::Identifier getClassType() { return "TestMonoEffect"; }

    TestMonoEffect(MainController* mc, const juce::String& id) : GainEffect(mc, id) {}

    juce::Identifier getType() const override { return getClassType(); }
    juce::String getDescription() const override { return "a test monophonic gain"; }

    void renderBlock(juce::AudioSampleBuffer& b, int startSample, int numSamples) override
    {
        if (onRenderBlock)
            onRenderBlock();

        MonophonicEffectProcessor::renderBlock(b, startSample, numSamples);
    }

    void applyEffect(juce::AudioSampleBuffer& b, int startSample, int numSamples) override
    {
        if (numPieces < MaxRecorded)
            pieceLengths[numPieces] = numSamples;

        ++numPieces;

        for (int c = 0; c < b.getNumChannels(); ++c)
            test_effect_detail::applyModulatedGain(modChains[0], gain.load(), b.getWritePointer(c), startSample,
                                                   numSamples);
    }

    int pieceLengths[MaxRecorded] = {};
    int numPieces = 0;
};

/** A voice effect that multiplies each voice by its gain and the voice's gain
    modulation; with the suspension checks around each voice when it can
    suspend or has a tail. */
class TestVoiceEffect : public test_effect_detail::GainEffect<VoiceEffectProcessor>
{
public:
    static juce::Identifier getClassType() { return "TestVoiceEffect"; }

    TestVoiceEffect(MainController* mc, const juce::String& id, int numVoices) : GainEffect(mc, id, numVoices) {}

    juce::Identifier getType() const override { return getClassType(); }
    juce::String getDescription() const override { return "a test voice gain"; }

    /** Voice effects render inside the voices; nothing per block. */
    void renderBlock(juce::AudioSampleBuffer&, int, int) override
    {
        if (onRenderBlock)
            onRenderBlock();
    }

    void renderVoice(int voiceIndex, juce::AudioSampleBuffer& b, int startSample, int numSamples) override
    {
        if (checkPreSuspension(voiceIndex, b, startSample, numSamples))
        {
            ++numSkipped;
            return;
        }

        VoiceEffectProcessor::renderVoice(voiceIndex, b, startSample, numSamples);
        checkPostSuspension(voiceIndex, b, startSample, numSamples);
    }

    void applyEffect(int voiceIndex, juce::AudioSampleBuffer& b, int startSample, int numSamples) override
    {
        ++numApplied;
        lastVoice = voiceIndex;

        for (int c = 0; c < b.getNumChannels(); ++c)
            test_effect_detail::applyModulatedGain(modChains[0], gain.load(), b.getWritePointer(c), startSample,
                                                   numSamples);
    }

    int numApplied = 0;
    int numSkipped = 0;
    int lastVoice = -1;
};

/** Lists and creates the three test effects (voice effects with the given
    voice count). */
class TestEffectFactoryType : public FactoryType
{
public:
    TestEffectFactoryType(Processor* owner, int voices) : FactoryType(owner), numVoices(voices)
    {
        types.add({TestMasterGainEffect::getClassType(), "Test Master Gain"});
        types.add({TestMonoEffect::getClassType(), "Test Mono Effect"});
        types.add({TestVoiceEffect::getClassType(), "Test Voice Effect"});
    }

    using FactoryType::createProcessor;

    Processor* createProcessor(int typeIndex, const juce::String& id) override
    {
        auto* owner = getOwnerProcessor();

        if (owner == nullptr)
            return nullptr;

        auto* mc = owner->getMainController();

        switch (typeIndex)
        {
        case 0:
            return new TestMasterGainEffect(mc, id);
        case 1:
            return new TestMonoEffect(mc, id);
        case 2:
            return new TestVoiceEffect(mc, id, numVoices);
        default:
            return nullptr;
        }
    }

    const juce::Array<TypeEntry>& getTypeList() const override { return types; }

private:
    juce::Array<TypeEntry> types;
    const int numVoices;
};

} // namespace test
} // namespace runa
