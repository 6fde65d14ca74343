// A script audio server seen from the engine's streams: the lock the streams take around their work, and unlocking it where no Lua error may leave.
#include <gtest/gtest.h>

#include <string>

#include "lua/lua_test_support.h"
#include "support/lua_countdown.h"
#include "support/lua_fixture.h"

namespace {

using lua_test::LuaTest;
using test_support::lua_fixture;

class ScriptAudioServer : public LuaTest {
protected:
	void TearDown() override {
		lua("if stream then stream:delete() stream = nil end if server then server:delete() server = nil end");
		collect();
		LuaTest::TearDown();
	}
};

} // namespace

// The stream's lock ends in a destructor, which calls the script server's
// unlock: a Lua error raised there (a finaliser's, or memory running out at
// one of the call's pushes) must reach the script rather than end the
// program, and the next load locks and unlocks as the control does.
TEST_F(ScriptAudioServer, AnErrorWhileAStreamUnlocksAScriptServerReachesTheScript) {
	lua(lua_fixture("lua/bindings/script_api_audio_server/a_script_servers_lock_around_a_streams_load.lua"));
	const std::string control = eval("round()");
	ASSERT_EQ(control.substr(0, 29), "locks 1, held change 0, answe") << control;
	test_support::LuaCountdown countdown(L);
	for (const std::string arm : { "arm_allocation_failure", "arm_countdown" }) {
		int caught = 0;
		int n = 1;
		for (; n < 2000; n++) {
			{
				lua_test::StdoutCapture quiet; // (a failed override prints its traceback)
				lua(arm + "(" + std::to_string(n) + ") ok, err = pcall(round) fired = disarm_countdown()");
			}
			if (eval("fired") != "true") {
				break;
			}
			if (eval("ok") == "false") {
				caught++;
			}
			std::string next;
			{
				lua_test::StdoutCapture quiet;
				next = eval("round()");
			}
			EXPECT_EQ(next, control) << arm << " " << n << ": " << eval("err");
		}
		EXPECT_LT(n, 2000) << arm;
		EXPECT_GT(caught, 0) << arm;
	}
}
