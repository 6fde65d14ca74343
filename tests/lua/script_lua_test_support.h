// Helpers for the script class tests: a scratch resources folder under "res://", the instance's Lua value as a global, scripts and scenes stored in the object store, and an SQLite object database for the store.
#ifndef SCRIPT_LUA_TEST_SUPPORT_H
#define SCRIPT_LUA_TEST_SUPPORT_H

#include <string>

#include "drivers/libc/temp_folder.h"
#include "lua/lua_test_support.h"
#include "lua/script_lua.h"
#include "os/resource_path.h"
#include "scene/nodes/scene_node.h"
#include "support/rooted_resources.h"
#include "support/sqlite_object_store.h"
#include "types/iapi/iapi_persist.h"

namespace script_lua_test {

using test_support::resource_root;
using test_support::resources_in_folder;

// A state with "res://" rooted in a scratch folder and a global table
// "calls" that scripts append to.
class ScriptTest : public lua_test::LuaTest {
protected:
	TempFolder resources;

	void SetUp() override {
		LuaTest::SetUp();
		resource_root() = resources.path();
		resource_path_set_translator(resources_in_folder);
		lua("calls = {}");
	}
	void TearDown() override {
		resource_path_set_translator(nullptr);
		LuaTest::TearDown();
	}

	// A new script resource, held, loaded from a file with the given text.
	IRef<ScriptLua> script_from(const std::string &p_name, const std::string &p_text, Error *r_error = nullptr) {
		resources.write(p_name, p_text);
		IRef<ScriptLua> script(memnew(ScriptLua));
		Error err = script->load(String(p_name.c_str()));
		if (r_error) {
			*r_error = err;
		}
		return script;
	}

	// Stores the instance's Lua value (what push_instance gives) as a global.
	void set_global_instance(const IRef<ScriptInstance> &p_instance, const char *p_name) {
		IRef<ScriptInstanceLua> lua_instance = p_instance;
		ASSERT_FALSE(lua_instance.is_null());
		ASSERT_EQ(lua_instance->push_instance(), OK);
		lua_setglobal(L, p_name);
	}

	std::string calls() { return eval("table.concat(calls, ',')"); }

	// A script loaded from the resource file and saved in the store at the
	// path; held.
	IRef<ScriptLua> stored_script(const char *p_file, const char *p_path) {
		IRef<ScriptLua> script(memnew(ScriptLua));
		EXPECT_EQ(script->load(p_file), OK);
		EXPECT_EQ(IAPI_Persist::get_singleton()->save(IAPIRef(script), p_path), OK);
		return script;
	}
	// Saves a scene node, with the script if one is given, in the store at
	// the path.
	void store_scene(const char *p_path, const IRef<ScriptLua> &p_script = IRef<ScriptLua>()) {
		IRef<SceneNode> scene(memnew(SceneNode));
		if (!p_script.is_null()) {
			scene->set("script", Variant(IObjRef(p_script)));
		}
		ASSERT_EQ(IAPI_Persist::get_singleton()->save(IAPIRef(scene), p_path), OK);
	}

};

// An SQLite file with the object tables, installed as the store's database
// while this lives.
using test_support::SQLiteStore;

} // namespace script_lua_test

#endif
