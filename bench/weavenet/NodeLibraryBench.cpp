// The node library against its JUCE peers on the same signals: 256-voice
// biquad and state-variable filter nodes on 64-sample mono blocks with their
// cutoff ramps running, against one juce::IIRFilter and one
// juce::dsp::StateVariableTPTFilter per voice doing the same ramps; and the
// AHDSR core's ticks against juce::ADSR on the same gates; the jdelay node
// against a juce::dsp::DelayLine and the reverb node against a juce::Reverb,
// on 512-sample stereo blocks.

#include "bench/BenchMain.h"
#include "modules/dsp/StateVariableFilterSubType.h"
#include "modules/dsp/StaticBiquadSubType.h"
#include "weavenet/core/AhdsrBase.h"
#include "weavenet/core/PolyHandler.h"
#include "weavenet/filters/FilterNodeBase.h"
#include "weavenet/jdsp/JDelayBase.h"
#include "weavenet/nodes/fx/Reverb.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <memory>
#include <vector>

namespace
{

// The sample rate, voice count and block size are shared by the filter nodes and their JUCE peers.
// One iteration filters 256 * 64 = 16,384 samples.
constexpr double Rate = 48000.0;
constexpr int Voices = 256;
constexpr int Block = 64;

// A new cutoff every 8 blocks; at 48 kHz the default smoothing of 0.01 s
// ramps over floor(750 * 0.01) = 7 of them.
constexpr int BlocksPerTarget = 8;
// One less than BlocksPerTarget, so each ramp is finished before the next target arrives and the
// eighth block runs with a steady cutoff.
constexpr int RampSteps = 7;

// Blocks 0 to 7 give 400 Hz, blocks 8 to 15 give 3000 Hz, block 16 returns to 400 Hz, and so on.
double targetAt(std::int64_t block)
{
    return (block / BlocksPerTarget) % 2 == 0 ? 400.0 : 3000.0;
}

// The fixed seed gives all filter benchmarks the same samples, spread between -1 and 1.
juce::AudioBuffer<float> noise()
{
    juce::AudioBuffer<float> b(1, Block);
    juce::Random r(1);

    for (int i = 0; i < Block; ++i)
        b.setSample(0, i, r.nextFloat() * 2.0f - 1.0f);

    return b;
}

// Runs all voices through a single node, which keeps a state per voice and finds the current one
// through the handler. The JUCE versions need a separate filter object per voice instead.
template <class Sub>
void filterNode(benchmark::State& state)
{
    using Node = weavenet::filters::FilterNodeBase<runa::MultiChannelFilter<Sub>, Voices>;
    auto node = std::make_unique<Node>();
    runa::PolyHandler handler(true);

    weavenet::ParameterDescriptionList list;
    node->createParameters(list);

    // Sends each parameter its default through its callback, so the node starts from its declared
    // settings and not from whatever its members hold after construction.
    for (const auto& p : list)
        p.call(p.defaultValue);

    node->prepare({Rate, Block, 1, &handler});
    node->reset();

    const auto input = noise();
    juce::AudioBuffer<float> b(1, Block);
    weavenet::ProcessData d;
    d.data = const_cast<float**>(b.getArrayOfWritePointers());
    d.numChannels = 1;
    d.numSamples = Block;
    std::int64_t block = 0;

    for (auto _ : state)
    {
        // Called once per target, before the loop selects a voice. The JUCE versions do this work
        // per voice in Ramp::next.
        if (block % BlocksPerTarget == 0)
            node->setFrequency(targetAt(block));

        for (int v = 0; v < Voices; ++v)
        {
            // Selects voice v for this pass only. It has to be in place before process, which
            // otherwise would not know whose filter state to use.
            runa::PolyHandler::ScopedVoiceSetter voice(&handler, v);
            // The filter overwrites its input, so without this copy each voice would filter the
            // output of the voice before it. The JUCE loops make the same copy, which keeps the
            // comparison even.
            b.copyFrom(0, 0, input, 0, 0, Block);
            node->process(d);
        }

        benchmark::DoNotOptimize(b.getReadPointer(0));
        ++block;
    }

    state.SetItemsProcessed(state.iterations() * Voices * Block);
}

/** The cutoff of a voice's linear ramp, one step per block. */
struct Ramp
{
    // Has to be called once per block with consecutive numbers. It returns true only when the
    // cutoff moved, so callers recompute coefficients just then. At block 0 the cutoff goes from
    // 1000 towards 400 in steps of -600 / 7, about -85.7, reaching 914.3 first and 400 at block 6.
    // Block 7 returns false.
    bool next(std::int64_t block)
    {
        if (block % BlocksPerTarget == 0)
        {
            target = targetAt(block);
            step = (target - current) / RampSteps;
            stepsLeft = RampSteps;
        }

        if (stepsLeft == 0)
            return false;

        // The last step takes the target itself, so rounding errors from the additions can't build
        // up over many ramps.
        current = --stepsLeft == 0 ? target : current + step;
        return true;
    }

