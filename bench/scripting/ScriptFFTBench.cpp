// An STFT of 60 s of mono audio (48 kHz) at size 1024 with overlap 0.5: the
// script FFT object with an empty inline magnitude function against Debian's
// FFTW on the same Hann-windowed frames, magnitudes computed in both. Then the
// spectrogram of the same audio (order 11, oversampling 4) against FFTW's
// magnitude frames with the same window, hop and 2 / n scaling.

#include "bench/BenchMain.h"
#include "frontend/LockHelpers.h"
#include "modules/midi/MidiProcessorChain.h"
#include "scripting/api/ScriptFFT.h"
#include "scripting/interpreter/RunaJavascriptEngine.h"
#include "scripting/modules/JavascriptMidiProcessor.h"
#include "tests/modules/synth/TestMasterChain.h"
#include "ui/data/FFTTools.h"
#include "ui/data/Spectrum2D.h"

#include <fftw3.h>

#include <cmath>
#include <vector>

namespace
{

using namespace runa;

// The rig's script repeats the size 1024 and the overlap 0.5 as literals, so a change here has to
// be made there too. The signal has 48000 * 60 = 2880000 samples.
constexpr int FFTSize = 1024;
constexpr int Hop = FFTSize / 2;
constexpr int NumSamples = 48000 * 60;

// A sine of amplitude 0.5 with noise of up to 0.05 on top. The fixed seed gives the same samples
// on each call, so the benchmarks work on identical audio.
juce::VariantBuffer::Ptr makeSignal()
{
    juce::VariantBuffer::Ptr b(new juce::VariantBuffer(NumSamples));
    juce::Random r(1);

    for (int i = 0; i < NumSamples; ++i)
        b->getWritePointer()[i] = 0.5f * std::sin(0.05f * static_cast<float>(i)) + 0.1f * (r.nextFloat() - 0.5f);

    return b;
}

// Holds a script that sets up an FFT object, which the benchmark then calls directly from C++. The
// magnitude function is empty, so the script adds no work of its own beyond the call.
struct FFTRig
{
    FFTRig()
    {
        processor = new JavascriptMidiProcessor(&mc, "Interface");
        mc.getChain().getMidiProcessorChain()->getHandler()->add(processor, nullptr);

        processor->getSnippet(0)->replaceText("inline function onMagnitudes(m, t) {}"
                                              "var f = Engine.createFFT(); f.setWindowType(f.Hann);"
                                              "f.setOverlap(0.5); f.prepare(1024, 1);"
                                              "f.setMagnitudeFunction(onMagnitudes, false);");
        processor->compileScript([this](const JavascriptProcessor::SnippetResult& r)
                                 { error = r.r.getErrorMessage(); });

        const LockHelpers::SafeLock sl(&mc, LockHelpers::Type::ScriptLock);
        fft = dynamic_cast<ScriptingObjects::ScriptFFT*>(
            processor->getScriptEngine()->getRoot()->getProperty("f").getObject());
    }

