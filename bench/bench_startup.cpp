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

void BM_ProgramStart_Hello(benchmark::State &state) {
	test_support::TempFolder cwd;
	const std::string exe = KESTRIN_EXECUTABLE;
	const std::string example = std::string(KESTRIN_SOURCE_DIR) + "/examples/hello";
	for (auto _ : state) {
		test_support::ProgramRun r = test_support::run_program(exe, { exe, example }, cwd.path(), test_support::dummy_sdl_drivers());
		if (r.status != 0) {
			state.SkipWithError("the program did not end cleanly");
			break;
		}
	}
}
BENCHMARK(BM_ProgramStart_Hello)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Lua51_EmptyChunk(benchmark::State &state) {
	test_support::TempFolder cwd;
	const std::string lua = "/usr/bin/lua5.1";
	for (auto _ : state) {
		test_support::ProgramRun r = test_support::run_program(lua, { lua, "-e", "" }, cwd.path());
		if (r.status != 0) {
			state.SkipWithError("lua5.1 did not run");
			break;
		}
	}
}
BENCHMARK(BM_Lua51_EmptyChunk)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv) {
	if (!test_support::begin_benchmarks(&argc, argv)) {
		return 1;
	}
	test_support::run_benchmarks_with_ratios([](test_support::RatioChecks &checks) {
		checks.at_most("start-up on examples/hello / lua5.1 -e ''", "BM_ProgramStart_Hello/real_time", "BM_Lua51_EmptyChunk/real_time", 0);
	});
	return 0;
}
