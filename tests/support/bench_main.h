// The start and end every benchmark program has: the engine's memory pools, then Google Benchmark's options, run and shutdown.
#ifndef TEST_SUPPORT_BENCH_MAIN_H
#define TEST_SUPPORT_BENCH_MAIN_H

#include <benchmark/benchmark.h>

#include "support/test_support.h"

namespace test_support {

// Makes the memory pools and reads the options; false (after Google
// Benchmark's message) when the command line holds one it does not know.
inline bool begin_benchmarks(int *p_argc, char **p_argv) {
	ensure_memory_pools();
	benchmark::Initialize(p_argc, p_argv);
	return !benchmark::ReportUnrecognizedArguments(*p_argc, p_argv);
}

// Runs the benchmarks the options select, then shuts Google Benchmark down.
inline void run_benchmarks() {
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
}

// The whole main of a benchmark program that prepares nothing of its own.
inline int benchmark_main(int p_argc, char **p_argv) {
	if (!begin_benchmarks(&p_argc, p_argv)) {
		return 1;
	}
	run_benchmarks();
	return 0;
}

} // namespace test_support

#endif
