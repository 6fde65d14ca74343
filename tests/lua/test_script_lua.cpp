// Script classes: loading through require, the properties and their stored form, instancing for owners and without, construction, and the reports of each failure.
#include <gtest/gtest.h>

#include <string>

#include "fileio/iapi_data.h"
#include "lua/lua_value_bridge.h"
#include "lua/script_api.h"
#include "lua/script_lua_test_support.h"
#include "support/lua_fixture.h"
#include "types/iapi/iapi_persist.h"

using lua_test::StdoutCapture;
using script_lua_test::ScriptTest;
using test_support::lua_fixture;
using test_support::ReportCapture;

namespace {

std::string thing_script() {
	return lua_fixture("lua/script_lua/thing.lua");
}

class ScriptLuaTest : public ScriptTest {};

} // namespace

TEST_F(ScriptLuaTest, TheManagerRegistersTheCachedPersistentType) {
	IAPI_Persist *store = IAPI_Persist::get_singleton();
	ASSERT_TRUE(store->is_type_registered("ScriptLua"));
	EXPECT_TRUE(store->is_type_cached("ScriptLua"));
	// With no creation parameters, the type can be made from its name alone, as the next line
	// does.
	EXPECT_EQ(store->get_creation_param_hints("ScriptLua").parameters.size(), 0);
	IAPIRef made = store->instance_type("ScriptLua");
	ASSERT_FALSE(made.is_null());
	EXPECT_EQ(made->get_type(), "ScriptLua");
	// The type name is just a string. The cast proves that the object really is a ScriptLua.
	EXPECT_NE(dynamic_cast<ScriptLua *>(made.ptr()), nullptr);
}

TEST_F(ScriptLuaTest, TypeTests) {
	// is_type must accept the class's own name and each base down to IObj. It compares case, so
	// "scriptlua" is refused, and ScriptInstance is a separate branch.
	IRef<ScriptLua> script(memnew(ScriptLua));
	const struct {
		const char *name;
		bool expected;
	} cases[] = { { "ScriptLua", true }, { "Script", true }, { "IAPI", true }, { "IObj", true }, { "ScriptInstance", false },
		{ "scriptlua", false } };
	for (const auto &c : cases) {
		EXPECT_EQ(script->is_type(c.name), c.expected) << c.name;
	}
	// A detached instance is enough here, since its type names do not depend on a script.
	IRef<ScriptInstanceLua> instance(memnew(ScriptInstanceLua(WeakRef<ScriptLua>())));
	EXPECT_EQ(instance->get_type(), "ScriptInstanceLua");
	const struct {
		const char *name;
		bool expected;
	} instance_cases[] = { { "ScriptInstanceLua", true }, { "ScriptInstance", true }, { "IAPI", true }, { "IObj", true },
		{ "Script", false } };
	for (const auto &c : instance_cases) {
		EXPECT_EQ(instance->is_type(c.name), c.expected) << c.name;
	}
}

