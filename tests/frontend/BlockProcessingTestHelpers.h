#pragma once

// A controller with a master chain, a host play head and a master gain effect
// that records every block it renders, for the tests of the block path.

#include "core/objects/TempoListener.h"
#include "frontend/KillStateHandler.h"
#include "frontend/MainController.h"
#include "modules/effects/EffectProcessorChain.h"
#include "tests/frontend/ControllerWithChain.h"
#include "tests/modules/effects/TestEffects.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <string>
#include <vector>

namespace runa
{
namespace test
{

/** A host play head whose answer the test sets. */
class FakePlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        if (!answers)
            return {};

        PositionInfo p;
        p.setBpm(bpm);
        p.setTimeSignature(TimeSignature{numerator, denominator});
        p.setTimeInSamples(timeInSamples);
        p.setTimeInSeconds(static_cast<double>(timeInSamples) / 44100.0);
        p.setPpqPosition(ppq);
        p.setPpqPositionOfLastBarStart(lastBarStart);
        p.setIsPlaying(playing);
        return p;
    }

    bool answers = true;
    double bpm = 120.0;
    int numerator = 4;
    int denominator = 4;
    juce::int64 timeInSamples = 0;
    double ppq = 0.0;
    double lastBarStart = 0.0;
    bool playing = false;
};

/** Renders through the master chain; the gain effect halves the signal, so
    a rendered block is told from one that passed untouched. */
class BlockController : public ControllerWithChain
{
public:
    static constexpr int MaxRecords = 64;

    BlockController()
    {
        effect = new TestMasterGainEffect(this, "Gain");
        effect->gain.store(0.5f);
        getChain().getEffectChain()->getHandler()->add(effect, nullptr);

        // records without allocating: fixed arrays only
        effect->onRenderBlock = [this]
        {
            if (numRecords < MaxRecords)
            {
                blockSizes[static_cast<size_t>(numRecords)] = getBlockSize();
                positions[static_cast<size_t>(numRecords)] = getLastPosition().timeInSamples;
                ++numRecords;
            }
        };
    }

    juce::AudioPlayHead* getHostPlayHead() override { return usePlayHead ? &playHead : nullptr; }

    const std::atomic<double>* getGlobalTempoSetting() const override { return &tempoSetting; }

    std::vector<int> getRecordedSizes() const
    {
        return std::vector<int>(blockSizes.begin(), blockSizes.begin() + numRecords);
    }

    std::vector<juce::int64> getRecordedPositions() const
    {
        return std::vector<juce::int64>(positions.begin(), positions.begin() + numRecords);
    }

    void clearRecords() { numRecords = 0; }

    /** What the owner's destructor does first. */
    void markBeingDestroyed() { setBeingDestroyed(); }

    FakePlayHead playHead;
    bool usePlayHead = true;
    std::atomic<double> tempoSetting{-1.0};
    TestMasterGainEffect* effect = nullptr;

    std::array<int, MaxRecords> blockSizes{};
    std::array<juce::int64, MaxRecords> positions{};
    int numRecords = 0;
};

inline juce::AudioBuffer<float> makeConstantBuffer(int numSamples, float value = 1.0f, int numChannels = 2)
{
    juce::AudioBuffer<float> b(numChannels, numSamples);

    for (int c = 0; c < numChannels; ++c)
        juce::FloatVectorOperations::fill(b.getWritePointer(c), value, numSamples);

    return b;
}

/** Writes what it is told, in order. */
struct TransportRecorder : public TempoListener
{
    void tempoChanged(double t) override { calls.push_back("tempo " + juce::String(t).toStdString()); }

    void onTransportChange(bool isPlaying, double ppq) override
    {
        calls.push_back(std::string(isPlaying ? "play " : "stop ") + juce::String(ppq).toStdString());
    }

    void onResync(double ppq) override { calls.push_back("resync " + juce::String(ppq).toStdString()); }

    void onBeatChange(int beat, bool newBar) override
    {
        calls.push_back("beat " + std::to_string(beat) + (newBar ? " bar" : ""));
    }

    void onGridChange(int index, std::uint16_t offset, bool first) override
    {
        calls.push_back("grid " + std::to_string(index) + " @" + std::to_string(offset) + (first ? " first" : ""));
    }

    void onSignatureChange(int n, int d) override
    {
        calls.push_back("signature " + std::to_string(n) + "/" + std::to_string(d));
    }

    std::vector<std::string> calls;
};

} // namespace test
} // namespace runa
