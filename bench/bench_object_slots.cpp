// Script creations at the object store's limit: what a creation the full store refuses costs in time and memory, a churn near the limit that must stay flat, what temporaries cost near the limit, and how soon a full store gives back what the script drops, new or old, plain objects or script objects.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <lauxlib.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "drivers/libc/time_posix.h"
#include "support/bench_ratio.h"
#include "support/bench_services.h"
#include "types/iapi/iapi_persist.h"

namespace {

lua_State *L = nullptr;
long long refusal_reports = 0;

// Counts the store's reports instead of printing one line per refusal.
void count_report(const char *p_file, int p_line, const char *p_text) {
	(void)p_file;
	(void)p_line;
	(void)p_text;
	refusal_reports++;
}

// Bytes the process's heap has handed out and not taken back (glibc's own count).
long long heap_in_use() {
	return (long long)mallinfo2().uordblks;
}

int free_slots() {
	return IAPI_Persist::get_singleton()->get_free_slot_count();
}

bool run(const char *p_code) {
	if (luaL_dostring(L, p_code) != 0) {
		fprintf(stderr, "bench_object_slots: %s\n", lua_tostring(L, -1));
		lua_pop(L, 1);
		return false;
	}
	return true;
}

// Enough full collections for dropped objects to go: a keep-alive box becomes
// garbage only in the collection after its userdata's.
void collect() {
	for (int i = 0; i < 4; i++) {
		lua_gc(L, LUA_GCCOLLECT, 0);
	}
}

// The store held by the script but for p_free slots, and a Lua heap of at
// least p_heap_megabytes (small tables, as a big game's data is): false when
// it could not be set up.
bool hold_all_but(int p_free, int p_heap_megabytes, const char *p_fill = "fill()") {
	run("held = {} ballast = nil");
	collect();
	if (!run(p_fill)) {
		return false;
	}
	std::string drop = "drop(" + std::to_string(p_free) + ")";
	std::string ballast = "ballast = {} local goal = " + std::to_string(p_heap_megabytes * 1024) +
			" while collectgarbage('count') < goal do ballast[#ballast + 1] = { #ballast } end";
	if (!run(drop.c_str()) || !run(ballast.c_str())) {
		return false;
	}
	collect();
	return free_slots() == p_free;
}

void let_go() {
	run("held = {} ballast = nil");
	collect();
}

// The time of a frame the script spends on other work than creations.
const useconds_t FRAME_MICROSECONDS = 16667;

const char *const SCRIPT = R"(
held = {}
-- Takes every free slot with objects the script holds.
function fill()
	while true do
		local o = IAPIData()
		if o == nil then break end
		held[#held + 1] = o
	end
end
-- Lets go of the last n held objects.
function drop(n)
	for i = 1, n do held[#held] = nil end
end
-- Lets go of the first n held objects (the oldest).
function drop_oldest(n)
	for i = 1, n do held[i] = false end
end
-- Takes every free slot as fill() does, the first n with script objects
-- (instances of a script class derived from a hook class).
class('Held', Lua__IAPIData)
function fill_with_script_objects(n)
	for i = 1, n do
		local o = Held:new()
		if o == nil then break end
		held[#held + 1] = o
	end
	fill()
end
-- Makes n nodes, each dropped at once; how many answered nil.
function temporaries(n)
	local nils = 0
	for i = 1, n do
		if Node() == nil then nils = nils + 1 end
	end
	return nils
end
-- One node made and dropped, as a frame of a game makes it: true when it came.
function one_node()
	return Node() ~= nil
end
makers = {
	Node = function() return Node() end,
	Lua__Node = function() return Lua__Node() end,
}
)";

// One creation per iteration, with every slot held by the script: each one
// answers nil. The warm-up settles the heap (and the store's memory of a
// fruitless collection) before the count starts.
void BM_RefusedCreation_FullStore(benchmark::State &state, const char *p_kind) {
	run("held = {}");
	collect();
	if (!run("fill()") || free_slots() != 0) {
		state.SkipWithError("the store could not be filled");
		return;
	}
	lua_getglobal(L, "makers");
	lua_getfield(L, -1, p_kind);
	lua_remove(L, -2);
	int maker = lua_gettop(L);
	for (int i = 0; i < 20; i++) {
		lua_pushvalue(L, maker);
		lua_call(L, 0, 1);
		lua_pop(L, 1);
	}
	collect();
	long long reports_before = refusal_reports;
	long long heap_before = heap_in_use();
	int lua_before = lua_gc(L, LUA_GCCOUNT, 0) * 1024 + lua_gc(L, LUA_GCCOUNTB, 0);
	double cpu_before = test_support::thread_seconds();
	long long made = 0;
	for (auto _ : state) {
		lua_pushvalue(L, maker);
		lua_call(L, 0, 1);
		made += lua_isnil(L, -1) ? 0 : 1;
		lua_pop(L, 1);
	}
	double cpu = test_support::thread_seconds() - cpu_before;
	lua_pop(L, 1);
	collect();
	long long heap_grown = heap_in_use() - heap_before;
	int lua_grown = lua_gc(L, LUA_GCCOUNT, 0) * 1024 + lua_gc(L, LUA_GCCOUNTB, 0) - lua_before;
	double n = (double)state.iterations();
	state.counters["us_per_refusal"] = cpu / n * 1e6;
	state.counters["bytes_per_refusal"] = (double)heap_grown / n;
	state.counters["lua_bytes_per_refusal"] = (double)lua_grown / n;
	state.counters["reports_per_refusal"] = (double)(refusal_reports - reports_before) / n;
	if (made) {
		state.SkipWithError("a creation at the full store was not refused");
	}
	run("held = {}");
	collect();
}

BENCHMARK_CAPTURE(BM_RefusedCreation_FullStore, Node, "Node")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_RefusedCreation_FullStore, Lua__Node, "Lua__Node")->Unit(benchmark::kMicrosecond);

// The script holds all but a few dozen slots and makes and drops nodes, a
// ring of 32 of them alive at a time: every creation must get a slot, and the
// live count and the heap must come back to where they started.
void BM_ChurnNearFullStore(benchmark::State &state) {
	const int left_free = 40;
	run("held = {}");
	collect();
	if (!run("fill() drop(40)")) {
		state.SkipWithError("the store could not be filled");
		return;
	}
	collect();
	if (free_slots() != left_free) {
		state.SkipWithError("the store did not keep the slots left free");
		return;
	}
	if (!run("ring = {} ring_at = 0 nils = 0\n"
			 "function churn(n)\n"
			 "  for i = 1, n do\n"
			 "    local o = Node()\n"
			 "    if o == nil then nils = nils + 1 end\n"
			 "    ring_at = ring_at % 32 + 1\n"
			 "    ring[ring_at] = o\n"
			 "  end\n"
			 "end\n"
			 "churn(2000)")) {
		state.SkipWithError("the churn could not be set up");
		return;
	}
	long long heap_before = heap_in_use();
	int lua_before = lua_gc(L, LUA_GCCOUNT, 0);
	const int per_iteration = 100;
	long long lowest_free = free_slots();
	for (auto _ : state) {
		lua_getglobal(L, "churn");
		lua_pushnumber(L, per_iteration);
		lua_call(L, 1, 0);
		lowest_free = std::min<long long>(lowest_free, free_slots());
	}
	lua_getglobal(L, "nils");
	double nils = lua_tonumber(L, -1);
	lua_pop(L, 1);
	run("ring = {}");
	collect();
	state.SetItemsProcessed(state.iterations() * per_iteration);
	state.counters["nils"] = nils;
	state.counters["lowest_free_slots"] = (double)lowest_free;
	state.counters["free_slots_after"] = free_slots();
	state.counters["heap_kb_grown"] = (double)(heap_in_use() - heap_before) / 1024.0;
	state.counters["lua_kb_grown"] = lua_gc(L, LUA_GCCOUNT, 0) - lua_before;
	if (nils > 0) {
		state.SkipWithError("a creation answered nil while slots were free");
	}
	run("held = {}");
	collect();
}

BENCHMARK(BM_ChurnNearFullStore)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// The script's temporaries(p_count): how many answered nil. (A function of
// its own, so that callgrind can count its instructions alone:
// --toggle-collect=*make_temporaries*.)
__attribute__((noinline)) int make_temporaries(int p_count) {
	lua_getglobal(L, "temporaries");
	lua_pushnumber(L, p_count);
	lua_call(L, 1, 1);
	int nils = (int)lua_tonumber(L, -1);
	lua_pop(L, 1);
	return nils;
}

// Temporaries made and dropped at once while the script holds all but a few
// slots: each comes back only after the collector has run, so the creations
// near the limit pay for the collections that make room.
void BM_TemporariesNearTheLimit(benchmark::State &state) {
	int left_free = (int)state.range(0);
	int count = (int)state.range(1);
	if (!hold_all_but(left_free, 0)) {
		state.SkipWithError("the store could not be held");
		return;
	}
	double nils = 0;
	double cpu = 0;
	for (auto _ : state) {
		double before = test_support::thread_seconds();
		nils += make_temporaries(count);
		cpu += test_support::thread_seconds() - before;
	}
	state.counters["seconds_per_batch"] = cpu / (double)state.iterations();
	state.counters["nils"] = nils;
	let_go();
}

BENCHMARK(BM_TemporariesNearTheLimit)
		->Args({ 15, 500 })
		->Args({ 100, 2000 })
		->Args({ 1000, 2000 })
		->Args({ 8000, 2000 })
		->Args({ 30000, 2000 })
		->Iterations(2)
		->Unit(benchmark::kMillisecond);

// The script's one_node(): true when the node came.
bool node_came() {
	lua_getglobal(L, "one_node");
	lua_call(L, 0, 1);
	bool came = lua_toboolean(L, -1);
	lua_pop(L, 1);
	return came;
}

// One node made and dropped per frame with all but 15 slots held and a big
// Lua heap: what one creation costs, on average and at worst.
void BM_OnePerFrameAtABigHeap(benchmark::State &state) {
	const int frames = 200;
	if (!hold_all_but(15, (int)state.range(0))) {
		state.SkipWithError("the store could not be held");
		return;
	}
	double total = 0;
	double worst = 0;
	int nils = 0;
	for (auto _ : state) {
		for (int f = 0; f < frames; f++) {
			double before = test_support::thread_seconds();
			nils += node_came() ? 0 : 1;
			double took = test_support::thread_seconds() - before;
			total += took;
			worst = std::max(worst, took);
			usleep(FRAME_MICROSECONDS);
		}
	}
	state.counters["mean_seconds"] = total / (frames * (double)state.iterations());
	state.counters["worst_seconds"] = worst;
	state.counters["nils"] = nils;
	let_go();
}

BENCHMARK(BM_OnePerFrameAtABigHeap)->Arg(200)->Iterations(1)->Unit(benchmark::kSecond);

// The store full of objects the script holds (made by p_fill), and a refusal
// whose collection freed nothing; then the script drops 100 (p_drop) and asks
// for one object per frame: at which ask the first one comes (ASK_LIMIT when
// none came).
const int ASK_LIMIT = 4000;

void first_object_after(benchmark::State &state, const char *p_fill, const char *p_drop) {
	if (!hold_all_but(0, (int)state.range(0), p_fill)) {
		state.SkipWithError("the store could not be held");
		return;
	}
	double asks = 0;
	for (auto _ : state) {
		if (node_came()) {
			state.SkipWithError("the full store gave an object");
			break;
		}
		run(p_drop);
		int ask = 1;
		for (; ask < ASK_LIMIT; ask++) {
			usleep(FRAME_MICROSECONDS);
			if (node_came()) {
				break;
			}
		}
		asks += ask;
		state.PauseTiming();
		run("fill()");
		state.ResumeTiming();
	}
	state.counters["asks"] = asks / (double)state.iterations();
	let_go();
}

// The 100 newest objects dropped.
void BM_FirstObjectAfterADrop(benchmark::State &state) {
	first_object_after(state, "fill()", "drop(100)");
}

// The 100 oldest, made many collections before.
void BM_FirstObjectAfterAnOldDrop(benchmark::State &state) {
	first_object_after(state, "fill()", "drop_oldest(100)");
}

// The 100 oldest, script objects (hook instances).
void BM_FirstObjectAfterAScriptObjectDrop(benchmark::State &state) {
	first_object_after(state, "fill_with_script_objects(100)", "drop_oldest(100)");
}

BENCHMARK(BM_FirstObjectAfterADrop)->Arg(0)->Arg(100)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_FirstObjectAfterAnOldDrop)->Arg(0)->Arg(100)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_FirstObjectAfterAScriptObjectDrop)->Arg(0)->Arg(100)->Iterations(1)->Unit(benchmark::kSecond);

