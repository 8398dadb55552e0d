#pragma once

#include <benchmark/benchmark.h>

namespace runa
{

/** The body of a benchmark program's main(): runs the benchmarks the
    command line selects; 1 on an argument Google Benchmark does not know. */
struct BenchMain
{
    static int run(int argc, char** argv)
    {
        benchmark::Initialize(&argc, argv);

        if (benchmark::ReportUnrecognizedArguments(argc, argv))
            return 1;

        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        return 0;
    }

    BenchMain() = delete;
};

} // namespace runa
