// Many frames made, walked, collected and deleted from a script, at N and 4N, as a game's long menus and lists do; a tab box filled raising each page, and its pages raised in turn; a skin of many entries searched by name.
#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <string>

#include "support/bench_main.h"
#include "support/bench_ratio.h"
#include "support/bench_services.h"
#include "support/temp_folder.h"

#include <lua.hpp>

namespace {

lua_State *L = nullptr;

// What each benchmark runs: a preparation, untimed, and the timed part, both given n.
const char *const SCRIPT = R"(
local painter = GUI.Lua__Painter()
host = GUI.Window(painter, nil, GUI.Skin())
held = nil
function fill_vbox(n)
	local b = GUI.VBoxContainer()
	for i = 1, n do b:add_frame(GUI.Label("x")) end
	held = b
end
function drop_held() held:delete() held = nil collectgarbage() end
function make_box_of_rows(n)
	local b = GUI.VBoxContainer()
	for i = 1, n do
		local h = GUI.HBoxContainer()
		b:add_frame(h)
		h:add_frame(GUI.Label("x"))
	end
	held = b
end
function make_labels(n)
	held = {}
	for i = 1, n do held[i] = GUI.Label("x") end
end
function collect_held() held = nil collectgarbage() end
function fill_fixed(n)
	local b = GUI.FixedContainer()
	for i = 1, n do b:add_frame(GUI.Label("x"), GUI.Point(i % 640, i % 480)) end
	held = b
end
function walk_held()
	local it = held:first_child()
	local k = 0
	while not it:empty() do k = k + 1 it = held:next_child(it) end
	return k
end
function fill_tab_box_raising(n)
	local t = GUI.TabBox()
	for i = 1, n do t:add_frame("t", GUI.Label("x"), true) end
	held = t
end
function fill_tab_box(n)
	local t = GUI.TabBox()
	for i = 1, n do t:add_frame("t", GUI.Label("x")) end
	held = t
end
function raise_every_page(n, rounds)
	local t = held
	for r = 1, rounds do
	for i = 0, n - 1 do t:raise(i) end
	end
end
function make_named_skin(n)
	local s = GUI.Skin(n, n, n, n, n)
	for i = 0, n - 1 do
		local name = "Entry_" .. i
		s:set_stylebox_name(i, name) s:set_constant_name(i, name) s:set_bitmap_name(i, name)
		s:set_font_name(i, name) s:set_color_name(i, name)
	end
	held = s
end
function find_in_skin(n, rounds)
	local s, k = held, 0
	for r = 1, rounds do
	for i = 0, n - 1 do
		local name = "ENTRY_" .. i
		k = k + s:find_stylebox(name) + s:find_constant(name) + s:find_bitmap(name) + s:find_font(name) + s:find_color(name)
	end
	end
	return k
end
function drop_skin() held = nil collectgarbage() end
function popups_made_and_deleted(n)
	local menus = {}
	for i = 1, n do menus[i] = GUI.PopUpMenu(host) end
	for i = 1, n do menus[i]:delete() end
	collectgarbage()
end
-- A theme of n style box definitions, each named by an entry of the list.
function write_theme(n)
	local parts = {}
	for i = 1, n do
		parts[#parts + 1] = "[stylebox]\nname = d" .. i .. "\nmode = flat\nflat_margin = " .. (i % 5) .. "\n"
	end
	parts[#parts + 1] = "[stylebox_list]\n"
	for i = 1, n do
		parts[#parts + 1] = "CONTAINER = d" .. i .. "\n"
	end
	local f = io.open(themes .. "/many/skin.cfg", "w")
	f:write(table.concat(parts))
	f:close()
end
theme_skin = GUI.Skin()
theme_window = GUI.Window(painter, nil, theme_skin)
theme_file = ConfigFile(FileAccess:create())
theme_loader = GUI.ThemeLoader(theme_file, theme_window)
function open_theme()
	theme_loader:set_theme_path(themes)
	theme_loader:open("many")
end
function windows_made_and_deleted(n)
	local windows = {}
	for i = 1, n do windows[i] = GUI.Window(painter, nil, GUI.Skin()) end
	for i = 1, n do windows[i]:delete() end
	collectgarbage()
end
)";

void call(const char *p_function, int p_n = -1, int p_rounds = -1) {
	lua_getglobal(L, p_function);
	int args = 0;
	if (p_n >= 0) {
		lua_pushinteger(L, p_n);
		args = 1;
	}
	if (p_rounds >= 0) {
		lua_pushinteger(L, p_rounds);
		args = 2;
	}
	if (lua_pcall(L, args, 0, 0) != 0) {
		fprintf(stderr, "%s: %s\n", p_function, lua_tostring(L, -1));
		lua_pop(L, 1);
	}
}

// Each iteration times the script function p_timed given N, then drops what it
// made, untimed.
void time_then_drop(benchmark::State &state, const char *p_timed) {
	for (auto _ : state) {
		call(p_timed, (int)state.range(0));
		state.PauseTiming();
		call("drop_held");
		state.ResumeTiming();
	}
}

// Each iteration makes, untimed, what the script function p_make makes of N,
// then times p_timed on it.
void make_then_time(benchmark::State &state, const char *p_make, const char *p_timed) {
	for (auto _ : state) {
		state.PauseTiming();
		call(p_make, (int)state.range(0));
		state.ResumeTiming();
		call(p_timed);
	}
}

// Filling a column with labels, each added after the others.
void BM_FillVBoxWithLabels(benchmark::State &state) {
	time_then_drop(state, "fill_vbox");
}
BENCHMARK(BM_FillVBoxWithLabels)->Arg(5000)->Arg(20000)->Arg(80000)->Unit(benchmark::kMillisecond);

// Deleting a column of rows, each a box holding a label.
void BM_DeleteBoxOfRows(benchmark::State &state) {
	make_then_time(state, "make_box_of_rows", "drop_held");
}
BENCHMARK(BM_DeleteBoxOfRows)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

// Collecting the script's handles of labels it made and dropped.
void BM_CollectLabelHandles(benchmark::State &state) {
	make_then_time(state, "make_labels", "collect_held");
}
BENCHMARK(BM_CollectLabelHandles)->Arg(20000)->Arg(80000)->Unit(benchmark::kMillisecond);

// Filling a fixed container, each frame at its own place.
void BM_FillFixed(benchmark::State &state) {
	time_then_drop(state, "fill_fixed");
}
BENCHMARK(BM_FillFixed)->Arg(6000)->Arg(24000)->Arg(96000)->Unit(benchmark::kMillisecond);

// One walk over a column's children through first_child and next_child.
void BM_WalkChildren(benchmark::State &state) {
	call("fill_vbox", (int)state.range(0));
	for (auto _ : state) {
		call("walk_held");
	}
	call("drop_held");
}
BENCHMARK(BM_WalkChildren)->Arg(20000)->Arg(80000)->Unit(benchmark::kMillisecond);

// A tab box filled with pages, each raised as it is added.
void BM_FillTabBoxRaising(benchmark::State &state) {
	time_then_drop(state, "fill_tab_box_raising");
}
BENCHMARK(BM_FillTabBoxRaising)->Arg(20000)->Arg(80000)->Unit(benchmark::kMillisecond);

// Every page of a tab box of N pages raised in turn, (N, rounds) times.
void BM_RaiseEveryTabBoxPage(benchmark::State &state) {
	call("fill_tab_box", (int)state.range(0));
	for (auto _ : state) {
		call("raise_every_page", (int)state.range(0), (int)state.range(1));
	}
	call("drop_held");
}
BENCHMARK(BM_RaiseEveryTabBoxPage)->Args({ 500, 250 })->Args({ 2000, 250 })->Unit(benchmark::kMillisecond);

// Every entry of a skin of many named entries found by its name in another
// letter case, in each of the five tables, (N, rounds) times.
void BM_FindSkinEntriesByName(benchmark::State &state) {
	call("make_named_skin", (int)state.range(0));
	for (auto _ : state) {
		call("find_in_skin", (int)state.range(0), (int)state.range(1));
	}
	call("drop_skin");
}
BENCHMARK(BM_FindSkinEntriesByName)->Args({ 5000, 5 })->Args({ 20000, 5 })->Unit(benchmark::kMillisecond);

// Popup menus of one window made, then deleted one by one.
void BM_PopUpMenusMadeAndDeleted(benchmark::State &state) {
	for (auto _ : state) {
		call("popups_made_and_deleted", (int)state.range(0));
	}
}
BENCHMARK(BM_PopUpMenusMadeAndDeleted)->Arg(2000)->Arg(8000)->Arg(32000)->Unit(benchmark::kMillisecond);

// A theme whose list names each of its many definitions, opened.
void BM_OpenThemeOfManyDefinitions(benchmark::State &state) {
	call("write_theme", (int)state.range(0));
	for (auto _ : state) {
		call("open_theme");
	}
}
BENCHMARK(BM_OpenThemeOfManyDefinitions)->Arg(5000)->Arg(20000)->Arg(80000)->Unit(benchmark::kMillisecond);

// Windows made, then deleted one by one.
void BM_WindowsMadeAndDeleted(benchmark::State &state) {
	for (auto _ : state) {
		call("windows_made_and_deleted", (int)state.range(0));
	}
}
BENCHMARK(BM_WindowsMadeAndDeleted)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
	if (!test_support::begin_benchmarks(&argc, argv)) {
		return 1;
	}
	L = test_support::start_script_state();
	test_support::TempFolder themes;
	mkdir((themes.path() + "/many").c_str(), 0755);
	lua_pushstring(L, themes.path().c_str());
	lua_setglobal(L, "themes");
	if (luaL_dostring(L, SCRIPT) != 0) {
		fprintf(stderr, "%s\n", lua_tostring(L, -1));
		return 1;
	}
	// Each pair's smaller run takes 50 ms or more; the smallest sizes are
	// there to compare with the figures of earlier builds.
	test_support::run_benchmarks_with_ratios([](test_support::RatioChecks &p_checks) {
		p_checks.growth("a column of rows deleted, 4x the rows", "BM_DeleteBoxOfRows/5000", "BM_DeleteBoxOfRows/20000", 4, 1.25);
		p_checks.growth("label handles collected, 4x the labels", "BM_CollectLabelHandles/20000", "BM_CollectLabelHandles/80000", 4, 1.25);
		p_checks.growth("a column filled with labels, 4x the labels", "BM_FillVBoxWithLabels/20000", "BM_FillVBoxWithLabels/80000", 4, 1.25);
		p_checks.growth("a fixed container filled, 4x the frames", "BM_FillFixed/24000", "BM_FillFixed/96000", 4, 1.25);
		p_checks.growth("a walk over the children, 4x the children", "BM_WalkChildren/20000", "BM_WalkChildren/80000", 4, 1.25);
		p_checks.growth("popup menus made and deleted, 4x the menus", "BM_PopUpMenusMadeAndDeleted/8000", "BM_PopUpMenusMadeAndDeleted/32000", 4, 1.25);
		p_checks.growth("a theme of many definitions opened, 4x the definitions", "BM_OpenThemeOfManyDefinitions/20000", "BM_OpenThemeOfManyDefinitions/80000", 4, 1.25);
		p_checks.growth("a tab box filled raising each page, 4x the pages", "BM_FillTabBoxRaising/20000", "BM_FillTabBoxRaising/80000", 4, 1.25);
		p_checks.growth("every page of a tab box raised, 4x the pages", "BM_RaiseEveryTabBoxPage/500/250", "BM_RaiseEveryTabBoxPage/2000/250", 4, 1.25);
		p_checks.growth("a skin's entries found by name, 4x the entries", "BM_FindSkinEntriesByName/5000/5", "BM_FindSkinEntriesByName/20000/5", 4, 1.25);
		p_checks.growth("windows made and deleted, 4x the windows", "BM_WindowsMadeAndDeleted/4000", "BM_WindowsMadeAndDeleted/16000", 4, 1.25);
	});
	return 0;
}
