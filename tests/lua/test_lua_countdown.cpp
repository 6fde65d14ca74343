// The tests' error sweep itself: each armed point raises once, where the script can catch it, and a sweep ends past the scenario's last point.
#include <gtest/gtest.h>

#include <string>

#include "lua/lua_test_support.h"
#include "support/lua_countdown.h"

using lua_test::LuaTest;
using test_support::LuaCountdown;

namespace {

class Countdown : public LuaTest {};

// A scenario whose every round makes the same tables; the sweep must meet its
// error at more than one point, always caught, and then run past its end.
TEST_F(Countdown, EachArmedPointRaisesOnceWhereTheScriptCatchesIt) {
	LuaCountdown countdown(L);
	lua(R"(
		local function scenario() local t = {} for i = 1, 40 do t[i] = { i } end return #t end
		for _, arm in ipairs({ "arm_allocation_failure", "arm_countdown" }) do
			local raised, caught_all, last = 0, true, nil
			for n = 1, 1000 do
				_G[arm](n)
				local ok, err = pcall(scenario)
				local fired = disarm_countdown()
				if not fired then last = n break end
				if ok and fired then
					-- the point fell outside the scenario's pcall (arming's own tail)
				elseif not ok then
					raised = raised + 1
					if not (tostring(err):find("not enough memory") or tostring(err):find("countdown slip")) then caught_all = false end
				end
				assert(scenario() == 40, "the round after an error is the control's")
			end
			_G[arm .. "_result"] = raised .. " " .. tostring(caught_all) .. " " .. tostring(last ~= nil)
		end
	)");
	std::string allocation = global("arm_allocation_failure_result");
	std::string finaliser = global("arm_countdown_result");
	EXPECT_NE(allocation.substr(0, 2), "0 ") << allocation;
	EXPECT_NE(allocation.find(" true true"), std::string::npos) << allocation;
	EXPECT_NE(finaliser.substr(0, 2), "0 ") << finaliser;
	EXPECT_NE(finaliser.find(" true true"), std::string::npos) << finaliser;
}

} // namespace
