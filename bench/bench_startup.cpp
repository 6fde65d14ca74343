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
//
// The ratio lines come from rounds that start the three programs one after
// another (BM_StartupRounds): each round's own ratios, and their medians over
// many rounds. Timed one benchmark after another, a few runs each, the
// programs met whatever load the machine had in their own second or two, and
// the ratio moved with it from run to run by more than the room its target
// leaves; within a round they meet the same load.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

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

// Rounds of the three programs, the ratio lines' figures; enough that a
// round that a burst of load fell on moves the medians no more than any other.
const int STARTUP_ROUNDS = 60;

// A started program's processor time, user and system, in seconds; negative
// when it did not end cleanly.
double child_seconds_of(const test_support::ProgramJob &p_job) {
	double before = test_support::children_seconds();
	test_support::ProgramRun r = test_support::run_program(p_job.file, p_job.args, p_job.cwd, p_job.env);
	double spent = test_support::children_seconds() - before;
	return r.status == 0 ? spent : -1;
}

// One round an iteration: the program on the hello example, the anchor and
// the interpreter, each started once, in an order that turns from round to
// round so that none always follows the same one. "anchor_ratio" and
// "lua_ratio" are the medians of the rounds' ratios of the program's time to
// the anchor's and to the interpreter's; "*_cpu_ms" the medians of each
// program's own times.
void BM_StartupRounds(benchmark::State &state) {
	test_support::TempFolder cwd;
	const std::string exe = KESTRIN_EXECUTABLE;
	const std::string anchor = STARTUP_ANCHOR_EXECUTABLE;
	const std::string lua = "/usr/bin/lua5.1";
	const std::string example = std::string(KESTRIN_SOURCE_DIR) + "/examples/hello";
	test_support::ProgramJob jobs[3];
	jobs[0].file = exe;
	jobs[0].args = { exe, example };
	jobs[0].env = test_support::dummy_sdl_drivers();
	jobs[1].file = anchor;
	jobs[1].args = { anchor };
	jobs[1].env = test_support::dummy_sdl_drivers();
	jobs[2].file = lua;
	jobs[2].args = { lua, "-e", "" };
	for (test_support::ProgramJob &job : jobs) {
		job.cwd = cwd.path();
	}
	std::vector<double> spent[3];
	std::vector<double> to_anchor;
	std::vector<double> to_lua;
	int round = 0;
	for (auto _ : state) {
		double seconds[3];
		for (int k = 0; k < 3; k++) {
			int which = (round + k) % 3;
			seconds[which] = child_seconds_of(jobs[which]);
			if (seconds[which] < 0) {
				state.SkipWithError("a started program did not end cleanly");
				return;
			}
		}
		for (int which = 0; which < 3; which++) {
			spent[which].push_back(seconds[which] * 1e3);
		}
		if (seconds[1] > 0) {
			to_anchor.push_back(seconds[0] / seconds[1]);
		}
		if (seconds[2] > 0) {
			to_lua.push_back(seconds[0] / seconds[2]);
		}
		round++;
	}
	state.counters["anchor_ratio"] = test_support::median(to_anchor);
	state.counters["lua_ratio"] = test_support::median(to_lua);
	state.counters["hello_cpu_ms"] = test_support::median(spent[0]);
	state.counters["anchor_cpu_ms"] = test_support::median(spent[1]);
	state.counters["lua_cpu_ms"] = test_support::median(spent[2]);
}
BENCHMARK(BM_StartupRounds)->Iterations(STARTUP_ROUNDS)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv) {
	if (!test_support::begin_benchmarks(&argc, argv)) {
		return 1;
	}
	test_support::run_benchmarks_with_ratios([](test_support::RatioChecks &checks) {
		// What the started programs themselves spend, user and system time,
		// round by round.
		const std::string rounds = "BM_StartupRounds/iterations:" + std::to_string(STARTUP_ROUNDS) + "/real_time";
		checks.counter_at_most("start-up CPU of examples/hello / SDL and Lua started", rounds, "anchor_ratio", 2.5);
		checks.counter_at_most("start-up CPU of examples/hello / lua5.1 -e ''", rounds, "lua_ratio", 0);
	});
	return 0;
}