TEST_F(ScriptLuaTest, PropertiesAndHints) {
	IRef<ScriptLua> script(memnew(ScriptLua));
	List<IAPI::PropertyInfo> list;
	script->get_property_list(&list);
	ASSERT_EQ(list.size(), 3);
	const struct {
		const char *path;
		Variant::Type type;
		IAPI::PropertyHint::Type hint;
		const char *hint_text;
	} cases[] = { { "storage_mode", Variant::INT, IAPI::PropertyHint::HINT_ENUM, "File, Built in" },
		{ "code", Variant::STRING, IAPI::PropertyHint::HINT_NONE, "" }, { "file", Variant::STRING, IAPI::PropertyHint::HINT_FILE, "*.lua" } };
	// The order is checked as well as the content. Stored properties are set back in list order,
	// and storage_mode has to come before file because setting file loads the script when the mode
	// is still file mode.
	for (int i = 0; i < 3; i++) {
		EXPECT_EQ(list[i].path, cases[i].path);
		EXPECT_EQ(list[i].type, cases[i].type) << cases[i].path;
		EXPECT_EQ(list[i].usage_flags, (unsigned int)IAPI::PropertyInfo::USAGE_DEFAULT) << cases[i].path;
		IAPI::PropertyHint hint = script->get_property_hint(cases[i].path);
		EXPECT_EQ(hint.type, cases[i].hint) << cases[i].path;
		EXPECT_EQ(hint.hint, cases[i].hint_text) << cases[i].path;
		EXPECT_EQ(hint.description, "") << cases[i].path;
		EXPECT_EQ(hint.default_value.get_type(), Variant::NIL) << cases[i].path;
	}
	EXPECT_EQ(script->get_property_hint("other").type, IAPI::PropertyHint::HINT_NONE);
	EXPECT_EQ(script->get("other").get_type(), Variant::NIL);
	// A new script starts in file mode, so setting its file loads at once unless the mode is
	// changed first.
	EXPECT_EQ(script->get("storage_mode").get_int(), (int)Script::STORAGE_FILE);
}

TEST_F(ScriptLuaTest, ParseAlwaysFails) {
	IRef<ScriptLua> script(memnew(ScriptLua));
	const char *texts[] = { "", "return 1", "this is not Lua" };
	// Even valid Lua is refused: the result does not depend on the text.
	for (const char *text : texts) {
		EXPECT_EQ(script->parse(text), FAILED) << text;
	}
	// Setting code in built-in mode offers the text to parse, which refuses it. Nothing is kept,
	// and with no file set there is no other source, so code reads back empty.
	script->set_storage_mode(Script::STORAGE_BUILT_IN);
	script->set("code", Variant(String("return 2")));
	EXPECT_EQ(script->get("code").get_string(), "");
}

TEST_F(ScriptLuaTest, LoadKeepsTheClassThePathAndFileMode) {
	Error err = FAILED;
	IRef<ScriptLua> script = script_from("thing.lua", thing_script(), &err);
	EXPECT_EQ(err, OK);
	EXPECT_EQ(script->get_file(), "thing.lua");
	EXPECT_EQ(script->get("file").get_string(), "thing.lua");
	EXPECT_EQ(script->get_storage_mode(), Script::STORAGE_FILE);
	// The script ran in a fresh environment: its class is global, nothing else.
	EXPECT_EQ(eval("Thing ~= nil"), "true");
}

TEST_F(ScriptLuaTest, LoadReportsAScriptThatReturnsNothingThenTheCachedTrueFailsInInstancing) {
	resources.write("empty.lua", "local x = 1\n");
	IRef<ScriptLua> first(memnew(ScriptLua));
	{
		ReportCapture reports;
		// A chunk without a return value leaves nil on this first load. The quoted condition is
		// the expanded lua_isnil test on the top of the stack, where type 0 is nil.
		EXPECT_EQ(first->load("empty.lua"), ERR_BUG);
		ASSERT_EQ(reports.single(), "Condition ' (lua_type(lua_state, (-1)) == 0) ' failed. returned: ERR_BUG");
		EXPECT_EQ(reports.reports()[0].file, "lua/script_lua");
	}
	IRef<ScriptLua> second(memnew(ScriptLua));
	// require has now recorded true for the path, so the second load receives a value that is not
	// nil and accepts it.
	EXPECT_EQ(second->load("empty.lua"), OK);
	IRef<ScriptInstance> instance;
	{
		ReportCapture reports;
		StdoutCapture out;
		// The value true is no class, so the instancing function raises an error. The failure
		// therefore shows here instead of in load.
		instance = second->instance();
		EXPECT_NE(out.text().find("stack traceback"), std::string::npos);
		EXPECT_EQ(reports.single(), "Condition ' lua_dbcall(lua_state, 2, 1) ' failed. returned: IRef<ScriptInstance>()");
	}
	EXPECT_TRUE(instance.is_null());
}

