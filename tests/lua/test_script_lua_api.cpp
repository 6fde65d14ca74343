// The script API of scripts from Lua: Script and ScriptInstance on a Lua script resource, and script subclasses of Script that the engine calls.
#include <gtest/gtest.h>

#include <string>

#include "fileio/iapi_data.h"
#include "lua/lua_value_bridge.h"
#include "lua/script_lua_test_support.h"
#include "support/lua_fixture.h"

using lua_test::run;
using script_lua_test::ScriptTest;

namespace {

using test_support::lua_fixture;

class ScriptApiFromLua : public ScriptTest {
protected:
	// A new Lua script resource in the global "script", seen as a Script.
	IRef<ScriptLua> push_new_script() {
		IRef<ScriptLua> script(memnew(ScriptLua));
		// The type name given here decides which functions Lua finds on the object. Other tests
		// pass nullptr instead.
		tolua_pushiobj(L, script, "Script");
		lua_setglobal(L, "script");
		return script;
	}
};

} // namespace

TEST_F(ScriptApiFromLua, TheClassesAndTheirConstants) {
	EXPECT_EQ(eval("Script.STORAGE_FILE .. ',' .. Script.STORAGE_BUILT_IN"), "0,1");
	EXPECT_EQ(eval("tolua.type(Script) .. ',' .. tolua.type(ScriptInstance)"), "class Script,class ScriptInstance");
	// Lua can create a Lua__Script, the form that script classes derive from, but no plain Script.
	// Neither instance class can be made or deleted from Lua.
	const struct {
		const char *expression;
		const char *expected;
	} cases[] = {
		{ "Script.new", "nil" },
		{ "type(Script.delete)", "function" },
		{ "ScriptInstance.new", "nil" },
		{ "ScriptInstance.delete", "nil" },
		{ "type(ScriptInstance.construct)", "function" },
		{ "type(Lua__Script.new)", "function" },
		{ "type(Lua__Script.delete)", "function" },
		{ "Lua__ScriptInstance.new", "nil" },
		{ "Lua__ScriptInstance.delete", "nil" },
		{ "type(Lua__ScriptInstance.tolua__set_instance)", "function" },
		{ "Lua__Script.Script__parse", "nil" },
	};
	for (const auto &c : cases) {
		EXPECT_EQ(eval(c.expression), c.expected) << c.expression;
	}
	// run gives the error text back, so a failure that is expected can be examined.
	std::string error = run(L, "Script()");
	EXPECT_NE(error.find("Attempt to call a non-callable object."), std::string::npos) << error;
}

TEST_F(ScriptApiFromLua, AScriptIsLoadedInstancedAndConstructedFromLua) {
	resources.write("actor.lua", lua_fixture("lua/script_lua_api/actor.lua"));
	IRef<ScriptLua> script = push_new_script();
	lua(lua_fixture("lua/script_lua_api/a_script_is_loaded_instanced_and_constructed_from_lua.lua"));
	// Two entries mean that two instances were constructed, each running the class initialiser
	// once.
	EXPECT_EQ(calls(), "init,init");
}

TEST_F(ScriptApiFromLua, TheOtherScriptFunctions) {
	IRef<ScriptLua> script = push_new_script();
	lua(lua_fixture("lua/script_lua_api/the_other_script_functions.lua"));
	// The mode was set by the Lua code and is read from C++, which shows that both sides work on
	// one object.
	EXPECT_EQ(script->get_storage_mode(), Script::STORAGE_BUILT_IN);
}

TEST_F(ScriptApiFromLua, TheEngineCallsTheOverridesOfAScriptSubclassOfScript) {
	lua(lua_fixture("lua/script_lua_api/the_engine_calls_the_overrides_of_a_script_subclass_of_script.lua"));
	// Keeps the object alive for the test, as the plain pointer below does not own it.
	IObjRef ref = lua_test::global_iobj(L, "mine");
	Script *script = dynamic_cast<Script *>(ref.ptr());
	ASSERT_NE(script, nullptr);
	EXPECT_EQ(script->get_file(), "mine.lua");
	// The call from C++ arrives in the Lua override, which keeps the text in a field and returns
	// its own result. The built-in Lua script would give FAILED.
	EXPECT_EQ(script->parse("text"), OK);
	EXPECT_EQ(eval("mine.code"), "text");
	EXPECT_EQ(script->get_storage_mode(), Script::STORAGE_BUILT_IN);
	IAPIRef owner(memnew(IAPIData));
	// The override returns no instance, which becomes a null reference. The log still shows that
	// it ran and received the owner under its real type.
	EXPECT_TRUE(script->instance(owner).is_null());
	EXPECT_EQ(calls(), "instance IAPIData");
}

TEST_F(ScriptApiFromLua, AnAbstractScriptOperationWithoutOverrideRaisesInTheScript) {
	lua(lua_fixture("lua/script_lua_api/an_abstract_script_operation_without_override_raises_in_the_script.lua"));
	// The script reaches the base operation, and the error comes back to it as a message it can
	// keep instead of ending the test.
	EXPECT_EQ(eval("result"), "pure-virtual method Script::load not implemented.");
}
