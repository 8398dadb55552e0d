// A math operator hosted in an opaque node against JUCE's
// FloatVectorOperations called directly, and a scaled chain to eight
// targets against eight direct calls of the same setters, at 512 stereo
// samples.

#include "weavenet/callbacks/StaticCallbacks.h"
#include "weavenet/node/DynamicBase.h"
#include "weavenet/nodes/math/OpNode.h"

#include <benchmark/benchmark.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

namespace
{

using namespace weavenet;

// Both operator benchmarks process this many samples on each of two channels per iteration, so
// their times compare directly.
constexpr int NumSamples = 512;

// Owns the samples that both multiply benchmarks change in place. data() hands out a view of this
// buffer, not a copy, so the block has to outlive what it returns.
struct StereoBlock
{
    StereoBlock() : buffer(2, NumSamples)
    {
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill(buffer.getWritePointer(c), 0.5f, NumSamples);
    }

    ProcessData data()
    {
        ProcessData d;
        d.data = const_cast<float**>(buffer.getArrayOfWritePointers());
        d.numChannels = 2;
        d.numSamples = NumSamples;
        return d;
    }

    juce::AudioBuffer<float> buffer;
};

void BM_MulThroughOpaqueNode(benchmark::State& state)
{
    OpaqueNode n;
    n.create<math::OpNode<math::Operations::mul, 1>>();
    // A factor of -1 only flips the sign, so 0.5 becomes -0.5 and then 0.5 again. The samples
    // carry over between iterations without a refill and never shrink towards denormals, which
    // would distort the timing.
    n.getParameterList().getReference(0).call(-1.0);
    StereoBlock b;

    for (auto _ : state)
    {
        auto d = b.data();
        n.process(d);
        benchmark::DoNotOptimize(b.buffer.getReadPointer(1)[NumSamples - 1]);
    }
}
BENCHMARK(BM_MulThroughOpaqueNode);

void BM_MulFloatVectorOperations(benchmark::State& state)
{
    StereoBlock b;
    const float gain = -1.0f;

    for (auto _ : state)
    {
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::multiply(b.buffer.getWritePointer(c), gain, NumSamples);

        benchmark::DoNotOptimize(b.buffer.getReadPointer(1)[NumSamples - 1]);
    }
}
BENCHMARK(BM_MulFloatVectorOperations);

/** Eight setters, each with the range 20..20000 of its parameter. */
struct Targets
{
    static void set(void* o, double v) { *static_cast<double*>(o) = v; }

    Targets()
    {
        juce::ValueTree tree("Parameter");
        runa::ParameterRange::storeToValueTree(tree, runa::ParameterRange(20.0, 20000.0), nullptr);

        for (auto& v : values)
        {
            // Each target keeps the address of its element in values, so a Targets object must
            // stay where it was built. The array is declared before the chain and is therefore
            // destroyed after it.
            parameter::dynamic_base::Ptr t = new parameter::dynamic_base(set, &v);
            t->updateRange(tree);
            chain->addTarget(t, false);
        }

        holder->setParameter(nullptr, chain.get());
    }

    std::array<double, 8> values{};
    juce::ReferenceCountedObjectPtr<parameter::dynamic_chain<true>> chain{new parameter::dynamic_chain<true>()};
    parameter::dynamic_base_holder::Ptr holder{new parameter::dynamic_base_holder()};
};

void BM_ScaledChainToEightTargets(benchmark::State& state)
{
    Targets t;
    double v = 0.0;

    for (auto _ : state)
    {
        // The input changes on each call, running 0.001, 0.002 and so on up to about 0.99 before
        // it restarts at 0.
        v = v < 0.99 ? v + 0.001 : 0.0;
        t.holder->call(v);
        benchmark::DoNotOptimize(t.values[7]);
    }
}
BENCHMARK(BM_ScaledChainToEightTargets);

void BM_DirectCallsToEightTargets(benchmark::State& state)
{
    Targets t;
    const runa::ParameterRange range(20.0, 20000.0);
    double v = 0.0;

    for (auto _ : state)
    {
        v = v < 0.99 ? v + 0.001 : 0.0;

        // The range is converted again for each target, eight times per iteration, because in the
        // chain every target carries a range of its own.
        for (auto& target : t.values)
            Targets::set(&target, range.convertFrom0to1(v, true));

        benchmark::DoNotOptimize(t.values[7]);
    }
}
BENCHMARK(BM_DirectCallsToEightTargets);

} // namespace