TEST_F(ScriptLuaTest, LoadOfAMissingFileReportsAndLeavesNoClass) {
	IRef<ScriptLua> script(memnew(ScriptLua));
	ReportCapture reports;
	StdoutCapture out;
	EXPECT_EQ(script->load("missing.lua"), ERR_BUG);
	EXPECT_NE(out.text().find("file res://missing.lua not found"), std::string::npos);
	// Takes the last report, because the failed search for the file may add others before it.
	EXPECT_EQ(reports.texts().back(), "Condition ' (lua_type(lua_state, (-1)) == 0) ' failed. returned: ERR_BUG");
	reports.clear();
	EXPECT_TRUE(script->instance().is_null());
	// -2 is LUA_NOREF: the failed load left no class reference, and instance stops before it calls
	// into Lua.
	EXPECT_EQ(reports.single(), "Condition ' script_instance == (-2) ' failed. returned: IRef<ScriptInstance>()");
}

TEST_F(ScriptLuaTest, AFailedReloadLeavesTheScriptWithoutAClass) {
	IRef<ScriptLua> script = script_from("thing.lua", thing_script());
	// Shows that a class was there before the failing load, so the null instance at the end means
	// it was dropped.
	ASSERT_FALSE(script->instance().is_null());
	resources.write("raises.lua", "error('raised by the script')");
	ReportCapture reports;
	StdoutCapture out;
	// An error raised by the script gives FAILED, because the call itself did not succeed. ERR_BUG
	// is for a call that succeeds but leaves nil.
	EXPECT_EQ(script->load("raises.lua"), FAILED);
	std::string printed = out.text();
	EXPECT_NE(printed.find("raised by the script"), std::string::npos) << printed;
	EXPECT_NE(printed.find("stack traceback"), std::string::npos) << printed;
	EXPECT_EQ(reports.single(), "Condition ' lua_dbcall(lua_state, 2, 1) != 0 ' failed. returned: FAILED");
	// The old path stays although the class is gone, so get_file does not tell whether the script
	// can be instanced.
	EXPECT_EQ(script->get_file(), "thing.lua");
	reports.clear();
	EXPECT_TRUE(script->instance().is_null());
	EXPECT_EQ(reports.single(), "Condition ' script_instance == (-2) ' failed. returned: IRef<ScriptInstance>()");
}

TEST_F(ScriptLuaTest, LoadingLeavesTheStackAsItWas) {
	resources.write("raises.lua", "error('x')");
	resources.write("thing.lua", thing_script());
	const char *paths[] = { "thing.lua", "raises.lua", "missing.lua" };
	// One path for each way out of load: success, an error raised by the script, and a file that
	// does not exist. instance then runs with and without a class.
	for (const char *path : paths) {
		ReportCapture reports;
		StdoutCapture out;
		IRef<ScriptLua> script(memnew(ScriptLua));
		int top = lua_gettop(L);
		script->load(path);
		script->instance();
		EXPECT_EQ(lua_gettop(L), top) << path;
	}
}

TEST_F(ScriptLuaTest, TwoScriptsOfOnePathShareTheClassWhileItIsCached) {
	IRef<ScriptLua> first = script_from("thing.lua", thing_script());
	IRef<ScriptLua> second(memnew(ScriptLua));
	// The file is not written again and no second class is made. require answers from its cache
	// for the same path, which is why both metatables are the same table.
	ASSERT_EQ(second->load("thing.lua"), OK);
	set_global_instance(first->instance(), "a");
	set_global_instance(second->instance(), "b");
	EXPECT_EQ(eval("getmetatable(a) == getmetatable(b) and getmetatable(a) == Thing"), "true");
}

