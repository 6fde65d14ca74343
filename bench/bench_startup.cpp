// Whole-program start-up: the program running the hello example to its end, beside the Lua interpreter starting and running nothing.
//
// Both are started as child processes the same way, so the figure includes
// starting a process; loading the shared libraries dominates both.
#include <benchmark/benchmark.h>

#include <string>

#include "support/bench_ratio.h"
#include "support/run_program.h"
#include "support/temp_folder.h"

namespace {

// The children's processor time per run, as the counter "child_cpu_ms".
void report_child_time(benchmark::State &state, double p_before) {
	if (state.iterations() > 0) {
		state.counters["child_cpu_ms"] = (test_support::children_seconds() - p_before) / (double)state.iterations() * 1e3;
	}
}

void BM_ProgramStart_Hello(benchmark::State &state) {
	test_support::TempFolder cwd;
	const std::string exe = KESTRIN_EXECUTABLE;
	const std::string example = std::string(KESTRIN_SOURCE_DIR) + "/examples/hello";
	double before = test_support::children_seconds();
	for (auto _ : state) {
		test_support::ProgramRun r = test_support::run_program(exe, { exe, example }, cwd.path(), test_support::dummy_sdl_drivers());
		if (r.status != 0) {
			state.SkipWithError("the program did not end cleanly");
			break;
		}
	}
	report_child_time(state, before);
}
BENCHMARK(BM_ProgramStart_Hello)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Lua51_EmptyChunk(benchmark::State &state) {
	test_support::TempFolder cwd;
	const std::string lua = "/usr/bin/lua5.1";
	double before = test_support::children_seconds();
	for (auto _ : state) {
		test_support::ProgramRun r = test_support::run_program(lua, { lua, "-e", "" }, cwd.path());
		if (r.status != 0) {
			state.SkipWithError("lua5.1 did not run");
			break;
		}
	}
	report_child_time(state, before);
}
BENCHMARK(BM_Lua51_EmptyChunk)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv) {
	if (!test_support::begin_benchmarks(&argc, argv)) {
		return 1;
	}
	test_support::run_benchmarks_with_ratios([](test_support::RatioChecks &checks) {
		// What the started programs themselves spend, user and system time.
		checks.counters_at_most("start-up CPU of examples/hello / lua5.1 -e ''", "BM_ProgramStart_Hello/real_time", "BM_Lua51_EmptyChunk/real_time", "child_cpu_ms", 2.5);
	});
	return 0;
}