    double current = 1000.0, target = 1000.0, step = 0.0;
    int stepsLeft = 0;
};

void juceIirFilters(benchmark::State& state)
{
    std::vector<juce::IIRFilter> filters(Voices);
    std::vector<Ramp> ramps(Voices);

    // The filters start at 1000 Hz, the value Ramp::current starts with, so the first ramp
    // continues from the real cutoff.
    for (auto& f : filters)
        f.setCoefficients(juce::IIRCoefficients::makeLowPass(Rate, 1000.0));

    const auto input = noise();
    juce::AudioBuffer<float> b(1, Block);
    std::int64_t block = 0;

    for (auto _ : state)
    {
        for (int v = 0; v < Voices; ++v)
        {
            if (ramps[static_cast<size_t>(v)].next(block))
                filters[static_cast<size_t>(v)].setCoefficients(
                    juce::IIRCoefficients::makeLowPass(Rate, ramps[static_cast<size_t>(v)].current));

            b.copyFrom(0, 0, input, 0, 0, Block);
            filters[static_cast<size_t>(v)].processSamples(b.getWritePointer(0), Block);
        }

        benchmark::DoNotOptimize(b.getReadPointer(0));
        ++block;
    }

    state.SetItemsProcessed(state.iterations() * Voices * Block);
}

void juceStateVariableFilters(benchmark::State& state)
{
    std::vector<juce::dsp::StateVariableTPTFilter<float>> filters(Voices);
    std::vector<Ramp> ramps(Voices);

    for (auto& f : filters)
    {
        // One channel per filter, as each instance serves a single mono voice. The filter type
        // stays at JUCE's default, low-pass.
        f.prepare({Rate, static_cast<juce::uint32>(Block), 1});
        f.setCutoffFrequency(1000.0f);
        f.setResonance(1.0f);
    }

    const auto input = noise();
    juce::AudioBuffer<float> b(1, Block);
    std::int64_t block = 0;

    for (auto _ : state)
    {
        for (int v = 0; v < Voices; ++v)
        {
            auto& f = filters[static_cast<size_t>(v)];

            if (ramps[static_cast<size_t>(v)].next(block))
                f.setCutoffFrequency(static_cast<float>(ramps[static_cast<size_t>(v)].current));

            b.copyFrom(0, 0, input, 0, 0, Block);
            juce::dsp::AudioBlock<float> audio(b);
            f.process(juce::dsp::ProcessContextReplacing<float>(audio));
        }

        benchmark::DoNotOptimize(b.getReadPointer(0));
        ++block;
    }

    state.SetItemsProcessed(state.iterations() * Voices * Block);
}

//==============================================================================
// 100 ms of gate on, then 100 ms off, per iteration
constexpr int GateSamples = 4800;

void ahdsrCore(benchmark::State& state)
{
    using E = weavenet::envelope::pimpl::ahdsr_base;
    // The envelope holds the settings and voice_state the running position, so the core is ticked
    // without a node around it.
    E e;
    e.setSampleRate(Rate);
    e.setAttackTime(10.0f);
    e.setHoldTime(0.0f);
    e.setDecayTime(50.0f);
    e.setSustainLevel(0.5f);
    e.setReleaseTime(50.0f);
    e.setAttackCurve(0.5f);

    E::voice_state v;
    v.envelope = &e;
    // The voice's rates are read from e, so the time setters above have to run first, and v needs
    // its envelope pointer before it is ticked.
    v.setAttackRate(e.attack);
    v.setDecayRate(e.decay);
    v.setReleaseRate(e.release);

    float sum = 0.0f;

    for (auto _ : state)
    {
        // Starts from Attack if the last release ran out and the voice is idle. Otherwise the
        // voice is still sounding and is retriggered.
        v.current_state = v.current_state == E::Idle ? E::Attack : E::Retrigger;

        for (int i = 0; i < GateSamples; ++i)
            sum += v.tick();

        v.current_state = E::Release;

        for (int i = 0; i < GateSamples; ++i)
            sum += v.tick();
    }

    // Using the sum keeps the compiler from dropping the ticks, whose results nothing else reads.
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * 2 * GateSamples);
}

