// A fixture that stands a script state on another area's store fixture: the state opened, a fixture script run, the state closed with the globals it filled let go, and an expression's value read.
#ifndef LUA_SCRIPT_STATE_OVER_H
#define LUA_SCRIPT_STATE_OVER_H

#include <string>

#include "lua/lua_test_support.h"
#include "support/lua_fixture.h"

namespace lua_test {

// A fixture over another area's store fixture (Base) with a manager and its
// state: the fixture script under tests/ (p_script, or nullptr) run at the
// start, and the globals it fills let go at the end (p_release, as for
// close_state).
template <class Base>
class ScriptStateOver : public Base {
protected:
	LuaManager *manager = nullptr;
	lua_State *L = nullptr;

	ScriptStateOver(const char *p_script, const char *p_release) :
			script(p_script), release(p_release) {}

	void SetUp() override {
		Base::SetUp();
		L = open_state(manager);
		ASSERT_NE(L, nullptr);
		if (script) {
			ASSERT_EQ(run(L, test_support::lua_fixture(script)), "");
		}
	}
	void TearDown() override {
		close_state(manager, L, release);
		Base::TearDown();
	}

	// The expression's value as text (global_text), or "error: " and the
	// error it raised.
	std::string eval(const std::string &p_expression) {
		StdoutCapture quiet; // (a script's own error prints its traceback)
		std::string error = run(L, "answer = " + p_expression);
		return error.empty() ? global_text(L, "answer") : "error: " + error;
	}

private:
	const char *script;
	const char *release;
};

} // namespace lua_test

#endif
