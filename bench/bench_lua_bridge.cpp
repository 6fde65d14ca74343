// The value bridge: pushing and reading Variants of the plain, boxed and array kinds, and pushing an object Lua already holds.
#include <benchmark/benchmark.h>

#include "fileio/iapi_data.h"
#include "lua/lua_value_bridge.h"
#include "support/bench_main.h"
#include "support/bench_services.h"

namespace {

lua_State *L = nullptr;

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

BENCHMARK(BM_RoundTrip_Real);
BENCHMARK(BM_RoundTrip_String);
BENCHMARK(BM_RoundTrip_Vector3);
BENCHMARK(BM_RoundTrip_IntArray);
BENCHMARK(BM_ToVariant_Table)->Arg(8)->Arg(1024);
BENCHMARK(BM_PushObject_AlreadyHeld);

} // namespace

// The bridge needs the memory pools, the object store and a state with the script API.
int main(int argc, char **argv) {
	if (!test_support::begin_benchmarks(&argc, argv)) {
		return 1;
	}
	L = test_support::start_script_state();
	test_support::run_benchmarks();
	return 0;
}