// One target line of a counter: its value, the limit and whether it is under it.
void below(const test_support::RatioReporter &p_reporter, const std::string &p_label, const std::string &p_name,
		const std::string &p_counter, double p_limit, const char *p_unit) {
	auto run = p_reporter.counters.find(p_name);
	if (run == p_reporter.counters.end() || !run->second.count(p_counter)) {
		printf("target %-51s not run\n", p_label.c_str());
		return;
	}
	double v = run->second.at(p_counter);
	printf("target %-51s %10.3f %s target < %g %s %s\n", p_label.c_str(), v, p_unit, p_limit, p_unit,
			v < p_limit ? "met" : "MISSED");
}

} // namespace

int main(int argc, char **argv) {
	if (!test_support::begin_benchmarks(&argc, argv)) {
		return 1;
	}
	// The clock the program has from its start-up.
	memnew(TimePosix);
	L = test_support::start_script_state();
	if (!run(SCRIPT)) {
		return 1;
	}
	PrintErrorFunc previous = print_error_func;
	print_error_func = count_report;
	test_support::RatioReporter reporter;
	benchmark::RunSpecifiedBenchmarks(&reporter);
	print_error_func = previous;
	printf("\n");
	for (const char *kind : { "Node", "Lua__Node" }) {
		std::string name = std::string("BM_RefusedCreation_FullStore/") + kind;
		below(reporter, std::string("refused creation at a full store, ") + kind + ", time", name, "us_per_refusal", 50, "us");
		below(reporter, std::string("refused creation at a full store, ") + kind + ", heap", name, "bytes_per_refusal", 128, "B");
	}
	// (12.7 us: the refusal before creations near the limit were paced.)
	below(reporter, "refused creation at a full store, Node, within 2x", "BM_RefusedCreation_FullStore/Node",
			"us_per_refusal", 2 * 12.7, "us");
	below(reporter, "churn near a full store, nil answers", "BM_ChurnNearFullStore/min_time:2.000", "nils", 1, "");
	below(reporter, "500 temporaries at 15 free slots", "BM_TemporariesNearTheLimit/15/500/iterations:2",
			"seconds_per_batch", 1, "s");
	below(reporter, "2,000 temporaries at 1,000 free slots", "BM_TemporariesNearTheLimit/1000/2000/iterations:2",
			"seconds_per_batch", 0.1, "s");
	below(reporter, "one per frame at 15 free, 200 MB heap, mean", "BM_OnePerFrameAtABigHeap/200/iterations:1",
			"mean_seconds", 0.06, "s");
	below(reporter, "one per frame at 15 free, 200 MB heap, worst", "BM_OnePerFrameAtABigHeap/200/iterations:1",
			"worst_seconds", 1, "s");
	below(reporter, "one per frame at 15 free, 200 MB heap, nil answers", "BM_OnePerFrameAtABigHeap/200/iterations:1",
			"nils", 1, "");
	below(reporter, "first object after a drop at a full store", "BM_FirstObjectAfterADrop/0/iterations:1", "asks",
			101, "");
	below(reporter, "first object after old objects' drop at a full store", "BM_FirstObjectAfterAnOldDrop/0/iterations:1",
			"asks", 101, "");
	below(reporter, "first object after script objects' drop at a full store",
			"BM_FirstObjectAfterAScriptObjectDrop/0/iterations:1", "asks", 101, "");
	fflush(stdout);
	benchmark::Shutdown();
	return 0;
}
