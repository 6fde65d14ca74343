// A map's gameplay script loaded from a real script file: instanced on the map, answering what the map does not, told to unload when replaced.
#include <gtest/gtest.h>

#include <string>

#include "game3/map.h"
#include "lua/script_lua_test_support.h"
#include "support/text.h"

using script_lua_test::ScriptTest;
using test_support::ReportCapture;

namespace {

const char *const RACE_SCRIPT =
		"class('Race')\n"
		"function Race:__init__() table.insert(calls, 'init ' .. self:get_name()) self.laps = 3 end\n"
		"function Race:_get(name) if name == 'laps' then return self.laps end end\n"
		"function Race:_set(name, value) if name == 'laps' then self.laps = value end end\n"
		"function Race:_get_property_list(list) list:push_back(IAPI.PropertyInfo(Variant.REAL, 'laps')) end\n"
		"function Race:_get_method_list(list) list:push_back(IAPI.MethodInfo('start')) end\n"
		"function Race:_call(name) table.insert(calls, name .. ' ' .. old_tostring(self.laps)) end\n"
		"return Race\n";

class MapGameplayScript : public ScriptTest {
protected:
	IRef<Quorvel::Map> map;

	void SetUp() override {
		ScriptTest::SetUp();
		resources.write("race.lua", RACE_SCRIPT);
		map = IRef<Quorvel::Map>(memnew(Quorvel::Map(2, 2, 1, 4, 4)));
	}
	void TearDown() override {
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
	ASSERT_EQ(methods.size(), 1);
	EXPECT_EQ(test_support::str(methods.begin()->get().name), "start");
	map->call("start", List<Variant>());
	EXPECT_EQ(calls(), "init Map,start 5");
}

TEST_F(MapGameplayScript, ReplacingTheScriptUnloadsTheOldInstanceOnce) {
	map->set_script("race.lua");
	map->set("laps", Variant(7));
	map->set_script("res://race.lua");
	EXPECT_EQ(calls(), "init Map,unload 7,init Map");
	EXPECT_EQ(map->get("laps").get_real(), 3);
	map->clear();
	EXPECT_EQ(calls(), "init Map,unload 7,init Map,unload 3");
	EXPECT_TRUE(map->get_game_iapi().is_null());
	map->set_script("");
	EXPECT_EQ(calls(), "init Map,unload 7,init Map,unload 3");
}

TEST_F(MapGameplayScript, AScriptThatClearsTheMapWhileUnloadingOrStartingEndsNoLoop) {
	resources.write("tidy.lua",
			"class('Tidy')\n"
			"function Tidy:__init__() table.insert(calls, 'init') if clear_on_init then self:clear() end end\n"
			"function Tidy:_call(name) table.insert(calls, name) if name == 'unload' then self:clear() end end\n"
			"return Tidy\n");
	map->set_script("tidy.lua");
	map->set_script("tidy.lua");
	EXPECT_EQ(calls(), "init,unload,init");
	EXPECT_FALSE(map->get_game_iapi().is_null());
	map->clear();
	EXPECT_EQ(calls(), "init,unload,init,unload");
	EXPECT_TRUE(map->get_game_iapi().is_null());
	// An initialiser that clears the map leaves it without a script.
	lua("clear_on_init = true");
	map->set_script("tidy.lua");
	lua("clear_on_init = nil");
	EXPECT_EQ(calls(), "init,unload,init,unload,init,unload");
	EXPECT_TRUE(map->get_game_iapi().is_null());
	EXPECT_EQ(map->get_script_name(), "");
	// A method reached through the map that clears the map.
	map->set_script("tidy.lua");
	lua("calls = {}");
	map->call("unload", List<Variant>());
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
		ReportCapture reports;
		map->set_script(name);
		EXPECT_TRUE(map->get_game_iapi().is_null()) << name;
		EXPECT_EQ(reports.texts().size(), 1u) << name;
	}
	EXPECT_EQ(calls(), "");
}
