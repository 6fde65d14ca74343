// What a hook lends an override ends with the call, whatever error lands while the loans end: the error reaches the script, and a kept loan is refused.
#include <gtest/gtest.h>

#include <string>

#include "fileio/iapi_data.h"
#include "lua/script_lua_test_support.h"
#include "support/lua_countdown.h"
#include "support/lua_fixture.h"

using script_lua_test::ScriptTest;
using test_support::LuaCountdown;

namespace {

class HookLoans : public ScriptTest {
protected:
	void SetUp() override {
		ScriptTest::SetUp();
		register_once("IAPIData", IAPIData::instance_func);
	}
};

// The error swept over every point from inside the override to the save's
// answer: each round ends with the Serializer cut off and the error seen by
// the script's pcall (or by the save's answer); the next round is a control.
TEST_F(HookLoans, AKeptSerializerIsCutOffWhateverErrorLandsAsItsLoanEnds) {
	LuaCountdown countdown(L);
	lua("LENT = 'object was deleted (the engine lent it for one call only)'");
	lua(test_support::lua_fixture("lua/hook_loans/serializer_kept_past_its_call.lua"));
	lua("result = sweep('res://x.vf', 400)");
	EXPECT_EQ(global("result"), "");
	// Every point met raised in the script's pcall.
	for (const char *kind : { "arm_countdown", "arm_allocation_failure" }) {
		std::string points = eval(std::string("ROUNDS.") + kind + ".points");
		EXPECT_GT(std::stoi(points), 0) << kind;
		EXPECT_EQ(eval(std::string("ROUNDS.") + kind + ".caught"), points) << kind;
	}
}

} // namespace