void juceAdsr(benchmark::State& state)
{
    juce::ADSR adsr;
    adsr.setSampleRate(Rate);
    // The same envelope in seconds: 10 ms attack, 50 ms decay, sustain at 0.5 and 50 ms release.
    // juce::ADSR has no hold stage, which is why the core above runs with a hold time of 0.
    adsr.setParameters({0.01f, 0.05f, 0.5f, 0.05f});
    float sum = 0.0f;

    for (auto _ : state)
    {
        adsr.noteOn();

        for (int i = 0; i < GateSamples; ++i)
            sum += adsr.getNextSample();

        adsr.noteOff();

        for (int i = 0; i < GateSamples; ++i)
            sum += adsr.getNextSample();
    }

    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * 2 * GateSamples);
}

constexpr int StereoBlock = 512;

// One generator fills both channels in turn, so left and right differ but are the same in each
// run.
juce::AudioBuffer<float> stereoNoise()
{
    juce::AudioBuffer<float> b(2, StereoBlock);
    juce::Random r(2);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < StereoBlock; ++i)
            b.setSample(c, i, r.nextFloat() * 2.0f - 1.0f);

    return b;
}

// The result points into b, so b must outlive it and must not be resized while it is in use.
weavenet::ProcessData stereoData(juce::AudioBuffer<float>& b)
{
    weavenet::ProcessData d;
    d.data = const_cast<float**>(b.getArrayOfWritePointers());
    d.numChannels = 2;
    d.numSamples = StereoBlock;
    return d;
}

void jdelayNode(benchmark::State& state)
{
    auto node = std::make_unique<weavenet::jdsp::jdelay_base<juce::dsp::DelayLine<float>, 1>>();
    // 10.5 ms at 48 kHz are 504 samples, the delay that juceDelayLine sets directly.
    node->setDelayTime(10.5);
    node->prepare({Rate, StereoBlock, 2, nullptr});
    auto b = stereoNoise();
    auto d = stereoData(b);

    for (auto _ : state)
    {
        node->process(d);
        benchmark::DoNotOptimize(b.getReadPointer(0));
    }

    state.SetItemsProcessed(state.iterations() * StereoBlock * 2);
}

void juceDelayLine(benchmark::State& state)
{
    juce::dsp::DelayLine<float> line(48000);
    line.prepare({Rate, StereoBlock, 2});
    // A whole number of samples, well below the maximum of 48,000 given above. It must change
    // together with the delay time in jdelayNode.
    line.setDelay(504.0f);
    auto b = stereoNoise();

    for (auto _ : state)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < StereoBlock; ++i)
            {
                // Push comes before pop for each sample, and the result goes back into b. The
                // buffer isn't refilled, so the noise keeps circulating between the buffer and the
                // line.
                line.pushSample(c, b.getSample(c, i));
                b.setSample(c, i, line.popSample(c));
            }

        benchmark::DoNotOptimize(b.getReadPointer(0));
    }

    state.SetItemsProcessed(state.iterations() * StereoBlock * 2);
}

void reverbNode(benchmark::State& state)
{
    auto node = std::make_unique<weavenet::fx::reverb>();
    node->prepare({Rate, StereoBlock, 2, nullptr});
    auto b = stereoNoise();
    auto d = stereoData(b);

    for (auto _ : state)
    {
        node->process(d);
        benchmark::DoNotOptimize(b.getReadPointer(0));
    }

    state.SetItemsProcessed(state.iterations() * StereoBlock * 2);
}

void juceReverb(benchmark::State& state)
{
    juce::Reverb r;
    juce::Reverb::Parameters p;
    // Silences the dry signal, leaving only the reverberated part. The parameters not set here
    // keep JUCE's defaults.
    p.dryLevel = 0.0f;
    r.setParameters(p);
    // Sizes the reverb's internal delay lines for 48 kHz, replacing the 44.1 kHz that the
    // constructor assumes.
    r.setSampleRate(Rate);
    auto b = stereoNoise();

    for (auto _ : state)
    {
        r.processStereo(b.getWritePointer(0), b.getWritePointer(1), StereoBlock);
        benchmark::DoNotOptimize(b.getReadPointer(0));
    }

    state.SetItemsProcessed(state.iterations() * StereoBlock * 2);
}

} // namespace

// Each node is registered directly before its JUCE peer, so the pairs appear next to each other in
// the results.
BENCHMARK(filterNode<runa::StaticBiquadSubType>);
BENCHMARK(juceIirFilters);
BENCHMARK(filterNode<runa::StateVariableFilterSubType>);
BENCHMARK(juceStateVariableFilters);
BENCHMARK(ahdsrCore);
BENCHMARK(juceAdsr);
BENCHMARK(jdelayNode);
BENCHMARK(juceDelayLine);
BENCHMARK(reverbNode);
BENCHMARK(juceReverb);

int main(int argc, char** argv)
{
    return runa::BenchMain::run(argc, argv);
}
