#pragma once

#include "modules/dsp/SharedSineTable.h"
#include "weavenet/core/OscillatorDisplayProvider.h"
#include "weavenet/hosting/ParameterDescription.h"
#include "weavenet/hosting/ProcessData.h"
#include "weavenet/templates/PolyData.h"
#include "weavenet/templates/RunaDspBase.h"

#include <array>
#include <cstdint>

namespace runa
{
class RunaEvent;
}

namespace weavenet
{
namespace core
{

/** A FM oscillator that uses the signal input as FM source: the first
    channel's input pushes the phase of a sine voice forward sample by
    sample, and the sine replaces it. Further channels pass unchanged. */
struct fm : public RunaDspBase
{
    static constexpr int NumVoices = 256;
    static constexpr bool isPolyphonic = true;
    static constexpr bool isProcessingRunaEvent = true;
    static constexpr int TableSize = runa::SharedSineTable::Size;
    static constexpr int TableMask = runa::SharedSineTable::Mask;

    /** Table positions per unit of input at a "Modulator" of 1. */
    static constexpr double ModulationScale = TableSize * 0.05;

    enum Parameters
    {
        Frequency = 0,
        Modulator,
        FreqMultiplier,
        Gate,
        numParameters
    };

    fm();

    static const char* getDescription() { return "A FM oscillator that uses the signal input as FM source"; }
    ~fm() override;

    fm(const fm&) = delete;
    fm& operator=(const fm&) = delete;

    void createParameters(ParameterDescriptionList& list) override;

    /** Takes the sample rate and the voice handler; the voices keep their state. */
    void prepare(PrepareSpecs ps)
    {
        sampleRate = ps.sampleRate;
        oscData.prepare(ps);
        modGain.prepare(ps);
    }

    /** The voices in scope restart at uptime 0; nothing else changes. */
    void reset()
    {
        for (auto& v : oscData)
            v.uptime = 0.0;
    }

    /** A note-on tunes the voice to the note's frequency. */
    void handleRunaEvent(runa::RunaEvent& e);

    void process(ProcessData& d) noexcept
    {
        if (d.numChannels < 1 || d.data == nullptr)
            return;

        auto& v = oscData.get();

        if (load(v.enabled) == 0)
            return;

        auto s = readVoice(v);
        auto* samples = d.data[0];

        for (int i = 0; i < d.numSamples; ++i)
            samples[i] = tick(s, samples[i]);

        store(v.uptime, s.uptime);
    }

    template <size_t C>
    void processFrame(std::array<float, C>& frame) noexcept
    {
        static_assert(C > 0, "a frame has a channel");
        auto& v = oscData.get();

        if (load(v.enabled) == 0)
            return;

        auto s = readVoice(v);
        frame[0] = tick(s, frame[0]);
        store(v.uptime, s.uptime);
    }

    void setFrequency(double hz);
    void setModulatorGain(double value);
    void setFreqMultiplier(double value);
    void setGate(double value);

    /** What one voice's samples read: the parameters once per block. */
    struct VoiceState
    {
        double uptime, advance, phase, gain;
    };

    VoiceState readVoice(OscVoiceData& v) noexcept
    {
        return {load(v.uptime), load(v.multiplier) * load(v.uptimeDelta), load(v.phase), load(modGain.get())};
    }

    /** One sample for the modulator input x. */
    float tick(VoiceState& s, float x) const noexcept
    {
        const auto p = s.uptime + s.phase;
        s.uptime += s.advance;

        const auto position = runa::SharedSineTable::split(p);
        const auto i = position.index;
        const auto f = static_cast<float>(position.fraction);
        const auto a = sinTable[static_cast<int>(i & TableMask)];
        const auto b = sinTable[static_cast<int>((i + 1) & TableMask)];

        s.uptime += static_cast<double>(x) * s.gain;
        return (1.0f - f) * a + f * b;
    }

    // parameter callbacks write the voices while the audio thread reads them
    template <typename T>
    static T load(const T& v) noexcept
    {
        T result;
        __atomic_load(&v, &result, __ATOMIC_RELAXED);
        return result;
    }

    template <typename T>
    static void store(T& target, T v) noexcept
    {
        __atomic_store(&target, &v, __ATOMIC_RELAXED);
    }

    double sampleRate = 0.0;
    PolyData<OscVoiceData, NumVoices> oscData;
    PolyData<double, NumVoices> modGain;
    const float* sinTable = nullptr;
};

} // namespace core
} // namespace weavenet
