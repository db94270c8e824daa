// Registration shared by the benchmarks: each one named "<name>/<engine>", timed in real
// milliseconds over a fixed count of iterations.
#pragma once

#include "BenchDb.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace bench {

using EngineBench = void (*)(benchmark::State &, Engine);

struct Named {
    const char *name;
    EngineBench fn;
};

// Every benchmark at every size; with bySize, all benchmarks of one size run before the next
// size, so that each reads the same freshly written data as its floor.
inline void registerEach(Engine e, const std::vector<Named> &benches, const std::vector<int> &sizes, int iterations,
                         bool bySize = false) {
    const std::string tag = engineName(e).toStdString();
    const auto add = [&](const Named &b, const std::vector<int> &args) {
        auto *r = benchmark::RegisterBenchmark((std::string(b.name) + "/" + tag).c_str(), b.fn, e);
        for (int n : args) r->Arg(n);
        r->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(iterations);
    };
    if (bySize) {
        for (int n : sizes)
            for (const Named &b : benches) add(b, {n});
    } else {
        for (const Named &b : benches) add(b, sizes);
    }
}

// Sizes from a variable of comma-separated counts ("5000,10000"), else the fallback.
inline std::vector<int> sizesFromEnv(const char *variable, std::vector<int> fallback) {
    std::vector<int> out;
    for (const QString &s : qEnvironmentVariable(variable).split(QLatin1Char(','), Qt::SkipEmptyParts)) out.push_back(s.trimmed().toInt());
    return out.empty() ? fallback : out;
}

// Parses the benchmark options, registers on SQLite and, when a server is given, on PostgreSQL,
// and runs what the options select.
inline void runOnEngines(int *argc, char **argv, void (*registerAll)(Engine)) {
    benchmark::Initialize(argc, argv);
    registerAll(Engine::SQLite);
    if (postgresAvailable()) registerAll(Engine::PostgreSQL);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}

} // namespace bench