    test::MasterChainController mc;
    JavascriptMidiProcessor* processor = nullptr;
    ScriptingObjects::ScriptFFT* fft = nullptr;
    juce::String error;
};

void scriptFFT(benchmark::State& state)
{
    FFTRig rig;

    // A null pointer covers both a failed compile and an f that is not an FFT object.
    if (rig.fft == nullptr)
    {
        state.SkipWithError(("the script did not compile: " + rig.error).toRawUTF8());
        return;
    }

    // The pointer returned by makeSignal is a temporary, so from here on the var keeps the buffer
    // alive.
    const juce::var signal(makeSignal().get());
    const LockHelpers::SafeLock sl(&rig.mc, LockHelpers::Type::ScriptLock);

    for (auto _ : state)
        benchmark::DoNotOptimize(rig.fft->process(signal));
}

void fftw(benchmark::State& state)
{
    const auto signal = makeSignal();
    // Taken from the script object's own window function, so both transforms see the same window.
    const auto window = ScriptingObjects::ScriptFFT::makeWindow(ScriptingObjects::ScriptFFT::Hann, FFTSize);

    std::vector<double> in(FFTSize);
    auto* out = fftw_alloc_complex(FFTSize / 2 + 1);
    // Planning with FFTW_MEASURE overwrites both arrays, so the plan has to be made before the
    // input is filled. It also takes time, which is why it stays outside the timed loop. A real
    // input of 1024 samples gives 1024 / 2 + 1 = 513 complex bins.
    auto plan = fftw_plan_dft_r2c_1d(FFTSize, in.data(), out, FFTW_MEASURE);
    std::vector<float> magnitudes(FFTSize / 2 + 1);

    for (auto _ : state)
    {
        const float* x = signal->getReadPointer();

        // Runs 2880000 / 512 = 5625 frames. The last one starts at 2879488, where n is only 512,
        // so its second half is filled with zeros.
        for (int t = 0; t < NumSamples; t += Hop)
        {
            const int n = std::min(FFTSize, NumSamples - t);

            for (int i = 0; i < FFTSize; ++i)
                in[static_cast<size_t>(i)] = i < n ? x[t + i] * window[static_cast<size_t>(i)] : 0.0;

            fftw_execute(plan);

            // Scales by 2 / n: a bin with an absolute value of 256 becomes 256 * 2 / 1024 = 0.5.
            for (size_t i = 0; i < magnitudes.size(); ++i)
                magnitudes[i] = static_cast<float>(std::hypot(out[i][0], out[i][1]) * 2.0 / FFTSize);

            benchmark::DoNotOptimize(magnitudes.data());
        }
    }

    fftw_destroy_plan(plan);
    fftw_free(out);
}

// Order 11 gives 2048 samples, and the oversampling of 4 a hop of 2048 / 4 = 512.
constexpr int SpectrumOrder = 11;
constexpr int SpectrumSize = 1 << SpectrumOrder;
constexpr int SpectrumHop = SpectrumSize / 4;

// The smallest holder a spectrum needs: it hands out one parameter object, which the benchmark
// changes before the loop.
struct SpectrumHolder : public Spectrum2D::Holder
{
    Spectrum2D::Parameters::Ptr getParameters() const override { return parameters; }
    Spectrum2D::Parameters::Ptr parameters = new Spectrum2D::Parameters();
};

juce::AudioBuffer<float> makeAudio()
{
    const auto signal = makeSignal();
    juce::AudioBuffer<float> b(1, NumSamples);
    b.copyFrom(0, 0, signal->getReadPointer(), NumSamples);
    return b;
}

void spectrogram(benchmark::State& state)
{
    const auto audio = makeAudio();
    SpectrumHolder holder;
    // The property takes the order, 11, and not the size of 2048 samples.
    holder.parameters->set("FFTSize", SpectrumOrder, juce::dontSendNotification);

    for (auto _ : state)
    {
        // A new spectrum is built in each iteration, so its construction is part of the time. It
        // gets the holder's parameters explicitly before the buffer is created.
        Spectrum2D s(&holder, audio);
        s.parameters = holder.parameters;
        benchmark::DoNotOptimize(s.createSpectrumBuffer());
    }
}

void spectrogramFftw(benchmark::State& state)
{
    const auto audio = makeAudio();
    // Starts with ones, so that after applyWindow the vector holds the window's factors
    // themselves, ready to be multiplied with each frame.
    std::vector<float> window(SpectrumSize, 1.0f);
    FFTTools::applyWindow(4, window.data(), SpectrumSize, true);

    const int numFrames = (NumSamples / SpectrumSize) * 4 - 1;
    juce::AudioBuffer<float> result(numFrames, SpectrumSize / 2);
    std::vector<double> in(SpectrumSize);
    auto* out = fftw_alloc_complex(SpectrumSize / 2 + 1);
    auto plan = fftw_plan_dft_r2c_1d(SpectrumSize, in.data(), out, FFTW_MEASURE);
    const auto* x = audio.getReadPointer(0);

    for (auto _ : state)
    {
        for (int f = 0; f < numFrames; ++f)
        {
            const int start = f * SpectrumHop;

            for (int i = 0; i < SpectrumSize; ++i)
                in[static_cast<size_t>(i)] = x[start + i] * window[static_cast<size_t>(i)];

            fftw_execute(plan);
            auto* m = result.getWritePointer(f);

            // Keeps bins 0 to 1023. FFTW also writes bin 1024, so out needs room for it although
            // it is not used here.
            for (int i = 0; i < SpectrumSize / 2; ++i)
                m[i] = static_cast<float>(std::hypot(out[i][0], out[i][1]) * 2.0 / SpectrumSize);
        }

        benchmark::DoNotOptimize(result.getReadPointer(0));
    }

    // Memory from fftw_alloc_complex has to go back through fftw_free, and the plan that refers to
    // it is destroyed first.
    fftw_destroy_plan(plan);
    fftw_free(out);
}

} // namespace

BENCHMARK(scriptFFT)->Unit(benchmark::kMillisecond);
BENCHMARK(fftw)->Unit(benchmark::kMillisecond);
BENCHMARK(spectrogram)->Unit(benchmark::kMillisecond);
BENCHMARK(spectrogramFftw)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI gui;
    return runa::BenchMain::run(argc, argv);
}
