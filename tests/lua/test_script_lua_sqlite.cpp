// Script resources and script code in an SQLite object database: a stored script comes back with its class, and require reads the stored "script_code".
#include <gtest/gtest.h>

#include <string>

#include "fileio/iapi_data.h"
#include "lua/script_lua_test_support.h"
#include "support/bytes.h"

using lua_test::StdoutCapture;
using script_lua_test::ScriptTest;
using script_lua_test::SQLiteStore;
using test_support::ReportCapture;

namespace {

class ScriptsInSQLite : public ScriptTest {
protected:
	void SetUp() override {
		// The base set-up runs first, so that registering the property bag adds to a prepared
		// environment.
		ScriptTest::SetUp();
		// As start-up registers it: stored script code is kept in a property bag.
		register_once("IAPIData", IAPIData::instance_func);
	}
};

} // namespace

TEST_F(ScriptsInSQLite, AStoredFileModeScriptComesBackWithItsClass) {
	SQLiteStore database(resources / "objects.db");
	resources.write("door.lua", "class('Door') function Door:_get(name) return 'door ' .. name end return Door\n");
	IAPI_Persist *store = IAPI_Persist::get_singleton();
	{
		IRef<ScriptLua> script(memnew(ScriptLua));
		ASSERT_EQ(script->load("door.lua"), OK);
		// The block ends the script's life after saving. The type is cached, so a script that was
		// still alive would be handed back and nothing would be read from the database.
		ASSERT_EQ(store->save(IAPIRef(script), "scripts/door"), OK);
	}
	// The id was given without a leading slash, but the path is stored with one.
	EXPECT_EQ(database.first_value("SELECT type FROM objects WHERE path = '/scripts/door'"), "ScriptLua");

	IRef<Script> back = store->load("scripts/door");
	ASSERT_FALSE(back.is_null());
	EXPECT_EQ(back->get_file(), "door.lua");
	EXPECT_EQ(back->get_storage_mode(), Script::STORAGE_FILE);
	IAPIRef owner(memnew(IAPIData));
	IRef<ScriptInstance> instance = back->instance(owner);
	ASSERT_FALSE(instance.is_null());
	ASSERT_EQ(instance->construct(), OK);
	// The stored row holds a path and no code, so this answer comes from door.lua, loaded again
	// when the file property was set. _get joins "door " and "hinge".
	EXPECT_EQ(instance->get("hinge").get_string(), "door hinge");
	// Cached: a second load of the id gives the live script.
	IAPIRef again = store->load("scripts/door");
	EXPECT_TRUE(again == back);
}

TEST_F(ScriptsInSQLite, ABuiltInScriptIsStoredWithItsText) {
	SQLiteStore database(resources / "objects.db");
	const std::string text = "class('Lamp') return Lamp\n";
	resources.write("lamp.lua", text);
	IAPI_Persist *store = IAPI_Persist::get_singleton();
	{
		IRef<ScriptLua> script(memnew(ScriptLua));
		script->set_storage_mode(Script::STORAGE_BUILT_IN);
		// In built-in mode this records the path without running the file. Saving then reads the
		// text through the code property.
		script->set("file", Variant(String("res://lamp.lua")));
		ASSERT_EQ(store->save(IAPIRef(script), "scripts/lamp"), OK);
	}
	// Makes the file differ from the stored text, so that the check below can tell which of them
	// is read.
	resources.write("lamp.lua", "changed afterwards");
	IRef<ScriptLua> back = store->load("scripts/lamp");
	ASSERT_FALSE(back.is_null());
	EXPECT_EQ(back->get_storage_mode(), Script::STORAGE_BUILT_IN);
	EXPECT_EQ(back->get_file(), "res://lamp.lua");
	// The stored text is offered to parse, which does not take it.
	EXPECT_EQ(back->get_script_code(), "changed afterwards");
	// Absorbs the report of the missing class: a built-in script comes back with its mode and path
	// but cannot be instanced.
	ReportCapture reports;
	EXPECT_TRUE(back->instance().is_null());
}

TEST_F(ScriptsInSQLite, InDatabaseModeTheClassComesFromTheStoredScriptCode) {
	SQLiteStore database(resources / "objects.db");
	IAPI_Persist *store = IAPI_Persist::get_singleton();
	{
		IRef<IAPIData> stored(memnew(IAPIData));
		Variant code;
		// The code is stored as bytes in an ordinary property bag, not as a ScriptLua object.
		code.set_byte_array(test_support::text_bytes("class('Stored') function Stored:_call(name) return 'stored ' .. name end return Stored\n"));
		stored->set("script_code", code);
		ASSERT_EQ(store->save(IAPIRef(stored), "scripts/stored.lua"), OK);
	}
	// From here require looks up the path as an object id in the database, so the same load call
	// works without any file.
	manager->set_load_mode(LuaManager::MODE_DATABASE);
	IRef<ScriptLua> script(memnew(ScriptLua));
	ASSERT_EQ(script->load("scripts/stored.lua"), OK);
	IRef<ScriptInstance> instance = script->instance();
	ASSERT_FALSE(instance.is_null());
	ASSERT_EQ(instance->construct(), OK);
	// _call receives the method name as its first argument after self, so "stored " and "ping" are
	// joined.
	EXPECT_EQ(instance->call("ping", List<Variant>()).get_string(), "stored ping");

	IRef<ScriptLua> absent(memnew(ScriptLua));
	ReportCapture reports;
	StdoutCapture out;
	// A script that is not found leaves nil, so the result is ERR_BUG, as for a missing file. The
	// printed path has the leading slash added.
	EXPECT_EQ(absent->load("scripts/absent.lua"), ERR_BUG);
	EXPECT_NE(out.text().find("script /scripts/absent.lua not found in database"), std::string::npos);
}

TEST_F(ScriptsInSQLite, StoredScriptCodeThatDoesNotCompileIsReportedUnderItsPath) {
	SQLiteStore database(resources / "objects.db");
	IAPI_Persist *store = IAPI_Persist::get_singleton();
	{
		IRef<IAPIData> stored(memnew(IAPIData));
		Variant code;
		code.set_byte_array(test_support::text_bytes("return = 1\n"));
		stored->set("script_code", code);
		ASSERT_EQ(store->save(IAPIRef(stored), "scripts/broken.lua"), OK);
	}
	manager->set_load_mode(LuaManager::MODE_DATABASE);
	StdoutCapture out;
	// Uses require directly, with no script resource between, so the printed text is the loader's
	// own.
	lua("result = require('scripts/broken.lua')");
	EXPECT_EQ(out.text(), "scripts/broken.lua:1: unexpected symbol near '='\n");
	// The compile error is printed and not raised, so the assignment still happens and stores nil.
	EXPECT_EQ(eval("result"), "nil");
}
