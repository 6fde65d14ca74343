// The main of benchmark programs over nodes and bodies: the clock their timed areas read, the object store they live in and, where they ask for one, the broad phase.
#ifndef TEST_SUPPORT_BENCH_SCENE_MAIN_H
#define TEST_SUPPORT_BENCH_SCENE_MAIN_H

#include "drivers/libc/time_posix.h"
#include "physics/broad_phase_basic.h"
#include "support/bench_main.h"
#include "support/bench_services.h"

namespace test_support {

// Whether the program's nodes find a default broad phase, as the program's
// scenes do; a program timing one pair by itself has none.
enum class BenchBroadPhase {
	DEFAULT,
	NONE,
};

// The whole main: the clock and the store stay until the benchmarks end.
inline int scene_benchmark_main(int p_argc, char **p_argv, BenchBroadPhase p_broad_phase = BenchBroadPhase::DEFAULT) {
	if (!begin_benchmarks(&p_argc, p_argv)) {
		return 1;
	}
	TimePosix time;
	IAPI_Persist *store = start_object_store();
	if (p_broad_phase == BenchBroadPhase::DEFAULT) {
		BroadPhaseBasic::set_as_default();
	}
	run_benchmarks();
	memdelete(store);
	return 0;
}

} // namespace test_support

#endif