TEST_F(ScriptLuaTest, WithoutAnOwnerTheInstanceIsAPlainTableOfTheClass) {
	IRef<ScriptLua> script = script_from("thing.lua", thing_script());
	IRef<ScriptInstance> instance = script->instance();
	ASSERT_FALSE(instance.is_null());
	EXPECT_EQ(instance->get_type(), "ScriptInstanceLua");
	// The global is the very table that construct fills later, so inst.hp can be read at the end
	// without publishing it again.
	set_global_instance(instance, "inst");
	EXPECT_EQ(eval("type(inst) == 'table' and getmetatable(inst) == Thing"), "true");
	// Allocated, not constructed: __init__ runs in construct.
	EXPECT_EQ(calls(), "");
	EXPECT_EQ(instance->construct(), OK);
	EXPECT_EQ(calls(), "init");
	EXPECT_EQ(eval("inst.hp"), "10");
}

TEST_F(ScriptLuaTest, WithAnOwnerTheInstanceTableIsThePeerOfTheOwnersUserdata) {
	IRef<ScriptLua> script = script_from("thing.lua", thing_script());
	IAPIRef owner(memnew(IAPIData));
	IRef<ScriptInstance> instance = script->instance(owner);
	ASSERT_FALSE(instance.is_null());
	ASSERT_EQ(instance->construct(), OK);
	tolua_pushiobj(L, owner, nullptr);
	lua_setglobal(L, "owner");
	// The owner is a plain property bag without such a field. The value is found in the instance
	// table, which is attached to the userdata as its peer.
	EXPECT_EQ(eval("owner.hp"), "10");
	EXPECT_EQ(eval("getmetatable(tolua.getpeer(owner)) == Thing"), "true");
	// The engine class's own functions come after the script's.
	EXPECT_EQ(eval("type(owner.get_property_list)"), "function");
}

TEST_F(ScriptLuaTest, InstanceWithoutAClassAndConstructWithoutAnInstanceReport) {
	IRef<ScriptLua> script(memnew(ScriptLua));
	ReportCapture reports;
	EXPECT_TRUE(script->instance().is_null());
	EXPECT_EQ(reports.single(), "Condition ' script_instance == (-2) ' failed. returned: IRef<ScriptInstance>()");
	reports.clear();
	// The instance argument is checked before the class. A null one gives this report even though
	// the script has no class either.
	EXPECT_EQ(script->construct_instance(IRef<ScriptInstanceLua>()), FAILED);
	EXPECT_EQ(reports.single(), "Condition ' !p_instance || !lua_state ' failed. returned: FAILED");
	reports.clear();
	IRef<ScriptInstanceLua> detached(memnew(ScriptInstanceLua(WeakRef<ScriptLua>())));
	// With an instance that is not null, the first check passes and the missing class is what gets
	// reported.
	EXPECT_EQ(script->construct_instance(detached), FAILED);
	EXPECT_EQ(reports.single(), "Condition ' script_instance == (-2) ' failed. returned: FAILED");
}

TEST_F(ScriptLuaTest, InstancingReportsMissingGlobalFunctions) {
	IRef<ScriptLua> script = script_from("thing.lua", thing_script());
	IRef<ScriptInstance> instance = script->instance();
	ASSERT_FALSE(instance.is_null());
	IRef<ScriptInstanceLua> lua_instance = instance;
	// Both functions are looked up as globals at each use, so removing them affects a script that
	// is already loaded. The instance is made beforehand, because instance() itself needs one of
	// them.
	lua("saved_instance_script, saved_construct_script = instance_script, construct_script "
		"instance_script, construct_script = nil, nil");
	{
		ReportCapture reports;
		EXPECT_TRUE(script->instance().is_null());
		EXPECT_EQ(reports.single(), "Condition ' (lua_type(lua_state, (-1)) == 0) ' failed. returned: IRef<ScriptInstance>()");
		reports.clear();
		EXPECT_EQ(script->construct_instance(lua_instance), FAILED);
		EXPECT_EQ(reports.single(), "Condition ' (lua_type(lua_state, (-1)) == 0) ' failed. returned: FAILED");
	}
	// Restores both, then replaces construct_script with one that raises. This tells a function
	// that is missing from one that is found and fails.
	lua("instance_script, construct_script = saved_instance_script, saved_construct_script");
	lua("construct_script = function() error('construction failed') end");
	{
		ReportCapture reports;
		StdoutCapture out;
		EXPECT_EQ(script->construct_instance(lua_instance), FAILED);
		EXPECT_NE(out.text().find("construction failed"), std::string::npos);
		EXPECT_EQ(reports.single(), "Condition ' lua_dbcall(lua_state, 2, 0) ' failed. returned: FAILED");
	}
}

