// Samples per second of 48 kHz stereo through a compressor followed by a
// look-ahead limiter: the "Dynamics" effect against JUCE's dsp::Compressor
// with dsp::Limiter and against the swh-plugins SC4 compressor with the fast
// look-ahead limiter (LADSPA, loaded from the system's plug-in folder).

#include "frontend/MainController.h"
#include "modules/effects/DynamicsEffect.h"

#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <juce_dsp/juce_dsp.h>
#include <ladspa.h>

#include <array>
#include <vector>

namespace
{

using namespace runa;

constexpr int BlockSize = 512;
constexpr double Rate = 48000.0;

// Noise between -0.8 and 0.8 peaks near -2 dB, above both the -20 dB and the -6 dB threshold, so
// the compressor and the limiter have work to do. The fixed seed gives all three benchmarks the
// same signal.
juce::AudioSampleBuffer noiseBuffer()
{
    juce::AudioSampleBuffer b(2, BlockSize);
    juce::Random r(7);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < BlockSize; ++i)
            b.setSample(c, i, r.nextFloat() * 1.6f - 0.8f);

    return b;
}

// A stereo frame counts as one item, so the rate can be divided by 48,000 to get the multiple of
// real time.
void setRate(benchmark::State& state)
{
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * BlockSize);
}

void BM_DynamicsEffect(benchmark::State& state)
{
    MainController mc;
    DynamicsEffect fx(&mc, "Dynamics");
    fx.prepareToPlay(Rate, BlockSize);

    // The thresholds and the ratio match those set on the JUCE processors and passed to the LADSPA
    // ports below.
    for (const auto& [index, value] :
         std::initializer_list<std::pair<int, float>>{{DynamicsEffect::CompressorEnabled, 1.0f},
                                                      {DynamicsEffect::CompressorThreshold, -20.0f},
                                                      {DynamicsEffect::CompressorRatio, 4.0f},
                                                      {DynamicsEffect::LimiterEnabled, 1.0f},
                                                      {DynamicsEffect::LimiterThreshold, -6.0f},
                                                      {DynamicsEffect::LimiterAttack, 5.0f}})
        fx.setAttribute(index, value, dispatch::DispatchType::dontSendNotification);

    auto b = noiseBuffer();

    for (auto _ : state)
    {
        fx.applyEffect(b, 0, BlockSize);
        benchmark::DoNotOptimize(b.getReadPointer(0));
    }

    setRate(state);
}

void BM_JuceCompressorAndLimiter(benchmark::State& state)
{
    juce::dsp::Compressor<float> compressor;
    juce::dsp::Limiter<float> limiter;
    // Rate, largest block and channel count. Both processors need it before they process anything.
    const juce::dsp::ProcessSpec spec{Rate, BlockSize, 2};
    compressor.prepare(spec);
    limiter.prepare(spec);
    compressor.setThreshold(-20.0f);
    // At 4:1 a steady level of -4 dB, 16 dB over the threshold, comes out 4 dB over it, at -16 dB.
    compressor.setRatio(4.0f);
    limiter.setThreshold(-6.0f);

    auto b = noiseBuffer();
    // The block and the context refer to the samples of the buffer without copying them, so they
    // can be made once, as long as the buffer is not resized. The limiter thus reads what the
    // compressor has just written.
    juce::dsp::AudioBlock<float> block(b);
    juce::dsp::ProcessContextReplacing<float> context(block);

    for (auto _ : state)
    {
        compressor.process(context);
        limiter.process(context);
        benchmark::DoNotOptimize(b.getReadPointer(0));
    }

    setRate(state);
}

/** One LADSPA plug-in instance with its control ports. */
struct LadspaPlugin
{
    // Any step that fails leaves the handle null, which isValid reports. Descriptor 0 is the first
    // plug-in in the library.
    LadspaPlugin(const char* file, int sampleRate)
    {
        library = dlopen(file, RTLD_NOW);

        if (library == nullptr)
            return;

        auto entry = reinterpret_cast<LADSPA_Descriptor_Function>(dlsym(library, "ladspa_descriptor"));
        descriptor = entry != nullptr ? entry(0) : nullptr;

        if (descriptor != nullptr)
        {
            handle = descriptor->instantiate(descriptor, static_cast<unsigned long>(sampleRate));
            // One slot per port, audio ports included, so that a port number can be used directly
            // as an index.
            controls.resize(descriptor->PortCount, 0.0f);
        }
    }

