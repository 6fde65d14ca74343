// Script instances: an owner's property read and call answered by the script class, and a lookup that finds no script method.
#include <benchmark/benchmark.h>

#include <string>

#include "fileio/iapi_data.h"
#include "lua/script_lua.h"
#include "support/bench_main.h"
#include "support/bench_services.h"
#include "support/temp_folder.h"

namespace {

lua_State *L = nullptr;
IRef<ScriptInstance> *attached = nullptr;
IRef<ScriptInstance> *plain = nullptr;

const char *const ACTOR = "class('Actor')\n"
						  "function Actor:__init__() self.hp = 10 end\n"
						  "function Actor:_get(name) if name == 'hp' then return self.hp end end\n"
						  "function Actor:_call(name, a, b) if name == 'add' then return a + b end end\n"
						  "return Actor\n";

// A property the script answers: the owner's userdata, the method lookup and the call.
void BM_Get_Answered(benchmark::State &state) {
	for (auto _ : state) {
		Variant v = (*attached)->get("hp");
		benchmark::DoNotOptimize(&v);
	}
	lua_gc(L, LUA_GCCOLLECT, 0);
}

void BM_Call_TwoArguments(benchmark::State &state) {
	List<Variant> args;
	args.push_back(Variant(1));
	args.push_back(Variant(2));
	for (auto _ : state) {
		Variant v = (*attached)->call("add", args);
		benchmark::DoNotOptimize(&v);
	}
	lua_gc(L, LUA_GCCOLLECT, 0);
}

// A class without "_get": the lookup alone.
void BM_Get_NoScriptMethod(benchmark::State &state) {
	for (auto _ : state) {
		Variant v = (*plain)->get("hp");
		benchmark::DoNotOptimize(&v);
	}
	lua_gc(L, LUA_GCCOLLECT, 0);
}

BENCHMARK(BM_Get_Answered);
BENCHMARK(BM_Call_TwoArguments);
BENCHMARK(BM_Get_NoScriptMethod);

} // namespace

// Scripts, the store and the state as the program has them; the scripts live
// in a temporary folder for the run.
int main(int argc, char **argv) {
	if (!test_support::begin_benchmarks(&argc, argv)) {
		return 1;
	}
	L = test_support::start_script_state();

	test_support::TempFolder dir;
	std::string actor = dir.write("actor.lua", ACTOR);
	std::string bare = dir.write("bare.lua", "class('Bare') return Bare\n");

	IRef<ScriptLua> actor_script(memnew(ScriptLua));
	IRef<ScriptLua> bare_script(memnew(ScriptLua));
	IAPIRef owner(memnew(IAPIData));
	if (actor_script->load(actor.c_str()) != OK || bare_script->load(bare.c_str()) != OK) {
		return 1;
	}
	attached = new IRef<ScriptInstance>(actor_script->instance(owner));
	plain = new IRef<ScriptInstance>(bare_script->instance(owner));
	(*attached)->construct();
	(*plain)->construct();

	test_support::run_benchmarks();
	// The store, the state and the instances stay, as in the program.
	return 0;
}
