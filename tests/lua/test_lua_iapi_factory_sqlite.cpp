// A type defined in Lua, created by type name through the store, saved to an SQLite object database and loaded again.
#include <gtest/gtest.h>

#include <string>

#include "lua/script_lua_test_support.h"
#include "support/lua_fixture.h"

using script_lua_test::ScriptTest;
using script_lua_test::SQLiteStore;
using test_support::lua_fixture;
using test_support::ReportCapture;

namespace {

// Its properties live in the Lua object; the factory makes it by name.
std::string counter_type() {
	return lua_fixture("lua/lua_iapi_factory_sqlite/counter_type.lua") + lua_fixture(lua_test::COUNTER_ACCESSORS);
}

class LuaTypeInSQLite : public ScriptTest {};

} // namespace

TEST_F(LuaTypeInSQLite, ALuaTypeIsSavedAndLoadedAgain) {
	SQLiteStore database(resources / "objects.db");
	lua(counter_type());
	IAPI_Persist *store = IAPI_Persist::get_singleton();
	{
		IAPIRef counter = store->instance_type("Counter");
		ASSERT_FALSE(counter.is_null());
		counter->set("count", Variant(41));
		counter->set("label", Variant(String("forty-one")));
		ReportCapture reports;
		ASSERT_EQ(store->save(counter, "counters/first"), OK);
		EXPECT_TRUE(reports.texts().empty());
	}
	EXPECT_EQ(database.first_value("SELECT type FROM objects WHERE path = '/counters/first'"), "Counter");
	collect();
	EXPECT_EQ(calls(), "made");

	ReportCapture reports;
	IAPIRef back = store->load("counters/first");
	ASSERT_FALSE(back.is_null());
	EXPECT_TRUE(reports.texts().empty());
	// A new object from the Lua function, filled from the stored properties.
	EXPECT_EQ(calls(), "made,made");
	EXPECT_EQ(back->get_type(), "Counter");
	EXPECT_EQ(back->get("count").get_real(), 41);
	EXPECT_EQ(back->get("label").get_string(), "forty-one");
	EXPECT_NE(back->get_ID(), OBJ_INVALID_ID);
}

TEST_F(LuaTypeInSQLite, ACachedLuaTypeSharesTheLiveObjectOfAnId) {
	SQLiteStore database(resources / "objects.db");
	lua(counter_type());
	lua("LuaIAPIFactory:get_singleton():register_type('SharedCounter', function() "
		"  local c = Counter:new() c.get_type = function() return 'SharedCounter' end return c end, true)");
	IAPI_Persist *store = IAPI_Persist::get_singleton();
	IAPIRef counter = store->instance_type("SharedCounter");
	ASSERT_FALSE(counter.is_null());
	counter->set("count", Variant(2));
	ASSERT_EQ(store->save(counter, "shared"), OK);
	EXPECT_EQ(database.first_value("SELECT type FROM objects WHERE path = '/shared'"), "SharedCounter");
	IAPIRef first = store->load("shared");
	IAPIRef second = store->load("shared");
	ASSERT_FALSE(first.is_null());
	EXPECT_TRUE(first == second);
	EXPECT_EQ(first->get("count").get_real(), 2);
}
