// A map read that a script error unwinds (the n-th allocation or finaliser of the read raising, swept over the read) leaves nothing locked: the next read gives the control's answer and cells, and no block is left locked for its free.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game3/map.h"
#include "game3/map_game_run.h"
#include "game3/map_server.h"
#include "game3/many_floors_level.h"
#include "support/lua_countdown.h"
#include "support/lua_fixture.h"
#include "support/temp_folder.h"
#include "support/test_support.h"

using map_test::GameRun;
using test_support::ReportCapture;
using test_support::TempFolder;

namespace {

const std::vector<map_test::PackCell> CELLS = { { 0, 0, 0, 0 }, { 0, 1, 2, 1 }, { 1, 3, 1, 2 } };

std::string global_text(lua_State *L, const char *p_name) {
	lua_getglobal(L, p_name);
	const char *text = lua_tostring(L, -1);
	std::string value = text ? text : "nil";
	lua_pop(L, 1);
	return value;
}

} // namespace

TEST(MapReadSweep, ALocallyStoredLevelReadThatAnErrorUnwindsLeavesItsBytesUnlocked) {
	TempFolder folder;
	map_test::write_many_floors_pack(folder, 3);
	GameRun run(folder.path());
	{
		IRef<Quorvel::Map> map = map_test::many_floors_level(run, CELLS);
		Table<String, Variant> record;
		record["map"] = Variant(IRef<IObj>(map));
		ASSERT_EQ(Quorvel::MapServer("127.0.0.1", 80).store_local_map(record), OK);
		map->clear();
	}
	lua_State *L = run.state();
	test_support::LuaCountdown countdown(L);
	ReportCapture reports;
	std::string script = test_support::lua_fixture("game3/map_read_sweep/local_map.lua");
	ASSERT_EQ(luaL_dostring(L, script.c_str()), 0) << lua_tostring(L, -1);
	EXPECT_EQ(global_text(L, "control"), "0 " + std::to_string(CELLS.size()));
	EXPECT_EQ(global_text(L, "mismatch"), "nil");
	EXPECT_GT(std::stoi(global_text(L, "raised")), 0) << "no error reached the script";
	lua_gc(L, LUA_GCCOLLECT, 0);
	for (const test_support::Report &r : reports.reports()) {
		EXPECT_EQ(r.file.find("memory_pool"), std::string::npos) << r.file << ":" << r.line << " " << r.text;
	}
}
