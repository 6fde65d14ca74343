// Whole-program start-up: the program running the hello example to its end, beside a plain program starting what the engine's start-up needs (SDL and Lua), and beside the Lua interpreter starting and running nothing.
//
// All are started as child processes the same way, so the figures include
// starting a process and loading its shared libraries.
//
// The target stands against the plain program (anchors/startup_anchor.cpp):
// it is linked with the outside libraries the program is linked with and
// starts SDL with the same drivers, its audio device and a 64x48 window, and
// a Lua state with the standard libraries. Loading those libraries (SDL's
// own pull in sound servers, X and terminal graphics) and starting SDL cost
// many times what the bare interpreter costs, and the program cannot start
// without them, so a target against the interpreter could only be missed.
// What the program spends beyond the anchor is its own: its image, its
// services and, three quarters of its instructions, the script API it
// registers (some 490 classes, 4,400 functions and the guards of every
// class's events). The target was set from the figures measured then (1.6 to
// 2.1 on a loaded machine) with room for the load; the interpreter's line is
// kept as a scale, without a target.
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

void BM_PlainSDLAndLuaStart(benchmark::State &state) {
	test_support::TempFolder cwd;
	const std::string anchor = STARTUP_ANCHOR_EXECUTABLE;
	double before = test_support::children_seconds();
	for (auto _ : state) {
		test_support::ProgramRun r = test_support::run_program(anchor, { anchor }, cwd.path(), test_support::dummy_sdl_drivers());
		if (r.status != 0) {
			state.SkipWithError("the anchor program did not end cleanly");
			break;
		}
	}
	report_child_time(state, before);
}
BENCHMARK(BM_PlainSDLAndLuaStart)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv) {
	if (!test_support::begin_benchmarks(&argc, argv)) {
		return 1;
	}
	test_support::run_benchmarks_with_ratios([](test_support::RatioChecks &checks) {
		// What the started programs themselves spend, user and system time.
		checks.counters_at_most("start-up CPU of examples/hello / SDL and Lua started", "BM_ProgramStart_Hello/real_time", "BM_PlainSDLAndLuaStart/real_time", "child_cpu_ms", 2.5);
		checks.counters_at_most("start-up CPU of examples/hello / lua5.1 -e ''", "BM_ProgramStart_Hello/real_time", "BM_Lua51_EmptyChunk/real_time", "child_cpu_ms", 0);
	});
	return 0;
}
