// The value bridge: pushing and reading Variants of the plain, boxed and array kinds, pushing an object Lua already holds, bound method calls beside a stock tolua++ binding, a bound call taking tables, an override the engine calls, a signal the engine emits to a script slot, and a script's protected calls beside a plain state's.
#include <benchmark/benchmark.h>

#include "fileio/iapi_data.h"
#include "gui/widgets/button.h"
#include "lua/lua_value_bridge.h"
#include <lauxlib.h>
#include <lualib.h>
#include <tolua++.h>

#include <string>
#include <vector>

#include "support/bench_ratio.h"
#include "types/math/rect3.h"
#include "types/no_raise_scope.h"
#include "support/bench_services.h"

// Made by tolua++ from stock_tolua_rect3.pkg.
int tolua_stock_rect3_open(lua_State *tolua_S);

namespace {

lua_State *L = nullptr;
lua_State *stock = nullptr;
lua_State *plain = nullptr; // luaL_newstate and luaL_openlibs only, as a plain program's
Rect3 bench_rect(Vector3(1, 2, 3), Vector3(4, 6, 5));

// Pushes the function that the chunk returns (one that makes n calls).
void push_loop(lua_State *p_L, const std::string &p_code) {
	if (luaL_loadstring(p_L, p_code.c_str()) != 0 || lua_pcall(p_L, 0, 1, 0) != 0) {
		fprintf(stderr, "bench_lua_bridge: %s\n", lua_tostring(p_L, -1));
	}
}

// A Lua function that makes p_calls calls of the method on the global rect.
void push_call_loop(lua_State *p_L, const char *p_method) {
	push_loop(p_L, std::string("local r = bench_rect\nreturn function(n) local a for i = 1, n do a = r:") + p_method +
			"() end return a end");
}

// Runs the loop function on top, 1000 calls an iteration, and takes it off.
void run_loop(benchmark::State &state, lua_State *p_L) {
	const int calls = 1000;
	if (!lua_isfunction(p_L, -1)) {
		state.SkipWithError("the call loop could not be made");
		lua_pop(p_L, 1);
		return;
	}
	for (auto _ : state) {
		lua_pushvalue(p_L, -1);
		lua_pushnumber(p_L, calls);
		if (lua_pcall(p_L, 1, 0, 0) != 0) {
			state.SkipWithError(lua_tostring(p_L, -1));
			lua_pop(p_L, 1);
			break;
		}
	}
	lua_pop(p_L, 1);
	lua_gc(p_L, LUA_GCCOLLECT, 0);
	state.SetItemsProcessed(state.iterations() * calls);
}

void call_method(benchmark::State &state, lua_State *p_L, const char *p_method) {
	push_call_loop(p_L, p_method);
	run_loop(state, p_L);
}

void BM_Bridge_Getter(benchmark::State &state) {
	call_method(state, L, "get_area");
}
void BM_StockTolua_Getter(benchmark::State &state) {
	call_method(state, stock, "get_area");
}

// The Vector3 result is a new Lua-owned copy on both sides, so most of what
// the call costs is spent later, by the collector. Timed as a plain loop, the
// figure depended on where the collector's cycles fell in the timing, and on
// how far each state's heap had grown, which depends on how many iterations
// ran before: from run to run the ratio moved by more than its target leaves.
// So each round runs a batch of calls with the collector stopped, then the
// two full collections that finalise and free what the batch left, less the
// same collections with nothing left (the marking of the rest of the heap,
// which a running game pays once a cycle, not once a batch). What collecting
// a result costs grows with the heap it lives in (a large one has left the
// caches by the time the results are swept), and the program's state holds
// the whole script API: the stock state is given a heap as large, of plain
// tables, for the rounds. The two states take turns, the order turning from
// round to round, and the ratio line is the median of the rounds' ratios.
const int VECTOR3_CALLS = 10000;
const int VECTOR3_ROUNDS = 41;

// Returns a function that grows the state's heap to the given KB with tables
// that the global bench_ballast holds.
const char *const VECTOR3_BALLAST = "return function(kb) collectgarbage() bench_ballast = {} local t, n = bench_ballast, 0 "
									"while collectgarbage('count') < kb do n = n + 1 t[n] = { n, tostring(n) } end end";

double collection_seconds(lua_State *p_L) {
	double before = test_support::thread_seconds();
	lua_gc(p_L, LUA_GCCOLLECT, 0);
	return test_support::thread_seconds() - before;
}

// One batch in the state, the loop function on top: the calls' seconds and
// those of collecting what they left. False when the loop raised.
bool vector3_batch(lua_State *p_L, double *r_calls, double *r_collection) {
	lua_gc(p_L, LUA_GCCOLLECT, 0);
	lua_gc(p_L, LUA_GCCOLLECT, 0);
	lua_gc(p_L, LUA_GCSTOP, 0);
	lua_pushvalue(p_L, -1);
	lua_pushnumber(p_L, VECTOR3_CALLS);
	double before = test_support::thread_seconds();
	int status = lua_pcall(p_L, 1, 0, 0);
	*r_calls = test_support::thread_seconds() - before;
	// (a full collection starts the collector again)
	double finalised = collection_seconds(p_L);
	double freed = collection_seconds(p_L);
	double rest = collection_seconds(p_L);
	*r_collection = finalised + freed - 2 * rest;
	if (status != 0) {
		lua_pop(p_L, 1);
	}
	return status == 0;
}

// One round an iteration. "ratio" is the median of the rounds' ratios of the
// program's time to stock tolua++'s; "calls_ratio" and "collection_ratio"
// those of the two parts; "*_us" the medians of each part's microseconds per call.
void BM_Vector3ByValueRounds(benchmark::State &state) {
	lua_State *states[2] = { L, stock };
	lua_gc(L, LUA_GCCOLLECT, 0);
	push_loop(stock, VECTOR3_BALLAST);
	lua_pushinteger(stock, lua_gc(L, LUA_GCCOUNT, 0));
	if (lua_pcall(stock, 1, 0, 0) != 0) {
		state.SkipWithError("the stock state's heap could not be grown");
		lua_pop(stock, 1);
		return;
	}
	for (lua_State *s : states) {
		push_call_loop(s, "get_longest_axis");
	}
	std::vector<double> ratios, calls_ratios, collection_ratios;
	std::vector<double> calls_us[2], collection_us[2];
	int round = 0;
	for (auto _ : state) {
		double calls[2], collection[2];
		for (int k = 0; k < 2; k++) {
			int which = (round + k) % 2;
			if (!lua_isfunction(states[which], -1) || !vector3_batch(states[which], &calls[which], &collection[which])) {
				state.SkipWithError("the call loop could not be made or raised");
				break;
			}
		}
		if (state.error_occurred()) {
			break;
		}
		ratios.push_back((calls[0] + collection[0]) / (calls[1] + collection[1]));
		calls_ratios.push_back(calls[0] / calls[1]);
		collection_ratios.push_back(collection[0] / collection[1]);
		for (int which = 0; which < 2; which++) {
			calls_us[which].push_back(calls[which] / VECTOR3_CALLS * 1e6);
			collection_us[which].push_back(collection[which] / VECTOR3_CALLS * 1e6);
		}
		round++;
	}
	for (lua_State *s : states) {
		lua_pop(s, 1);
	}
	luaL_dostring(stock, "bench_ballast = nil");
	lua_gc(stock, LUA_GCCOLLECT, 0);
	state.counters["ratio"] = test_support::median(ratios);
	state.counters["calls_ratio"] = test_support::median(calls_ratios);
	state.counters["collection_ratio"] = test_support::median(collection_ratios);
	state.counters["calls_us"] = test_support::median(calls_us[0]);
	state.counters["collection_us"] = test_support::median(collection_us[0]);
	state.counters["stock_calls_us"] = test_support::median(calls_us[1]);
	state.counters["stock_collection_us"] = test_support::median(collection_us[1]);
}

// A script's pcall catching an error (Lua's C++ build throws it) and one
// that returns: the program's state against a plain one of the same library.
const char *const CAUGHT_ERROR_LOOP = "return function(n) for i = 1, n do pcall(error, 'x') end end";
const char *const PROTECTED_CALL_LOOP = "local function f() end return function(n) for i = 1, n do pcall(f) end end";

// Runs the loop function that the chunk returns, in the state.
void chunk_loop(benchmark::State &state, lua_State *p_L, const char *p_chunk) {
	push_loop(p_L, p_chunk);
	run_loop(state, p_L);
}

void BM_Program_CaughtError(benchmark::State &state) {
	chunk_loop(state, L, CAUGHT_ERROR_LOOP);
}
void BM_Plain_CaughtError(benchmark::State &state) {
	chunk_loop(state, plain, CAUGHT_ERROR_LOOP);
}
void BM_Program_ProtectedCall(benchmark::State &state) {
	chunk_loop(state, L, PROTECTED_CALL_LOOP);
}
void BM_Plain_ProtectedCall(benchmark::State &state) {
	chunk_loop(state, plain, PROTECTED_CALL_LOOP);
}

BENCHMARK(BM_Bridge_Getter);
BENCHMARK(BM_StockTolua_Getter);
BENCHMARK(BM_Program_CaughtError);
BENCHMARK(BM_Plain_CaughtError);
BENCHMARK(BM_Program_ProtectedCall);
BENCHMARK(BM_Plain_ProtectedCall);
BENCHMARK(BM_Vector3ByValueRounds)->Iterations(VECTOR3_ROUNDS)->Unit(benchmark::kMillisecond);

// 1000 runs of the loop body per iteration; p_setup makes its locals.
void run_loop(benchmark::State &state, const char *p_setup, const char *p_body) {
	std::string code = std::string(p_setup) + "\nreturn function(count) local a for i = 1, count do a = " + p_body + " end return a end";
	if (luaL_loadstring(L, code.c_str()) != 0 || lua_pcall(L, 0, 1, 0) != 0) {
		state.SkipWithError(lua_tostring(L, -1));
		lua_pop(L, 1);
		return;
	}
	// (a loop whose body answers nothing measures nothing)
	lua_pushvalue(L, -1);
	lua_pushnumber(L, 1);
	if (lua_pcall(L, 1, 1, 0) != 0 || lua_isnil(L, -1)) {
		state.SkipWithError(lua_isstring(L, -1) ? lua_tostring(L, -1) : "the loop's body answers nil");
		lua_pop(L, 2);
		return;
	}
	lua_pop(L, 1);
	run_loop(state, L);
}

// A mesh node, and a script instance that wraps it.
const char *const CAST_SETUP = "local n = MeshNode() class('BenchWrapper') local w = BenchWrapper:new() w:set_c_instance(n)";

// A cast to the object's own class, the common one (an object reaches a
// script as the class it really is).
void BM_Bridge_Cast(benchmark::State &state) {
	run_loop(state, CAST_SETUP, "tolua.cast(n, 'MeshNode')");
}
// The same cast of the script instance: its object is read first.
void BM_Bridge_CastThroughWrapper(benchmark::State &state) {
	run_loop(state, CAST_SETUP, "tolua.cast(w, 'MeshNode')");
}

BENCHMARK(BM_Bridge_Cast);
BENCHMARK(BM_Bridge_CastThroughWrapper);

void round_trip(benchmark::State &state, const Variant &p_value) {
	for (auto _ : state) {
		tolua_pushVariant(L, p_value);
		Variant back = tolua_toVariant(L, -1);
		lua_pop(L, 1);
		benchmark::DoNotOptimize(&back);
	}
	lua_gc(L, LUA_GCCOLLECT, 0);
}

void BM_RoundTrip_Real(benchmark::State &state) {
	round_trip(state, Variant(2.5));
}

void BM_RoundTrip_String(benchmark::State &state) {
	round_trip(state, Variant("a short text"));
}

// A Lua-owned copy each way; the type name is matched by its hash first.
void BM_RoundTrip_Vector3(benchmark::State &state) {
	round_trip(state, Variant(Vector3(1, 2, 3)));
}

void BM_RoundTrip_IntArray(benchmark::State &state) {
	DVector<int> values;
	values.resize(64);
	Variant v;
	v.set_int_array(values);
	round_trip(state, v);
}

// A table of numbers becomes an array of that many elements.
void BM_ToVariant_Table(benchmark::State &state) {
	lua_createtable(L, (int)state.range(0), 0);
	for (int i = 1; i <= state.range(0); i++) {
		lua_pushnumber(L, i);
		lua_rawseti(L, -2, i);
	}
	for (auto _ : state) {
		Variant v = tolua_toVariant(L, -1);
		benchmark::DoNotOptimize(&v);
	}
	lua_pop(L, 1);
}

// A bound call that takes a Variant (VariantFile:set, as a script saves a
// value), given a number, a table of eight numbers, or a table of eight such
// tables: the argument's test and conversion, and the call.
void call_taking(benchmark::State &state, const char *p_value) {
	push_loop(L, std::string("local f = VariantFile() local v = ") + p_value +
			"\nreturn function(n) for i = 1, n do f:set('k', v) end end");
	run_loop(state, L);
}

void BM_Bridge_CallTakingNumber(benchmark::State &state) {
	call_taking(state, "2.5");
}
void BM_Bridge_CallTakingTable(benchmark::State &state) {
	call_taking(state, "{ 1, 2, 3, 4, 5, 6, 7, 8 }");
}
void BM_Bridge_CallTakingNestedTable(benchmark::State &state) {
	call_taking(state, "{} for i = 1, 8 do v[i] = { 1, 2, 3, 4, 5, 6, 7, 8 } end");
}

// The object's userdata and box exist already: one keep-alive lookup per push.
void BM_PushObject_AlreadyHeld(benchmark::State &state) {
	IAPIRef obj(memnew(IAPIData));
	tolua_pushiobj(L, obj, "");
	for (auto _ : state) {
		tolua_pushiobj(L, obj, "");
		lua_pop(L, 1);
	}
	lua_pop(L, 1);
	lua_gc(L, LUA_GCCOLLECT, 0);
}

// An override the engine calls: the lookup of the script's method, the
// protected call with its entry into script code, the answer's conversion.
void BM_Override_Get(benchmark::State &state) {
	const char *const code = "bench_override = Lua__IAPIData() "
							 "bench_override:tolua__set_instance({ get = function(self, path) return 1 end })";
	if (luaL_dostring(L, code) != 0) {
		state.SkipWithError(lua_tostring(L, -1));
		lua_pop(L, 1);
		return;
	}
	lua_getglobal(L, "bench_override");
	IAPIRef obj(tolua_toiobj(L, -1, nullptr));
	lua_pop(L, 1);
	if (obj.is_null() || obj->get("a").get_type() == Variant::NIL) {
		state.SkipWithError("the override does not answer");
		return;
	}
	const String path = "a";
	for (auto _ : state) {
		Variant v = obj->get(path);
		benchmark::DoNotOptimize(&v);
	}
	obj = IAPIRef();
	luaL_dostring(L, "bench_override = nil");
	lua_gc(L, LUA_GCCOLLECT, 0);
}

BENCHMARK(BM_Override_Get);

// A signal the engine emits to a script slot (with one argument): the push of
// the callable and the argument, the protected call with its entry into
// script code. Arg 1: emitted where no script error may leave (as a
// destructor emits), the pushes made in a protected call of their own.
void BM_Signal_ScriptSlot(benchmark::State &state) {
	const char *const code = "bench_button = GUI.Button('x') bench_heard = 0 local r = {} "
							 "function r:heard(on) bench_heard = bench_heard + 1 end "
							 "bench_button.toggled_signal:connect(r, 'heard')";
	if (luaL_dostring(L, code) != 0) {
		state.SkipWithError(lua_tostring(L, -1));
		lua_pop(L, 1);
		return;
	}
	lua_getglobal(L, "bench_button");
	GUI::Button *button = (GUI::Button *)tolua_tousertype(L, -1, nullptr);
	lua_pop(L, 1);
	if (!button) {
		state.SkipWithError("no button");
		return;
	}
	bool no_raise = state.range(0) != 0;
	for (auto _ : state) {
		if (no_raise) {
			NoRaiseScope scope;
			button->toggled_signal.call(true);
		} else {
			button->toggled_signal.call(true);
		}
	}
	luaL_dostring(L, "bench_button:delete() bench_button = nil");
	lua_gc(L, LUA_GCCOLLECT, 0);
}

BENCHMARK(BM_Signal_ScriptSlot)->Arg(0)->Arg(1);

BENCHMARK(BM_RoundTrip_Real);
BENCHMARK(BM_RoundTrip_String);
BENCHMARK(BM_RoundTrip_Vector3);
BENCHMARK(BM_RoundTrip_IntArray);
BENCHMARK(BM_ToVariant_Table)->Arg(8)->Arg(1024);
BENCHMARK(BM_PushObject_AlreadyHeld);
BENCHMARK(BM_Bridge_CallTakingNumber);
BENCHMARK(BM_Bridge_CallTakingTable);
BENCHMARK(BM_Bridge_CallTakingNestedTable);

} // namespace