TEST_F(ScriptLuaTest, AnInstancingResultWithoutATableIsRefused) {
	IRef<ScriptLua> script = script_from("thing.lua", thing_script());
	// The number 5 passes the test for nil and must be refused by a later check. The nil returned
	// further down fails at the first one.
	lua("instance_script = function() return 5 end");
	ReportCapture reports;
	EXPECT_TRUE(script->instance().is_null());
	EXPECT_EQ(reports.texts().size(), 1u);
	lua("instance_script = function() return nil end");
	reports.clear();
	EXPECT_TRUE(script->instance().is_null());
	EXPECT_EQ(reports.single(), "Condition ' (lua_type(lua_state, (-1)) == 0) ' failed. returned: IRef<ScriptInstance>()");
}

TEST_F(ScriptLuaTest, CodeIsTheFilesBytesInBuiltInModeOnly) {
	// 0xE9 is no UTF-8 text: it stays one character of value 233.
	resources.write("bytes.lua", std::string("return 'caf\xE9'\n"));
	IRef<ScriptLua> script(memnew(ScriptLua));
	// Still in file mode, so this also loads the script. It returns a string, which is not nil.
	// The path is what the later reads of code need.
	script->set("file", Variant(String("res://bytes.lua")));
	ReportCapture reports;
	StdoutCapture out;
	// In file mode code stays empty although the file is readable, so a stored script of that mode
	// carries a path and no text.
	EXPECT_EQ(script->get("code").get_string(), "");
	script->set_storage_mode(Script::STORAGE_BUILT_IN);
	String code = script->get("code").get_string();
	// "return '" takes places 0 to 7 and "caf" 8 to 10, so the byte 0xE9 is at 11. The closing
	// quote and the newline follow, 14 in all. A UTF-8 decoder would not have kept the byte as one
	// character.
	ASSERT_EQ(code.length(), 14);
	EXPECT_EQ(code[11], (String::CharType)0xE9);
	// Kept once read, even when the file changes.
	resources.write("bytes.lua", "return 1\n");
	EXPECT_EQ(script->get_script_code(), code);
}

TEST_F(ScriptLuaTest, CodeOfAnUnreadableFileIsEmpty) {
	IRef<ScriptLua> script(memnew(ScriptLua));
	// The mode comes first, so that setting the file records the path without trying to load it.
	script->set_storage_mode(Script::STORAGE_BUILT_IN);
	script->set("file", Variant(String("res://absent.lua")));
	EXPECT_EQ(script->get_script_code(), "");
	EXPECT_EQ(script->get("code").get_string(), "");
}

TEST_F(ScriptLuaTest, SettingTheFileInBuiltInModeRecordsThePathWithoutLoading) {
	resources.write("thing.lua", thing_script());
	IRef<ScriptLua> script(memnew(ScriptLua));
	script->set("storage_mode", Variant((int)Script::STORAGE_BUILT_IN));
	EXPECT_EQ(script->get_storage_mode(), Script::STORAGE_BUILT_IN);
	script->set("file", Variant(String("thing.lua")));
	EXPECT_EQ(script->get_file(), "thing.lua");
	// The global would exist if the file had been run, since the class statement creates it.
	EXPECT_EQ(eval("Thing == nil"), "true");
	ReportCapture reports;
	EXPECT_TRUE(script->instance().is_null());
	EXPECT_EQ(reports.single(), "Condition ' script_instance == (-2) ' failed. returned: IRef<ScriptInstance>()");
}

