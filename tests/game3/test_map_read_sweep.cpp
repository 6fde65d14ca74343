// A map read or write that a script error unwinds (the n-th allocation or finaliser from its start raising, swept over it) leaves nothing locked or open: the next round gives the control's answer and cells, no block is left locked for its free, and no temporary of a save is left.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fileio/file_replacement.h"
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

TEST(MapReadSweep, AReadOrWriteOfALevelThatAnErrorUnwindsLeavesNothingLockedOrOpen) {
	TempFolder folder;
	map_test::write_many_floors_pack(folder, 3);
	GameRun run(folder.path());
	{
		IRef<Quorvel::Map> map = map_test::many_floors_level(run, CELLS);
		Table<String, Variant> record;
		record["map"] = Variant(IRef<IObj>(map));
		ASSERT_EQ(Quorvel::MapServer("127.0.0.1", 80).store_local_map(record), OK);
		ReportCapture reports; // the bundles are built without a renderer
		ASSERT_EQ(map->serialize_to_file(map_test::str(folder / "level.map")), OK);
		map->clear();
	}
	lua_State *L = run.state();
	test_support::LuaCountdown countdown(L);
	ReportCapture reports;
	lua_pushstring(L, folder.path().c_str());
	lua_setglobal(L, "folder");
	std::string script = test_support::lua_fixture("game3/map_read_sweep/local_map.lua");
	ASSERT_EQ(luaL_dostring(L, script.c_str()), 0) << lua_tostring(L, -1);
	std::string whole = "0 " + std::to_string(CELLS.size());
	EXPECT_EQ(global_text(L, "controls"),
			"load_local_map " + whole + "; load_from_file " + whole + "; serialize_to_file 0 " + whole + "; ");
	EXPECT_EQ(global_text(L, "mismatch"), "nil");
	EXPECT_GT(std::stoi(global_text(L, "raised")), 0) << "no error reached the script";
	lua_gc(L, LUA_GCCOLLECT, 0);
	for (const test_support::Report &r : reports.reports()) {
		EXPECT_EQ(r.file.find("memory_pool"), std::string::npos) << r.file << ":" << r.line << " " << r.text;
	}
	for (const auto &entry : std::filesystem::recursive_directory_iterator(folder.path())) {
		EXPECT_FALSE(FileReplacement::is_temporary(String(entry.path().filename().string().c_str()))) << entry.path();
	}
}