// The bridge needs the memory pools, the object store and a state with the script API.
int main(int argc, char **argv) {
	if (!test_support::begin_benchmarks(&argc, argv)) {
		return 1;
	}
	L = test_support::start_script_state();
	stock = luaL_newstate();
	luaL_openlibs(stock);
	tolua_stock_rect3_open(stock);
	plain = luaL_newstate();
	luaL_openlibs(plain);
	for (lua_State *state : { L, stock }) {
		tolua_pushusertype(state, &bench_rect, "Rect3");
		lua_setglobal(state, "bench_rect");
	}
	test_support::run_benchmarks_with_ratios([](test_support::RatioChecks &checks) {
		// Every check of the bridge (gone objects, type tests, guarded class
		// events and collectors) costs a call at most a tenth more.
		checks.at_most("bound getter call / stock tolua++", "BM_Bridge_Getter", "BM_StockTolua_Getter", 1.10);
		const std::string vector3_rounds = "BM_Vector3ByValueRounds/iterations:" + std::to_string(VECTOR3_ROUNDS);
		checks.counter_at_most("bound Vector3-by-value call / stock tolua++", vector3_rounds, "ratio", 1.10);
		// Its two parts, as figures.
		checks.counter_at_most("  the calls alone / stock tolua++", vector3_rounds, "calls_ratio", 0);
		checks.counter_at_most("  collecting their results / stock tolua++", vector3_rounds, "collection_ratio", 0);
		// What the program adds to a script's pcall (the running thread's
		// record, the guarded library) costs a caught error a quarter more at most.
		checks.at_most("caught pcall(error) / plain state", "BM_Program_CaughtError", "BM_Plain_CaughtError", 1.25);
		checks.at_most("pcall without an error / plain state", "BM_Program_ProtectedCall", "BM_Plain_ProtectedCall", 1.25);
	});
	lua_close(plain);
	lua_close(stock);
	return 0;
}
