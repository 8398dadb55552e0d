// Hostile path texts up to about 4 MB: pool references of many slashes, "."
// steps and folder levels parsed into files (an absolute path, and one below
// the audio files folder), and the same texts through the platform layer.

#include "bench/BenchMain.h"
#include "core/platform/Platform.h"
#include "resources/files/PoolReference.h"

#include <juce_core/juce_core.h>

#include <cstdint>

namespace
{

// The pieces are gathered in one stream and made a string once at the end, so millions of them do
// not mean a string joined anew for each. An n of zero gives an empty string.
juce::String repeated(const char* piece, std::int64_t n)
{
    juce::MemoryOutputStream out;

    for (std::int64_t i = 0; i < n; ++i)
        out << piece;

    return out.toString();
}

// The text is head, then n pieces, then "a.wav": "/tmp/" with three "/" pieces gives
// "/tmp////a.wav". It is built before the loop and not timed.
void poolReference(benchmark::State& state, const char* head, const char* piece)
{
    const auto text = juce::String(head) + repeated(piece, state.range(0)) + "a.wav";

    for (auto _ : state)
    {
        // The reference is made anew in each iteration, so its reading of the text is timed
        // together with getFile. The cast gives the null controller a type for choosing the
        // constructor.
        const runa::PoolReference ref(static_cast<const runa::MainController*>(nullptr), text,
                                      runa::FileHandlerBase::AudioFiles);
        benchmark::DoNotOptimize(ref.getFile());
    }

    state.counters["bytes"] = (double)text.getNumBytesAsUTF8();
}

void childFile(benchmark::State& state, const char* piece)
{
    const auto text = repeated(piece, state.range(0)) + "a.wav";
    // Looked up once before the loop, so the timing holds getChildFile alone.
    const auto folder = juce::File::getSpecialLocation(juce::File::tempDirectory);

    for (auto _ : state)
        benchmark::DoNotOptimize(runa::Platform::getChildFile(folder, text));

    state.counters["bytes"] = (double)text.getNumBytesAsUTF8();
}

} // namespace

BENCHMARK_CAPTURE(poolReference, absoluteSlashes, "/tmp/", "/")
    ->Arg(80000)
    ->Arg(4000000)
    ->Unit(benchmark::kMillisecond);
// A piece is two bytes here, so 2,000,000 of them make the same 4 MB as 4,000,000 single slashes.
BENCHMARK_CAPTURE(poolReference, absoluteDotSteps, "/tmp/", "./")
    ->Arg(80000)
    ->Arg(2000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(poolReference, audioFilesSlashes, "{AUDIO_FILES}a", "/")
    ->Arg(80000)
    ->Arg(4000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(poolReference, audioFilesLevels, "{AUDIO_FILES}", "a/")
    ->Arg(80000)
    ->Arg(2000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(childFile, slashes, "a/")->Arg(80000)->Arg(2000000)->Unit(benchmark::kMillisecond);
// A piece is four bytes, so 1,000,000 reach 4 MB.
BENCHMARK_CAPTURE(childFile, dotSteps, "./a/")->Arg(80000)->Arg(1000000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return runa::BenchMain::run(argc, argv);
}