    // The cleanup function is code inside the library, so it has to run before the library is
    // closed.
    ~LadspaPlugin()
    {
        if (handle != nullptr)
            descriptor->cleanup(handle);

        if (library != nullptr)
            dlclose(library);
    }

    bool isValid() const { return handle != nullptr; }

    /** Connects the control ports to their values and the audio ports in
        order to the inputs and outputs. */
    void connect(std::initializer_list<std::pair<unsigned long, float>> values, float* const* inputs,
                 float* const* outputs)
    {
        // Needs a valid plug-in and port numbers below its port count. Control ports that are not
        // listed keep the 0 they were created with.
        for (const auto& [port, value] : values)
            controls[port] = value;

        int numIn = 0, numOut = 0;

        for (unsigned long p = 0; p < descriptor->PortCount; ++p)
        {
            const auto d = descriptor->PortDescriptors[p];

            // The first audio input gets channel 0, the next channel 1, and likewise for the
            // outputs, so each array needs as many channels as the plug-in has audio ports in that
            // direction.
            if (LADSPA_IS_PORT_AUDIO(d))
                descriptor->connect_port(handle, p, LADSPA_IS_PORT_INPUT(d) ? inputs[numIn++] : outputs[numOut++]);
            else
                descriptor->connect_port(handle, p, &controls[p]);
        }

        // LADSPA lets a plug-in leave this function out. Where it exists it must be called before
        // the first run.
        if (descriptor->activate != nullptr)
            descriptor->activate(handle);
    }

    void run(int numSamples) { descriptor->run(handle, static_cast<unsigned long>(numSamples)); }

    void* library = nullptr;
    // Points into the loaded library, so it is valid only until that is closed.
    const LADSPA_Descriptor* descriptor = nullptr;
    LADSPA_Handle handle = nullptr;
    // The plug-in keeps the addresses of these elements, so the vector must not be resized once
    // the ports are connected.
    std::vector<float> controls;
};

void BM_SwhCompressorAndLookaheadLimiter(benchmark::State& state)
{
    LadspaPlugin sc4("/usr/lib/ladspa/sc4_1882.so", static_cast<int>(Rate));
    LadspaPlugin limiter("/usr/lib/ladspa/fast_lookahead_limiter_1913.so", static_cast<int>(Rate));

    // On a system without the plug-ins this benchmark reports an error and the others still run.
    if (!sc4.isValid() || !limiter.isValid())
    {
        state.SkipWithError("swh-plugins are not installed");
        return;
    }

    auto input = noiseBuffer();
    // The compressor writes into the middle buffer and the limiter reads from it, so the two must
    // run in that order. The input is left untouched, and every iteration starts from the same
    // noise.
    juce::AudioSampleBuffer middle(2, BlockSize), output(2, BlockSize);

    // SC4: peak, 10 ms, 100 ms, -20 dB, 4:1, knee 1 dB, no makeup
    sc4.connect({{0, 1.0f}, {1, 10.0f}, {2, 100.0f}, {3, -20.0f}, {4, 4.0f}, {5, 1.0f}, {6, 0.0f}},
                input.getArrayOfWritePointers(), middle.getArrayOfWritePointers());
    // Port 1 takes the -6 dB limit that the other two benchmarks use.
    limiter.connect({{0, 0.0f}, {1, -6.0f}, {2, 0.04f}}, middle.getArrayOfWritePointers(),
                    output.getArrayOfWritePointers());

    for (auto _ : state)
    {
        sc4.run(BlockSize);
        limiter.run(BlockSize);
        benchmark::DoNotOptimize(output.getReadPointer(0));
    }

    setRate(state);
}

BENCHMARK(BM_DynamicsEffect);
BENCHMARK(BM_JuceCompressorAndLimiter);
BENCHMARK(BM_SwhCompressorAndLookaheadLimiter);

} // namespace
