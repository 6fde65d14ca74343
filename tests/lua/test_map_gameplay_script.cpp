// A map's gameplay script loaded from a real script file: instanced on the map, answering what the map does not, told to unload when replaced.
#include <gtest/gtest.h>

#include <string>

#include "game3/map.h"
#include "lua/script_lua_test_support.h"
#include "support/lua_fixture.h"
#include "support/text.h"

using script_lua_test::ScriptTest;
using test_support::lua_fixture;
using test_support::ReportCapture;

namespace {

// Sets scripts on a fresh map and checks what then shows through the map: its properties, methods,
// script name and game object. The scripts append to one Lua log that calls() joins with commas,
// so each expected text repeats the case's earlier entries unless the log is emptied. The map is
// made after the base set-up and dropped before the base tear-down.
class MapGameplayScript : public ScriptTest {
protected:
	IRef<Quorvel::Map> map;

	void SetUp() override {
		ScriptTest::SetUp();
		resources.write("race.lua", lua_fixture("lua/map_gameplay_script/race.lua"));
		map = IRef<Quorvel::Map>(memnew(Quorvel::Map(2, 2, 1, 4, 4)));
	}
	void TearDown() override {
		// Dropped before the collection, so that the collection can take what only the map kept
		// alive.
		map = IRef<Quorvel::Map>();
		collect();
		ScriptTest::TearDown();
	}
};

} // namespace

TEST_F(MapGameplayScript, TheScriptRunsOnTheMapAndAnswersForIt) {
	map->set_script("race.lua");
	ASSERT_FALSE(map->get_game_iapi().is_null());
	EXPECT_EQ(map->get_script_name(), "race.lua");
	EXPECT_EQ(calls(), "init Map");
	EXPECT_EQ(map->get("laps").get_real(), 3);
	map->set("laps", Variant(5));
	EXPECT_EQ(map->get("laps").get_real(), 5);
	List<IAPI::MethodInfo> methods;
	map->get_method_list(&methods);
	// The script answers an unload too, as the next case shows, yet only start is listed.
	ASSERT_EQ(methods.size(), 1);
	EXPECT_EQ(test_support::str(methods.begin()->get().name), "start");
	map->call("start", List<Variant>());
	EXPECT_EQ(calls(), "init Map,start 5");
}

TEST_F(MapGameplayScript, ReplacingTheScriptUnloadsTheOldInstanceOnce) {
	map->set_script("race.lua");
	map->set("laps", Variant(7));
	// The same file under its other spelling still counts as a replacement: the old instance
	// unloads with its 7 before the new one starts again from 3.
	map->set_script("res://race.lua");
	EXPECT_EQ(calls(), "init Map,unload 7,init Map");
	EXPECT_EQ(map->get("laps").get_real(), 3);
	map->clear();
	EXPECT_EQ(calls(), "init Map,unload 7,init Map,unload 3");
	EXPECT_TRUE(map->get_game_iapi().is_null());
	// The clear already unloaded the instance, so an empty name finds none and logs nothing more.
	map->set_script("");
	EXPECT_EQ(calls(), "init Map,unload 7,init Map,unload 3");
}

TEST_F(MapGameplayScript, AScriptThatClearsTheMapWhileUnloadingOrStartingEndsNoLoop) {
	resources.write("tidy.lua", lua_fixture("lua/map_gameplay_script/a_script_that_clears_the_map_while_unloading_or_starting_ends_no_loop.lua"));
	map->set_script("tidy.lua");
	map->set_script("tidy.lua");
	EXPECT_EQ(calls(), "init,unload,init");
	EXPECT_FALSE(map->get_game_iapi().is_null());
	map->clear();
	EXPECT_EQ(calls(), "init,unload,init,unload");
	EXPECT_TRUE(map->get_game_iapi().is_null());
	// An initialiser that clears the map leaves it without a script.
	lua("clear_on_init = true");
	// The clear inside init unloads the instance being started, hence one more init and one more
	// unload.
	map->set_script("tidy.lua");
	lua("clear_on_init = nil");
	EXPECT_EQ(calls(), "init,unload,init,unload,init,unload");
	EXPECT_TRUE(map->get_game_iapi().is_null());
	EXPECT_EQ(map->get_script_name(), "");
	// A method reached through the map that clears the map.
	map->set_script("tidy.lua");
	// Drops the init just logged, leaving only what the call below adds.
	lua("calls = {}");
	map->call("unload", List<Variant>());
	// One entry is the call itself, the other the unload made by its clear; the clear inside that
	// one adds no third.
	EXPECT_EQ(calls(), "unload,unload");
	EXPECT_TRUE(map->get_game_iapi().is_null());
}

TEST_F(MapGameplayScript, AScriptThatCannotLoadLeavesNone) {
	ReportCapture reports;
	map->set_script("absent.lua");
	EXPECT_TRUE(map->get_game_iapi().is_null());
	EXPECT_EQ(map->get_script_name(), "");
	EXPECT_EQ(reports.texts().back(), "Condition ' script->load(p_script) != OK ' failed.");
	List<IAPI::MethodInfo> methods;
	map->get_method_list(&methods);
	EXPECT_EQ(methods.size(), 0);
}

TEST_F(MapGameplayScript, ANameOutsideTheGamesScriptsIsNeverRead) {
	// A script beside the resources folder that a downloaded map might name.
	resources.write("outside.lua", "table.insert(calls, 'ran') return nil\n");
	for (const char *name : { "maps/../outside.lua", "/outside.lua", "script://outside.lua", "../outside.lua", "res://../outside.lua",
			 "res:///outside.lua" }) {
		// A new capture for each name, so the count of one is that name's own refusal.
		ReportCapture reports;
		map->set_script(name);
		EXPECT_TRUE(map->get_game_iapi().is_null()) << name;
		EXPECT_EQ(reports.texts().size(), 1u) << name;
	}
	// The script would log 'ran' if any of the names had run it.
	EXPECT_EQ(calls(), "");
}