TEST_F(ScriptLuaTest, SettingTheFileInFileModeLoadsAndKeepsThePathEvenWhenLoadingFails) {
	resources.write("thing.lua", thing_script());
	IRef<ScriptLua> script(memnew(ScriptLua));
	script->set("file", Variant(String("thing.lua")));
	EXPECT_FALSE(script->instance().is_null());
	ReportCapture reports;
	StdoutCapture out;
	// Setting the property replaces the path even though the load fails. Calling load directly
	// behaves differently: a failed load there keeps the old path.
	script->set("file", Variant(String("missing.lua")));
	EXPECT_EQ(script->get_file(), "missing.lua");
}

TEST_F(ScriptLuaTest, SetStorageFileHasNoEffect) {
	IRef<ScriptLua> script = script_from("thing.lua", thing_script());
	script->set_storage_file("other.lua");
	EXPECT_EQ(script->get_file(), "thing.lua");
}

TEST_F(ScriptLuaTest, DestroyingTheScriptReleasesTheClass) {
	IRef<ScriptLua> script = script_from("thing.lua", thing_script());
	// The class stays reachable through the registry while the script lives.
	lua("_global_scripts['res://thing.lua'] = nil Thing = nil class._global_objects.Thing = nil");
	// The line above removed the require cache, the global and the class library's own entry. The
	// weak table can observe the class without keeping it alive.
	lua("weak = setmetatable({}, {__mode = 'v'})");
	set_global_instance(script->instance(), "inst");
	// The instance's metatable is the class, so inst has to go too. What then holds the class is
	// the script's registry reference.
	lua("weak.cls = getmetatable(inst) inst = nil");
	collect();
	EXPECT_EQ(eval("weak.cls ~= nil"), "true");
	// Releases that last reference. The next full collection must be able to free the class.
	script.clear();
	collect();
	EXPECT_EQ(eval("weak.cls == nil"), "true");
}

TEST_F(ScriptLuaTest, AStoredFileModeScriptComesBackWithItsClass) {
	IRef<ScriptLua> script = script_from("thing.lua", thing_script());
	// The stored form is the three properties in list order.
	List<IAPI::PropertyInfo> list;
	script->get_property_list(&list);
	IRef<ScriptLua> restored(memnew(ScriptLua));
	// storage_mode is set first to file mode, then code, which is empty, and then file, which
	// loads and brings the class back.
	for (int i = 0; i < list.size(); i++) {
		restored->set(list[i].path, script->get(list[i].path));
	}
	EXPECT_EQ(restored->get_file(), "thing.lua");
	EXPECT_FALSE(restored->instance().is_null());
}

TEST_F(ScriptLuaTest, AStoredBuiltInScriptComesBackWithoutAClass) {
	resources.write("thing.lua", thing_script());
	IRef<ScriptLua> script(memnew(ScriptLua));
	// Loaded in file mode, so this script has a class. The switch to built-in mode after it makes
	// the text readable through code.
	ASSERT_EQ(script->load("res://thing.lua"), OK);
	script->set_storage_mode(Script::STORAGE_BUILT_IN);
	EXPECT_EQ(script->get("code").get_string(), thing_script().c_str());
	IRef<ScriptLua> restored(memnew(ScriptLua));
	List<IAPI::PropertyInfo> list;
	script->get_property_list(&list);
	// Here storage_mode sets built-in mode before the others. The code is then refused by parse
	// and file records the path, so no step creates a class.
	for (int i = 0; i < list.size(); i++) {
		restored->set(list[i].path, script->get(list[i].path));
	}
	EXPECT_EQ(restored->get_storage_mode(), Script::STORAGE_BUILT_IN);
	EXPECT_EQ(restored->get_file(), "res://thing.lua");
	ReportCapture reports;
	EXPECT_TRUE(restored->instance().is_null());
}
